/*
 * Provides what every ordnix-cli subcommand shares. run() builds a parser from the help option,
 * --database and the subclass's options, checks the positional arguments against
 * positionalNames(), then calls the subclass's execute() and turns an OrdnixError into exit code
 * Fault. helpText() and syntax() are built from the same virtual members, so the help always
 * matches what is parsed. The CSV helpers map a table name given by the user to the catalogue's
 * spelling, and CsvTableAccess picks the table object a CSV command writes into.
 */
#include "cli/Command.h"

#include "cli/CliCatalogue.h"
#include "cli/Console.h"
#include "data/DataModule.h"
#include "data/Schema.h"
#include "data/TableObject.h"
#include "platform/OrdnixError.h"

#include <QCoreApplication>

namespace {

QCommandLineOption helpOption()
{
    return QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Zeigt diese Hilfe."));
}

// The tables come from catalogueTables() in its order; only Variablen is left out.
QStringList csvTables()
{
    QStringList names;
    for (const TableDef& def : catalogueTables()) {
        if (def.name != QLatin1String("Variablen"))
            names.append(def.name);
    }
    return names;
}

} // namespace

QCommandLineOption Command::databaseOption()
{
    return QCommandLineOption(QStringLiteral("database"),
                              QStringLiteral("Arbeitet mit dem Katalog <ORT> statt mit dem Standardkatalog."),
                              QStringLiteral("ORT"));
}

QCommandLineOption Command::tableOption()
{
    return QCommandLineOption(
        QStringLiteral("tabelle"),
        QStringLiteral("Die Tabelle: Bilddaten, Media, archiv00, Archiv01 oder eine Auswahlliste."),
        QStringLiteral("TABELLE"));
}

QString csvTableName(const QString& given)
{
    // The match ignores letter case and returns the catalogue's own spelling, e.g. "bilddaten"
    // gives "Bilddaten" when that table is in the list.
    for (const QString& name : csvTables()) {
        if (name.compare(given, Qt::CaseInsensitive) == 0)
            return name;
    }
    return {};
}

QString csvTableNames()
{
    return csvTables().join(QStringLiteral(", "));
}

QString Command::syntax() const
{
    QStringList parts{name()};
    parts += requiredOptions();
    parts += positionalNames();
    return parts.join(QLatin1Char(' '));
}

QString Command::helpText() const
{
    QList<QCommandLineOption> all = options();
    all.append(databaseOption());
    all.append(helpOption());
    QString text = QStringLiteral("Aufruf: ordnix-cli %1 [Optionen]").arg(name());
    // Required options come before positional names, as in syntax().
    for (const QString& part : requiredOptions() + positionalNames())
        text += QLatin1Char(' ') + part;
    text += QStringLiteral("\n\n") + summary() + QStringLiteral("\n\nOptionen:\n");
    for (const QCommandLineOption& option : all) {
        QStringList forms;
        for (const QString& n : option.names())
            forms.append((n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n);
        QString left = forms.join(QStringLiteral(", "));
        if (!option.valueName().isEmpty())
            left += QLatin1Char(' ') + option.valueName();
        // A field width of -24 pads the left column on the right to 24 characters so descriptions
        // line up; a longer left column pushes its description further right.
        text += QStringLiteral("  %1  %2\n").arg(left, -24).arg(option.description());
    }
    return text;
}

int Command::usageError(const QString& message) const
{
    Console::printError(QStringLiteral("ordnix-cli %1: %2").arg(name(), message));
    Console::printError(QStringLiteral("Hilfe: ordnix-cli %1 --help").arg(name()));
    return UsageError;
}

int Command::run(const QStringList& arguments)
{
    QCommandLineParser parser;
    // With ParseAsLongOptions, -database is read as --database instead of a cluster of one-letter
    // options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(helpOption());
    parser.addOption(databaseOption());
    for (const QCommandLineOption& option : options())
        parser.addOption(option);
    // QCommandLineParser takes the first entry as the program name, so one is put in front of the
    // arguments after the subcommand.
    if (!parser.parse(QStringList{QStringLiteral("ordnix-cli")} + arguments))
        return usageError(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        Console::print(helpText());
        return Success;
    }
    const QStringList positional = parser.positionalArguments();
    const QStringList expected = positionalNames();
    if (positional.size() != expected.size()) {
        // The first missing name is reported, e.g. with expected {"DATEI.csv"} and nothing given
        // the message is "DATEI.csv fehlt.".
        if (positional.size() < expected.size())
            return usageError(QStringLiteral("%1 fehlt.").arg(expected[positional.size()]));
        return usageError(QStringLiteral("Zu viele Angaben: „%1“.").arg(positional.mid(expected.size()).join(u' ')));
    }
    // Only OrdnixError becomes Fault here; any other exception goes on to the caller.
    try {
        return execute(parser, positional);
    } catch (const OrdnixError& error) {
        Console::printError(QStringLiteral("ordnix-cli %1: %2").arg(name(), error.message()));
        return Fault;
    }
}

std::unique_ptr<DataModule> Command::openCatalogue(const QCommandLineParser& parser) const
{
    return openCliCatalogue(parser.value(QStringLiteral("database")));
}

CsvTableAccess::CsvTableAccess(DataModule& data, const QString& tableName)
{
    const TableDef& def = catalogueTable(tableName);
    TableObject* shared = data.table(def.objectName);
    // A table object of the data module is used only when it has no master; otherwise this object
    // makes one of its own that is opened here and closed in the destructor.
    if (shared && !shared->master()) {
        m_table = shared;
        return;
    }
    m_own = std::make_unique<TableObject>(def);
    // The own object uses the data module's connection, so it works in the same catalogue.
    m_own->setConnectionName(data.database().connectionName());
    m_own->open();
    m_table = m_own.get();
}

CsvTableAccess::~CsvTableAccess()
{
    if (m_own)
        m_own->close();
}
