#include "platform/SystemLocale.h"

#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QTest>

// Started on a system whose locale is not German: Qt's own idea of the system's locale, which its
// dialogs use for dates and sizes, is German all the same, and the environment is the user's.
class TestSystemLocale : public QObject
{
    Q_OBJECT

private slots:
    void qtSeesGermanTheEnvironmentStays()
    {
        QCOMPARE(QLocale::system().name(), QStringLiteral("de_DE"));
        QCOMPARE(QLocale::system().toString(QDate(2026, 12, 1), QLocale::ShortFormat), QStringLiteral("01.12.26"));
        QCOMPARE(QLocale::system().formattedDataSize(3310), QStringLiteral("3,23 KiB"));
        QCOMPARE(qgetenv("LC_ALL"), QByteArray("C.UTF-8"));
    }
};

int main(int argc, char* argv[])
{
    qputenv("LC_ALL", "C.UTF-8");
    qputenv("LANG", "C.UTF-8");
    presetGermanSystemLocale();
    QCoreApplication app(argc, argv);
    settleSystemLocale();
    TestSystemLocale test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_systemlocale.moc"
