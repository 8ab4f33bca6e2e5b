#include "app/MainWindow.h"
#include "app/PageCommands.h"
#include "app/commands/CommandTable.h"
#include "data/DataModule.h"
#include "data/FileHealthData.h"
#include "data/TableObject.h"
#include "gridtools/CatalogueGrid.h"
#include "gridtools/GridBuilder.h"
#include "gridtools/LongRun.h"
#include "images/ImagePage.h"
#include "images/ImportRun.h"
#include "media/MediaPage.h"
#include "platform/Context.h"
#include "platform/FilePresence.h"
#include "platform/FileUrl.h"
#include "platform/Fingerprint.h"
#include "platform/OrdnixError.h"
#include "platform/Relocation.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QScopeGuard>
#include <QSet>
#include <QSysInfo>
#include <QTabWidget>

#include <algorithm>
#include <numeric>
#include <optional>

// The file-health commands of the image and media pages: "Fehlende Dateien prüfen",
// "Fehlende Datensätze entfernen", "Prüfsummen berechnen" and "Doppelte Dateien anzeigen". Each works on the catalogue
// of the page shown (the image catalogue unless the media page is shown).

namespace {

struct HealthPage
{
    TableObject* table;
    CatalogueGrid* grid;
    QProgressBar* bar;
    QWidget* page;
};

HealthPage currentPage(MainWindow& window)
{
    if (window.cxPageControl1->currentWidget() == window.mediaPage)
        return {window.data()->MSMedia, window.mediaPage->cxGrid4, window.mediaPage->LMDProgress2, window.mediaPage};
    return {window.data()->MSBild, window.imagePage->cxGrid1, window.imagePage->LMDProgress1, window.imagePage};
}

void showRunLabel(QWidget* page, const QString& text)
{
    if (QLabel* label = LongRun::runLabel(page))
        label->setText(text);
}

QString thisHost()
{
    return statusHost();
}

// Checks every record's file, folder by folder, and stores the statuses that changed: one
// commit per folder, so that a large catalogue is checked in reasonable time.
void checkFiles(MainWindow& window)
{
    const HealthPage p = currentPage(window);
    TableObject* t = p.table;
    if (!t->isActive() || t->isEmpty())
        return;
    const int pathField = t->fieldIndex(QStringLiteral("Dateipfad"));
    const int nameField = t->fieldIndex(QStringLiteral("Dateiname"));
    const int statusField = t->fieldIndex(QStringLiteral("Dateistatus"));
    const int hostField = t->fieldIndex(QStringLiteral("StatusRechner"));
    const int timeField = t->fieldIndex(QStringLiteral("StatusGeprueft"));
    const QString host = thisHost();

    const int count = t->recordCount();
    QList<int> rows(count);
    std::iota(rows.begin(), rows.end(), 0);
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        return t->valueAt(a, pathField).toString() < t->valueAt(b, pathField).toString();
    });
    const qint64 currentRowId = t->recNo() >= 0 ? t->rowIdAt(t->recNo()) : -1;

    p.bar->setValue(0);
    p.bar->show();
    p.grid->beginUpdate();
    const auto restore = qScopeGuard([&] {
        p.grid->endUpdate();
        p.bar->hide();
        p.bar->setValue(0);
    });
    int found[4] = {};
    int done = 0;
    int written = 0;
    {
        LongRun bracket({t}, p.page);
        t->beginQuietMoves();
        const auto loud = qScopeGuard([t] { t->endQuietMoves(); });
        PresenceCheck check;
        std::optional<PostBatch> batch;
        QString folder;
        for (int row : std::as_const(rows)) {
            LongRun::progress(p.bar, int(qint64(done) * 100 / count));
            if (LongRun::cancelled())
                break;
            const QString rowFolder = t->valueAt(row, pathField).toString();
            if (!batch || rowFolder != folder) {
                batch.reset();
                batch.emplace(window.data()->database());
                folder = rowFolder;
            }
            const PresenceCheck::Result result = check.check(rowFolder, t->valueAt(row, nameField).toString());
            ++found[int(result.status)];
            const QString text = fileStatusText(result.status);
            if (t->valueAt(row, statusField).toString() != text || t->valueAt(row, hostField).toString() != host) {
                t->moveTo(row);
                t->setValue(statusField, text);
                t->setValue(hostField, host);
                t->setValue(timeField, QDateTime::currentDateTime());
                t->post();
                ++written;
            }
            ++done;
        }
    }
    if (currentRowId >= 0 && t->rowOfRowId(currentRowId) >= 0)
        t->moveTo(t->rowOfRowId(currentRowId));
    if (LongRun::cancelled()) {
        showRunLabel(p.page,
                     LongRun::cancelledText(QStringLiteral("Prüfung"), done, count, QStringLiteral("Dateien geprüft")));
        return;
    }
    const int missing = found[int(FileStatus::Missing)];
    QString text = QStringLiteral("Prüfung: %1 vorhanden, %2 %3, %4 offline")
                       .arg(found[int(FileStatus::Present)])
                       .arg(missing)
                       .arg(missing == 1 ? QStringLiteral("fehlt") : QStringLiteral("fehlen"))
                       .arg(found[int(FileStatus::Offline)]);
    if (found[int(FileStatus::Unchecked)] > 0)
        text += QStringLiteral(", %1 ungeprüft").arg(found[int(FileStatus::Unchecked)]);
    showRunLabel(p.page, text + QStringLiteral(" (%1 geändert)").arg(written));
}

// Removes the records of the grid's current filter whose file this host found missing.
void removeMissing(MainWindow& window)
{
    const HealthPage p = currentPage(window);
    TableObject* t = p.table;
    if (!t->isActive())
        return;
    const int statusField = t->fieldIndex(QStringLiteral("Dateistatus"));
    const int hostField = t->fieldIndex(QStringLiteral("StatusRechner"));
    const QString missing = fileStatusText(FileStatus::Missing);
    const QString host = thisHost();
    QList<qint64> gone;
    for (int row : p.grid->filteredRows()) {
        if (t->valueAt(row, statusField).toString() == missing && t->valueAt(row, hostField).toString() == host)
            gone.append(t->rowIdAt(row));
    }
    Dialogs* dialogs = window.context()->dialogs;
    if (gone.isEmpty()) {
        dialogs->message(QStringLiteral("Unter den angezeigten Datensätzen ist keiner, dessen Datei bei der letzten "
                                        "Prüfung auf diesem Rechner gefehlt hat."));
        return;
    }
    if (!dialogs->confirm(
            gone.size() == 1
                ? QStringLiteral("1 Datensatz, dessen Datei fehlt, aus dem Katalog entfernen?")
                : QStringLiteral("%1 Datensätze, deren Datei fehlt, aus dem Katalog entfernen?").arg(gone.size())))
        return;
    LongRun bracket({t}, p.page);
    int removed = 0;
    for (qint64 rowId : std::as_const(gone)) {
        const int row = t->rowOfRowId(rowId);
        if (row < 0)
            continue;
        t->moveTo(row);
        t->deleteRecord();
        ++removed;
    }
    showRunLabel(p.page, QStringLiteral("%1 Datensätze entfernt").arg(removed));
}

// Gives every record without a fingerprint the one of its file, each record posted on its own:
// a run that was stopped goes on where it ended.
void computeFingerprints(MainWindow& window)
{
    const HealthPage p = currentPage(window);
    TableObject* t = p.table;
    if (!t->isActive() || t->isEmpty())
        return;
    const int pathField = t->fieldIndex(QStringLiteral("Dateipfad"));
    const int nameField = t->fieldIndex(QStringLiteral("Dateiname"));
    const int hashField = t->fieldIndex(QStringLiteral("Pruefsumme"));
    QList<qint64> open;
    for (int row = 0; row < t->recordCount(); ++row) {
        if (t->valueAt(row, hashField).toString().isEmpty())
            open.append(t->rowIdAt(row));
    }
    const qint64 currentRowId = t->recNo() >= 0 ? t->rowIdAt(t->recNo()) : -1;
    p.bar->setValue(0);
    p.bar->show();
    const auto restore = qScopeGuard([&] {
        p.bar->hide();
        p.bar->setValue(0);
    });
    int done = 0;
    int computed = 0;
    QStringList unreadable;
    {
        LongRun bracket({t}, p.page);
        for (qint64 rowId : std::as_const(open)) {
            LongRun::progress(p.bar, int(qint64(done) * 100 / open.size()));
            if (LongRun::cancelled())
                break;
            ++done;
            const int row = t->rowOfRowId(rowId);
            if (row < 0)
                continue;
            const FileFingerprint hash = fingerprintFile(fileUrlToPath(t->valueAt(row, pathField).toString()) +
                                                         t->valueAt(row, nameField).toString());
            if (hash.hex.isEmpty()) {
                unreadable.append(hash.error);
                continue;
            }
            t->moveTo(row);
            t->setValue(hashField, hash.hex);
            t->post();
            ++computed;
        }
    }
    if (currentRowId >= 0 && t->rowOfRowId(currentRowId) >= 0)
        t->moveTo(t->rowOfRowId(currentRowId));
    if (LongRun::cancelled()) {
        showRunLabel(p.page, LongRun::cancelledText(QStringLiteral("Prüfsummen berechnen"), done, int(open.size()),
                                                    QStringLiteral("Dateien gelesen")));
        return;
    }
    showRunLabel(
        p.page,
        QStringLiteral("Prüfsummen: %1 berechnet, %2 Dateien nicht lesbar").arg(computed).arg(unreadable.size()));
}

// Shows only the records whose file content occurs more than once, grouped by fingerprint.
void showDuplicates(MainWindow& window)
{
    const HealthPage p = currentPage(window);
    TableObject* t = p.table;
    if (!t->isActive())
        return;
    const DuplicateRecords found = duplicateRecords(window.data()->database(), t->tableName());
    if (found.fingerprints.isEmpty()) {
        window.context()->dialogs->message(
            QStringLiteral("In der Tabelle „%1“ gibt es keine Dateien mit gleichem Inhalt. Datensätze ohne Prüfsumme "
                           "erhalten sie mit „Prüfsummen berechnen“.")
                .arg(t->tableName()));
        return;
    }
    // The duplicates column shows the fingerprints of copies only: the grid filters and groups by
    // it without ranking every fingerprint of the table. While the grid arranges its rows, the
    // column knows the copies by row and reads no other record's fingerprint.
    const bool imagePage = p.page == window.imagePage;
    DuplicateContents& shown = *(imagePage ? window.imagePage->duplicateContents : window.mediaPage->duplicateContents);
    shown.fingerprints = QSet<QString>(found.fingerprints.begin(), found.fingerprints.end());
    shown.copyRows.assign(size_t(t->recordCount()), 0);
    for (qint64 rowId : found.rowIds) {
        if (const int row = t->rowOfRowId(rowId); row >= 0)
            shown.copyRows[size_t(row)] = 1;
    }
    const auto settled = qScopeGuard([&shown] { shown.copyRows = {}; }); // rows move once the user works on
    const QString column = imagePage ? QStringLiteral("Doppelt") : QStringLiteral("cxGrid4DBTableView1Doppelt");
    const QList<GridSortKey> groups = p.grid->groupKeys();
    if (std::any_of(groups.begin(), groups.end(), [&](const GridSortKey& k) { return k.column == column; }))
        p.grid->setGroupKeys({}); // the values it grouped by are read again
    p.grid->setFilterValues(column, QStringLiteral("(doppelt)"), found.fingerprints);
    p.grid->setGroupKeys({{column, Qt::AscendingOrder}});
    showRunLabel(p.page, QStringLiteral("%1 Dateien liegen mehrfach im Katalog").arg(found.fingerprints.size()));
}

// The fields a move leaves to the file, not to the user.
bool isFileField(const QString& field)
{
    static const QStringList fileFields = {
        QStringLiteral("Dateipfad"),       QStringLiteral("Dateiname"),      QStringLiteral("Dateityp"),
        QStringLiteral("Groesse"),         QStringLiteral("Thumbname"),      QStringLiteral("erstelldatum"),
        QStringLiteral("letzteAenderung"), QStringLiteral("letzterZugriff"), QStringLiteral("fortlfnr"),
        QStringLiteral("Dateistatus"),     QStringLiteral("StatusRechner"),  QStringLiteral("StatusGeprueft"),
        QStringLiteral("Pruefsumme")};
    return fileFields.contains(field, Qt::CaseInsensitive);
}

// "Ordner verschoben…": the records below the folder the user picks among those with missing files
// follow their files to the folder the user names. Each record is posted on its own, so an interrupted run can be
// repeated.
void relocateFolder(MainWindow& window)
{
    const HealthPage p = currentPage(window);
    TableObject* t = p.table;
    Dialogs* dialogs = window.context()->dialogs;
    if (!t->isActive() || t->isEmpty())
        return;
    const int pathField = t->fieldIndex(QStringLiteral("Dateipfad"));
    const int nameField = t->fieldIndex(QStringLiteral("Dateiname"));
    const int sizeField = t->fieldIndex(QStringLiteral("Groesse"));
    QList<CataloguedFile> records;
    records.reserve(t->recordCount());
    for (int row = 0; row < t->recordCount(); ++row) {
        const QVariant size = t->valueAt(row, sizeField);
        records.append({t->valueAt(row, pathField).toString(), t->valueAt(row, nameField).toString(),
                        size.isNull() ? -1 : qint64(size.toDouble())});
    }
    PresenceCheck check;
    const QStringList missingFolders = foldersWithMissingFiles(records, check);
    if (missingFolders.isEmpty()) {
        dialogs->message(QStringLiteral("In der Tabelle „%1“ gibt es keinen Ordner mit fehlenden Dateien: Kein Ordner "
                                        "wurde verschoben.")
                             .arg(t->tableName()));
        return;
    }
    // Offered as the user knows them, by their paths, ascending; the current record's folder first
    // chosen. A folder that is gone offers its parents too as long as they are gone as well: a
    // moved tree whose top folder holds only sub-folders is moved as a whole.
    QSet<QString> seen;
    QList<std::pair<QString, QString>> offered; // path, catalogue form
    for (const QString& folder : missingFolders) {
        QString path = fileUrlToPath(folder);
        if (seen.contains(path))
            continue;
        seen.insert(path);
        offered.append({path, folder});
        if (!folder.startsWith(QLatin1String("file:///")) || QFileInfo::exists(path))
            continue; // a share's path, or a folder whose files are gone but which is there
        for (;;) {
            const QString parent = QFileInfo(QDir::cleanPath(path)).path() + QLatin1Char('/');
            if (parent.size() >= path.size() || QFileInfo::exists(parent) || seen.contains(parent))
                break;
            seen.insert(parent);
            offered.append({parent, folderToFileUrl(parent)});
            path = parent;
        }
    }
    std::sort(offered.begin(), offered.end());
    QStringList paths;
    int current = 0;
    const QString currentFolder = t->recNo() >= 0 ? t->valueAt(t->recNo(), pathField).toString() : QString();
    for (const auto& [path, folder] : std::as_const(offered)) {
        if (folder == currentFolder)
            current = int(paths.size());
        paths.append(path);
    }
    const QString oldPath = dialogs->chooseFromList(
        QStringLiteral("Welcher Ordner wurde verschoben oder umbenannt? Ordner mit fehlenden Dateien:"), paths,
        current);
    if (oldPath.isEmpty())
        return;
    const qsizetype picked = paths.indexOf(oldPath);
    if (picked < 0)
        return;
    const QString oldFolder = offered[picked].second;
    const QString newFolder =
        dialogs->chooseFolder(QStringLiteral("Neuer Ort des Ordners „%1“").arg(fileUrlToPath(oldFolder)));
    if (newFolder.isEmpty())
        return;
    const Relocation relocation(oldFolder, newFolder);
    if (const QString why = relocation.refusal(); !why.isEmpty())
        throw OrdnixError(why);
    const QList<Relocated> found = relocation.match(records);
    QList<std::pair<qint64, Relocated>> moves;
    for (const Relocated& r : found)
        moves.append({t->rowIdAt(int(r.index)), r});
    const QString below = oldFolder;
    qsizetype concerned = 0;
    for (const CataloguedFile& f : records)
        concerned += f.dateipfad.startsWith(below) ? 1 : 0;

    // Pictures find their thumbnails again in the new folder's "thumbnail" sub-folder, or get them made.
    const int thumbField = t == window.data()->MSBild ? t->fieldIndex(QStringLiteral("Thumbname")) : -1;
    QHash<QString, QSet<QString>> takenThumbnails; // folder → thumbnail names of its records
    if (thumbField >= 0 && !moves.isEmpty()) {
        for (int row = 0; row < t->recordCount(); ++row)
            takenThumbnails[t->valueAt(row, pathField).toString()].insert(t->valueAt(row, thumbField).toString());
    }
    QStringList thumbnailFailures;
    // Which record holds a place, looked up here rather than by locate: each move changes a key
    // field, and locate would build its index anew for every record.
    const auto placeKey = [](const QString& folder, const QString& name) -> QString {
        return folder + QLatin1Char('\n') + name;
    };
    QHash<QString, qint64> holders;
    holders.reserve(t->recordCount());
    for (int row = t->recordCount() - 1; row >= 0; --row) // the first in table order wins, as with locate
        holders.insert(placeKey(t->valueAt(row, pathField).toString(), t->valueAt(row, nameField).toString()),
                       t->rowIdAt(row));

    int moved = 0;
    int merged = 0;
    LongRun bracket({t}, p.page);
    for (const auto& [rowId, r] : std::as_const(moves)) {
        if (LongRun::cancelled())
            break;
        const int row = t->rowOfRowId(rowId);
        if (row < 0)
            continue;
        const qint64 holder = holders.value(placeKey(r.dateipfad, r.dateiname), -1);
        if (const int target = holder >= 0 ? t->rowOfRowId(holder) : -1; target >= 0) {
            // The new place holds a record already (a scan got there first): it takes the user's fields.
            t->moveTo(target);
            for (int f = 0; f < t->fieldCount(); ++f) {
                const FieldDef& def = t->definition().fields[f];
                if (def.type == FieldType::Blob || def.type == FieldType::Counter || isFileField(def.name))
                    continue;
                const QVariant mine = t->valueAt(row, f);
                if (!mine.isNull() && !mine.toString().isEmpty() && t->valueAt(target, f).toString().isEmpty())
                    t->setValue(f, mine);
            }
            t->post();
            t->moveTo(t->rowOfRowId(rowId));
            t->deleteRecord();
            ++merged;
            continue;
        }
        QString thumbName;
        if (thumbField >= 0) {
            QSet<QString>& taken = takenThumbnails[r.dateipfad];
            QString reason;
            thumbName = ImportRun::thumbnailAfterMove(fileUrlToPath(r.dateipfad), r.dateipfad, r.dateiname,
                                                      t->valueAt(row, thumbField).toString(), taken, &reason);
            if (thumbName.isEmpty())
                thumbnailFailures.append(reason);
            else
                taken.insert(thumbName);
        }
        t->moveTo(row);
        t->setValue(pathField, r.dateipfad);
        t->setValue(nameField, r.dateiname);
        if (!thumbName.isEmpty() && thumbName != t->valueAt(row, thumbField).toString())
            t->setValue(thumbField, thumbName);
        // Its file is there now: a "fehlt" of the old place must not let "Fehlende Datensätze entfernen" take it.
        t->setValue(QStringLiteral("Dateistatus"), fileStatusText(FileStatus::Present));
        t->setValue(QStringLiteral("StatusRechner"), thisHost());
        t->setValue(QStringLiteral("StatusGeprueft"), QDateTime::currentDateTime());
        t->post();
        holders.insert(placeKey(r.dateipfad, r.dateiname), rowId);
        ++moved;
    }
    showRunLabel(p.page, QStringLiteral("Ordner verschoben: %1 verschoben, %2 zusammengeführt, %3 nicht gefunden")
                             .arg(moved)
                             .arg(merged)
                             .arg(concerned - moved - merged));
    if (!thumbnailFailures.isEmpty())
        dialogs->message(QStringLiteral("%1 verschobene Bilder haben kein Vorschaubild erhalten:\n%2")
                             .arg(thumbnailFailures.size())
                             .arg(thumbnailFailures.mid(0, 20).join(QLatin1Char('\n'))));
}

} // namespace

void bindHealthCommands(MainWindow& window)
{
    CommandTable* c = window.commands();
    c->bind(QStringLiteral("actFehlendeDateienPruefenExecute"), [&window] { checkFiles(window); });
    c->bind(QStringLiteral("actFehlendeEntfernenExecute"), [&window] { removeMissing(window); });
    c->bind(QStringLiteral("actPruefsummenExecute"), [&window] { computeFingerprints(window); });
    c->bind(QStringLiteral("actDoppelteAnzeigenExecute"), [&window] { showDuplicates(window); });
    c->bind(QStringLiteral("actOrdnerVerschobenExecute"), [&window] { relocateFolder(window); });
}
