#pragma once

#include <QString>

// The catalogue files this process holds open through SQLite.
//
// A file lock of this platform belongs to the process, not to the descriptor: when any code of
// the process opens such a file (or its "-wal" or "-shm" file) and closes it again, every lock the
// process held on it is gone, and another program may then take the write-ahead log as abandoned
// and throw away posted rows. Code that would open a file only to look at it (file dialogs
// guessing a type, picture previews, the catalogue's own header check) asks here first.
namespace HeldFiles {

void hold(const QString& path);
void release(const QString& path);
// True for a held file and for its "-wal", "-shm" and "-journal" files.
bool isHeld(const QString& path);

} // namespace HeldFiles
