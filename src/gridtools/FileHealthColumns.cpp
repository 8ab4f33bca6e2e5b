// The columns of the file-health fields: the file status as this host sees it, and the copies
// "Doppelte Dateien anzeigen" groups by.

#include "data/TableObject.h"
#include "gridtools/GridBuilder.h"
#include "platform/FilePresence.h"

GridColumn GridBuilder::fileStatus(const QString& name)
{
    GridColumn c = readOnly(text(name, QStringLiteral("Dateistatus"), QStringLiteral("Status")));
    // The host and the unchecked text are taken once, when the column is built. The field indices
    // start at -1 and are looked up on the first call; mutable lets the lambda keep them.
    c.shownText = [host = statusHost(), unchecked = fileStatusText(FileStatus::Unchecked),
                   fields = QPair<int, int>(-1, -1)](const TableObject& table, int row) mutable {
        if (fields.first < 0)
            fields = {table.fieldIndex(QStringLiteral("Dateistatus")),
                      table.fieldIndex(QStringLiteral("StatusRechner"))};
        const QString status = table.valueAt(row, fields.first).toString();
        // An empty status stays empty whichever host stored it. Otherwise, with a stored status of
        // "fehlt" and another host in "StatusRechner", the cell shows the unchecked text.
        if (status.isEmpty() || table.valueAt(row, fields.second).toString() == host)
            return status;
        return unchecked;
    };
    return c;
}

GridColumn GridBuilder::duplicateGroups(const QString& name, std::shared_ptr<const DuplicateContents> duplicates)
{
    GridColumn c = readOnly(text(name, QStringLiteral("Pruefsumme"), QStringLiteral("Gleicher Inhalt"), true));
    c.shownText = [duplicates = std::move(duplicates), field = -1](const TableObject& table, int row) mutable {
        // No fingerprint occurs twice, so every row is empty.
        if (duplicates->fingerprints.isEmpty())
            return QString();
        const std::vector<char>& copyRows = duplicates->copyRows;
        // copyRows is used only while its size equals the record count; a row marked 0 then
        // returns without reading its fingerprint.
        if (copyRows.size() == size_t(table.recordCount()) && !copyRows[size_t(row)])
            return QString();
        if (field < 0)
            field = table.fieldIndex(QStringLiteral("Pruefsumme"));
        const QString fingerprint = table.valueAt(row, field).toString();
        // Without a filled copyRows, each row's fingerprint is looked up in the set instead.
        return duplicates->fingerprints.contains(fingerprint) ? fingerprint : QString();
    };
    return c;
}
