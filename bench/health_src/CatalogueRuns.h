#pragma once

#include <QString>

// bench/health's runs of the catalogue commands; each returns the exit status.
namespace CatalogueRuns {

// A catalogue of folders × files Media records below ROOT/alt, and their files below ROOT/neu.
int makeRelocation(const QString& database, const QString& root, int folders, int files);
// "Ordner verschoben…" from ROOT/alt to ROOT/neu: relocate_records, relocate_records_per_s.
int relocate(int argc, char** argv, const QString& database, const QString& root);

// A catalogue of count Media records in folders, one in twenty a copy of another's content.
int makeDuplicates(const QString& database, int count, int folders);
// "Doppelte Dateien anzeigen", from the command to the grid painted: duplicates_ms.
int duplicates(int argc, char** argv, const QString& database, const QString& work);

} // namespace CatalogueRuns
