/*
 * Implements Dialogs for tests without showing anything. Each call records its arguments in the
 * public lists and takes the next answer from a queue the test filled. An empty queue gives a
 * default, false or empty, so an unplanned dialog reads as cancelled.
 */
#pragma once

#include "platform/Dialogs.h"

#include <QQueue>

// Dialog answers prepared by a test, and a record of what was shown.
class ScriptedDialogs final : public Dialogs
{
public:
    bool confirm(const QString& text) override
    {
        confirmations.append(text);
        // Answers are used in call order, one per call.
        return confirmAnswers.isEmpty() ? false : confirmAnswers.dequeue();
    }
    void message(const QString& text) override { messages.append(text); }
    QStringList openPictures(const QString& title, const QString&) override
    {
        titles.append(title);
        // openPictures and openFiles share fileAnswers, so answers must be queued in the order the
        // two are called.
        return fileAnswers.isEmpty() ? QStringList() : fileAnswers.dequeue();
    }
    // Records nothing, unlike openPictures.
    QStringList openFiles(const QString&) override
    {
        return fileAnswers.isEmpty() ? QStringList() : fileAnswers.dequeue();
    }
    QString saveFile(const QString& title, const QString& suggestedName, const QString&) override
    {
        titles.append(title);
        suggestedNames.append(suggestedName);
        return saveAnswers.isEmpty() ? QString() : saveAnswers.dequeue();
    }
    QString chooseCatalogue(const QString& current) override
    {
        catalogueRequests.append(current);
        return catalogueAnswers.isEmpty() ? QString() : catalogueAnswers.dequeue();
    }
    QString chooseFromList(const QString& text, const QStringList& entries, int current) override
    {
        titles.append(text);
        lists.append(entries);
        listCurrents.append(current);
        return listAnswers.isEmpty() ? QString() : listAnswers.dequeue();
    }
    QString chooseFolder(const QString& title) override
    {
        titles.append(title);
        return folderAnswers.isEmpty() ? QString() : folderAnswers.dequeue();
    }
    QString chooseFont(const QString& family, int) override
    {
        fontRequests.append(family);
        // With no prepared answer, the font passed in comes back, as if the dialog kept the
        // current one.
        return fontAnswers.isEmpty() ? family : fontAnswers.dequeue();
    }
    void about() override { ++aboutShown; }
    bool messageWithAction(const QString& text, const QString& action, const QString& actionName) override
    {
        messages.append(text);
        // Stored as object name, a space, then the caption.
        actions.append(actionName + QLatin1Char(' ') + action);
        return actionAnswers.isEmpty() ? false : actionAnswers.dequeue();
    }
    void showError(const QString& text) override { errors.append(text); }

    QQueue<bool> confirmAnswers;
    QQueue<QStringList> fileAnswers;
    QQueue<QString> folderAnswers;
    QQueue<QString> catalogueAnswers;
    QQueue<QString> saveAnswers;
    QQueue<QString> fontAnswers;
    QQueue<bool> actionAnswers; // true: the message's extra button
    QQueue<QString> listAnswers;

    QStringList confirmations;
    QStringList messages;
    QStringList actions; // object name and caption of each message's extra button
    // One list for the titles of every dialog type that takes a title, plus the texts of list
    // choices, in call order.
    QStringList titles;
    QStringList catalogueRequests;
    QStringList fontRequests;
    QStringList suggestedNames;
    QList<QStringList> lists; // the entries each list choice offered
    QList<int> listCurrents;  // and the entry it preselected
    QStringList errors;
    int aboutShown = 0;
};
