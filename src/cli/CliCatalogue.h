#pragma once

#include <QSqlDatabase>
#include <QString>

#include <memory>

class DataModule;

// Where ordnix-cli finds its catalogue: the one at location (a catalogue file), or the standard
// catalogue when location is empty, the same one the window opens first, made on first use. A
// named catalogue must exist. Both throw OrdnixError naming the catalogue.

// The catalogue with every table object open, for the commands that work through them.
std::unique_ptr<DataModule> openCliCatalogue(const QString& location);

// A checked connection of its own to the catalogue, for reading a whole table straight through.
class CliConnection
{
public:
    explicit CliConnection(const QString& location);
    ~CliConnection();
    CliConnection(const CliConnection&) = delete;
    CliConnection& operator=(const CliConnection&) = delete;

    QSqlDatabase database() const;

private:
    QString m_name;
};
