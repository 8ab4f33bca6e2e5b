#pragma once

#include "platform/Context.h"

#include <QString>
#include <QStringList>

#include <functional>

class TableObject;

// Imports the pictures of a folder and of every folder below it in one run: folder by folder in
// sorted order, each exactly as "Ohne Vorschau einscannen - alle Datensätze" does (records,
// thumbnails, the Grob/Fein rule), but without gallery pages. The program's own "thumbnail"
// folders are passed over; a folder reached a second time through a symbolic link (a loop, or
// two links to one folder) and a folder that cannot be read are skipped and listed. A folder
// whose import fails is listed and the run goes on with the next one.
class TreeImport
{
public:
    struct Hooks
    {
        std::function<void(int percent)> progress; // before each picture, over all pictures of the tree
        std::function<void()> idle;                // now and then while a picture decodes
        std::function<bool()> cancelled;           // after each picture: true ends the run there
    };

    struct Outcome
    {
        int folders = 0;     // folders whose pictures were gone through
        int folderCount = 0; // folders with pictures in the tree
        int pictures = 0;    // pictures gone through
        int pictureCount = 0;
        int newRecords = 0;   // records of pictures new in their folder, those found again included
        int foundAgain = 0;   // records moved here from a folder where their file is gone
        QStringList failures; // one German line per failure, naming the file
        QStringList skipped;  // one German line per skipped folder
        bool cancelled = false;
    };

    TreeImport(TableObject* bild, const ProgramValues& values, Hooks hooks = {});

    Outcome run(const QString& root);

    // The folders of the tree, each ending in '/', the root first, every folder before its
    // sub-folders, siblings by the user's collation; skipped ones are added to skipped. keepGoing
    // is asked before each folder; false ends the search there.
    static QStringList folders(const QString& root, QStringList& skipped, const std::function<bool()>& keepGoing = {});

    // The closing label: counts of folders, new records and failures.
    static QString summary(const Outcome& outcome);

private:
    TableObject* m_bild;
    const ProgramValues& m_values;
    Hooks m_hooks;
};
