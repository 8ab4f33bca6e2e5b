/*
 * Turns a folder search into the lines Media records are made from, then runs a caller's record
 * step over them. listFiles collects the matching files, and throughListFile swaps that list for
 * what the list file reads back, so the records come from the file's text. makeRecords feeds each
 * line to the step, asking the cancel hook before every line. typePattern and typePatterns match a
 * typed entry against the Dateityp column of the MediaTyp table.
 */
#include "media/MediaScan.h"

#include "data/TableObject.h"
#include "media/MediaList.h"

#include <malloc.h>

QStringList MediaScan::listFiles(const QString& folder, const QString& mask, const QString& listFile,
                                 const std::atomic<bool>* stop)
{
    QStringList lines = MediaList::collect(folder, mask, stop);
    throughListFile(listFile, lines);
    return lines;
}

void MediaScan::throughListFile(const QString& listFile, QStringList& lines)
{
    MediaList::write(listFile, lines);
    // Clearing first means the found list and the list read back are never held at the same time.
    lines.clear();
    ::malloc_trim(0); // the search's memory, before the list is read back
    lines = MediaList::read(listFile);
    // The bytes of the file are gone by now; their memory goes back before the records are made.
    ::malloc_trim(0);
}

MediaScan::Outcome MediaScan::makeRecords(const QStringList& lines,
                                          const std::function<void(const QString& line)>& record, const Hooks& hooks)
{
    // A missing cancelled hook counts as never cancelled.
    const auto cancelled = [&hooks] { return hooks.cancelled && hooks.cancelled(); };
    Outcome outcome;
    for (; outcome.done < lines.size(); ++outcome.done) {
        if (cancelled())
            break;
        if (hooks.step)
            hooks.step(outcome.done);
        record(lines[outcome.done]);
    }
    // Asked once more after the loop, so a cancel during the last record step is still reported
    // although done equals lines.size().
    outcome.cancelled = cancelled();
    return outcome;
}

QString MediaScan::typePattern(TableObject* MSMediaTyp, const QString& given)
{
    QString wanted = given.trimmed();
    if (wanted.isEmpty())
        return {};
    // Example: "mp3" and ".mp3" both become "*.mp3"; a text that already holds a wildcard is
    // compared as given.
    if (!wanted.contains(QLatin1Char('*')) && !wanted.contains(QLatin1Char('?')))
        wanted = (wanted.startsWith(QLatin1Char('.')) ? QStringLiteral("*") : QStringLiteral("*.")) + wanted;
    for (const QString& pattern : typePatterns(MSMediaTyp)) {
        if (pattern.compare(wanted, Qt::CaseInsensitive) == 0)
            return pattern;
    }
    return {};
}

QStringList MediaScan::typePatterns(TableObject* MSMediaTyp)
{
    const int field = MSMediaTyp->fieldIndex(QStringLiteral("Dateityp"));
    QStringList patterns;
    for (int row = 0; row < MSMediaTyp->recordCount(); ++row) {
        const QString pattern = MSMediaTyp->valueAt(row, field).toString().trimmed();
        if (!pattern.isEmpty())
            patterns.append(pattern);
    }
    return patterns;
}
