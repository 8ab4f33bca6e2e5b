/*
 * Implements an image-showing label whose copy, paste, clear and load actions are made once. Their
 * keys act only while the field has focus, and the context menu offers the same actions. Every
 * change the user makes ends in take, which refuses in read-only mode, shows the picture through
 * setPicture and emits pictureEdited; setPicture alone only shows. Paste and load report input
 * they cannot use by throwing OrdnixError, and when triggered as actions they run inside
 * CommandGuard::run. updateActions keeps the actions' enabled states in step with the read-only
 * flag and whether a picture is present.
 */
#include "gridtools/PictureField.h"

#include "platform/CommandGuard.h"
#include "platform/Dialogs.h"
#include "platform/OrdnixError.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QImageReader>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

namespace {

// Widget-context shortcuts fire only while this field has focus, so Ctrl+C or Del in the editors
// beside it are left alone; addAction registers the action on the widget so its key works without
// a menu.
QAction* makeAction(QWidget* owner, const char* name, const QString& text, const QKeySequence& key)
{
    auto* action = new QAction(text, owner);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetShortcut);
    owner->addAction(action);
    return action;
}

// One pattern per format the installed image plugins can read, e.g. "Bilder (*.png *.jpg);;Alle
// Dateien (*)".
QString pictureFilter()
{
    QStringList patterns;
    for (const QByteArray& suffix : QImageReader::supportedImageFormats())
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(suffix));
    return QStringLiteral("Bilder (%1);;Alle Dateien (*)").arg(patterns.join(QLatin1Char(' ')));
}

} // namespace

PictureField::PictureField(QWidget* parent)
    : QLabel(parent)
{
    setScaledContents(true);
    // Strong focus lets a click or Tab give the field focus, which its widget-bound shortcuts
    // need.
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::StyledPanel);
    // Like the text editors beside it, also while it holds no picture.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    m_copy = makeAction(this, "actBildKopieren", tr("Kopieren"), QKeySequence::Copy);
    m_paste = makeAction(this, "actBildEinfuegen", tr("Einfügen"), QKeySequence::Paste);
    m_clear = makeAction(this, "actBildLoeschen", tr("Löschen"), QKeySequence::Delete);
    m_load = makeAction(this, "actBildLaden", tr("Bild laden…"), QKeySequence());
    connect(m_copy, &QAction::triggered, this, [this] { copy(); });
    connect(m_paste, &QAction::triggered, this, [this] { CommandGuard::run([this] { paste(); }); });
    connect(m_clear, &QAction::triggered, this, [this] { clear(); });
    connect(m_load, &QAction::triggered, this, [this] { CommandGuard::run([this] { load(); }); });
    updateActions();
}

void PictureField::setPicture(const QImage& picture)
{
    m_picture = picture;
    setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
    updateActions();
}

void PictureField::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    updateActions();
}

void PictureField::updateActions()
{
    m_copy->setEnabled(!m_picture.isNull());
    m_paste->setEnabled(!m_readOnly);
    m_load->setEnabled(!m_readOnly);
    m_clear->setEnabled(!m_readOnly && !m_picture.isNull());
}

// The single path for user changes: refused when read-only, otherwise shown and then announced.
void PictureField::take(const QImage& picture)
{
    if (m_readOnly)
        return;
    setPicture(picture);
    emit pictureEdited(picture);
}

void PictureField::paste()
{
    if (m_readOnly)
        return;
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    // A clipboard image wins; otherwise only the first local file among the copied URLs is read,
    // and other URLs are skipped.
    if (mime && mime->hasImage()) {
        const QImage picture = qvariant_cast<QImage>(mime->imageData());
        if (!picture.isNull()) {
            take(picture);
            return;
        }
    }
    if (mime && mime->hasUrls()) {
        for (const QUrl& url : mime->urls()) {
            if (url.isLocalFile()) {
                loadFile(url.toLocalFile());
                return;
            }
        }
    }
    throw OrdnixError(tr("Die Zwischenablage enthält kein Bild, das eingefügt werden kann."));
}

void PictureField::copy() const
{
    if (!m_picture.isNull())
        QApplication::clipboard()->setImage(m_picture);
}

void PictureField::clear()
{
    if (!m_picture.isNull())
        take(QImage());
}

void PictureField::load()
{
    // Without a Dialogs object there is nowhere to ask, so loading does nothing.
    if (m_readOnly || !m_dialogs)
        return;
    const QStringList files = m_dialogs->openPictures(tr("Bild laden"), pictureFilter());
    if (!files.isEmpty())
        loadFile(files.first());
}

void PictureField::loadFile(const QString& path)
{
    if (m_readOnly)
        return;
    QImageReader reader(path);
    // Applies the file's orientation metadata, so a photo taken upright also shows upright.
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        const QString name = QDir::toNativeSeparators(path);
        // Missing or unreadable files get their own message, apart from files whose content no
        // reader understands.
        if (reader.error() == QImageReader::FileNotFoundError || reader.error() == QImageReader::DeviceError)
            throw OrdnixError(tr("Die Datei „%1“ kann nicht gelesen werden.").arg(name));
        throw OrdnixError(
            tr("Die Datei „%1“ ist kein Bild oder in einem Bildformat, das nicht gelesen werden kann.").arg(name));
    }
    take(picture);
}

QByteArray PictureField::toJpeg(const QImage& picture)
{
    // RGB32 has no alpha, and JPEG stores no transparency; drawing onto a white fill turns
    // transparent areas white before saving at quality 90.
    QImage flat(picture.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, picture);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!flat.save(&buffer, "JPEG", 90))
        throw OrdnixError(tr("Das Bild kann nicht als JPEG gespeichert werden."));
    return bytes;
}

void PictureField::mouseDoubleClickEvent(QMouseEvent* event)
{
    QLabel::mouseDoubleClickEvent(event);
    if (!m_readOnly)
        m_load->trigger();
}

void PictureField::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(m_copy);
    menu.addAction(m_paste);
    menu.addAction(m_clear);
    menu.addSeparator();
    menu.addAction(m_load);
    menu.exec(event->globalPos());
}
