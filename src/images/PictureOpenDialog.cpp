/*
 * A picture-open dialog that lets the user pick one or more existing files and shows the
 * highlighted file scaled into a square preview beside the list. The constructor sets up the
 * preview and links the dialog's current-file signal to showPreview. getOpenFileNames runs the
 * dialog modally and returns its selection.
 */
#include "images/PictureOpenDialog.h"

#include "gridtools/FileDialogs.h"
#include "images/Pictures.h"
#include "platform/HeldFiles.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// Side of the preview label in pixels, also the box the preview picture is fitted into.
constexpr int previewSide = 220;
}

PictureOpenDialog::PictureOpenDialog(QWidget* parent, const QString& title, const QString& filter)
    : QFileDialog(parent, title, QString(), filter)
    , m_preview(new QLabel(this))
{
    setObjectName(QStringLiteral("OpenDialog1"));
    // The preview needs the dialog's own layout, which only Qt's dialog has.
    keepFromFileContents(this);
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);
    setSizeGripEnabled(true);
    Pictures::registerReaders();

    m_preview->setObjectName(QStringLiteral("OpenDialog1Preview"));
    m_preview->setFixedSize(previewSide, previewSide);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setFrameShape(QFrame::StyledPanel);
    // The preview takes a new column to the right of the grid, spanning all rows; without a grid
    // layout no preview is shown.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(m_preview, 0, grid->columnCount(), grid->rowCount(), 1, Qt::AlignTop);
    connect(this, &QFileDialog::currentChanged, this, &PictureOpenDialog::showPreview);
    resize(900, 540);
}

void PictureOpenDialog::showPreview(const QString& path)
{
    // Cleared first, so a folder, a held file or an unreadable picture leaves an empty preview,
    // not the last one.
    m_preview->clear();
    // A catalogue file this process holds is never opened just to be looked at.
    if (!QFileInfo(path).isFile() || HeldFiles::isHeld(path))
        return;
    const QImage image = Pictures::loadPicture(path, QSize(previewSide, previewSide)).image;
    if (!image.isNull())
        m_preview->setPixmap(QPixmap::fromImage(image));
}

QStringList PictureOpenDialog::getOpenFileNames(QWidget* parent, const QString& title, const QString& filter)
{
    PictureOpenDialog dialog(parent, title, filter);
    // Cancelling or closing returns an empty list.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}
