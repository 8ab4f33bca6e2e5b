/*
 * Runs the folder-tree image import once per backend row and checks the records, thumbnails,
 * counts and messages it leaves. writeFile builds a tree on disk. The import action is triggered
 * with folder answers queued on the dialog fixture. records() reads the image table back as short
 * strings relative to the tree root, and runLabel reads the run summary shown on the image page.
 * The import runs twice over the same tree so the second pass can show that nothing is added
 * again.
 */
#include "PictureFixtures.h"
#include "images/ImagePage.h"
#include "platform/FileUrl.h"
#include "support/Backends.h"
#include "support/WindowFixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTest>

using namespace PictureFixtures;
using namespace Qt::StringLiterals;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Parent folders are made first, so nested paths such as B/Grobbilddaten/g1.jpg need no
    // separate mkdir. A failing QVERIFY leaves only this helper, so the caller goes on after the
    // failure is recorded.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Every record as "folder below the root|name|Fein/Grob", in table order.
QStringList records(DataModule& d, const QString& root)
{
    const QString rootUrl = folderToFileUrl(root);
    TableObject* t = d.MSBild;
    QStringList out;
    for (int row = 0; row < t->recordCount(); ++row) {
        auto v = [t, row](const char* field) {
            return t->valueAt(row, t->fieldIndex(QLatin1String(field))).toString();
        };
        QString folder = v("Dateipfad");
        // A record outside the tree replaces the whole result with one line naming its folder, so
        // the comparison fails and shows that folder.
        if (!folder.startsWith(rootUrl))
            return {QStringLiteral("outside the tree: ") + folder};
        // The root URL is cut off, so an image in root/B/ with an empty FeinGrobDaten becomes
        // "B/|b1.png|".
        out.append(folder.mid(rootUrl.size()) + u'|' + v("Dateiname") + u'|' + v("FeinGrobDaten"));
    }
    return out;
}

QString runLabel(WindowFixture& f)
{
    // Looked up by object name on the image page; it holds the summary of the last run.
    return f.window->imagePage->findChild<QLabel*>(QStringLiteral("lblLaufergebnis"))->text();
}

} // namespace

class TestTreeImport : public QObject
{
    Q_OBJECT

private slots:
    // Each global row added here runs every test slot once more, one run per backend.
    void initTestCase_data() { Backends::addRows(); }
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { ORDNIX_INIT_BACKEND(); }

    // Folder by folder in sorted order, the program's own thumbnail folders and links back into
    // the tree passed over, failures listed without ending the run, no gallery pages.
    void importsTheWholeTree()
    {
        WindowFixture f;
        const QString root = f.dir.path() + QStringLiteral("/Archiv/");
        const QByteArray jpg = encoded(filled(64, 48, Qt::red), "jpg");
        writeFile(root + QStringLiteral("a1.jpg"), jpg);
        // An old thumbnail in the program's own thumbnail folder; it must not become a record.
        writeFile(root + QStringLiteral("thumbnail/TN_alt.jpg"), jpg);
        writeFile(root + QStringLiteral("B/b1.png"), encoded(filled(64, 48, Qt::blue), "png"));
        // Images under Grobbilddaten are stored with Grobdaten in FeinGrobDaten, as the expected
        // list shows.
        writeFile(root + QStringLiteral("B/Grobbilddaten/g1.jpg"), jpg);
        // A folder without images: it gives no record and no thumbnail folder.
        writeFile(root + QStringLiteral("C-leer/notiz.txt"), "keine Bilder");
        writeFile(root + QStringLiteral("D/d1.jpg"), jpg);
        // Not an image, so it is reported as a failure while d1.jpg in the same folder is still
        // imported.
        writeFile(root + QStringLiteral("D/zzz_kaputt.jpg"), "kein Bild");
        // schleife points back to the root and B-verweis points to B. Both are reported rather
        // than followed, and together with zzz_kaputt.jpg they make the three failures in the
        // label.
        QVERIFY(QFile::link(root, root + QStringLiteral("D/schleife")));
        QVERIFY(QFile::link(root + QStringLiteral("B"), root + QStringLiteral("B-verweis")));
        const QString temp = f.context.paths.tempFolder;

        // Choosing no folder changes nothing.
        f.action("actOrdnerbaumEinscannen")->trigger();
        QCOMPARE(f.data->MSBild->recordCount(), 0);

        const QStringList expected = {
            u"|a1.jpg|"_s,
            u"B/|b1.png|"_s,
            u"B/Grobbilddaten/|g1.jpg|Grobdaten"_s,
            u"D/|d1.jpg|"_s,
        };
        // The second pass over the unchanged tree must find 0 new images and keep the same four
        // records, while the same three failures are reported again.
        for (const char* expectedLabel : {"Ordnerbaum eingelesen: 4 Ordner, 4 neue Bilder, 3 Fehler",
                                          "Ordnerbaum eingelesen: 4 Ordner, 0 neue Bilder, 3 Fehler"}) {
            // Cleared on each pass so the size check below counts only this run's single summary
            // message.
            f.dialogs.messages.clear();
            f.dialogs.folderAnswers.enqueue(root);
            f.action("actOrdnerbaumEinscannen")->trigger();
            QCOMPARE(f.dialogs.errors, QStringList());
            QCOMPARE(records(*f.data, root), expected);
            QCOMPARE(runLabel(f), QString::fromUtf8(expectedLabel));

            QCOMPARE(f.dialogs.messages.size(), 1);
            const QString& message = f.dialogs.messages.first();
            QVERIFY2(message.contains(root + u"D/schleife/"_s), qPrintable(message));
            QVERIFY2(message.contains(root + u"B-verweis/"_s), qPrintable(message));
            QVERIFY2(message.contains(u"zzz_kaputt.jpg"_s), qPrintable(message));
        }

        // Each imported folder gets a thumbnail subfolder holding TN_ plus the image name.
        for (const char* thumb : {"thumbnail/TN_a1.jpg", "B/thumbnail/TN_b1.jpg", "B/Grobbilddaten/thumbnail/TN_g1.jpg",
                                  "D/thumbnail/TN_d1.jpg"})
            QVERIFY2(QFile::exists(root + QLatin1String(thumb)), thumb);
        QVERIFY(!QFile::exists(root + QStringLiteral("C-leer/thumbnail")));
        QVERIFY(!QFile::exists(temp + QStringLiteral("image_1.htm")));
        // The progress bar is hidden again once the run has ended.
        QVERIFY(f.window->imagePage->LMDProgress1->isHidden());
    }
};

QTEST_MAIN(TestTreeImport)
#include "tst_treeimport.moc"
