#pragma once

#include "platform/FilePresence.h"
#include "platform/Relocation.h"

#include <QHash>
#include <QSet>
#include <QString>

class TableObject;

// Finds the record of a file an import or media scan meets in a folder where the catalogue holds
// no record of it, among the records of other folders whose file is absent now: the folder was
// moved or renamed outside the program. Such a record is moved to the file, so its
// classifications and descriptions stay with it, instead of a new record being added.
//
// The candidates are looked up in hash maps built once, at the first look (by fingerprint, and by
// name for records without one); one object serves a whole run, also over many folders.
class FoundAgain
{
public:
    explicit FoundAgain(TableObject* table, MountPoints mounts = MountPoints::system());

    // The row of the record to move to the met file in the folder (catalogue form), or -1.
    int find(const QString& folderUrl, const MetFile& met);

    // Moves the record to the folder and name and marks its file present on this host, posted on
    // its own. The caller may set further fields of the file (a thumbnail) first: the record is
    // current and in edit mode when moveHere is called after moveTo and setValue.
    void moveHere(int row, const QString& folderUrl, const QString& name);

    // Records moved so far.
    int moved() const { return m_moved; }

private:
    void build();

    TableObject* m_table;
    MountPoints m_mounts;
    bool m_built = false;
    int m_pathField, m_nameField, m_sizeField, m_modifiedField, m_hashField;
    QMultiHash<QString, qint64> m_byFingerprint; // lower-case fingerprint → rowid
    QMultiHash<QString, qint64> m_byName;        // records without a fingerprint: name → rowid
    QSet<qint64> m_taken;                        // moved during this run
    int m_moved = 0;
};
