#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class DataModule;
class TableObject;

// One subcommand of ordnix-cli: its name, options and German help, and execute() returning the
// exit code. run() parses the arguments after the subcommand's name, answers --help, and turns
// a usage error into exit code 2 and a failure (OrdnixError) into exit code 1.
class Command
{
public:
    enum ExitCode
    {
        Success = 0,
        Fault = 1,
        UsageError = 2,
    };

    virtual ~Command() = default;

    virtual QString name() const = 0;
    virtual QString summary() const = 0;                       // one line for the overview
    virtual QStringList positionalNames() const = 0;           // e.g. {"ORDNER"}; all required
    virtual QStringList requiredOptions() const { return {}; } // e.g. {"--typ TYP"}, for the syntax lines
    // "name --option WERT ANGABE": how the command is called, for the overview and the help.
    QString syntax() const;

    int run(const QStringList& arguments);
    QString helpText() const;

protected:
    virtual QList<QCommandLineOption> options() const { return {}; }
    virtual int execute(const QCommandLineParser& parser, const QStringList& positional) = 0;

    // The catalogue --database names, or the standard one.
    std::unique_ptr<DataModule> openCatalogue(const QCommandLineParser& parser) const;
    // A usage error: the message and a hint to --help; returns UsageError.
    int usageError(const QString& message) const;

    static QCommandLineOption databaseOption();
    static QCommandLineOption tableOption();
};

// Tables the CSV commands take, by their names (letter case ignored); throws nothing: an
// unknown name gives an empty string.
QString csvTableName(const QString& given);
QString csvTableNames();

// The table object a CSV command works on: the data module's own, or for a detail table one
// of its own that holds every row, not only those of one master record.
class CsvTableAccess
{
public:
    CsvTableAccess(DataModule& data, const QString& tableName);
    ~CsvTableAccess();
    TableObject* table() const { return m_table; }

private:
    std::unique_ptr<TableObject> m_own;
    TableObject* m_table = nullptr;
};
