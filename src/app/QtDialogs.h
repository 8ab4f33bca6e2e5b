/*
 * Declares the Qt-backed implementation of the dialog interface, which overrides each of the
 * interface's methods. The parent is held through QPointer, which becomes null once the window is
 * destroyed, so later dialogs open with no parent.
 */
#pragma once

#include "platform/Dialogs.h"

#include <QFont>
#include <QPointer>

class QWidget;

// The dialogs the user sees, parented to the main window.
class QtDialogs final : public Dialogs
{
public:
    explicit QtDialogs(QWidget* parent = nullptr) { m_parent = parent; }
    // Lets the parent be set after construction, e.g. once the main window exists.
    void setParent(QWidget* parent) { m_parent = parent; }

    bool confirm(const QString& text) override;
    void message(const QString& text) override;
    QStringList openPictures(const QString& title, const QString& filter) override;
    QStringList openFiles(const QString& filter) override;
    QString saveFile(const QString& title, const QString& suggestedName, const QString& filter) override;
    QString chooseCatalogue(const QString& current) override;
    QString chooseFromList(const QString& text, const QStringList& entries, int current) override;
    QString chooseFolder(const QString& title) override;
    QString chooseFont(const QString& family, int pointSize) override;
    void about() override;
    bool messageWithAction(const QString& text, const QString& action, const QString& actionName) override;
    void showError(const QString& message) override;

private:
    QPointer<QWidget> m_parent;
};
