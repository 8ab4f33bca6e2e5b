#pragma once

#include "cli/Command.h"

// "medien-einlesen --typ TYP ORDNER": what "Alle Medien einscannen" does: a Media record for every
// file of the type below the folder that the catalogue does not hold yet.
class MediaScanCommand : public Command
{
public:
    QString name() const override { return QStringLiteral("medien-einlesen"); }
    QString summary() const override;
    QStringList positionalNames() const override { return {QStringLiteral("ORDNER")}; }
    QStringList requiredOptions() const override { return {QStringLiteral("--typ TYP")}; }

protected:
    QList<QCommandLineOption> options() const override;
    int execute(const QCommandLineParser& parser, const QStringList& positional) override;
};

// "disc-einlesen ORDNER [--name NAME]": what the disc scan does: one disc row with every file
// below the folder as its contents.
class DiscScanCommand : public Command
{
public:
    QString name() const override { return QStringLiteral("disc-einlesen"); }
    QString summary() const override;
    QStringList positionalNames() const override { return {QStringLiteral("ORDNER")}; }

protected:
    QList<QCommandLineOption> options() const override;
    int execute(const QCommandLineParser& parser, const QStringList& positional) override;
};
