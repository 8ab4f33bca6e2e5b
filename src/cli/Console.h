#pragma once

#include <QElapsedTimer>
#include <QString>

// What ordnix-cli shows: results on standard output, failures and progress on standard error.
// On a terminal the progress is a bar with rate and time left, redrawn in place; otherwise (a log
// file, a cron job's mail) it is one line per 5 %.
namespace Console {

void print(const QString& line);      // standard output
void printError(const QString& line); // standard error, below a progress bar in use

// Ctrl+C (SIGINT) asks the run to stop after the current record; a second one ends the program.
void catchInterrupt();
bool interrupted();

} // namespace Console

// The progress of one run on standard error. Only one is shown at a time.
class Progress
{
public:
    // task: the subcommand's name; unit: what is counted ("Bilder", "Zeilen"); total may be 0
    // while it is not known.
    Progress(const QString& task, const QString& unit, qint64 total);
    ~Progress();

    void setTotal(qint64 total) { m_total = total; }
    // done units of the total
    void update(qint64 done);
    // done units, where the share of the work is measured otherwise (bytes of a file read)
    void updateShare(qint64 done, qint64 doneOfTotal, qint64 total);
    void finish();

    void clearLine(); // makes room for a message on a terminal

private:
    void draw(qint64 done, double share);

    QString m_task;
    QString m_unit;
    qint64 m_total;
    bool m_terminal;
    bool m_drawn = false;
    int m_lastStep = -1;
    qint64 m_lastDraw = -1000;
    QElapsedTimer m_clock;
};
