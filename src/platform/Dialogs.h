#pragma once

#include "platform/CommandGuard.h"

#include <QString>
#include <QStringList>

// The program's questions and messages to the user. The window uses the Qt dialogs; tests give
// scripted answers.
class Dialogs : public ErrorReporter
{
public:
    // Modal question with the buttons "Ja" and "Nein"; true for Ja.
    virtual bool confirm(const QString& text) = 0;
    // Modal message whose only button is "Ja".
    virtual void message(const QString& text) = 0;
    // Pictures to open (multi-select, with a preview of the highlighted picture); empty when cancelled.
    virtual QStringList openPictures(const QString& title, const QString& filter) = 0;
    // Files to open (multi-select, plain dialog); empty when cancelled.
    virtual QStringList openFiles(const QString& filter) = 0;
    // A file to write, starting from suggestedName; empty when cancelled.
    virtual QString saveFile(const QString& title, const QString& suggestedName, const QString& filter)
    {
        Q_UNUSED(title);
        Q_UNUSED(suggestedName);
        Q_UNUSED(filter);
        return {};
    }
    // A catalogue to open: a file chosen or a server address typed, `current` filled in; empty when
    // cancelled.
    virtual QString chooseCatalogue(const QString& current)
    {
        Q_UNUSED(current);
        return {};
    }
    // One entry of a list (current preselected), shown under the text; empty when cancelled.
    virtual QString chooseFromList(const QString& text, const QStringList& entries, int current)
    {
        Q_UNUSED(text);
        Q_UNUSED(entries);
        Q_UNUSED(current);
        return {};
    }
    // A folder; empty when cancelled.
    virtual QString chooseFolder(const QString& title) = 0;
    // The font family the font dialog holds when it closes, starting from the given one.
    virtual QString chooseFont(const QString& family, int pointSize) = 0;
    virtual void about() = 0;
    // Modal message with the buttons "OK" and `action` (object name `actionName`); true when
    // `action` was pressed.
    virtual bool messageWithAction(const QString& text, const QString& action, const QString& actionName)
    {
        message(text);
        Q_UNUSED(action);
        Q_UNUSED(actionName);
        return false;
    }
};
