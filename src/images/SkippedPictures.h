#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Dialogs;

// A picture a run passed over, and why (German, naming the file).
struct SkippedPicture
{
    QString name;
    QString reason;
};

// The message at the end of a run that passed over pictures: how many, and up to 20 of them with
// their reasons. "Liste speichern…" in it saves all of them as a text file.
namespace SkippedPictures {

constexpr int shownInMessage = 20;

enum class Run
{
    Import,     // the pictures get no record; the next scan tries them again
    Resolution, // their records keep what they held
};

QString messageText(Run run, const QList<SkippedPicture>& skipped);
// One line per picture: name, tab, reason.
QStringList listLines(const QList<SkippedPicture>& skipped);

// Shows the message when anything was skipped; saves the list where the user says. A list that
// cannot be saved raises OrdnixError naming the file.
void report(Dialogs* dialogs, Run run, const QList<SkippedPicture>& skipped);

} // namespace SkippedPictures
