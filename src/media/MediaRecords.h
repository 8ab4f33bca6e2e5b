#pragma once

#include "data/FoundAgain.h"
#include "media/MediaList.h"
#include "platform/FileTimes.h"

#include <QSet>
#include <QStringList>

class TableObject;

// The record step of the media scan: a list line becomes a Media record unless the catalogue
// holds its file already (same Dateipfad and Dateiname). Existing records are never changed, except
// one of another folder whose file is gone now and that holds this file's content: that record
// is moved here instead (the folder was moved outside the program).
class MediaRecords
{
public:
    explicit MediaRecords(TableObject* MSMedia);

    // True when a record was appended. A failing post throws OrdnixError; the records before stay.
    bool add(const QString& line);
    // Records moved here so far instead of being appended.
    int foundAgain() const { return m_foundAgain.moved(); }

private:
    TableObject* m_table;
    FilePlaces m_places;
    FolderFileTimes m_times;
    int m_pathField, m_nameField, m_typeField, m_sizeField, m_createdField, m_accessedField, m_modifiedField;
    int m_fingerprintField;
    FoundAgain m_foundAgain;
    QSet<QString> m_held; // folder + '\n' + name of every record, read at the first line
};
