#pragma once

#include <QImage>
#include <QLabel>

class Dialogs;
class QAction;

// A picture field of a record, shown stretched to its size. The user fills it from the clipboard
// (Ctrl+V, "Einfügen") or from a file ("Bild laden…" in the context menu, or a double-click),
// copies it and clears it. What the user does is announced by pictureEdited; the field shows
// only what it is given.
class PictureField : public QLabel
{
    Q_OBJECT

public:
    explicit PictureField(QWidget* parent = nullptr);

    // Where "Bild laden…" asks for the file.
    void setDialogs(Dialogs* dialogs) { m_dialogs = dialogs; }

    void setPicture(const QImage& picture);
    const QImage& picture() const { return m_picture; }

    // A read-only field can still be copied from.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }

    QAction* copyAction() const { return m_copy; }
    QAction* pasteAction() const { return m_paste; }
    QAction* clearAction() const { return m_clear; }
    QAction* loadAction() const { return m_load; }

    // The picture from the clipboard: an image, or a picture file copied in a file manager.
    void paste();
    void copy() const;
    void clear();
    // Asks for a picture file and takes it. Throws OrdnixError naming a file that is no picture.
    void load();
    void loadFile(const QString& path);

    // The form in which the field's pictures are stored: JPEG, on white where they were transparent.
    static QByteArray toJpeg(const QImage& picture);

signals:
    // A null image when the user cleared the field.
    void pictureEdited(const QImage& picture);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void take(const QImage& picture);
    void updateActions();

    Dialogs* m_dialogs = nullptr;
    QImage m_picture;
    bool m_readOnly = false;
    QAction* m_copy;
    QAction* m_paste;
    QAction* m_clear;
    QAction* m_load;
};
