#include "gridtools/LongRun.h"

#include "data/TableObject.h"

#include <QApplication>
#include <QBoxLayout>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

const QString buttonName = QStringLiteral("btnAbbrechen");
const QString labelName = QStringLiteral("lblLaufergebnis");

// Drops every user input while a run works, except a click on the run's button; Esc stops the run.
class InputGate final : public QObject
{
public:
    QPointer<QPushButton> button;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!isInput(event->type()))
            return false;
        // A dialog a run opens (a question, a closing message) takes its input as usual.
        if (QApplication::activeModalWidget())
            return false;
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Taken here so that no shortcut fires; Esc arrives again as a key press.
            event->accept();
            return true;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                LongRun::cancel();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            // The window hands the event on to the widget under the mouse, where it is judged.
            if (watched->isWindowType())
                return false;
            return !(button && watched == button.data());
        default:
            return true;
        }
    }

private:
    static bool isInput(QEvent::Type type)
    {
        switch (type) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::NativeGesture:
        case QEvent::Gesture:
            return true;
        default:
            return false;
        }
    }
};

// How often a run that reports progress looks at its button and Esc at least.
constexpr qint64 eventsIntervalMs = 50;
QElapsedTimer sinceEvents;

int depth = 0;
bool cancelRequested = false;
InputGate* gate = nullptr;

QPushButton* buttonNear(QWidget* near)
{
    for (QWidget* w = near; w; w = w->parentWidget()) {
        if (auto* button = w->findChild<QPushButton*>(buttonName))
            return button;
    }
    return nullptr;
}

} // namespace

LongRun::LongRun(QList<TableObject*> tablesOff, QWidget* page)
{
    if (depth++ == 0) {
        cancelRequested = false;
        gate = new InputGate;
        qApp->installEventFilter(gate);
    }
    m_previousButton = gate->button;
    m_button = buttonNear(page);
    if (m_button) {
        gate->button = m_button;
        m_button->setEnabled(true);
        m_button->show();
        if (QLabel* label = runLabel(page))
            label->clear();
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (TableObject* table : tablesOff) {
        table->disableControls();
        m_tables.append(table);
    }
}

LongRun::~LongRun()
{
    for (auto it = m_tables.rbegin(); it != m_tables.rend(); ++it) {
        if (*it)
            (*it)->enableControls();
    }
    QApplication::restoreOverrideCursor();
    if (m_button && m_button != m_previousButton) {
        m_button->hide();
        m_button->setEnabled(false);
    }
    gate->button = m_previousButton;
    if (--depth == 0) {
        delete gate;
        gate = nullptr;
    }
}

void LongRun::progress(QProgressBar* bar, int percent)
{
    if (bar && bar->value() != percent) {
        bar->setValue(percent);
        repaint();
    } else if (sinceEvents.isValid() && sinceEvents.hasExpired(eventsIntervalMs)) {
        // A long stretch at one percentage still looks at the button and Esc now and then.
        repaint();
    }
}

void LongRun::repaint()
{
    sinceEvents.start();
    // Outside a run nothing filters the input, so it waits for the event loop as before.
    QCoreApplication::processEvents(depth > 0 ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}

bool LongRun::cancelled()
{
    return cancelRequested;
}

void LongRun::cancel()
{
    if (depth > 0)
        cancelRequested = true;
}

bool LongRun::active()
{
    return depth > 0;
}

void LongRun::addControls(QBoxLayout* layout, QWidget* parent)
{
    auto* button = new QPushButton(QStringLiteral("Abbrechen"), parent);
    button->setObjectName(buttonName);
    button->setToolTip(QStringLiteral("Hält den laufenden Vorgang nach der aktuellen Datei an (Esc)"));
    button->setFocusPolicy(Qt::NoFocus);
    button->setEnabled(false);
    button->hide();
    QObject::connect(button, &QPushButton::clicked, button, [] { cancel(); });
    layout->addWidget(button);
    auto* label = new QLabel(parent);
    label->setObjectName(labelName);
    // A long closing text is cut where the window is narrow; it never makes the window wider.
    label->setMinimumWidth(1);
    layout->addWidget(label);
}

QLabel* LongRun::runLabel(QWidget* near)
{
    for (QWidget* w = near; w; w = w->parentWidget()) {
        if (auto* label = w->findChild<QLabel*>(labelName))
            return label;
    }
    return nullptr;
}

QString LongRun::cancelledText(const QString& what, int done, int count, const QString& unitAndVerb)
{
    return QStringLiteral("%1 abgebrochen: %2 von %3 %4").arg(what).arg(done).arg(count).arg(unitAndVerb);
}
