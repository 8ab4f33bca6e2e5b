/*
 * Presents one catalogue table as a Qt table model with a cursor, a per-record edit buffer and
 * optional master/detail links. open() creates a RowStore for the named connection and fills the
 * RowSet through readRows(). Cursor moves, close(), refresh() and searches first call settle(),
 * which posts a modified edit and cancels an unmodified one. Edits collect in m_buffer with one
 * bit per changed field in m_modified; post() writes them through the store, then updates the
 * RowSet, the picture cache and the locate index. Model notifications are skipped while
 * disableControls() holds its reset open. A master re-reads its details after every cursor change
 * that moves the link value.
 */
#include "data/TableObject.h"

#include "data/LocateIndex.h"
#include "data/RowStore.h"
#include "platform/OrdnixError.h"

#include <QDateTime>
#include <QLocale>
#include <QSqlDatabase>
#include <QVarLengthArray>

#include <algorithm>
#include <utility>

// m_rows is built from m_def, which the header declares first, so it sees the copied definition
// rather than the argument.
TableObject::TableObject(const TableDef& definition, QObject* parent)
    : QAbstractTableModel(parent)
    , m_def(definition)
    , m_rows(m_def)
    , m_index(std::make_unique<LocateIndex>())
{
    setObjectName(definition.objectName);
    // With duplicate field names QHash::insert keeps the last index.
    for (int i = 0; i < m_def.fields.size(); ++i)
        m_fieldIndex.insert(m_def.fields[i].name, i);
    for (int i = 0; i < m_def.fields.size(); ++i) {
        if (m_def.fields[i].type == FieldType::Blob)
            m_blobFields.append(i);
        // Only the first Counter field is remembered for searches; post() still gives every
        // Counter field the new rowid.
        if (m_def.fields[i].type == FieldType::Counter && m_counterField < 0)
            m_counterField = i;
    }
}

TableObject::~TableObject() = default;

int TableObject::fieldIndex(const QString& field) const
{
    // Names that are not in the hash go to the definition's own lookup; a negative result throws.
    if (const auto it = m_fieldIndex.constFind(field); it != m_fieldIndex.constEnd())
        return it.value();
    const int index = m_def.fieldIndex(field);
    if (index < 0)
        throw OrdnixError(QStringLiteral("Die Tabelle „%1“ hat kein Feld „%2“.").arg(m_def.name, field));
    return index;
}

QString TableObject::sqlError(const QString& action, const QString& detail) const
{
    return QStringLiteral("%1 in der Tabelle „%2“ ist fehlgeschlagen:\n%3").arg(action, m_def.name, detail);
}

// ---------------------------------------------------------------------------------------------
// Opening and reading

void TableObject::requireActive() const
{
    if (m_state == State::Inactive)
        throw OrdnixError(QStringLiteral("Die Tabelle „%1“ ist nicht geöffnet.").arg(m_def.name));
}

void TableObject::requireCurrent() const
{
    requireActive();
    // During an insert m_current is the row after the last committed one, so it passes this check.
    if (m_current < 0)
        throw OrdnixError(QStringLiteral("Die Tabelle „%1“ enthält keinen Datensatz.").arg(m_def.name));
}

void TableObject::requireWritable() const
{
    if (m_readOnly)
        throw OrdnixError(
            QStringLiteral("Die Tabelle „%1“ kann nicht geändert werden: Der Katalog ist schreibgeschützt.")
                .arg(m_def.name));
}

void TableObject::open()
{
    // A second open() is a no-op and does not re-read.
    if (m_state != State::Inactive)
        return;
    m_store = RowStore::create(m_def, QSqlDatabase::database(m_connection, false));
    // While controls are disabled a model reset is already open from disableControls(); Qt resets
    // must not nest, and the final endResetModel() there covers this change.
    const bool notify = !controlsDisabled();
    if (notify)
        beginResetModel();
    // When the master is closed or empty, the filter becomes an invalid QVariant.
    if (m_master) {
        m_filterValue = m_master->isActive() && m_master->recNo() >= 0
                            ? m_master->valueAt(m_master->recNo(), m_masterField)
                            : QVariant();
    }
    // On failure the reset is still closed so views are not left mid-reset; m_state stays
    // Inactive, so a later open() tries again.
    try {
        readRows();
    } catch (...) {
        m_rows.clear();
        if (notify)
            endResetModel();
        throw;
    }
    m_state = State::Browse;
    m_current = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    if (notify)
        endResetModel();
    emit activeChanged(true);
    emit stateChanged(m_state);
    emit currentRowChanged(m_current);
    emit recordChanged();
}

// The picture cache, the index and the counter check all describe the old rows, so they are
// cleared before reading.
void TableObject::readRows()
{
    m_blobs.clear();
    m_index->drop();
    m_countersNoted = false;
    if (m_master) {
        // A detail holds the few rows of one master record: read at once.
        m_rows.clear();
        m_store->readAll(m_rows, m_detailField, m_filterValue);
    } else {
        // A master table reads its rows through the store as they are asked for, rather than all
        // at once.
        m_rows.openKeys(m_store.get());
    }
}

// The counter column is read whole, and the loop stops at the first null or differing row.
// Example: rowids 1, 2, 5 with counters 1, 2, 5 give true; a counter of 3 on rowid 5 gives false,
// and counter searches then use the index.
void TableObject::noteCounters()
{
    // The counter is the table's rowid in every catalogue made here; a file made elsewhere may
    // keep its own numbers, and then a search by counter goes through the index like any other.
    m_countersNoted = true;
    m_counterIsRowId = m_counterField >= 0;
    if (!m_counterIsRowId)
        return;
    m_rows.readColumns({m_counterField});
    for (int row = 0; m_counterIsRowId && row < m_rows.size(); ++row)
        m_counterIsRowId =
            !m_rows.isNull(row, m_counterField) && m_rows.number(row, m_counterField) == m_rows.rowId(row);
}

void TableObject::close()
{
    if (m_state == State::Inactive)
        return;
    // If posting the pending edit throws, close() stops here and the table stays open with its
    // buffer.
    settle();
    const bool notify = !controlsDisabled();
    if (notify)
        beginResetModel();
    m_rows.clear();
    m_blobs.clear();
    m_index->drop();
    m_state = State::Inactive;
    m_current = -1;
    m_eof = m_bof = true;
    m_store.reset();
    if (notify)
        endResetModel();
    emit activeChanged(false);
    emit stateChanged(m_state);
    emit currentRowChanged(m_current);
}

void TableObject::refresh()
{
    if (m_state == State::Inactive) {
        open();
        return;
    }
    settle();
    // The rowid is kept, not the position, because other workstations' rows can shift positions.
    const qint64 currentId = m_current >= 0 ? m_rows.rowId(m_current) : -1;
    const int oldCurrent = m_current;
    const bool notify = !controlsDisabled();
    if (notify)
        beginResetModel();
    try {
        readRows();
    } catch (...) {
        m_rows.clear();
        m_current = -1;
        if (notify)
            endResetModel();
        throw;
    }
    // Example: rowid 42 at row 10 while row 3 was deleted elsewhere gives row 9; if 42 itself is
    // gone, the cursor stays at place 10, clamped to the new size.
    m_current = rowAfterReading(currentId, oldCurrent);
    m_bof = m_current <= 0;
    m_eof = m_rows.empty();
    if (notify)
        endResetModel();
    emit currentRowChanged(m_current);
    emit recordChanged();
    updateMasterFilter();
}

// ---------------------------------------------------------------------------------------------
// Cursor

void TableObject::setCurrent(int row, bool notify)
{
    // Notices go out only for a real change outside a quiet run; endQuietMoves() sends them once
    // at the end.
    const bool changed = row != m_current;
    m_current = row;
    if (notify && changed && !m_quiet) {
        emit currentRowChanged(m_current);
        emit recordChanged();
        updateMasterFilter();
    }
}

void TableObject::first()
{
    requireActive();
    // Settling before moving keeps a typed value on the record it was typed for.
    settle();
    setCurrent(m_rows.empty() ? -1 : 0);
    m_bof = true;
    m_eof = m_rows.empty();
}

void TableObject::last()
{
    requireActive();
    settle();
    // On an empty table this sets the cursor to -1.
    setCurrent(int(m_rows.size()) - 1);
    m_eof = true;
    m_bof = m_rows.empty();
}

void TableObject::next()
{
    moveBy(1);
}

void TableObject::prior()
{
    moveBy(-1);
}

// The cursor is clamped at both ends and the matching flag is set. Example: 5 rows, current 3,
// moveBy(4) targets 7, so eof is set and the cursor stays at 4. A distance of 0 changes no flag.
void TableObject::moveBy(int distance)
{
    requireActive();
    settle();
    if (m_rows.empty()) {
        m_eof = m_bof = true;
        return;
    }
    const int count = int(m_rows.size());
    const int target = m_current + distance;
    if (distance > 0) {
        m_bof = false;
        if (target >= count) {
            m_eof = true;
            setCurrent(count - 1);
            return;
        }
        m_eof = false;
    } else if (distance < 0) {
        m_eof = false;
        if (target < 0) {
            m_bof = true;
            setCurrent(0);
            return;
        }
        m_bof = false;
    }
    setCurrent(target);
}

void TableObject::moveTo(int row)
{
    requireActive();
    // During a removal, views move their current row; settling then would post or cancel the row
    // being dropped.
    if (m_dropping)
        return;
    if (row == m_current && m_current >= 0)
        return; // staying on the record keeps its pending edit open
    settle();
    if (m_rows.empty())
        return;
    // Out-of-range rows are clamped, e.g. moveTo(99) on 5 rows goes to row 4.
    row = std::clamp(row, 0, int(m_rows.size()) - 1);
    m_bof = m_eof = false;
    setCurrent(row);
}

bool TableObject::locate(const QString& fieldList, const QVariantList& values)
{
    requireActive();
    // The parsed list is cached for repeated calls with the same string; empty segments between
    // ';' are skipped. An unknown name throws before the cache changes.
    if (fieldList != m_lastFieldList || m_lastFields.isEmpty()) {
        QList<int> fields;
        for (const QString& name : fieldList.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            fields.append(fieldIndex(name));
        m_lastFields = fields;
        m_lastFieldList = fieldList;
    }
    return locateFields(m_lastFields, values);
}

bool TableObject::locate(const QStringList& fieldNames, const QVariantList& values)
{
    requireActive();
    QList<int> fields;
    for (const QString& name : fieldNames)
        fields.append(fieldIndex(name));
    return locateFields(fields, values);
}

bool TableObject::locateFields(const QList<int>& fields, const QVariantList& values)
{
    // An empty list is refused, like a count mismatch.
    if (fields.size() != values.size() || fields.isEmpty())
        throw OrdnixError(QStringLiteral("Suche in „%1“: Felder und Werte passen nicht zusammen.").arg(m_def.name));
    // Settling first makes the search see committed values and keeps a pending edit from being
    // lost.
    settle();
    // The counter check runs only once, on the first single-field counter search after a read.
    if (!m_countersNoted && fields.size() == 1 && fields.first() == m_counterField)
        noteCounters();
    if (m_counterIsRowId && fields.size() == 1 && fields.first() == m_counterField) {
        // Rows are kept in rowid order: a binary search, no index to build.
        const QVariant number = toStored(FieldType::Counter, values.first());
        // A value that does not convert to a counter finds nothing.
        const int row = number.isValid() ? rowOfRowId(number.toLongLong()) : -1;
        if (row < 0)
            return false;
        m_bof = m_eof = false;
        setCurrent(row);
        return true;
    }
    QVarLengthArray<QVariant, 4> key;
    for (int i = 0; i < fields.size(); ++i)
        key.append(toStored(m_def.fields[fields[i]].type, values[i]));
    // The index is built only for a new field set, and its columns are read whole first; posts,
    // re-reads and mid-table inserts drop it again.
    if (!m_index->covers(fields)) {
        m_rows.readColumns(fields);
        m_index->build(m_rows, fields);
    }
    // Returns -1 when no row matches.
    const int row = m_index->find(m_rows, key.constData());
    if (row < 0)
        return false;
    m_bof = m_eof = false;
    setCurrent(row);
    return true;
}

qint64 TableObject::rowIdAt(int row) const
{
    // The row of a pending insert is not committed and gives -1.
    return isCommitted(row) ? m_rows.rowId(row) : -1;
}

int TableObject::rowAfterReading(qint64 rowId, int place) const
{
    if (m_rows.empty())
        return -1;
    const int row = rowId >= 0 ? rowOfRowId(rowId) : -1;
    // Example: 3 rows remain and the old place was 7, so the cursor goes to row 2.
    return row >= 0 ? row : std::clamp(place, 0, m_rows.size() - 1);
}

int TableObject::rowOfRowId(qint64 rowId) const
{
    // Rows are kept in rowid order: new rows always get a larger rowid than every existing one.
    return m_rows.find(rowId);
}

// ---------------------------------------------------------------------------------------------
// Editing

void TableObject::settle()
{
    if (m_dropping)
        return;
    if (m_state == State::Edit || m_state == State::Insert) {
        // A new row holding only its link value has no modified bit, so it is cancelled rather
        // than stored.
        if (isModified())
            post();
        else
            cancel();
    }
}

void TableObject::append()
{
    requireActive();
    requireWritable();
    settle();
    // The new row is one past the committed rows and is not in m_rows until it is posted.
    const int row = int(m_rows.size());
    if (!controlsDisabled())
        beginInsertRows({}, row, row);
    // Each field starts as an invalid QVariant, with no bit set.
    m_buffer = QList<QVariant>(m_def.fields.size());
    m_modified = QBitArray(int(m_def.fields.size()));
    m_state = State::Insert;
    m_current = row;
    m_eof = m_bof = false;
    if (m_master) {
        // The link value comes first, before any other field is written. It is no change of the
        // user's: a new row that gets nothing else is dropped when the cursor moves on.
        m_buffer[m_detailField] = m_filterValue;
    }
    if (!controlsDisabled())
        endInsertRows();
    emit stateChanged(m_state);
    emit currentRowChanged(m_current);
    emit recordChanged();
    updateMasterFilter(); // a row not yet stored has no contents
}

void TableObject::edit()
{
    requireCurrent();
    requireWritable();
    // A second edit() while editing keeps the typed values.
    if (m_state != State::Browse)
        return;
    // Pictures stay where they are until one is changed; reading shows the stored one.
    m_buffer = m_rows.values(m_current);
    // This snapshot is what post() checks against, so a change made elsewhere in the meantime is
    // detected.
    m_readValues = m_buffer;
    m_modified = QBitArray(int(m_def.fields.size()));
    m_state = State::Edit;
    if (!m_quiet)
        emit stateChanged(m_state);
}

void TableObject::setValue(const QString& field, const QVariant& value)
{
    setValue(fieldIndex(field), value);
}

void TableObject::setValue(int field, const QVariant& value)
{
    const FieldDef& def = m_def.fields[field];
    if (def.type == FieldType::Counter)
        throw OrdnixError(
            QStringLiteral("Das Feld „%1“ der Tabelle „%2“ kann nicht geändert werden.").arg(def.name, m_def.name));
    if (m_state == State::Browse)
        edit();
    // After the Browse case above, only an inactive table reaches this, and requireCurrent() then
    // throws.
    if (m_state != State::Edit && m_state != State::Insert)
        requireCurrent();
    const QVariant stored = toStored(def.type, value);
    // A picture not yet changed is not in the buffer; compare with the stored one.
    const QVariant before = storedAt(m_current, field);
    // A value equal to the current one, with the same validity, sets no bit and sends no notice.
    if (stored == before && stored.isValid() == before.isValid())
        return;
    m_buffer[field] = stored;
    m_modified.setBit(field);
    // Views get a per-cell notice only while controls are enabled.
    if (!controlsDisabled()) {
        const QModelIndex cell = index(m_current, field);
        emit dataChanged(cell, cell);
    }
    if (!m_quiet)
        emit recordChanged();
}

// Used in conflict messages, e.g. „Urlaub.jpg“ (Nr. 17); the number is the counter field's value,
// or the rowid when the table has no counter.
QString TableObject::recordName(int row) const
{
    // The file name where the table has one, else the first text filled in, and the number.
    QString text;
    for (const char* field : {"Dateiname", "Name", "Titel"}) {
        const int f = m_def.fieldIndex(QLatin1String(field));
        if (f >= 0 && !storedAt(row, f).toString().isEmpty()) {
            text = storedAt(row, f).toString();
            break;
        }
    }
    // Falls back to the first non-empty Text field in definition order.
    for (int f = 0; text.isEmpty() && f < m_def.fields.size(); ++f) {
        if (m_def.fields[f].type == FieldType::Text && !storedAt(row, f).toString().isEmpty())
            text = storedAt(row, f).toString();
    }
    const qint64 number = m_counterField >= 0 ? storedAt(row, m_counterField).toLongLong() : rowIdAt(row);
    if (text.isEmpty())
        return QStringLiteral("Nr. %1").arg(number);
    return QStringLiteral("„%1“ (Nr. %2)").arg(text).arg(number);
}

void TableObject::post()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    requireActive();
    const int n = int(m_def.fields.size());
    if (m_state == State::Insert) {
        // The store returns the rowid of the new row, and every Counter field takes that value.
        const qint64 rowId = m_store->insert(m_buffer);
        QList<QVariant> values = m_buffer;
        for (int i = 0; i < n; ++i) {
            if (m_def.fields[i].type == FieldType::Counter)
                values[i] = rowId;
        }
        if (!m_def.assignedField.isEmpty()) {
            const int f = m_def.fieldIndex(m_def.assignedField);
            // A field the database fills itself is read back when nothing was typed into it.
            if (!values[f].isValid())
                values[f] = m_store->readField(rowId, f);
        }
        for (int f : std::as_const(m_blobFields)) {
            // Only a picture worth keeping is cached; an empty one is read as empty on demand.
            if (values[f].isValid())
                m_blobs[rowId][f] = values[f];
            // Row values never hold pictures; they live in m_blobs, keyed by rowid and field.
            values[f] = QVariant();
        }
        placeNewRow(rowId, values);
    } else {
        // Only the fields with a modified bit are sent, checked against m_readValues.
        QList<int> changed;
        for (int i = 0; i < n; ++i) {
            if (m_modified.testBit(i))
                changed.append(i);
        }
        if (!changed.isEmpty()) {
            const WriteOutcome outcome = m_store->update(m_rows.rowId(m_current), changed, m_buffer, m_readValues);
            // The throw comes before any state change, so the table stays in Edit with the buffer
            // and its bits intact.
            if (outcome != WriteOutcome::Written)
                throw ConflictError(
                    QStringLiteral("Der Datensatz %1 der Tabelle „%2“ wurde inzwischen an einem anderen Arbeitsplatz "
                                   "%3. Es wurde nichts gespeichert; Ihre Eingaben sind noch da. „Aktualisieren“ (F5) "
                                   "liest den Stand des Katalogs neu.")
                        .arg(recordName(m_current), m_def.name,
                             outcome == WriteOutcome::Deleted ? QStringLiteral("gelöscht")
                                                              : QStringLiteral("geändert")),
                    outcome == WriteOutcome::Deleted);
            const qint64 rowId = m_rows.rowId(m_current);
            for (int i : changed) {
                if (m_blobFields.contains(i))
                    m_blobs[rowId][i] = m_buffer[i];
                else
                    m_rows.setValue(m_current, i, m_buffer[i]);
                // Any changed field the index covers makes it stale, so the whole index is
                // dropped.
                if (m_index->contains(i))
                    m_index->drop();
            }
        }
    }
    m_buffer.clear();
    m_readValues.clear();
    m_modified.clear();
    m_state = State::Browse;
    m_bof = m_eof = false;
    emitRowChanged(m_current);
    if (!m_quiet) {
        emit stateChanged(m_state);
        emit recordChanged();
    }
    // posted is sent even during a quiet run.
    emit posted(m_current);
    updateMasterFilter();
}

void TableObject::placeNewRow(qint64 rowId, const QList<QVariant>& values)
{
    // Rows stay in key order. Another workstation's rows can have come in with larger keys while
    // this one was typed; the new row then moves from the end to its place.
    const int end = m_rows.size();
    // Example: rowids 1, 2, 9 (9 from another workstation) and a new rowid 5 give place 2. The
    // model still shows the insert row at 3, so it is moved from 3 to 2.
    const int place = m_rows.lowerBound(rowId);
    if (place == end) {
        m_rows.append(rowId, values);
        m_current = end;
        // At the end, a built index is extended by one row instead of being rebuilt.
        if (m_index->isBuilt())
            m_index->add(m_rows, m_current);
        return;
    }
    const bool notify = !controlsDisabled();
    if (notify)
        beginMoveRows({}, end, end, {}, place);
    m_rows.insert(place, rowId, values);
    m_index->drop();
    m_current = place;
    if (notify)
        endMoveRows();
}

void TableObject::cancel()
{
    if (m_state == State::Insert) {
        // The row being dropped is the insert row at the end; the cursor goes to the last
        // committed row.
        const int row = int(m_rows.size());
        // Views react to the removal by moving their current row; that must not save the row
        // being dropped.
        m_dropping = true;
        if (!controlsDisabled())
            beginRemoveRows({}, row, row);
        m_state = State::Browse;
        m_buffer.clear();
        m_modified.clear();
        m_current = m_rows.empty() ? -1 : int(m_rows.size()) - 1;
        m_eof = m_bof = m_rows.empty();
        if (!controlsDisabled())
            endRemoveRows();
        m_dropping = false;
        emit stateChanged(m_state);
        emit currentRowChanged(m_current);
        emit recordChanged();
        updateMasterFilter();
        return;
    }
    if (m_state != State::Edit)
        return;
    const bool wasModified = isModified();
    m_state = State::Browse;
    m_buffer.clear();
    m_readValues.clear();
    m_modified.clear();
    // Only a modified edit showed different values, so only then is the row repainted.
    if (wasModified)
        emitRowChanged(m_current);
    emit stateChanged(m_state);
    emit recordChanged();
}

void TableObject::deleteRecord()
{
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    requireCurrent();
    requireWritable();
    // A pending edit is cancelled, not posted, before the record is deleted.
    if (m_state == State::Edit)
        cancel();
    // A row another workstation deleted first is gone all the same.
    m_store->remove(m_rows.rowId(m_current));
    dropRow(m_current);
}

// The cursor keeps its position, or moves to the new last row. Example: 4 rows, deleting row 3
// leaves the cursor at 2.
void TableObject::dropRow(int row)
{
    m_dropping = true;
    if (!controlsDisabled())
        beginRemoveRows({}, row, row);
    // The deleted row's cached pictures are removed with it.
    m_blobs.remove(m_rows.rowId(row));
    m_rows.erase(row);
    m_index->drop();
    m_current = m_rows.empty() ? -1 : std::min(row, int(m_rows.size()) - 1);
    m_eof = m_rows.empty();
    m_bof = m_current <= 0;
    if (!controlsDisabled())
        endRemoveRows();
    m_dropping = false;
    emit currentRowChanged(m_current);
    emit recordChanged();
    updateMasterFilter();
}

// ---------------------------------------------------------------------------------------------
// Controls and master link

void TableObject::beginQuietMoves()
{
    // Quiet runs nest; only the outermost end sends the notices.
    ++m_quietDepth;
    m_quiet = true;
}

void TableObject::endQuietMoves()
{
    // An end without a matching begin is ignored.
    if (m_quietDepth == 0 || --m_quietDepth > 0)
        return;
    m_quiet = false;
    emit stateChanged(m_state);
    emit currentRowChanged(m_current);
    emit recordChanged();
    updateMasterFilter();
}

void TableObject::disableControls()
{
    // The first disable opens one model reset that stays open until the last enable; every other
    // method skips its own model notices meanwhile.
    if (m_disableCount++ == 0) {
        beginResetModel();
        emit controlsEnabledChanged(false);
    }
}

void TableObject::enableControls()
{
    // An enable without a matching disable is ignored.
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0) {
        endResetModel();
        emit controlsEnabledChanged(true);
        emit currentRowChanged(m_current);
        emit recordChanged();
        updateMasterFilter();
    }
}

// The master field is looked up in the master's definition, the detail field in this one. A
// destroyed detail drops out of the master's QPointer list.
void TableObject::setMasterLink(TableObject* master, const QString& masterField, const QString& detailField)
{
    m_master = master;
    master->m_details.append(this);
    m_masterField = master->fieldIndex(masterField);
    m_detailField = fieldIndex(detailField);
}

void TableObject::updateMasterFilter()
{
    // Every detail that follows this table re-reads when the link value moved.
    for (const QPointer<TableObject>& detail : std::as_const(m_details)) {
        // Closed or destroyed details are skipped.
        if (!detail || !detail->isActive())
            continue;
        // A current insert row has no stored link value, so its details get an invalid filter.
        const QVariant value =
            m_current >= 0 && m_state != State::Insert ? valueAt(m_current, detail->m_masterField) : QVariant();
        if (value == detail->m_filterValue && value.isValid() == detail->m_filterValue.isValid())
            continue;
        // The detail's own pending edit is settled before its rows are replaced.
        detail->settle();
        detail->m_filterValue = value;
        detail->reloadForMaster();
    }
}

// Works like refresh(), but the cursor goes to the first row, because the old rows belonged to
// another master record.
void TableObject::reloadForMaster()
{
    const bool notify = !controlsDisabled();
    if (notify)
        beginResetModel();
    try {
        readRows();
    } catch (...) {
        m_rows.clear();
        m_current = -1;
        if (notify)
            endResetModel();
        throw;
    }
    m_current = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    if (notify)
        endResetModel();
    emit currentRowChanged(m_current);
    emit recordChanged();
}
