#pragma once

#include "data/RowSet.h"
#include "data/RowStore.h"
#include "data/Schema.h"
#include "platform/OrdnixError.h"

#include <QAbstractTableModel>
#include <QBitArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QVariant>

#include <memory>
#include <vector>

class LocateIndex;

// A post that found the record changed or deleted by another workstation since it was read.
// Nothing was written and the edit buffer is kept.
class ConflictError : public OrdnixError
{
public:
    ConflictError(const QString& message, bool deleted)
        : OrdnixError(message)
        , m_deleted(deleted)
    {}
    bool deleted() const { return m_deleted; }

private:
    bool m_deleted;
};

// The record set of one catalogue table: all its rows in table order, a current record, and a
// per-record edit buffer. Views see it as a table model; data-bound editors follow its cursor.
// The rows are read from the catalogue as they are asked for and kept compactly (RowSet), so a
// table of a million rows opens in a fraction of a second.
//
// Moving the cursor, closing or re-reading first settles a pending edit: it is posted when a
// field changed and cancelled otherwise. Every post is written to the database at once. Failures
// raise OrdnixError naming the table; the edit buffer is kept so that nothing typed is lost.
class TableObject : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum class State
    {
        Inactive,
        Browse,
        Edit,
        Insert,
    };

    // The stored value (dates as packed local-time numbers); sorting compares this.
    static constexpr int RawRole = Qt::UserRole + 1;

    explicit TableObject(const TableDef& definition, QObject* parent = nullptr);
    ~TableObject() override;

    const TableDef& definition() const { return m_def; }
    const QString& tableName() const { return m_def.name; }
    int fieldIndex(const QString& field) const; // throws for an unknown field
    int fieldCount() const { return int(m_def.fields.size()); }

    void setConnectionName(const QString& connectionName) { m_connection = connectionName; }
    // A table of a catalogue opened read-only: rows can be read and browsed, but appending,
    // editing and deleting are refused, and views offer no editors.
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }

    void open();
    void close();
    void refresh(); // close and open again, keeping the current record where it still exists
    // Reads the catalogue's current rows without settling a pending edit: the typed fields stay,
    // the others show what is stored now, and the next post is checked against that. A record
    // being edited that another workstation deleted becomes a new record with what was typed.
    void reread();
    // Brings one row up to what the database holds: added, changed or gone (another
    // workstation's change). The current record stays current; a pending edit is not touched.
    void applyStoredChange(qint64 rowId);
    // After a post refused as a second record of a file: drops the new record and makes the one
    // that holds the file current, read in when another workstation made it.
    void takeExisting(const DuplicateFileError& refused);
    bool isActive() const { return m_state != State::Inactive; }

    // Cursor. Positions are rows in table order, 0-based; -1 when the table is empty.
    int recNo() const { return m_current; }
    int recordCount() const { return m_rows.size(); }
    bool isEmpty() const { return m_rows.empty() && m_state != State::Insert; }
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    void first();
    void last();
    void next();
    void prior();
    void moveBy(int distance);
    void moveTo(int row);
    // Moves to the first record, in table order, whose fields equal the values exactly.
    bool locate(const QStringList& fields, const QVariantList& values);
    bool locate(const QString& fieldList, const QVariantList& values); // "Dateipfad;Dateiname"
    qint64 rowIdAt(int row) const;
    int rowOfRowId(qint64 rowId) const; // -1 when not present

    // Editing the current record.
    State state() const { return m_state; }
    bool isModified() const { return m_modified.count(true) > 0; }
    void append();
    void edit();
    void post();
    void cancel();
    void deleteRecord();
    QVariant value(const QString& field) const;
    QVariant value(int field) const;
    void setValue(const QString& field, const QVariant& value); // enters edit mode when browsing
    void setValue(int field, const QVariant& value);

    // Any record, in table order, as committed (the edit buffer for the current one).
    QVariant valueAt(int row, int field) const;
    // Rows are read as they are asked for, a few hundred at a time. A sort, filter or search
    // that is about to look at a field of every row reads those fields whole first. A failure
    // is no error here: the rows are then read as they are asked for.
    void readColumns(const QList<int>& fields) const;
    QString displayText(int row, int field) const;

    // Long runs switch bound views off: no per-row updates until the last enable.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // A run that walks many records while its views stay live: changed values still reach the
    // views row by row, but the cursor and edit-state notices are sent once, at the end.
    void beginQuietMoves();
    void endQuietMoves();

    // Makes this table the detail of master: it holds only the rows whose detailField equals the
    // master's current masterField, and a new row gets that value first.
    void setMasterLink(TableObject* master, const QString& masterField, const QString& detailField);
    TableObject* master() const { return m_master; }

    // QAbstractItemModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Conversions between stored and typed values.
    static QVariant toStored(FieldType type, const QVariant& value);
    static QVariant toTyped(FieldType type, const QVariant& stored);
    // Date-times: the database's text form, and the packed number kept in memory.
    static QString storedDateTime(const QDateTime& dateTime);
    static QDateTime parseStoredDateTime(const QString& text);
    static qint64 packDateTime(const QDateTime& dateTime);
    static QDateTime unpackDateTime(qint64 packed);
    static QString packedToText(qint64 packed);
    static qint64 packStoredText(const QString& text); // 0 when the text is no date

signals:
    void currentRowChanged(int row);
    void stateChanged(TableObject::State state);
    void recordChanged(); // a value of the current record changed, or the record was re-read
    void activeChanged(bool active);
    void controlsEnabledChanged(bool enabled);
    void posted(int row);

private:
    void readRows();
    void noteCounters();
    void placeNewRow(qint64 rowId, const QList<QVariant>& values);
    void dropRow(int row);
    QString recordName(int row) const;
    void settle();
    void setCurrent(int row, bool notify = true);
    // After the rows were read anew: the row of the record that was current, or the same place
    // when it is gone; -1 for an empty table.
    int rowAfterReading(qint64 rowId, int place) const;
    void requireActive() const;
    void requireCurrent() const;
    void requireWritable() const;
    bool isCommitted(int row) const { return row >= 0 && row < m_rows.size(); }
    QVariant storedAt(int row, int field) const;
    void loadBlob(int row, int field) const;
    QString sqlError(const QString& action, const QString& detail) const;
    void emitRowChanged(int row);
    void updateMasterFilter();
    void reloadForMaster();
    bool locateFields(const QList<int>& fields, const QVariantList& values);

    TableDef m_def;
    QHash<QString, int> m_fieldIndex; // exact field names; other spellings fall back to a search
    QString m_connection;
    bool m_readOnly = false;
    State m_state = State::Inactive;
    RowSet m_rows;
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;
    QList<QVariant> m_buffer;     // stored values of the record being edited or inserted
    QList<QVariant> m_readValues; // the values the edit started from; a post is checked against them
    QBitArray m_modified;
    int m_disableCount = 0;
    bool m_dropping = false; // a row is leaving the model
    bool m_quiet = false;
    int m_quietDepth = 0;
    QList<int> m_blobFields;
    mutable QHash<qint64, QHash<int, QVariant>> m_blobs; // fetched on first use

    QPointer<TableObject> m_master;
    int m_masterField = -1;
    int m_detailField = -1;
    QVariant m_filterValue;
    QList<QPointer<TableObject>> m_details;

    int m_counterField = -1;
    bool m_countersNoted = false;
    bool m_counterIsRowId = false; // every row's counter equals its rowid
    std::unique_ptr<LocateIndex> m_index;
    QString m_lastFieldList; // the field list of the last locate, already looked up
    QList<int> m_lastFields;

    std::unique_ptr<RowStore> m_store;
};
