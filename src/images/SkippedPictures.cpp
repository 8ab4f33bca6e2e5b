#include "images/SkippedPictures.h"

#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/OrdnixError.h"

#include <QDir>
#include <QSaveFile>

QString SkippedPictures::messageText(Run run, const QList<SkippedPicture>& skipped)
{
    const qsizetype n = skipped.size();
    QString text;
    if (run == Run::Import) {
        text = n == 1 ? QStringLiteral("1 Bild konnte nicht importiert werden:")
                      : QStringLiteral("%1 Bilder konnten nicht importiert werden:").arg(n);
    } else {
        text = n == 1 ? QStringLiteral("Von 1 Bild konnte die Auflösung nicht ermittelt werden:")
                      : QStringLiteral("Von %1 Bildern konnte die Auflösung nicht ermittelt werden:").arg(n);
    }
    text += QLatin1Char('\n');
    for (qsizetype i = 0; i < std::min<qsizetype>(n, shownInMessage); ++i)
        text += QStringLiteral("\n%1 – %2").arg(skipped[i].name, skipped[i].reason);
    if (n > shownInMessage)
        text += QStringLiteral("\n… und %1 weitere; „Liste speichern…“ sichert alle.").arg(n - shownInMessage);
    text += QLatin1String("\n\n");
    text += run == Run::Import
                ? QStringLiteral(
                      "Diese Bilder haben keinen Datensatz erhalten; das nächste Einscannen versucht sie erneut.")
                : QStringLiteral("Ihre Datensätze sind unverändert geblieben.");
    return text;
}

QStringList SkippedPictures::listLines(const QList<SkippedPicture>& skipped)
{
    QStringList lines;
    lines.reserve(skipped.size());
    for (const SkippedPicture& picture : skipped)
        lines.append(picture.name + QLatin1Char('\t') + picture.reason);
    return lines;
}

void SkippedPictures::report(Dialogs* dialogs, Run run, const QList<SkippedPicture>& skipped)
{
    if (skipped.isEmpty() || !dialogs)
        return;
    if (!dialogs->messageWithAction(messageText(run, skipped), QStringLiteral("Liste speichern…"),
                                    QStringLiteral("actListeSpeichern")))
        return;
    const QString suggested = QDir::homePath() + (run == Run::Import ? QStringLiteral("/nicht_importiert.txt")
                                                                     : QStringLiteral("/nicht_gemessen.txt"));
    const QString path = dialogs->saveFile(QStringLiteral("Liste speichern"), suggested,
                                           QStringLiteral("Textdateien (*.txt);;Alle Dateien (*)"));
    if (path.isEmpty())
        return;
    QSaveFile file(path);
    const QByteArray bytes = CodePage::encodeListFile(listLines(skipped));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw OrdnixError(
            QStringLiteral("Die Liste „%1“ kann nicht gespeichert werden: %2").arg(path, file.errorString()));
}
