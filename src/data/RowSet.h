#pragma once

#include "data/Schema.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QVariant>

#include <array>
#include <memory>
#include <vector>

// The texts of a table's rows: each distinct text is kept once, as UTF-8, and rows hold its
// number. A million file names in one folder tree cost their bytes and a few more, not a string
// object each, and a folder shared by ten thousand pictures is kept once.
class TextPool
{
public:
    static constexpr quint32 Null = 0; // no text at all (a NULL field), as against an empty one

    TextPool();
    TextPool(const TextPool&) = delete;
    TextPool& operator=(const TextPool&) = delete;
    TextPool(TextPool&&) = default;
    TextPool& operator=(TextPool&&) = default;

    // The number of the text, which is added when it is new.
    quint32 intern(const char* utf8, qsizetype size);
    quint32 intern(const QString& text);
    // The number of the text when the pool holds it; Null otherwise.
    quint32 find(const char* utf8, qsizetype size) const;
    QByteArrayView bytes(quint32 id) const;
    QString text(quint32 id) const;
    int count() const { return int(m_spans.size()) - 1; }
    void clear();

private:
    static size_t hashOf(const char* utf8, qsizetype size);
    static quint64 slotOf(size_t hash, quint32 id);
    bool holds(quint64 slot, size_t hash, const char* utf8, qsizetype size) const;
    char* place(qsizetype size); // room for a text and its length, in the current block or a new one
    void rehash(size_t slotCount);

    std::vector<std::unique_ptr<char[]>> m_blocks;
    qsizetype m_blockUsed = 0;
    qsizetype m_blockSize = 0;
    std::vector<const char*> m_spans; // by number: where the length and bytes of the text start
    // Open addressing: the text's number in the low half, the upper half of its hash above, so
    // that a probe seldom has to look at the text itself. A power of two, at most half full.
    std::vector<quint64> m_slots;
};

class RowStore;

// The rows of one table in key order, kept by column: texts as numbers in a shared pool, whole
// numbers, packed dates and floating-point values as eight bytes each, NULLs as one bit. Fields
// that no row fills take no room. Pictures are not kept here: they are read when shown.
//
// A row set opened on a store holds at first only the keys. A row's values are read with those
// of its neighbours when one of them is first asked for, and a whole field of every row when a
// sort, filter or search needs it (readColumns); values asked for meanwhile are never stale in
// the sense that matters here: what is read is what the catalogue holds at that moment.
//
// Values go in and come out in the stored form of TableObject: QString for texts, qlonglong for
// whole numbers, counters and packed dates, double for floating-point values, an invalid QVariant
// for NULL.
class RowSet
{
public:
    explicit RowSet(const TableDef& definition);

    // Takes the keys of every row of the store; values are read from it as they are needed.
    // Throws as the store does.
    void openKeys(RowStore* store);
    // Reads the fields of every row that are not read yet; throws as the store does.
    void readColumns(const QList<int>& fields);

    int size() const { return int(m_rowIds.size()); }
    bool empty() const { return m_rowIds.empty(); }
    qint64 rowId(int row) const { return m_rowIds[size_t(row)]; }
    // The first row whose key is not less than rowId (size() when there is none).
    int lowerBound(qint64 rowId) const;
    int find(qint64 rowId) const; // -1 when not present

    QVariant value(int row, int field) const;
    QList<QVariant> values(int row) const;
    bool isNull(int row, int field) const;
    bool isText(int field) const { return m_columns[size_t(field)].kind == Kind::Text; }
    // Text fields: the text's number in the pool (TextPool::Null for NULL).
    quint32 textId(int row, int field) const;
    // Number and date fields: the value; 0 for NULL.
    qint64 number(int row, int field) const;
    const TextPool& texts() const { return m_texts; }

    void setValue(int row, int field, const QVariant& stored);
    void setValues(int row, const QList<QVariant>& stored);
    void insert(int at, qint64 rowId, const QList<QVariant>& stored);
    void append(qint64 rowId, const QList<QVariant>& stored) { insert(size(), rowId, stored); }
    void erase(int row);
    void clear();

    // Filling in key order: a row of NULLs first, then its values; or one field of rows already
    // there, each found by seek: the row of the key at or after from, or -1 when there is none.
    void appendNulls(qint64 rowId);
    int seek(qint64 rowId, int from) const;
    void fillAt(int row, int field, const QVariant& stored);
    void setTextAt(int row, int field, const char* utf8, qsizetype length);
    void setNumberAt(int row, int field, qint64 value);
    void setRealAt(int row, int field, double value);

private:
    enum class Kind
    {
        None, // pictures
        Text,
        Number, // whole numbers, counters, packed dates
        Real,
    };
    struct Column
    {
        Kind kind = Kind::None;
        std::vector<quint32> ids;    // Text; empty while every row is NULL
        std::vector<qint64> numbers; // Number and Real (the double's bits); empty while every row is NULL
        std::vector<bool> present;   // Number and Real: false for NULL
        // The texts filled in lately, by a cheap hash of their bytes, tried before the pool: most
        // columns repeat a few texts (a make, a folder, a file type) in no particular order.
        std::array<quint32, 32> recent{};
        bool complete = true; // every row's value is here
    };

    // Reads the row's neighbours when its values are not here yet. A failure leaves them unread:
    // they show as empty and are tried again when asked for next.
    void ensureRow(int row, int field) const;
    void readPage(int row);
    bool holds(const Column& column) const;
    void materialize(Column& column);
    void setText(int row, Column& column, quint32 id);
    void setBits(int row, Column& column, qint64 bits);
    void setNull(int row, Column& column);

    RowStore* m_store = nullptr; // where rows not yet read come from
    std::vector<bool> m_rowRead; // with a store: every field of the row is here
    int m_nextRow = -1;          // the row after the last ones read
    std::vector<qint64> m_rowIds;
    std::vector<Column> m_columns;
    TextPool m_texts;
};
