#pragma once

#include "cli/Command.h"

// "export --tabelle TABELLE DATEI.csv": every field of a table under its field name.
class ExportCommand : public Command
{
public:
    QString name() const override { return QStringLiteral("export"); }
    QString summary() const override;
    QStringList positionalNames() const override { return {QStringLiteral("DATEI.csv")}; }
    QStringList requiredOptions() const override { return {QStringLiteral("--tabelle TABELLE")}; }

protected:
    QList<QCommandLineOption> options() const override { return {tableOption()}; }
    int execute(const QCommandLineParser& parser, const QStringList& positional) override;
};

// "import --tabelle TABELLE DATEI.csv": rows of a CSV file into a table, each posted on its own.
class ImportCommand : public Command
{
public:
    QString name() const override { return QStringLiteral("import"); }
    QString summary() const override;
    QStringList positionalNames() const override { return {QStringLiteral("DATEI.csv")}; }
    QStringList requiredOptions() const override { return {QStringLiteral("--tabelle TABELLE")}; }

protected:
    QList<QCommandLineOption> options() const override { return {tableOption()}; }
    int execute(const QCommandLineParser& parser, const QStringList& positional) override;
};
