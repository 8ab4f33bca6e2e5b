#pragma once

#include <QList>
#include <QPointer>

class QBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;
class TableObject;

// Brackets a long command: a wait cursor, no user input while it works (the window still
// repaints), the given tables' bound controls switched off. Everything is restored when the run
// ends, also when it ends through a failure.
//
// The one exception to the blocked input is the way out: the "Abbrechen" button of the run's page
// (shown only while the run works) and Esc ask the run to stop. Runs look at cancelled() after
// each file or record and end there, keeping what they have posted.
class LongRun
{
public:
    // page: the run's page, or any widget on it; its "Abbrechen" button shows while the run works
    // and its run label is cleared.
    explicit LongRun(QList<TableObject*> tablesOff = {}, QWidget* page = nullptr);
    ~LongRun();
    LongRun(const LongRun&) = delete;
    LongRun& operator=(const LongRun&) = delete;

    // Shows the percentage on the bar and lets the window repaint when it changed, or when the
    // window has not been looked at for a while.
    static void progress(QProgressBar* bar, int percent);
    // Lets the window repaint and, while a run works, the "Abbrechen" button take its click and
    // Esc stop the run; other input is dropped then.
    static void repaint();

    // True once the user asked the current run to stop; stays so after the run until the next
    // one starts, so the page can word its closing label.
    static bool cancelled();
    // What the button and Esc do.
    static void cancel();
    // Whether a run is working now.
    static bool active();

    // Places the page's "Abbrechen" button (hidden until a run works) and its run label, which
    // tells how a run that was stopped ended, into the layout beside the progress bar.
    static void addControls(QBoxLayout* layout, QWidget* parent);
    // The run label of the page holding the widget; null when it has none.
    static QLabel* runLabel(QWidget* near);
    // "… abgebrochen: 12 von 40 Bildern eingelesen"
    static QString cancelledText(const QString& what, int done, int count, const QString& unitAndVerb);

private:
    QList<QPointer<TableObject>> m_tables;
    QPointer<QPushButton> m_button;
    QPointer<QPushButton> m_previousButton;
};
