/*
 * Builds every action of the command table once and then places those same QAction objects into
 * the menu bar, the menus and the toolbars. The constructor's order is required: createMenus looks
 * actions up by name, and createToolBars attaches drop-down menus that createMenus has made.
 * Chosen entries look up their bound function by handler name only when they fire, so pages may
 * bind after construction. The read-only state is kept in two ways: a disabled action group, and a
 * check in the run methods. An event filter on the menu bar and on actions with shortcuts settles
 * key clashes in favour of the command.
 */
#include "app/commands/CommandTable.h"

#include "app/commands/CommandLayout.h"
#include "app/commands/EditEntryAction.h"
#include "platform/CommandGuard.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcutEvent>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>

namespace {

// The item name in a container's list that stands for a separator rather than an entry.
const QString groupDivider = QStringLiteral("|");

// Without a desktop session (or on a platform that names no theme) the icons come from the
// freedesktop theme folders; a missing icon leaves the entry without one.
void ensureIconTheme()
{
    // A theme already set, for example by the desktop session, is kept; only an empty theme name
    // leads to the fallback below.
    if (!QIcon::themeName().isEmpty())
        return;
    QIcon::setThemeName(QStringLiteral("Adwaita"));
    // The existing search paths stay first, and each data "icons" folder not yet listed is
    // appended, so no folder is searched twice.
    QStringList paths = QIcon::themeSearchPaths();
    const QStringList dataIcons = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                            QStringLiteral("icons"), QStandardPaths::LocateDirectory);
    for (const QString& folder : dataIcons) {
        if (!paths.contains(folder))
            paths.append(folder);
    }
    QIcon::setThemeSearchPaths(paths);
}

QIcon themeIcon(const QString& name)
{
    // An empty icon name gives a null icon without asking the theme.
    return name.isEmpty() ? QIcon() : QIcon::fromTheme(name);
}

} // namespace

CommandTable::CommandTable(QMainWindow* window)
    : QObject(window)
    , m_window(window)
{
    ensureIconTheme();
    createActions();
    createMenus();
    createToolBars();
}

const QList<CommandEntry>& CommandTable::entries()
{
    return CommandTables::entries();
}

void CommandTable::createActions()
{
    // Groups are created on first use and keyed by group name, so every entry with the same group
    // string joins one QActionGroup, which is exclusive by default.
    QHash<QString, QActionGroup*> groups;
    // A disabled group keeps its actions disabled whatever else enables them.
    m_writing = new QActionGroup(m_window);
    m_writing->setObjectName(QStringLiteral("SchreibendeBefehle"));
    // With no exclusion, the writing check entries do not uncheck each other; this group only
    // disables them together.
    m_writing->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    for (const CommandEntry& entry : entries()) {
        QAction* action = nullptr;
        // Edit entries pass their confirmed text to a text handler, and they get no triggered
        // connection further down.
        if (entry.kind == CommandEntry::Kind::Edit) {
            auto* edit = new EditEntryAction(m_window);
            connect(edit, &EditEntryAction::confirmed, this,
                    [this, handler = entry.handler](const QString& text) { runTextHandler(handler, text); });
            action = edit;
        } else {
            action = new QAction(m_window);
        }
        action->setObjectName(entry.name);
        action->setText(entry.caption);
        action->setIcon(themeIcon(entry.icon));
        const QString hint = entry.effectiveHint();
        if (!hint.isEmpty()) {
            action->setToolTip(hint);
            action->setStatusTip(hint);
        }
        if (!entry.shortcut.isEmpty()) {
            action->setShortcut(entry.shortcut);
            // The filter goes only on actions that have a shortcut, since eventFilter handles
            // nothing but shortcut events for them.
            action->installEventFilter(this);
        }
        if (entry.kind == CommandEntry::Kind::Check || entry.kind == CommandEntry::Kind::HandlerCheck) {
            action->setCheckable(true);
            action->setChecked(entry.checked);
        }
        // A QAction belongs to at most one QActionGroup, so a writing entry with a group is placed
        // only in its own group and not in m_writing.
        if (!entry.group.isEmpty()) {
            QActionGroup*& group = groups[entry.group];
            if (!group) {
                group = new QActionGroup(m_window);
                group->setObjectName(entry.group);
            }
            group->addAction(action);
        } else if (entry.writes) {
            m_writing->addAction(action);
        }
        if (entry.writes)
            m_writingHandlers.insert(entry.handler);

        if (entry.kind == CommandEntry::Kind::HandlerCheck) {
            // Qt has already flipped the mark; the handler decides what it shows.
            connect(action, &QAction::triggered, this, [this, action, handler = entry.handler](bool checked) {
                // Example: the mark was off, Qt has turned it on and passes checked as true, and
                // this line sets it back to off before the handler runs.
                action->setChecked(!checked);
                runHandler(handler);
            });
        } else if (entry.kind != CommandEntry::Kind::Edit && !entry.handler.isEmpty()) {
            connect(action, &QAction::triggered, this, [this, handler = entry.handler] { runHandler(handler); });
        }

        // Keyed by entry name; a second entry with the same name would replace the first in both
        // tables.
        m_actions.insert(entry.name, action);
        m_handlerOf.insert(entry.name, entry.handler);
    }
}

void CommandTable::createMenus()
{
    const auto& containers = CommandTables::containers();

    // Every menu exists before any is filled, so a menu may hang a submenu declared after it.
    for (const CommandContainer& container : containers) {
        // The menu's own action gets the container name too, so item() and the page enabling reach
        // the submenu under that name.
        if (container.type == CommandContainer::Type::SubMenu || container.type == CommandContainer::Type::PopupMenu) {
            auto* menu = new QMenu(container.title, m_window);
            menu->setObjectName(container.name);
            menu->setToolTipsVisible(true);
            QAction* menuAction = menu->menuAction();
            menuAction->setObjectName(container.name);
            menuAction->setIcon(themeIcon(container.icon));
            if (!container.hint.isEmpty()) {
                menuAction->setToolTip(container.hint);
                menuAction->setStatusTip(container.hint);
            }
            menuAction->setEnabled(container.enabled);
            m_menus.insert(container.name, menu);
        } else if (container.type == CommandContainer::Type::MenuBar) {
            m_menuBar = new QMenuBar(m_window);
            m_menuBar->setObjectName(container.name);
            m_menuBar->setWindowTitle(container.title);
            // The menu bar is filtered for access keys that clash with command shortcuts, as
            // handled in eventFilter.
            m_menuBar->installEventFilter(this);
        }
    }

    // Second pass: every menu now exists. Toolbars leave target null here and are filled in
    // createToolBars.
    for (const CommandContainer& container : containers) {
        QWidget* target = nullptr;
        if (container.type == CommandContainer::Type::MenuBar)
            target = m_menuBar;
        else if (container.type != CommandContainer::Type::ToolBar)
            target = m_menus.value(container.name);
        if (!target)
            continue;
        for (const QString& name : container.items) {
            if (name == groupDivider) {
                auto* divider = new QAction(target);
                divider->setSeparator(true);
                target->addAction(divider);
            } else if (QAction* entry = item(name)) {
                target->addAction(entry);
            } else {
                // An unknown name is reported and skipped; the rest of the menu is still built.
                qWarning("CommandTable: %s names the unknown entry %s", qUtf8Printable(container.name),
                         qUtf8Printable(name));
            }
        }
    }

    m_window->setMenuBar(m_menuBar);
}

void CommandTable::createToolBars()
{
    for (const CommandContainer& container : CommandTables::containers()) {
        if (container.type != CommandContainer::Type::ToolBar)
            continue;
        auto* bar = new QToolBar(container.title, m_window);
        bar->setObjectName(container.name);
        bar->setIconSize(QSize(32, 32));
        bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        for (const QString& name : container.items) {
            if (name == groupDivider) {
                bar->addSeparator();
                continue;
            }
            // Toolbars look only in m_actions, so submenu names and unknown names are skipped
            // without a warning.
            QAction* action = m_actions.value(name);
            if (!action)
                continue;
            bar->addAction(action);
        }
        // All toolbars share one row below the menu bar.
        m_window->addToolBar(Qt::TopToolBarArea, bar);
        m_toolBars.insert(container.name, bar);
    }

    // A drop-down button: its main part runs the entry, its arrow opens the menu.
    for (const CommandEntry& entry : entries()) {
        if (entry.dropDown.isEmpty())
            continue;
        QAction* action = m_actions.value(entry.name);
        QMenu* dropDown = m_menus.value(entry.dropDown);
        // This runs after the toolbars are filled: only then is the action shown by a toolbar
        // button that can take the menu.
        for (QObject* shown : action->associatedObjects()) {
            auto* bar = qobject_cast<QToolBar*>(shown);
            auto* button = bar ? qobject_cast<QToolButton*>(bar->widgetForAction(action)) : nullptr;
            if (!button)
                continue;
            button->setMenu(dropDown);
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
}

QAction* CommandTable::action(const QString& entry) const
{
    return m_actions.value(entry);
}

EditEntryAction* CommandTable::editEntry(const QString& entry) const
{
    return qobject_cast<EditEntryAction*>(m_actions.value(entry));
}

QMenu* CommandTable::menu(const QString& name) const
{
    return m_menus.value(name);
}

QToolBar* CommandTable::toolBar(const QString& name) const
{
    return m_toolBars.value(name);
}

QString CommandTable::handlerOf(const QString& entry) const
{
    return m_handlerOf.value(entry);
}

void CommandTable::bind(const QString& handler, std::function<void()> fn)
{
    m_handlers.insert(handler, std::move(fn));
}

void CommandTable::bindText(const QString& handler, std::function<void(const QString&)> fn)
{
    m_textHandlers.insert(handler, std::move(fn));
}

void CommandTable::applyPageEnabling(int page)
{
    // The bounds check guards the onPage index; for example page 2 reads the MediaPage column of
    // each row.
    if (page < ImagePage || page > SetupPage)
        return;
    for (const PageEnabling& row : CommandTables::pageEnabling()) {
        // Rows may name submenus or entries; a name that resolves to nothing is skipped.
        if (QAction* target = item(row.item))
            target->setEnabled(row.onPage[static_cast<std::size_t>(page)]);
    }
}

QAction* CommandTable::item(const QString& name) const
{
    // Menu names are checked first, so a name used for both a menu and an entry resolves to the
    // submenu.
    if (QMenu* submenu = m_menus.value(name))
        return submenu->menuAction();
    return m_actions.value(name);
}

void CommandTable::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    m_writing->setEnabled(!readOnly);
}

void CommandTable::runHandler(const QString& handler)
{
    // The check is by handler name, so every entry sharing a writing handler is refused, and it is
    // refused silently.
    if (m_readOnly && m_writingHandlers.contains(handler))
        return;
    // A copy: the handler may rebind its own name while it runs.
    const std::function<void()> fn = m_handlers.value(handler);
    if (fn)
        CommandGuard::run(fn);
}

void CommandTable::runTextHandler(const QString& handler, const QString& text)
{
    if (m_readOnly && m_writingHandlers.contains(handler))
        return;
    // Copied for the same reason as in runHandler.
    const std::function<void(const QString&)> fn = m_textHandlers.value(handler);
    if (fn)
        CommandGuard::run([&fn, &text] { fn(text); });
}

QAction* CommandTable::commandWithShortcut(const QKeySequence& key) const
{
    // A linear search of all actions; if two actions share a key, the first in hash order wins.
    for (QAction* action : m_actions) {
        if (!action->shortcut().isEmpty() && action->shortcut() == key)
            return action;
    }
    return nullptr;
}

bool CommandTable::eventFilter(QObject* watched, QEvent* event)
{
    // Only shortcut events are handled; every other event goes to the base class.
    if (event->type() != QEvent::Shortcut)
        return QObject::eventFilter(watched, event);

    // The menu bar's access keys Alt+I ("&Info") and Alt+S ("&Setup") are also command shortcuts. Qt
    // takes such a key as ambiguous and runs neither; here the command wins, and while it is disabled
    // the key does nothing rather than open the menu.
    const auto* shortcut = static_cast<QShortcutEvent*>(event);
    if (watched == m_menuBar) {
        QAction* command = commandWithShortcut(shortcut->key());
        if (!command)
            return false;
        if (command->isEnabled())
            command->trigger();
        return true;
    }
    // On an action, only the ambiguous case is taken over; an unambiguous shortcut passes on and
    // Qt triggers it as usual.
    if (auto* command = qobject_cast<QAction*>(watched); command && shortcut->isAmbiguous()) {
        if (command->isEnabled())
            command->trigger();
        return true;
    }
    return false;
}
