/*
 * Writes lines as UTF-8 to standard output or standard error and flushes each one. A file-level
 * pointer tracks the Progress in use, so an error message first clears its bar. SIGINT only sets a
 * flag that the running command polls. Progress draws a bar redrawn in place on a terminal, or a
 * line per 5 % step otherwise.
 */
#include "cli/Console.h"

#include <QByteArray>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// volatile sig_atomic_t is the type a signal handler may write and the main code may read.
volatile std::sig_atomic_t interruptSeen = 0;
Progress* active = nullptr;

void onInterrupt(int)
{
    interruptSeen = 1;
    // Restoring the default handler means a second SIGINT ends the process at once.
    std::signal(SIGINT, SIG_DFL);
}

void write(std::FILE* stream, const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    // Flushing each line keeps standard output and standard error in order when both go to one
    // place.
    std::fflush(stream);
}

QString duration(qint64 seconds)
{
    // E.g. 3725 seconds give "1:02:05"; under an hour, 125 seconds give "2:05".
    if (seconds >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

namespace Console {

void print(const QString& line)
{
    write(stdout, line);
}

void printError(const QString& line)
{
    // Without this, the message would follow the half-drawn bar on the same terminal line.
    if (active)
        active->clearLine();
    write(stderr, line);
}

void catchInterrupt()
{
    std::signal(SIGINT, onInterrupt);
}

bool interrupted()
{
    return interruptSeen != 0;
}

} // namespace Console

Progress::Progress(const QString& task, const QString& unit, qint64 total)
    : m_task(task)
    , m_unit(unit)
    , m_total(total)
    , m_terminal(isatty(fileno(stderr)) != 0)
{
    m_clock.start();
    // A newer Progress takes over the pointer; the destructor clears it only while it still points
    // to this one.
    active = this;
}

Progress::~Progress()
{
    clearLine();
    if (active == this)
        active = nullptr;
}

void Progress::update(qint64 done)
{
    // With a total of 0 the share stays 0, so the bar stays empty until setTotal gives a total.
    draw(done, m_total > 0 ? double(done) / double(m_total) : 0.0);
}

void Progress::updateShare(qint64 done, qint64 doneOfTotal, qint64 total)
{
    draw(done, total > 0 ? double(doneOfTotal) / double(total) : 0.0);
}

void Progress::finish()
{
    clearLine();
}

void Progress::clearLine()
{
    if (m_terminal && m_drawn) {
        // A carriage return goes back to the line start and ESC [K erases up to the end of the
        // line.
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        m_drawn = false;
    }
}

void Progress::draw(qint64 done, double share)
{
    share = std::clamp(share, 0.0, 1.0);
    const qint64 elapsedMs = m_clock.elapsed();
    if (!m_terminal) {
        // E.g. a share of 0.37 gives step 7, printed as 35; a line is written only when the step
        // changes.
        const int step = int(share * 20); // every 5 %
        if (step == m_lastStep)
            return;
        m_lastStep = step;
        const QString counted = m_total > 0 ? QStringLiteral(" (%1 von %2 %3)").arg(done).arg(m_total).arg(m_unit)
                                            : QStringLiteral(" (%1 %2)").arg(done).arg(m_unit);
        // Qt's arg() does not treat "%%" as an escape, so the first "%" is printed as a percent
        // sign and "%3" takes the count.
        write(stderr, QStringLiteral("%1: %2 %%3").arg(m_task).arg(step * 5).arg(counted));
        return;
    }
    // On a terminal the bar is redrawn at most every 100 ms, but the full bar is always drawn;
    // m_lastDraw starting at -1000 lets the first call draw.
    if (elapsedMs - m_lastDraw < 100 && share < 1.0)
        return;
    m_lastDraw = elapsedMs;
    constexpr int width = 30;
    // E.g. a share of 0.5 fills 15 of the 30 places with '#'.
    const int filled = int(share * width);
    const QString bar = QString(filled, QLatin1Char('#')) + QString(width - filled, QLatin1Char('-'));
    const double seconds = double(elapsedMs) / 1000.0;
    // No rate is shown in the first 0.2 s, when the measurement would be too short to mean
    // anything.
    const double rate = seconds > 0.2 ? double(done) / seconds : 0.0;
    QString line = QStringLiteral("\r%1 [%2] %3 %").arg(m_task, bar).arg(int(share * 100), 3);
    if (m_total > 0)
        line += QStringLiteral("  %1/%2").arg(done).arg(m_total);
    if (rate > 0)
        line += QStringLiteral("  %1 %2/s").arg(rate, 0, 'f', rate < 10 ? 1 : 0).arg(m_unit);
    if (share > 0.01 && seconds > 0.5)
        line += QStringLiteral("  noch %1").arg(duration(qint64(seconds * (1.0 - share) / share + 0.5)));
    // Erases what is left of a longer earlier line.
    line += QStringLiteral("\033[K");
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
    m_drawn = true;
}
