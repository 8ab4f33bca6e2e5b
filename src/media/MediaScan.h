#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class TableObject;

// The folder scans' steps without a window, shared by the media scan, the disc scan and
// ordnix-cli: the list of the files found, then one record step per line.
namespace MediaScan {

// Searches the folder for the files matching the mask, sorted, writes them to the list file and
// reads them back: the lines the records are made from. Once stop is set the search ends early
// with what it found. Throws OrdnixError naming the list file when it cannot be written or read.
QStringList listFiles(const QString& folder, const QString& mask, const QString& listFile,
                      const std::atomic<bool>* stop = nullptr);

// Writes the lines found to the list file and reads them back in their place.
void throughListFile(const QString& listFile, QStringList& lines);

struct Hooks
{
    std::function<void(qsizetype index)> step; // before each line
    std::function<bool()> cancelled;           // before each line: true ends the run there
};

struct Outcome
{
    qsizetype done = 0; // lines whose record step ran
    bool cancelled = false;
};

// Runs the record step over the lines in their order. A failure of the step (OrdnixError) ends
// the run; the records before stay.
Outcome makeRecords(const QStringList& lines, const std::function<void(const QString& line)>& record,
                    const Hooks& hooks = {});

// The pattern of the file type given as a MediaTyp entry: the stored pattern ("*.mp3") or a bare
// extension ("mp3", ".mp3") meaning "*." + it, letter case ignored. Empty when the table holds no
// such type.
QString typePattern(TableObject* MSMediaTyp, const QString& given);
// The stored patterns, for a message that lists them.
QStringList typePatterns(TableObject* MSMediaTyp);

} // namespace MediaScan
