/*
 * Builds a row of tool buttons from a list of specs and drives one TableObject with them. Each
 * click goes through press, which moves or edits the table and then emits clicked. updateStates
 * works out which buttons are usable from the table's state, position, read-only flag and controls
 * switch. It runs again whenever the table reports a row, state or controls change. An optional
 * shown-records predicate limits moving to rows a grid shows: shownFrom finds the next such row in
 * one direction, step repeats that per unit of distance, and edit and delete then need a shown
 * current row.
 */
#include "gridtools/NavigatorBar.h"

#include "data/TableObject.h"
#include "platform/CommandGuard.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QToolButton>

namespace {

QString iconName(NavButton kind)
{
    switch (kind) {
    case NavButton::First:
        return QStringLiteral("go-first");
    case NavButton::JumpBack:
        return QStringLiteral("media-seek-backward");
    case NavButton::Prior:
        return QStringLiteral("go-previous");
    case NavButton::Next:
        return QStringLiteral("go-next");
    case NavButton::JumpForward:
        return QStringLiteral("media-seek-forward");
    case NavButton::Last:
        return QStringLiteral("go-last");
    case NavButton::Append:
        return QStringLiteral("list-add");
    case NavButton::Edit:
        return QStringLiteral("document-edit");
    case NavButton::Delete:
        return QStringLiteral("list-remove");
    case NavButton::Cancel:
        return QStringLiteral("edit-undo");
    case NavButton::Post:
        return QStringLiteral("document-save");
    case NavButton::Refresh:
        return QStringLiteral("view-refresh");
    }
    return {};
}

QString fallbackText(NavButton kind)
{
    // Indexed by the enum's numeric value, so the twelve texts must stay in the order the
    // NavButton values are declared; used only when the theme has no icon for the kind.
    static const char* texts[] = {"|◀", "◀◀", "◀", "▶", "▶▶", "▶|", "+", "✎", "−", "✗", "✓", "↻"};
    return QString::fromUtf8(texts[int(kind)]);
}

} // namespace

NavigatorBar::NavigatorBar(TableObject* table, const QList<NavButtonSpec>& buttons, QWidget* parent)
    : QWidget(parent)
    , m_table(table)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(1);
    for (const NavButtonSpec& entry : buttons) {
        auto* button = new QToolButton(this);
        button->setObjectName(entry.objectName);
        const QIcon icon = QIcon::fromTheme(iconName(entry.kind));
        if (icon.isNull())
            button->setText(fallbackText(entry.kind));
        else
            button->setIcon(icon);
        button->setAutoRaise(true);
        // A hint "Short|Long" splits at its first bar into tool tip "Short" and status text
        // "Long"; a hint without a bar serves as both, as every entry of standardButtons does.
        const qsizetype bar = entry.hint.indexOf(QLatin1Char('|'));
        button->setToolTip(bar < 0 ? entry.hint : entry.hint.left(bar));
        button->setStatusTip(bar < 0 ? entry.hint : entry.hint.mid(bar + 1));
        // Held down, the button repeats its click after 200 ms and then every 60 ms.
        if (entry.autoRepeat) {
            button->setAutoRepeat(true);
            button->setAutoRepeatDelay(200);
            button->setAutoRepeatInterval(60);
        }
        const NavButton kind = entry.kind;
        connect(button, &QToolButton::clicked, this, [this, kind] { press(kind); });
        layout->addWidget(button);
        m_buttons.append({entry, button});
    }
    layout->addStretch(1);
    // Position, edit state and the controls switch each change which buttons are usable, so each
    // of these signals reruns updateStates; the call below sets the first state.
    connect(m_table, &TableObject::currentRowChanged, this, &NavigatorBar::updateStates);
    connect(m_table, &TableObject::stateChanged, this, &NavigatorBar::updateStates);
    connect(m_table, &TableObject::controlsEnabledChanged, this, &NavigatorBar::updateStates);
    updateStates();
}

// Returns the first button of that kind, or null when the bar was built without one.
QToolButton* NavigatorBar::button(NavButton kind) const
{
    for (const auto& [entry, button] : m_buttons) {
        if (entry.kind == kind)
            return button;
    }
    return nullptr;
}

// Object names are the prefix plus a fixed name, e.g. prefix "nav" gives "navFirst"; the jump
// buttons are not in this set and no entry auto-repeats.
QList<NavButtonSpec> NavigatorBar::standardButtons(const QString& prefix)
{
    auto entry = [&](NavButton kind, const char* name, const char* hint) {
        return NavButtonSpec{kind, prefix + QLatin1String(name), QString::fromUtf8(hint)};
    };
    return {
        entry(NavButton::First, "First", "Erster Datensatz"),
        entry(NavButton::Prior, "Prior", "Vorheriger Datensatz"),
        entry(NavButton::Next, "Next", "Nächster Datensatz"),
        entry(NavButton::Last, "Last", "Letzter Datensatz"),
        entry(NavButton::Append, "Insert", "Datensatz anfügen"),
        entry(NavButton::Delete, "Delete", "Datensatz löschen"),
        entry(NavButton::Edit, "Edit", "Datensatz bearbeiten"),
        entry(NavButton::Post, "Post", "Änderungen speichern"),
        entry(NavButton::Cancel, "Cancel", "Änderungen verwerfen"),
        entry(NavButton::Refresh, "Refresh", "Daten neu laden"),
    };
}

// An empty function turns the filter off; either way the button states are recomputed at once.
void NavigatorBar::setShownRecords(std::function<bool(int row)> shown)
{
    m_shown = std::move(shown);
    updateStates();
}

// Checks row itself first, then walks by direction (+1 or -1) until it leaves 0 … recordCount-1;
// callers only use it with m_shown set.
int NavigatorBar::shownFrom(int row, int direction) const
{
    for (const int count = m_table->recordCount(); row >= 0 && row < count; row += direction) {
        if (m_shown(row))
            return row;
    }
    return -1;
}

// Without a filter, or while a new record is being inserted, the current record counts as shown
// whatever the predicate says.
bool NavigatorBar::currentShown() const
{
    if (m_table->isEmpty())
        return false;
    return !m_shown || m_table->state() == TableObject::State::Insert || m_shown(m_table->recNo());
}

void NavigatorBar::step(int distance)
{
    if (!m_shown) {
        m_table->moveBy(distance);
        return;
    }
    // One shown record after another; at the end the last one shown stays.
    const int direction = distance < 0 ? -1 : 1;
    int target = m_table->recNo();
    for (int i = 0; i != distance; i += direction) {
        const int next = shownFrom(target + direction, direction);
        if (next < 0)
            break;
        target = next;
    }
    if (target >= 0 && target != m_table->recNo())
        m_table->moveTo(target);
}

void NavigatorBar::press(NavButton kind)
{
    // An inactive table makes the lambda return before anything happens, so clicked is not emitted
    // then.
    CommandGuard::run([&] {
        if (!m_table->isActive())
            return;
        switch (kind) {
        case NavButton::First:
            // With a filter, First goes to the first shown row and does nothing when none is
            // shown; without one the table's own first() is used. Last mirrors this from the end.
            if (const int row = m_shown ? shownFrom(0, 1) : -1; row >= 0)
                m_table->moveTo(row);
            else if (!m_shown)
                m_table->first();
            break;
        case NavButton::JumpBack:
            step(-10);
            break;
        case NavButton::Prior:
            step(-1);
            break;
        case NavButton::Next:
            step(1);
            break;
        case NavButton::JumpForward:
            step(10);
            break;
        case NavButton::Last:
            if (const int row = m_shown ? shownFrom(m_table->recordCount() - 1, -1) : -1; row >= 0)
                m_table->moveTo(row);
            else if (!m_shown)
                m_table->last();
            break;
        case NavButton::Append:
            m_table->append();
            break;
        case NavButton::Edit:
            // Edit and delete are refused on a record the grid does not show, yet clicked is still
            // emitted.
            if (currentShown())
                m_table->edit();
            break;
        case NavButton::Delete:
            if (currentShown())
                m_table->deleteRecord();
            break;
        case NavButton::Cancel:
            m_table->cancel();
            break;
        case NavButton::Post:
            m_table->post();
            break;
        case NavButton::Refresh:
            // Shows what other workstations wrote; what is being typed here stays.
            m_table->reread();
            break;
        }
        // Emitted after the action returns, so listeners see the new row or state; an exception
        // from the action skips it.
        emit clicked(kind);
    });
}

void NavigatorBar::updateStates()
{
    // Switched-off bound controls disable every button, Refresh included.
    const bool active = m_table->isActive() && !m_table->controlsDisabled();
    const bool editing = m_table->state() == TableObject::State::Edit || m_table->state() == TableObject::State::Insert;
    const int row = m_table->recNo();
    const int count = m_table->recordCount();
    // With a filter, before and after mean that a shown record exists on that side; the raw row
    // comparison only decides when there is no filter or every button is off anyway.
    const bool before = m_shown && active ? shownFrom(row - 1, -1) >= 0 : row > 0;
    const bool after = m_shown && active ? shownFrom(row + 1, 1) >= 0 : row < count - 1;
    const bool shown = currentShown();
    for (const auto& [entry, button] : m_buttons) {
        bool enabled = active;
        switch (entry.kind) {
        case NavButton::First:
        case NavButton::JumpBack:
        case NavButton::Prior:
            // While editing, the moving buttons stay usable even at the first or last record.
            enabled = enabled && (before || editing);
            break;
        case NavButton::Next:
        case NavButton::JumpForward:
        case NavButton::Last:
            enabled = enabled && (after || editing);
            break;
        case NavButton::Edit:
            enabled = enabled && !editing && shown && !m_table->isReadOnly();
            break;
        case NavButton::Delete:
            enabled = enabled && shown && !m_table->isReadOnly();
            break;
        case NavButton::Cancel:
        case NavButton::Post:
            enabled = enabled && editing;
            break;
        case NavButton::Append:
            enabled = enabled && !m_table->isReadOnly();
            break;
        case NavButton::Refresh:
            break;
        }
        // alwaysDisabled overrides every state, leaving the button visible but greyed.
        button->setEnabled(enabled && !entry.alwaysDisabled);
    }
}
