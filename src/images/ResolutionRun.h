#pragma once

#include "images/SkippedPictures.h"
#include "platform/FileUrl.h"

#include <QString>

#include <algorithm>
#include <functional>

class TableObject;

// "Bildauflösung berechnen": gives every picture record, in table order, the pixel size of its
// picture in Aufloesung (" %d x %d"). Only the pictures' headers are read, a few records ahead
// on worker threads; the records are posted here, in order. A picture that cannot be read is
// passed over and listed in skipped(); its record keeps what it held and the run goes on.
class ResolutionRun
{
public:
    struct Hooks
    {
        std::function<void(int percent)> progress; // before each record: i * 100 div n
        std::function<bool()> cancelled;           // after each record: true ends the run there
    };

    explicit ResolutionRun(TableObject* bild, Hooks hooks = {}, const MountTable& mounts = MountTable::system());

    void setThreadCount(int threads) { m_threads = std::max(1, threads); }

    void run();

    // The picture of the last record measured; empty before the first.
    const QString& lastPicture() const { return m_lastPicture; }
    // The pictures that could not be measured, in table order; each reason names the file's path.
    const QList<SkippedPicture>& skipped() const { return m_skipped; }

private:
    TableObject* m_bild;
    Hooks m_hooks;
    const MountTable& m_mounts;
    int m_threads;
    QString m_lastPicture;
    QList<SkippedPicture> m_skipped;
};
