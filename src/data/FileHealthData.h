#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QStringList>

// Brackets the posts of a run that writes many small changes (the file check): what the table
// objects post between its start and its end reaches the catalogue in one commit, instead of one
// commit per record. What was posted before a failure is committed all the same when the bracket
// ends, so nothing already posted is lost.
class PostBatch
{
public:
    explicit PostBatch(const QSqlDatabase& db);
    ~PostBatch();
    PostBatch(const PostBatch&) = delete;
    PostBatch& operator=(const PostBatch&) = delete;

private:
    QSqlDatabase m_db;
    bool m_open = false;
};

// The records of the table (Bilddaten or Media) whose content fingerprint more than one record
// carries: those fingerprints, and the records' row ids.
struct DuplicateRecords
{
    QStringList fingerprints;
    QList<qint64> rowIds;
};
DuplicateRecords duplicateRecords(const QSqlDatabase& db, const QString& table);
