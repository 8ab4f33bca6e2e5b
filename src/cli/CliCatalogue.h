#pragma once

#include <QString>

#include <memory>

class DataModule;

// Opens the catalogue at location (a catalogue file), or the standard catalogue when location is
// empty: the same one the window opens first, made on first use. A named catalogue must exist.
// Throws OrdnixError naming the catalogue.
std::unique_ptr<DataModule> openCliCatalogue(const QString& location);
