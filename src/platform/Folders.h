#pragma once

#include <QString>

// Creates the folder with all missing parents. Nothing happens when it exists; false when a plain
// file of that name is in the way. Callers ignore the result.
bool ensureFolder(const QString& folder);

// Makes the folder for this user alone (mode 0700) when it is missing. True when the folder can be
// trusted: a real folder, not a link, owned by this user, with mode 0700 (a folder of ours that
// others could only read is narrowed to it). A folder that anyone else could have written to is
// never taken over, not even narrowed: links may have been planted in it already.
bool ensurePrivateFolder(const QString& folder);

// The folder for this session's temporary files, ending in '/': `preferred` when
// ensurePrivateFolder accepts it, otherwise a fresh private folder made for this session in the
// system's temporary folder, kept for every later call while it stays private.
QString sessionTempFolder(const QString& preferred);

// Deletes every entry of the folder that matches the wildcard mask and is not a folder, hidden
// ones included. An entry that cannot be deleted is left without a message.
void deleteMatchingFiles(const QString& mask, const QString& folder);

// The name the user logged on with.
QString loginName();
