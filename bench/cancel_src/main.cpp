// The cancel benchmark's measuring program: the window's "Ohne Vorschau einscannen - alle
// Datensätze" on a folder of 12-megapixel pictures, stopped by an Esc key press that arrives a
// while into the run, as a key press from the window system would. Prints the time from the key
// press to the end of the run, and how many pictures the run had taken by then.
//
//   bench_cancel make FOLDER N         make N 12-megapixel JPEG pictures in FOLDER
//   bench_cancel run FOLDER WORK MS    import FOLDER into a new catalogue in WORK, Esc after MS

#include "app/MainWindow.h"
#include "app/commands/CommandTable.h"
#include "data/Catalogue.h"
#include "data/DataModule.h"
#include "platform/CommandGuard.h"
#include "platform/Context.h"
#include "platform/Dialogs.h"
#include "platform/OrdnixError.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

// The dialogs of an unattended run: the open dialog picks one picture of the folder.
class BenchDialogs final : public Dialogs
{
public:
    QString picture;
    bool confirm(const QString&) override { return false; }
    void message(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    QStringList openPictures(const QString&, const QString&) override { return {picture}; }
    QStringList openFiles(const QString&) override { return {picture}; }
    QString chooseFolder(const QString&) override { return {}; }
    QString chooseFont(const QString& family, int) override { return family; }
    void about() override {}
    void showError(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
};

class NoShell final : public ShellOpener
{
public:
    void open(const QString&) override {}
};

int makeMode(const QString& folder, int count)
{
    QDir().mkpath(folder);
    // Photograph-like content: smooth shapes with grain, so the pictures cost what photographs do.
    QRandomGenerator random(12);
    for (int n = 0; n < count; ++n) {
        QImage image(4000, 3000, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient sky(0, 0, 0, 3000);
        sky.setColorAt(0, QColor::fromHsv(int(random.bounded(360)), 120, 230));
        sky.setColorAt(1, QColor::fromHsv(int(random.bounded(360)), 200, 90));
        painter.fillRect(image.rect(), sky);
        for (int k = 0; k < 60; ++k) {
            painter.setBrush(QColor::fromHsv(int(random.bounded(360)), 150, 200, 140));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QPointF(random.bounded(4000), random.bounded(3000)), random.bounded(600) + 50,
                                random.bounded(400) + 50);
        }
        painter.end();
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int grain = int(random.bounded(25)) - 12;
                const QRgb p = line[x];
                line[x] = qRgb(std::clamp(qRed(p) + grain, 0, 255), std::clamp(qGreen(p) + grain, 0, 255),
                               std::clamp(qBlue(p) + grain, 0, 255));
            }
        }
        if (!image.save(folder + QStringLiteral("photo_%1.jpg").arg(n, 3, 10, QLatin1Char('0')), "jpeg", 92))
            return 1;
    }
    return 0;
}

int runMode(const QString& folder, const QString& work, int escAfterMs)
{
    QDir(folder + QStringLiteral("thumbnail")).removeRecursively();
    QDir(work).removeRecursively();
    QDir().mkpath(work);

    BenchDialogs dialogs;
    NoShell shell;
    AppContext context;
    context.paths = Paths::inside(work);
    context.dialogs = &dialogs;
    context.shell = &shell;
    CommandGuard::setReporter(&dialogs);
    Catalogue::create(context.paths.database);
    DataModule data(context.paths.database);
    data.DataModuleCreate();
    auto window = std::make_unique<MainWindow>(&data, &context);
    window->show();
    QCoreApplication::processEvents();

    const QStringList names = QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    dialogs.picture = folder + names.first();

    // The key press comes from another thread into the event queue, as the window system's would.
    std::atomic<Clock::rep> pressedAt{0};
    std::atomic<bool> runEnded{false};
    QWidget* target = window.get();
    // Made here: a key event finds its keyboard device on the application's thread.
    auto* escape = new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    std::unique_ptr<QThread> presser(QThread::create([&] {
        const auto pressAt = Clock::now() + std::chrono::milliseconds(escAfterMs);
        while (!runEnded && Clock::now() < pressAt)
            QThread::msleep(1);
        if (runEnded) {
            delete escape;
            return;
        }
        pressedAt = Clock::now().time_since_epoch().count();
        QCoreApplication::postEvent(target, escape);
    }));
    presser->start();
    window->commands()->action(QStringLiteral("OhneVorschauffnenalleDatenstze1"))->trigger();
    const auto ended = Clock::now();
    runEnded = true;
    presser->wait();

    const int taken = data.MSBild->recordCount();
    std::printf("pictures=%d\n", int(names.size()));
    std::printf("pictures_taken=%d\n", taken);
    if (pressedAt == 0 || taken >= names.size()) {
        std::fprintf(stderr, "bench_cancel: the run ended before the key press\n");
        return 1;
    }
    const double ms =
        std::chrono::duration<double, std::milli>(ended - Clock::time_point(Clock::duration(pressedAt.load()))).count();
    std::printf("cancel_latency_ms=%s\n", QByteArray::number(ms, 'f', 1).constData());
    window.reset();
    CommandGuard::setReporter(nullptr);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto folder = [](const QString& arg) -> QString { return QDir(arg).absolutePath() + QLatin1Char('/'); };
    try {
        if (args.size() == 4 && args[1] == QLatin1String("make"))
            return makeMode(folder(args[2]), args[3].toInt());
        if (args.size() == 5 && args[1] == QLatin1String("run"))
            return runMode(folder(args[2]), args[3], args[4].toInt());
    } catch (const OrdnixError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    std::fprintf(stderr, "usage: bench_cancel make FOLDER N | run FOLDER WORK MS\n");
    return 2;
}
