#pragma once

#include "cli/Command.h"

// "bilder-einlesen [--rekursiv] ORDNER": what "Ohne Vorschau einscannen - alle Datensätze" does
// for a folder: a record and a thumbnail for every picture the catalogue does not hold yet. With
// --rekursiv the same for every folder below it, as "Ordnerbaum einscannen…" does.
class ImageScanCommand : public Command
{
public:
    QString name() const override { return QStringLiteral("bilder-einlesen"); }
    QString summary() const override;
    QStringList positionalNames() const override { return {QStringLiteral("ORDNER")}; }

protected:
    QList<QCommandLineOption> options() const override;
    int execute(const QCommandLineParser& parser, const QStringList& positional) override;

private:
    int scanTree(const QCommandLineParser& parser, const QString& root);
};

// "aufloesung": the pixel size of every picture record's picture.
class ResolutionCommand : public Command
{
public:
    QString name() const override { return QStringLiteral("aufloesung"); }
    QString summary() const override;
    QStringList positionalNames() const override { return {}; }

protected:
    int execute(const QCommandLineParser& parser, const QStringList& positional) override;
};
