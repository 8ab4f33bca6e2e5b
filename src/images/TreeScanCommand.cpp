// "Ordnerbaum einscannen…": the image page's command over a whole folder tree.

#include "data/DataModule.h"
#include "data/TableObject.h"
#include "gridtools/LongRun.h"
#include "images/ImagePage.h"
#include "images/TreeImport.h"
#include "platform/Context.h"

#include <QElapsedTimer>
#include <QProgressBar>
#include <QScopeGuard>

namespace {

// How many lines of skipped folders and failures the closing message lists before it sums up.
constexpr int listedLines = 40;

// Skipped folders come first, then failures, and only the first listedLines of them are shown;
// with 45 lines in all, 40 are listed and the text ends in "… und 5 weitere.".
QString failureList(const TreeImport::Outcome& outcome)
{
    const QStringList lines = outcome.skipped + outcome.failures;
    QString text = QStringLiteral("Nicht alles wurde eingelesen:\n\n");
    for (qsizetype i = 0; i < lines.size() && i < listedLines; ++i)
        text += lines[i] + QLatin1Char('\n');
    if (lines.size() > listedLines)
        text += QStringLiteral("… und %1 weitere.\n").arg(lines.size() - listedLines);
    return text;
}

} // namespace

void ImagePage::OrdnerbaumEinscannenClick()
{
    const QString root = m_context->dialogs->chooseFolder(QStringLiteral("Ordnerbaum einscannen"));
    if (root.isEmpty())
        return;
    tempFolder();

    TreeImport::Hooks hooks;
    hooks.progress = [this](int percent) { LongRun::progress(LMDProgress1, percent); };
    QElapsedTimer sinceIdle;
    sinceIdle.start();
    // The lambda holds its own copy of the timer, and mutable lets restart() change that copy, so
    // the window repaints at most once every 40 ms however often the import calls idle.
    hooks.idle = [sinceIdle]() mutable {
        if (sinceIdle.elapsed() >= 40) {
            LongRun::repaint();
            sinceIdle.restart();
        }
    };
    hooks.cancelled = [] { return LongRun::cancelled(); };
    TreeImport run(m_data->MSBild, m_context->values, hooks);

    LMDProgress1->setValue(0);
    LMDProgress1->show();
    // The guard hides the bar and shows the current row on every way out of this method, an
    // exception from the run included.
    const auto finish = qScopeGuard([this] {
        LMDProgress1->hide();
        showCurrentRow();
    });
    TreeImport::Outcome outcome;
    {
        // The inner block destroys the LongRun bracket before the summary label and the message
        // are shown.
        LongRun bracket({m_data->MSBild}, this);
        outcome = run.run(root);
    }
    showRunLabel(TreeImport::summary(outcome));
    // The message appears only when a folder was skipped or a file failed; otherwise the label
    // alone reports the run.
    if (!outcome.skipped.isEmpty() || !outcome.failures.isEmpty())
        m_context->dialogs->message(failureList(outcome));
}
