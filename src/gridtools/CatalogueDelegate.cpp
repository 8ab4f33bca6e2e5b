/*
 * An item delegate for the catalogue grid. It creates an editor that fits each column's editor
 * kind, fills it from the cell's display text, and writes back only values the user really
 * changed, through the commit callback with the proxy row mapped to its source row. A property set
 * on the editor in setEditorData is what lets setModelData tell a real change from the editor's
 * own adjustment of the value. It also paints group header rows and group footer rows itself, and
 * draws a drop-down button on editing columns even when no editor is open.
 */
#include "gridtools/CatalogueDelegate.h"

#include "data/TableObject.h"
#include "gridtools/CatalogueModels.h"
#include "gridtools/LookupCombo.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>

CatalogueDelegate::CatalogueDelegate(GridModel* model, CatalogueProxy* proxy, Commit commit, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
    , m_proxy(proxy)
    , m_commit(std::move(commit))
{}

QWidget* CatalogueDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    // A column position with no grid column gets no editor.
    const GridColumnObject* column = m_model->column(index.column());
    if (!column)
        return nullptr;
    const GridColumn& def = column->definition();
    const FieldDef& field = m_model->table()->definition().fields[column->fieldIndex()];
    // Text fields are limited to their field size; every other type gets 32767 characters, the
    // default limit of QLineEdit.
    const int maxLength = field.type == FieldType::Text ? field.size : 32767;
    switch (def.editor) {
    case EditorKind::ReadOnly:
        return nullptr;
    case EditorKind::Lookup: {
        auto* combo = new LookupCombo(def.lookup, parent);
        combo->setMaxLength(maxLength);
        return combo;
    }
    case EditorKind::FixedList: {
        auto* combo = new QComboBox(parent);
        combo->addItems(def.fixedItems);
        return combo;
    }
    case EditorKind::Memo: {
        auto* memo = new QPlainTextEdit(parent);
        memo->setTabChangesFocus(true);
        memo->setMinimumHeight(120);
        return memo;
    }
    case EditorKind::Mask: {
        auto* edit = new QLineEdit(parent);
        edit->setInputMask(def.inputMask);
        return edit;
    }
    case EditorKind::Text:
        break;
    }
    // Plain text columns keep the base class's editor when it is a QLineEdit; otherwise a new one
    // is made, and the length limit applies in both cases.
    auto* edit = qobject_cast<QLineEdit*>(QStyledItemDelegate::createEditor(parent, option, index));
    if (!edit)
        edit = new QLineEdit(parent);
    edit->setMaxLength(maxLength);
    return edit;
}

namespace {

// What an editor holds now, as it would be written.
QVariant editorValue(const QWidget* editor)
{
    // The lookup combo is checked before the plain combo box, so it is read through its own value.
    if (auto* lookup = qobject_cast<const LookupCombo*>(editor))
        return lookup->value();
    if (auto* combo = qobject_cast<const QComboBox*>(editor))
        return combo->currentText();
    if (auto* memo = qobject_cast<const QPlainTextEdit*>(editor))
        return memo->toPlainText();
    if (auto* edit = qobject_cast<const QLineEdit*>(editor)) {
        // A masked edit that is not acceptable and shows only blanks reads as empty, so the mask's
        // own characters are never written as a value.
        if (!edit->inputMask().isEmpty() && !edit->hasAcceptableInput() && edit->displayText().trimmed().isEmpty())
            return QString();
        return edit->text();
    }
    return {};
}

// The editor's value right after it was given the stored one: what it holds then is no change
// of the user's, even where the editor could not hold the stored value as it is (a fixed list
// without it, a text longer than the field, line breaks or a mask of its own).
const char* const shownProperty = "ordnixShownValue";

} // namespace

void CatalogueDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // Editors are filled from the display text, not the edit value, so date-times arrive in the
    // day-first form that toStored parses back.
    const QString text = index.data(Qt::DisplayRole).toString();
    if (auto* lookup = qobject_cast<LookupCombo*>(editor)) {
        lookup->setValue(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // A text missing from the fixed list gives index -1, which leaves the list with no
        // selection.
        combo->setCurrentIndex(combo->findText(text));
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(editor)) {
        memo->setPlainText(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setText(text);
    }
    // Records what the editor holds right after filling, after any trimming or masking the editor
    // did.
    editor->setProperty(shownProperty, editorValue(editor));
}

void CatalogueDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    QVariant value = editorValue(editor);
    const QVariant shown = editor->property(shownProperty);
    if (shown.isValid() && value.toString() == shown.toString())
        return; // only changed values are written
    // Also skipped when the text matches what the cell shows, which covers editors that never went
    // through setEditorData.
    const QString before = index.data(Qt::DisplayRole).toString();
    if (value.toString() == before)
        return;
    const QString text = value.toString();
    // An emptied editor writes a null value, so the field is cleared rather than set to an empty
    // string.
    if (text.isEmpty())
        value = QVariant();
    // Rows with no source row, where the mapping gives a negative number, are not written.
    const int row = m_proxy->sourceRow(index.row());
    if (row >= 0)
        m_commit(row, index.column(), value);
}

bool CatalogueDelegate::hasEditButton(int position) const
{
    const GridColumnObject* column = m_model->column(position);
    // A read-only catalogue offers no editors, so no buttons that open them.
    if (!m_editButtons || !column || m_model->table()->isReadOnly())
        return false;
    const EditorKind kind = column->definition().editor;
    // Only these three kinds open a list or a pop-up, so only they get a button.
    return kind == EditorKind::Lookup || kind == EditorKind::FixedList || kind == EditorKind::Memo;
}

QRect CatalogueDelegate::expandButtonRect(const QRect& rowRect, int level)
{
    // Each level above the first indents the button by 18 pixels, so level 3 starts 36 pixels in;
    // the button is 22 pixels wide and as tall as the row.
    return QRect(rowRect.left() + std::max(0, level - 1) * 18, rowRect.top(), 22, rowRect.height());
}

QRect CatalogueDelegate::editButtonRect(const QRect& cellRect)
{
    // The button is at most 16 pixels wide and never wider than half the cell, sits at the right
    // edge, and is inset one pixel at the top and bottom.
    const int w = std::min(16, cellRect.width() / 2);
    return QRect(cellRect.right() - w, cellRect.top() + 1, w, cellRect.height() - 2);
}

void CatalogueDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The proxy's row-kind role decides whether the row is a group header, a group footer or an
    // ordinary data row.
    const auto kind = CatalogueProxy::RowKind(index.data(CatalogueProxy::RowKindRole).toInt());
    if (kind == CatalogueProxy::RowKind::Group) {
        painter->save();
        const QRect r = option.rect;
        painter->fillRect(r, QColor(0xe3, 0xe9, 0xf0));
        painter->setPen(QColor(0xc2, 0xcc, 0xd8));
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        const QRect button = expandButtonRect(r, index.data(CatalogueProxy::LevelRole).toInt());
        const QPointF c = QRectF(button).center();
        QPainterPath arrow;
        // Points down when the group is expanded and right when it is collapsed.
        if (index.data(CatalogueProxy::ExpandedRole).toBool()) {
            arrow.moveTo(c + QPointF(-4, -2));
            arrow.lineTo(c + QPointF(4, -2));
            arrow.lineTo(c + QPointF(0, 3));
        } else {
            arrow.moveTo(c + QPointF(-2, -4));
            arrow.lineTo(c + QPointF(3, 0));
            arrow.lineTo(c + QPointF(-2, 4));
        }
        arrow.closeSubpath();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(arrow, QColor(0x3a, 0x4a, 0x5c));
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        painter->setPen(QColor(0x1f, 0x2d, 0x3d));
        // The caption starts 4 pixels after the button and is elided to fit the rest of the row.
        const QRect text = r.adjusted(button.right() - r.left() + 4, 0, -4, 0);
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                          QFontMetrics(bold).elidedText(index.data().toString(), Qt::ElideRight, text.width()));
        painter->restore();
        return;
    }
    if (kind == CatalogueProxy::RowKind::GroupFooter) {
        painter->save();
        painter->fillRect(option.rect, QColor(0xf4, 0xf2, 0xe8));
        const QString text = index.data().toString();
        // An empty footer cell is only filled, with no frame and no text.
        if (!text.isEmpty()) {
            painter->setPen(QColor(0xb8, 0xb2, 0x98));
            painter->drawRect(option.rect.adjusted(1, 1, -2, -2));
            painter->setPen(option.palette.color(QPalette::Text));
            painter->drawText(option.rect.adjusted(5, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
                              option.fontMetrics.elidedText(text, Qt::ElideRight, option.rect.width() - 9));
        }
        painter->restore();
        return;
    }
    QStyledItemDelegate::paint(painter, option, index);
    // Cells 24 pixels wide or less get no button, which leaves room for their text.
    if (hasEditButton(index.column()) && option.rect.width() > 24) {
        // The drop-down button of an editing column, also while the cell is not being edited.
        QStyleOptionButton button;
        button.rect = editButtonRect(option.rect);
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        button.palette = option.palette;
        const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_PushButtonBevel, &button, painter, option.widget);
        QStyleOption arrow;
        arrow.rect = button.rect.adjusted(4, 4, -4, -4);
        arrow.palette = option.palette;
        arrow.state = QStyle::State_Enabled;
        style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, option.widget);
    }
}

void CatalogueDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const
{
    if (qobject_cast<QPlainTextEdit*>(editor)) {
        // The memo opens below the cell as a larger pop-up.
        QRect r = option.rect;
        // The memo is at least 300 pixels wide and always 140 pixels tall, placed from the cell's
        // own rectangle.
        r.setWidth(std::max(r.width(), 300));
        r.setHeight(140);
        editor->setGeometry(r);
        return;
    }
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
}
