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

class Progress
{
public:
    // label: what is counted ("Bilder", "Zeilen"); total may be 0 when unknown.
    Progress(const QString& task, const QString& unit, qint64 total);
    ~Progress();

    void setTotal(qint64 total) { m_total = total; }
    // done counts units; percentOf the share of the work done when it is not counted in units
    void update(qint64 done);
    void updateShare(qint64 done, qint64 doneOfTotal, qint64 total); // e.g. rows done, bytes of bytes
    void finish();

    static Progress* current();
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
