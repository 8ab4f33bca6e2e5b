#include "data/LocateIndex.h"
#include "data/TableObject.h"

#include <algorithm>

// Keeping a table object up with what other workstations write: re-reading on demand, and
// taking in single rows that changed. Neither moves the current record nor touches a pending
// edit, whose post is still checked against the values it started from.

void TableObject::reread()
{
    if (m_state == State::Inactive) {
        open();
        return;
    }
    const qint64 currentId = m_state != State::Insert && m_current >= 0 ? m_rows.rowId(m_current) : -1;
    const int oldCurrent = m_current;
    const bool notify = !controlsDisabled();
    if (notify)
        beginResetModel();
    try {
        readRows();
    } catch (...) {
        if (notify)
            endResetModel();
        throw;
    }
    const State before = m_state;
    if (m_state == State::Edit) {
        const int row = rowOfRowId(currentId);
        if (row >= 0) {
            m_readValues = m_rows.values(row);
            for (int i = 0; i < m_buffer.size(); ++i) {
                if (!m_modified.testBit(i) && !m_blobFields.contains(i))
                    m_buffer[i] = m_readValues[i];
            }
            m_current = row;
        } else {
            // Gone elsewhere: what was typed is kept as a new record, which the user can still drop.
            m_state = State::Insert;
            m_readValues.clear();
            for (int i = 0; i < m_buffer.size(); ++i) {
                if (m_def.fields[i].type == FieldType::Counter)
                    m_buffer[i] = QVariant();
                else if (m_buffer[i].isValid())
                    m_modified.setBit(i);
            }
            m_current = int(m_rows.size());
        }
    } else if (m_state == State::Insert) {
        m_current = int(m_rows.size());
    } else {
        m_current = rowAfterReading(currentId, oldCurrent);
    }
    m_bof = m_current <= 0;
    m_eof = m_rows.empty();
    if (notify)
        endResetModel();
    if (m_state != before)
        emit stateChanged(m_state);
    emit currentRowChanged(m_current);
    emit recordChanged();
    if (m_state == State::Browse)
        updateMasterFilter();
}

void TableObject::applyStoredChange(qint64 rowId)
{
    if (m_state == State::Inactive)
        return;
    std::optional<StoredRow> stored = m_store->readRow(rowId);
    // A detail table holds only the rows of its master's current record.
    if (stored && m_master && !(stored->values[m_detailField] == m_filterValue))
        stored.reset();
    const int row = rowOfRowId(rowId);
    const bool pending = (m_state == State::Edit || m_state == State::Insert);
    const bool notify = !controlsDisabled();

    if (!stored) {
        if (row < 0)
            return;
        // The record being edited stays until its post reports that it is gone.
        if (row == m_current && m_state == State::Edit)
            return;
        if (row == m_current) {
            dropRow(row); // as after a local delete
            return;
        }
        const int current = m_current;
        m_dropping = true;
        if (notify)
            beginRemoveRows({}, row, row);
        m_blobs.remove(rowId);
        m_rows.erase(row);
        m_index->drop();
        m_current = current > row ? current - 1 : current;
        m_eof = m_rows.empty();
        if (notify)
            endRemoveRows();
        m_dropping = false;
        if (m_current != current && !pending)
            emit currentRowChanged(m_current);
        return;
    }

    if (row >= 0) {
        for (int i = 0; i < stored->values.size(); ++i) {
            if (!m_blobFields.contains(i) && m_index->contains(i) && !(m_rows.value(row, i) == stored->values[i]))
                m_index->drop();
        }
        m_rows.setValues(row, stored->values);
        m_blobs.remove(rowId);
        if (row != m_current || !pending) {
            emitRowChanged(row);
            if (row == m_current && !m_quiet)
                emit recordChanged();
        } else {
            // Only the fields this user has not typed show the new values.
            for (int i = 0; i < m_buffer.size(); ++i) {
                if (!m_modified.testBit(i) && !m_blobFields.contains(i) && m_state == State::Edit)
                    m_buffer[i] = stored->values[i];
            }
            emitRowChanged(row);
            // The record's editors show those values too; a typed one they leave as it is.
            if (!m_quiet)
                emit recordChanged();
        }
        return;
    }

    // A new row: in key order, before a row being appended here.
    const int place = m_rows.lowerBound(rowId);
    const int current = m_current;
    if (notify)
        beginInsertRows({}, place, place);
    m_rows.insert(place, rowId, stored->values);
    if (place == m_rows.size() - 1 && m_index->isBuilt())
        m_index->add(m_rows, place);
    else
        m_index->drop();
    if (current >= place && current >= 0)
        m_current = current + 1;
    if (m_current < 0 && m_state == State::Browse) {
        m_current = 0;
        m_bof = true;
    }
    m_eof = false;
    if (notify)
        endInsertRows();
    if (m_current != current && !pending) {
        emit currentRowChanged(m_current);
        if (current < 0)
            emit recordChanged();
    }
}

void TableObject::takeExisting(const DuplicateFileError& refused)
{
    if (m_state == State::Insert)
        cancel();
    const qint64 id = refused.existingRowId();
    if (id <= 0)
        return;
    if (rowOfRowId(id) < 0)
        applyStoredChange(id);
    if (const int row = rowOfRowId(id); row >= 0)
        moveTo(row);
}
