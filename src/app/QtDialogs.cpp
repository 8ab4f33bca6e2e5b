/*
 * Implements the dialog interface with Qt widgets, each parented to the stored window pointer and
 * run modally through exec(). Message boxes take the application display name as their title. File
 * choices go through one helper that returns an empty list on cancel. The single-result callers
 * take its first entry with value(0), which gives an empty string for an empty list. Custom
 * dialogs live on the stack, so their child widgets are freed when the method returns.
 */
#include "app/QtDialogs.h"

#include "gridtools/FileDialogs.h"
#include "images/PictureOpenDialog.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

bool QtDialogs::confirm(const QString& text)
{
    // No is the default button, so pressing Enter declines.
    return QMessageBox::question(m_parent, QApplication::applicationDisplayName(), text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void QtDialogs::message(const QString& text)
{
    // The box's only button is Yes, and its result is ignored.
    QMessageBox::information(m_parent, QApplication::applicationDisplayName(), text, QMessageBox::Yes);
}

QStringList QtDialogs::openPictures(const QString& title, const QString& filter)
{
    return PictureOpenDialog::getOpenFileNames(m_parent, title, filter);
}

namespace {

// Qt's file dialog, kept from opening the files it lists; empty when cancelled.
QStringList runFileDialog(QWidget* parent, const QString& title, const QString& start, const QString& filter,
                          QFileDialog::FileMode mode, QFileDialog::AcceptMode accept = QFileDialog::AcceptOpen)
{
    QFileDialog dialog(parent, title, start, filter);
    keepFromFileContents(&dialog);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    // In folder mode the dialog lists only folders, not files.
    if (mode == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

} // namespace

QStringList QtDialogs::openFiles(const QString& filter)
{
    // No title and no start folder are given, so Qt's defaults apply.
    return runFileDialog(m_parent, QString(), QString(), filter, QFileDialog::ExistingFiles);
}

QString QtDialogs::saveFile(const QString& title, const QString& suggestedName, const QString& filter)
{
    // The suggested name is the dialog's start path, so it may carry a folder as well as a file
    // name.
    const QStringList chosen =
        runFileDialog(m_parent, title, suggestedName, filter, QFileDialog::AnyFile, QFileDialog::AcceptSave);
    return chosen.value(0);
}

QString QtDialogs::chooseCatalogue(const QString& current)
{
    // Returns the edited text, trimmed, or an empty string on cancel. The caller treats both an
    // empty and an unchanged result as no choice.
    QDialog box(m_parent);
    box.setWindowTitle(QStringLiteral("Katalog öffnen"));
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(new QLabel(QStringLiteral("Katalogdatei oder Server-Datenbank "
                                                "(postgresql://benutzer@server/datenbank):"),
                                 &box));
    auto* row = new QHBoxLayout;
    auto* location = new QLineEdit(current, &box);
    location->setObjectName(QStringLiteral("edKatalogOrt"));
    location->setMinimumWidth(420);
    row->addWidget(location);
    auto* browse = new QPushButton(QStringLiteral("Datei wählen…"), &box);
    row->addWidget(browse);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &box);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    // The browse button opens a file chooser at the field's current text, and overwrites the field
    // only when a file was picked.
    QObject::connect(browse, &QPushButton::clicked, &box, [&box, location] {
        const QString file =
            runFileDialog(&box, QStringLiteral("Katalogdatei öffnen"), location->text(),
                          QStringLiteral("Kataloge (*.db);;Alle Dateien (*)"), QFileDialog::ExistingFile)
                .value(0);
        if (!file.isEmpty())
            location->setText(file);
    });
    return box.exec() == QDialog::Accepted ? location->text().trimmed() : QString();
}

QString QtDialogs::chooseFromList(const QString& text, const QStringList& entries, int current)
{
    QDialog box(m_parent);
    box.setObjectName(QStringLiteral("dlgListenauswahl"));
    box.setWindowTitle(QApplication::applicationDisplayName());
    auto* layout = new QVBoxLayout(&box);
    auto* label = new QLabel(text, &box);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* list = new QListWidget(&box);
    list->setObjectName(QStringLiteral("lstListenauswahl"));
    list->addItems(entries);
    // The starting row is clamped into the list, e.g. current 9 with 4 entries selects row 3, and
    // -2 selects row 0.
    list->setCurrentRow(std::clamp(current, 0, int(entries.size()) - 1));
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &box);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    // Double-clicking an entry accepts the dialog at once.
    QObject::connect(list, &QListWidget::itemDoubleClicked, &box, &QDialog::accept);
    box.resize(640, 400);
    // Cancel, or OK with no current item, returns an empty string.
    if (box.exec() != QDialog::Accepted || !list->currentItem())
        return {};
    return list->currentItem()->text();
}

QString QtDialogs::chooseFolder(const QString& title)
{
    return runFileDialog(m_parent, title, QString(), QString(), QFileDialog::Directory).value(0);
}

QString QtDialogs::chooseFont(const QString& family, int pointSize)
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, QFont(family, pointSize), m_parent);
    // Cancelling keeps the family passed in. The chosen point size is never returned.
    return ok ? font.family() : family;
}

void QtDialogs::about()
{
    QMessageBox box(m_parent);
    box.setWindowTitle(QStringLiteral("Über Ordnix"));
    // The window icon, drawn at 64 by 64, serves as the box's picture, and the version shown is
    // the application's.
    box.setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
    box.setText(QStringLiteral("<h3>Ordnix</h3><p>Version %1</p>").arg(QApplication::applicationVersion()));
    box.setInformativeText(QStringLiteral("Katalog für Bilder, CDs/DVDs und Mediendateien.\n© Quorvel"));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

bool QtDialogs::messageWithAction(const QString& text, const QString& action, const QString& actionName)
{
    // A message that may list many files: its text scrolls instead of growing past the screen.
    QDialog box(m_parent);
    box.setWindowTitle(QApplication::applicationDisplayName());
    auto* layout = new QVBoxLayout(&box);
    auto* view = new QPlainTextEdit(text, &box);
    view->setReadOnly(true);
    view->setFrameShape(QFrame::NoFrame);
    view->setBackgroundRole(QPalette::Window);
    layout->addWidget(view);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    QPushButton* extra = buttons->addButton(action, QDialogButtonBox::ActionRole);
    extra->setObjectName(actionName);
    layout->addWidget(buttons);
    // chosen records which button closed the box. The action button sets it before accepting,
    // while OK or closing the window leaves it false.
    bool chosen = false;
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    QObject::connect(extra, &QPushButton::clicked, &box, [&box, &chosen] {
        chosen = true;
        box.accept();
    });
    // OK is the default button, so Enter never triggers the action button.
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    box.resize(760, 480);
    box.exec();
    return chosen;
}

void QtDialogs::showError(const QString& message)
{
    QMessageBox::critical(m_parent, QApplication::applicationDisplayName(), message);
}
