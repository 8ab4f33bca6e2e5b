#pragma once

#include "gridtools/GridColumn.h"

#include <QSet>

#include <memory>
#include <vector>

// What "Doppelte Dateien anzeigen" found: the fingerprints that occur more than once, and, only
// while the command arranges the grid, which rows carry one (by row: the grid's passes over
// every row then read no other row's fingerprint).
struct DuplicateContents
{
    QSet<QString> fingerprints;
    std::vector<char> copyRows; // one per row of the table while filled; empty otherwise
};

// Short forms for declaring grid columns.
namespace GridBuilder {

inline GridColumn text(const QString& name, const QString& field, const QString& caption = {}, bool hidden = false)
{
    GridColumn c;
    c.name = name;
    c.field = field;
    c.caption = caption;
    c.hidden = hidden;
    return c;
}

inline GridColumn lookup(const QString& name, const QString& field, const QString& caption, TableObject* list,
                         const QStringList& columns, bool sorted, const QString& handler, bool hidden = false)
{
    GridColumn c = text(name, field, caption, hidden);
    c.editor = EditorKind::Lookup;
    c.lookup = {list, columns, sorted, handler};
    return c;
}

inline GridColumn fixedList(const QString& name, const QString& field, const QString& caption, const QStringList& items)
{
    GridColumn c = text(name, field, caption);
    c.editor = EditorKind::FixedList;
    c.fixedItems = items;
    return c;
}

inline GridColumn memo(const QString& name, const QString& field, const QString& caption = {}, bool hidden = false)
{
    GridColumn c = text(name, field, caption, hidden);
    c.editor = EditorKind::Memo;
    return c;
}

// Shows what the program writes (a file's status, its fingerprint); never edited in place.
inline GridColumn readOnly(GridColumn c)
{
    c.editor = EditorKind::ReadOnly;
    return c;
}

// The file status a check stored ("Dateistatus"). A status another workstation stored shows as
// "ungeprüft" here: its mounts differ, so its "fehlt" or "offline" says nothing about this one.
GridColumn fileStatus(const QString& name);

// The hidden column "Doppelte Dateien anzeigen" filters and groups by: a record's fingerprint
// ("Pruefsumme") when its content occurs more than once, and nothing otherwise. Grouping by it
// ranks only the copies, not every fingerprint of the table.
GridColumn duplicateGroups(const QString& name, std::shared_ptr<const DuplicateContents> duplicates);

inline GridColumn masked(const QString& name, const QString& field, const QString& mask)
{
    GridColumn c = text(name, field);
    c.editor = EditorKind::Mask;
    c.inputMask = mask;
    return c;
}

} // namespace GridBuilder
