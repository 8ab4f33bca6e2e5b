/*
 * Binds editors to fields of a TableObject's current record and keeps the two in step. Each
 * Binding pairs an editor with a field index, a show function that copies the record's value into
 * the editor, and optionally a setReadOnly function driven by takesInput. Editor signals reach
 * write, which runs inside CommandGuard::run, appends a record to an empty table when appending is
 * allowed, and skips values equal to the stored one. The table's record, active and
 * controls-enabled signals call refresh, which shows every binding again. m_showing is raised
 * while a value is shown, so editor signals caused by showing are not written back.
 */
#include "gridtools/FieldBinding.h"

#include "data/TableObject.h"
#include "gridtools/LookupCombo.h"
#include "gridtools/PictureField.h"
#include "platform/CommandGuard.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QSpinBox>

#include <memory>

FieldBinding::FieldBinding(TableObject* table, QObject* parent)
    : QObject(parent)
    , m_table(table)
{
    connect(m_table, &TableObject::recordChanged, this, &FieldBinding::refresh);
    connect(m_table, &TableObject::activeChanged, this, &FieldBinding::refresh);
    connect(m_table, &TableObject::controlsEnabledChanged, this, &FieldBinding::refresh);
}

void FieldBinding::setAppendWhenEmpty(bool on)
{
    m_appendWhenEmpty = on;
    // Showing again applies the new read-only state, since takesInput depends on this flag.
    refresh();
}

bool FieldBinding::takesInput() const
{
    // An inactive or read-only table takes no input; an empty one takes it only when the first
    // edit may append a record.
    if (!m_table->isActive() || m_table->isReadOnly())
        return false;
    return !m_table->isEmpty() || m_appendWhenEmpty;
}

void FieldBinding::write(int field, const QVariant& value)
{
    // Setting an editor's text during show emits its change signals; m_showing turns those away
    // here.
    if (m_showing || !takesInput())
        return;
    CommandGuard::run([&] {
        // Only reached with m_appendWhenEmpty set, because takesInput refuses an empty table
        // otherwise.
        if (m_table->isEmpty())
            m_table->append();
        const QVariant current = m_table->value(field);
        // Byte arrays are compared as bytes, everything else by its text, so 5 and "5" count as
        // the same; validity must match too, so a null field still takes a non-null value whose
        // text is empty.
        const bool same = value.typeId() == QMetaType::QByteArray ? current.toByteArray() == value.toByteArray()
                                                                  : current.toString() == value.toString();
        if (same && current.isValid() == value.isValid())
            return;
        m_table->setValue(field, value);
    });
}

void FieldBinding::add(Binding binding)
{
    m_bindings.append(std::move(binding));
    // Each editor starts out showing the current record.
    show(m_bindings.last());
}

// Showing a value never counts as the user's input, whatever the editor signals meanwhile.
void FieldBinding::show(const Binding& binding)
{
    if (!binding.editor)
        return;
    const QScopedValueRollback<bool> showing(m_showing, true);
    binding.show();
    if (binding.setReadOnly)
        binding.setReadOnly(!takesInput());
}

void FieldBinding::bindLineEdit(QLineEdit* edit, const QString& field, bool readOnly)
{
    const int f = m_table->fieldIndex(field);
    const FieldDef& def = m_table->definition().fields[f];
    // Only text fields carry a size that limits typing.
    if (def.type == FieldType::Text)
        edit->setMaxLength(def.size);
    edit->setReadOnly(readOnly);
    if (!readOnly) {
        connect(edit, &QLineEdit::textEdited, this,
                [this, f](const QString& text) { write(f, text.isEmpty() ? QVariant() : QVariant(text)); });
    }
    Binding binding{edit, f, [this, edit, f] {
                        const QString text = m_table->isEmpty() ? QString() : m_table->displayText(m_table->recNo(), f);
                        if (edit->text() != text)
                            edit->setText(text);
                    }};
    // An editor bound read-only gets no setReadOnly, so showing never makes it editable.
    if (!readOnly)
        binding.setReadOnly = [edit](bool on) { edit->setReadOnly(on); };
    add(std::move(binding));
}

void FieldBinding::bindCombo(QComboBox* combo, const QString& field)
{
    const int f = m_table->fieldIndex(field);
    const FieldDef& def = m_table->definition().fields[f];
    if (combo->isEditable()) {
        if (def.type == FieldType::Text && combo->lineEdit())
            combo->lineEdit()->setMaxLength(def.size);
        connect(combo->lineEdit(), &QLineEdit::textEdited, this,
                [this, f](const QString& text) { write(f, text.isEmpty() ? QVariant() : QVariant(text)); });
        if (auto* lookup = qobject_cast<LookupCombo*>(combo)) {
            // Only a value the user typed joins the list; leaving the field is no typing.
            connect(combo->lineEdit(), &QLineEdit::editingFinished, this, [this, lookup] {
                const QString text = lookup->currentText();
                const QString handler = lookup->binding().newValueHandler;
                // isModified is set only by typing, so text put there by show or by choosing from
                // the list never calls the handler.
                if (m_showing || !takesInput() || !lookup->lineEdit()->isModified() || text.isEmpty() ||
                    handler.isEmpty() || lookup->listContains(text))
                    return;
                CommandGuard::run([&] { LookupHandlers::run(handler, text); });
            });
        }
    }
    connect(combo, &QComboBox::activated, this, [this, combo, f](int) {
        const QString text = combo->currentText();
        write(f, text.isEmpty() ? QVariant() : QVariant(text));
    });
    add({combo, f,
         [this, combo, f] {
             const QString text = m_table->isEmpty() ? QString() : m_table->displayText(m_table->recNo(), f);
             if (combo->currentText() == text)
                 return;
             // findText gives -1 for text not in the list, which clears the selection; an editable
             // combo then gets the text back as its edit text.
             const int found = combo->findText(text, Qt::MatchExactly);
             combo->setCurrentIndex(found);
             if (combo->isEditable())
                 combo->setEditText(text);
         },
         [combo](bool on) { combo->setEnabled(!on); }});
    // A lookup list read again resets the drop-down, which clears its text; the record still holds it.
    connect(combo->model(), &QAbstractItemModel::modelReset, this, [this, index = m_bindings.size() - 1] {
        // index is this binding's place, taken right after add appended it; bindings here are only
        // appended, so the place stays valid.
        if (!m_table->controlsDisabled())
            show(m_bindings[index]);
    });
}

void FieldBinding::bindMemo(QPlainTextEdit* memo, const QString& field)
{
    const int f = m_table->fieldIndex(field);
    connect(memo, &QPlainTextEdit::textChanged, this, [this, memo, f] {
        const QString text = memo->toPlainText();
        write(f, text.isEmpty() ? QVariant() : QVariant(text));
    });
    add({memo, f,
         [this, memo, f] {
             const QString text = m_table->isEmpty() ? QString() : m_table->value(f).toString();
             // The editor keeps line breaks as its own; a stored "\r\n" is shown as a break, and
             // the text is set again only when it really differs.
             QString shown = text;
             // Example: a stored "a\r\nb" is compared as "a\nb"; setPlainText still gets the
             // stored text.
             shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
             if (memo->toPlainText() != shown)
                 memo->setPlainText(text);
         },
         [memo](bool on) { memo->setReadOnly(on); }});
}

void FieldBinding::bindPicture(PictureField* picture, const QString& field)
{
    const int f = m_table->fieldIndex(field);
    connect(picture, &PictureField::pictureEdited, this, [this, f](const QImage& image) {
        CommandGuard::run([&] { write(f, image.isNull() ? QVariant() : QVariant(PictureField::toJpeg(image))); });
    });
    // Shared by the copies of the show function, it holds the bytes last shown so an unchanged
    // picture is not decoded again.
    auto shownBytes = std::make_shared<QByteArray>();
    add({picture, f,
         [this, picture, f, shownBytes] {
             const QByteArray bytes = m_table->isEmpty() ? QByteArray() : m_table->value(f).toByteArray();
             // Bytes equal to those shown are drawn again when the picture's emptiness no longer
             // matches them, for example after the editor cleared it.
             if (bytes == *shownBytes && bytes.isEmpty() == picture->picture().isNull())
                 return;
             *shownBytes = bytes;
             picture->setPicture(QImage::fromData(bytes));
         },
         [picture](bool on) { picture->setReadOnly(on); }});
}

void FieldBinding::bindSpinBox(QSpinBox* spin, const QString& field)
{
    const int f = m_table->fieldIndex(field);
    // The range set in the designer is taken before show widens it for out-of-range values.
    const int lowest = spin->minimum();
    const int highest = spin->maximum();
    // What the user sets is held to the editor's own range, also when a stored value beyond it was shown.
    connect(spin, &QSpinBox::valueChanged, this,
            [this, f, lowest, highest](int value) { write(f, std::clamp(value, lowest, highest)); });
    add({spin, f,
         [this, spin, f, lowest, highest] {
             const QVariant value = m_table->isEmpty() ? QVariant() : m_table->value(f);
             // A stored value beyond the editor's range is shown as it is, not cut to the range.
             const int shown = value.isValid() ? value.toInt() : lowest;
             // Example: range 0 to 100 and a stored 150 give range 0 to 150 showing 150; a value
             // the user then sets is clamped back into 0 to 100 by write.
             spin->setRange(std::min(lowest, shown), std::max(highest, shown));
             // A null value shows the minimum, where the spin box displays the blank special text
             // instead of a number.
             spin->setSpecialValueText(value.isValid() ? QString() : QStringLiteral(" "));
             if (spin->value() != shown)
                 spin->setValue(shown);
         },
         [spin](bool on) { spin->setReadOnly(on); }});
}

void FieldBinding::refresh()
{
    // While controls are disabled, editors keep what they show; controlsEnabledChanged brings
    // refresh back when they are enabled.
    if (m_table->controlsDisabled())
        return;
    for (const Binding& binding : std::as_const(m_bindings))
        show(binding);
}
