/*
 * Matches a file found in a folder against catalogue records held under other folders, and moves
 * the chosen record to the file. The constructor looks up the field indexes once. The first find
 * builds two multi-hashes of rowids: one keyed by lower-cased fingerprint, and one keyed by name
 * for records without a fingerprint. find gathers the rowids from both, turns each record still in
 * the table into a candidate and lets pickFoundAgain choose one. moveHere then rewrites that
 * record and adds its rowid to m_taken, which every later find skips.
 */
#include "data/FoundAgain.h"

#include "data/TableObject.h"

#include <QDateTime>

#include <utility>

FoundAgain::FoundAgain(TableObject* table, MountPoints mounts)
    : m_table(table)
    , m_mounts(std::move(mounts))
    , m_pathField(table->fieldIndex(QStringLiteral("Dateipfad")))
    , m_nameField(table->fieldIndex(QStringLiteral("Dateiname")))
    , m_sizeField(table->fieldIndex(QStringLiteral("Groesse")))
    , m_modifiedField(table->fieldIndex(QStringLiteral("letzteAenderung")))
    , m_hashField(table->fieldIndex(QStringLiteral("Pruefsumme")))
{}

void FoundAgain::build()
{
    m_built = true;
    // The maps store rowids, not row numbers, so they stay valid when rows shift; find turns them
    // back into rows with rowOfRowId.
    for (int row = 0; row < m_table->recordCount(); ++row) {
        const QString hash = m_table->valueAt(row, m_hashField).toString();
        if (!hash.isEmpty())
            m_byFingerprint.insert(hash.toLower(), m_table->rowIdAt(row));
        else
            m_byName.insert(m_table->valueAt(row, m_nameField).toString(), m_table->rowIdAt(row));
    }
}

int FoundAgain::find(const QString& folderUrl, const MetFile& met)
{
    if (!m_built)
        build();
    QList<qint64> rowIds;
    if (!met.fingerprint.isEmpty())
        rowIds = m_byFingerprint.values(met.fingerprint.toLower());
    rowIds += m_byName.values(met.name);
    if (rowIds.isEmpty())
        return -1;
    QList<CandidateRecord> candidates;
    QList<int> rows;
    for (qint64 rowId : std::as_const(rowIds)) {
        // A rowid moved during this run, or one whose record is gone from the table (rowOfRowId
        // below zero), gives no candidate.
        const int row = m_taken.contains(rowId) ? -1 : m_table->rowOfRowId(rowId);
        if (row < 0)
            continue;
        const QString path = m_table->valueAt(row, m_pathField).toString();
        if (path == folderUrl)
            continue; // a record of this folder is no record held elsewhere
        const QVariant size = m_table->valueAt(row, m_sizeField);
        CandidateRecord c;
        // A NULL size becomes -1.
        c.file = {path, m_table->valueAt(row, m_nameField).toString(), size.isNull() ? -1 : qint64(size.toDouble())};
        c.modified = m_table->valueAt(row, m_modifiedField).toDateTime();
        c.fingerprint = m_table->valueAt(row, m_hashField).toString();
        candidates.append(c);
        rows.append(row);
    }
    const qsizetype picked = pickFoundAgain(met, candidates, m_mounts);
    // rows runs parallel to candidates, so the picked index maps straight back to a table row.
    return picked < 0 ? -1 : rows[picked];
}

void FoundAgain::moveHere(int row, const QString& folderUrl, const QString& name)
{
    if (m_table->recNo() != row)
        m_table->moveTo(row);
    // Taken before the edit, so that it can be added to m_taken after the post.
    const qint64 rowId = m_table->rowIdAt(row);
    try {
        m_table->setValue(m_pathField, folderUrl);
        m_table->setValue(m_nameField, name);
        // A status of the old place ("fehlt") must not let "Fehlende Datensätze entfernen" take it.
        m_table->setValue(QStringLiteral("Dateistatus"), fileStatusText(FileStatus::Present));
        m_table->setValue(QStringLiteral("StatusRechner"), statusHost());
        m_table->setValue(QStringLiteral("StatusGeprueft"), QDateTime::currentDateTime());
        m_table->post();
    } catch (...) {
        // If any setValue or the post fails, the edit is cancelled and the error passed on; the
        // row is then not marked taken and stays a candidate.
        m_table->cancel();
        throw;
    }
    // Present now: it is nobody's candidate any more.
    m_taken.insert(rowId);
    ++m_moved;
}
