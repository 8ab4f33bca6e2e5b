/*
 * Imports every picture folder under a root. A recursive Walk lists each folder once, leaving out
 * thumbnail folders, loops, unreadable folders and links into the tree. A counting pass keeps only
 * folders with pictures and totals their pictures for the progress bar. Each such folder then gets
 * its own ImportRun, sharing one FoundAgain lookup; failures are collected rather than stopping
 * the run. summary turns the outcome into one line of text.
 */
#include "images/TreeImport.h"

#include "data/FoundAgain.h"
#include "data/TableObject.h"
#include "images/ImportRun.h"
#include "platform/Folders.h"
#include "platform/OrdnixError.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

#include <memory>

namespace {

const QString thumbnailFolder = QStringLiteral("thumbnail");

bool readable(const QFileInfo& folder)
{
    // On POSIX, listing a folder's entries also needs the execute bit.
    return folder.isReadable() && folder.isExecutable();
}

bool within(const QString& canonical, const QString& canonicalFolder)
{
    // The trailing '/' keeps "/a/bc" from counting as inside "/a/b".
    return canonical == canonicalFolder || canonical.startsWith(canonicalFolder + QLatin1Char('/'));
}

// Goes through the tree; every folder is taken once, by its own path where the tree has one.
struct Walk
{
    QString rootCanonical;
    QStringList out;
    // skipped belongs to the caller and keepGoing is held by reference, so both must outlive the
    // Walk.
    QStringList& skipped;
    QSet<QString> seen;
    const std::function<bool()>& keepGoing;

    void folder(const QString& path, const QString& canonicalPath)
    {
        // Called once per folder: a cancel stops the descent, and folders already listed stay in
        // out.
        if (keepGoing && !keepGoing())
            return;
        out.append(path);
        QStringList names;
        QDirIterator it(path, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            it.next();
            if (it.fileName() != thumbnailFolder)
                names.append(it.fileName());
        }
        // Sub-folders are visited in sorted order, so folders come out parent first, then children
        // in that order.
        ImportRun::sortNames(names);
        for (const QString& name : std::as_const(names)) {
            const QString sub = path + name + QLatin1Char('/');
            const QFileInfo info(path + name);
            const QString canonical = info.canonicalFilePath();
            // An empty canonical path means a broken link. A sub-folder whose target contains the
            // current folder leads back up the tree.
            if (canonical.isEmpty() || within(canonicalPath, canonical)) {
                skipped.append(QStringLiteral("Der Ordner „%1“ wurde übersprungen: Er verweist zurück auf „%2“ "
                                              "(Schleife).")
                                   .arg(sub, canonical.isEmpty() ? sub : canonical));
                continue;
            }
            if (!readable(info)) {
                skipped.append(QStringLiteral("Der Ordner „%1“ kann nicht gelesen werden.").arg(sub));
                continue;
            }
            // A link into the tree leads to a folder that is taken by its own path.
            if (seen.contains(canonical) || (info.isSymLink() && within(canonical, rootCanonical))) {
                skipped.append(QStringLiteral("Der Ordner „%1“ wurde übersprungen: Er verweist auf „%2“, das "
                                              "schon eingelesen wird.")
                                   .arg(sub, canonical));
                continue;
            }
            seen.insert(canonical);
            folder(sub, canonical);
        }
    }
};

} // namespace

TreeImport::TreeImport(TableObject* bild, const ProgramValues& values, Hooks hooks)
    : m_bild(bild)
    , m_values(values)
    , m_hooks(std::move(hooks))
{}

QStringList TreeImport::folders(const QString& root, QStringList& skipped, const std::function<bool()>& keepGoing)
{
    // Made absolute and given a trailing '/', so that sub-folder paths are built by simple
    // appending.
    QString start = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    if (!start.endsWith(QLatin1Char('/')))
        start += QLatin1Char('/');
    const QFileInfo info(start);
    if (!info.isDir())
        throw OrdnixError(QStringLiteral("Der Ordner „%1“ wurde nicht gefunden.").arg(start));
    if (!readable(info))
        throw OrdnixError(QStringLiteral("Der Ordner „%1“ kann nicht gelesen werden.").arg(start));
    const QString canonical = info.canonicalFilePath();
    // seen starts with the root, so a link back to the root is reported rather than walked.
    Walk walk{canonical, {}, skipped, {canonical}, keepGoing};
    walk.folder(start, canonical);
    return walk.out;
}

TreeImport::Outcome TreeImport::run(const QString& root)
{
    Outcome outcome;
    const auto cancelled = [this] { return m_hooks.cancelled && m_hooks.cancelled(); };
    // Looking through a large tree takes its time too: the window repaints and may stop it.
    const std::function<bool()> keepGoing = [this, &cancelled] {
        if (m_hooks.idle)
            m_hooks.idle();
        return !cancelled();
    };
    const QStringList all = folders(root, outcome.skipped, keepGoing);

    // Only folders with pictures take part; the bar runs over all their pictures.
    QStringList withPictures;
    QList<int> counts;
    for (const QString& folder : all) {
        if (!keepGoing())
            break;
        QStringList names;
        ImportRun::ReadFiles(names, folder);
        if (names.isEmpty())
            continue;
        withPictures.append(folder);
        counts.append(int(names.size()));
        outcome.pictureCount += int(names.size());
    }
    outcome.folderCount = int(withPictures.size());
    // A cancel during the walk or counting still records the totals found so far.
    outcome.cancelled = cancelled();

    ImportRun::Hooks hooks;
    hooks.progress = [this, &outcome](int) {
        // Reported before the count goes up, so the first picture shows the value for 0 done.
        if (m_hooks.progress)
            m_hooks.progress(ImportRun::progressValue(outcome.pictures, outcome.pictureCount));
        ++outcome.pictures;
    };
    hooks.idle = m_hooks.idle;
    hooks.cancelled = cancelled;

    // One lookup of moved records for the whole tree, not one per folder.
    FoundAgain foundAgain(m_bild);
    for (qsizetype f = 0; f < withPictures.size(); ++f) {
        const QString& folder = withPictures[f];
        if (cancelled()) {
            outcome.cancelled = true;
            break;
        }
        ScanState state;
        state.GallerySource = 0;
        state.ThumbnailFolderName = thumbnailFolder;
        state.ChosenFolder = folder;
        state.ChosenFile = folder;
        state.PictureFolder = folder;
        // Records found again are moved rather than added, so they are counted alongside new
        // records.
        const int before = m_bild->recordCount() + foundAgain.moved();
        const int picturesBefore = outcome.pictures;
        try {
            ensureFolder(folder + state.ThumbnailFolderName);
            ImportRun run(m_bild, state, m_values, m_values.ImagesPerPage, hooks);
            run.discardPages();
            run.setFoundAgain(&foundAgain);
            run.CreateHTML1(folder + QLatin1String("image_1.htm"));
            for (const SkippedPicture& picture : run.skipped())
                outcome.failures.append(QStringLiteral("%1%2: %3").arg(folder, picture.name, picture.reason));
        } catch (const OrdnixError& error) {
            // The rest of the tree still goes in; the failure is listed at the end.
            outcome.failures.append(error.message());
            // The pictures after the one that failed are passed over with it.
            if (!cancelled())
                outcome.pictures = picturesBefore + counts[f];
        }
        // The difference is counted even after a failure, so records added before the error are
        // still included.
        outcome.newRecords += m_bild->recordCount() + foundAgain.moved() - before;
        ++outcome.folders;
        if (cancelled())
            outcome.cancelled = true;
    }
    outcome.foundAgain = foundAgain.moved();
    return outcome;
}

QString TreeImport::summary(const Outcome& outcome)
{
    // Skipped folders from the walk count as failures too.
    const int failures = int(outcome.failures.size() + outcome.skipped.size());
    const QString found =
        outcome.foundAgain > 0 ? QStringLiteral(", davon %1 wiedergefunden").arg(outcome.foundAgain) : QString();
    const QString counts = QStringLiteral("%1 Ordner, %2 neue Bilder%3, %4 Fehler")
                               .arg(outcome.folders)
                               .arg(outcome.newRecords)
                               .arg(found)
                               .arg(failures);
    // A cancelled run shows how many pictures out of the total were read in, followed by the same
    // counts.
    if (outcome.cancelled)
        return QStringLiteral("Ordnerbaum abgebrochen: %1 von %2 Bildern eingelesen (%3)")
            .arg(outcome.pictures)
            .arg(outcome.pictureCount)
            .arg(counts);
    return QStringLiteral("Ordnerbaum eingelesen: ") + counts;
}
