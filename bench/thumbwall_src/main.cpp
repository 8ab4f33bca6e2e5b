// The thumbnail wall benchmark's measuring program. Each mode runs once and prints key=value
// lines; the script bench/thumbwall makes the catalogue once and runs the scroll mode in fresh
// processes, so no thumbnail is in the process's cache when a round starts.
//
//   bench_thumbwall make WORK PICTURES DISTINCT   a catalogue of PICTURES generated picture records in
//                                                 WORK, each with a thumbnail file: DISTINCT small
//                                                 JPEGs hard-linked under every record's name
//   bench_thumbwall load WORK                     the distinct thumbnails read through the loader alone
//   bench_thumbwall scroll WORK SECONDS           the image page with the wall shown, wheel-scrolled
//                                                 at two screens a second; frame times, thumbnails shown

#include "catalogue_src/CatalogueGenerator.h"
#include "data/Catalogue.h"
#include "data/DataModule.h"
#include "images/ImagePage.h"
#include "images/Pictures.h"
#include "images/ThumbLoader.h"
#include "images/ThumbWall.h"
#include "platform/CommandGuard.h"
#include "platform/Context.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// Prints with a fixed number of decimals and flushes stdout, so every line already printed is out
// even if a later step dies.
void print(const char* key, double value, int decimals = 1)
{
    std::printf("%s=%s\n", key, QByteArray::number(value, 'f', decimals).constData());
    std::fflush(stdout);
}

// Linear interpolation between sorted ranks on a copy: for 1,2,3,4,5 and q 0.95, at is 3.8 and the
// result is 4 + (5 − 4) × 0.8 = 4.8. Empty input gives 0.
double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const double at = q * double(values.size() - 1);
    const size_t low = size_t(at);
    // Clamped so that q = 1 or a single value never reads past the end.
    const size_t high = std::min(values.size() - 1, low + 1);
    return values[low] + (values[high] - values[low]) * (at - double(low));
}

class PrintReporter final : public ErrorReporter
{
public:
    void showError(const QString& message) override { std::fprintf(stderr, "%s\n", qPrintable(message)); }
};

// Hues, ellipse positions and the drawn number depend on n, so each distinct thumbnail differs; n
// = 1 blends from hue 37 to hue 211.
QImage distinctThumbnail(int n)
{
    QImage image(160, 120, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 160, 120);
    g.setColorAt(0, QColor::fromHsv((n * 37) % 360, 160, 230));
    g.setColorAt(1, QColor::fromHsv((n * 91 + 120) % 360, 200, 90));
    p.fillRect(image.rect(), g);
    p.setPen(Qt::white);
    for (int i = 0; i < 12; ++i)
        p.drawEllipse(QPoint((n * 13 + i * 29) % 160, (n * 7 + i * 17) % 120), 6 + i, 4 + i);
    p.drawText(image.rect(), Qt::AlignCenter, QString::number(n));
    return image;
}

// Writes the distinct JPEGs first, then a fresh catalogue whose thumbnails are hard links to them.
// Returns 1 if a JPEG can't be written.
int makeMode(const QString& work, int count, int distinct)
{
    // loadMode reads its thumbnails from this folder later.
    QDir().mkpath(work + QStringLiteral("/distinct/thumbnail"));
    std::vector<std::filesystem::path> sources;
    for (int n = 0; n < distinct; ++n) {
        const QString path = work + QStringLiteral("/distinct/thumbnail/t%1.jpg").arg(n);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(Pictures::encodeThumbnail(distinctThumbnail(n))) < 0)
            return 1;
        sources.emplace_back(path.toStdString());
    }

    const QString path = work + QStringLiteral("/media.db");
    // The database file and its -wal and -shm companions are removed, so Catalogue::create starts
    // from nothing.
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    Catalogue::create(path);
    DataModule data(path);
    data.DataModuleCreate();
    CatalogueGenerator generator(4711);
    const QList<CatalogueGenerator::Picture> pictures = generator.pictures(count, work + QStringLiteral("/Bilder"));
    TableObject* t = data.MSBild;
    // Controls stay disabled for the whole bulk append and are enabled again before the module is
    // destroyed.
    t->disableControls();
    QString lastFolder;
    int made = 0;
    for (const CatalogueGenerator::Picture& p : pictures) {
        const QString folder = p.folderUrl.mid(7) + QStringLiteral("thumbnail/");
        // mkpath runs only when the folder changes from the previous picture's.
        if (folder != lastFolder) {
            QDir().mkpath(folder);
            lastFolder = folder;
        }
        std::error_code error;
        // Sources are used in turn: with 50 distinct thumbnails, the 51st picture links t0.jpg
        // again. main clamps distinct to at least 1, so the modulo never divides by zero.
        std::filesystem::create_hard_link(sources[size_t(made++ % distinct)],
                                          QString(folder + p.thumbName).toStdString(), error);
        CatalogueGenerator::appendPicture(t, p);
    }
    t->enableControls();
    data.DataModuleDestroy();
    std::printf("pictures=%d\n", made);
    return 0;
}

int scrollMode(const QString& work, double seconds)
{
    PrintReporter reporter;
    // Cleared again at the end, after the page is gone and before the reporter leaves scope.
    CommandGuard::setReporter(&reporter);
    DataModule data(work + QStringLiteral("/media.db"));
    data.DataModuleCreate();
    AppContext context;
    auto page = std::make_unique<ImagePage>(&data, &context);
    page->resize(1600, 1000);
    page->show();
    QApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    // The clock started before the wall is shown and runs until the loader is idle, so the
    // first-screen time includes loading the visible thumbnails.
    page->setThumbWallShown(true);
    ThumbWall* wall = page->cxThumbWall;
    QApplication::processEvents();
    wall->loader()->waitForIdle();
    print("wall_first_screen_ms", clock.nsecsElapsed() / 1e6, 1);
    std::printf("records=%d\n", wall->model()->rowCount());
    std::printf("viewport=%dx%d\n", wall->viewport()->width(), wall->viewport()->height());

    // Paint-to-paint times while the wheel turns.
    std::vector<double> frames;
    // −1 marks that no paint has been seen yet, so the first paint of a segment only sets the
    // starting point.
    qint64 lastPaint = -1;
    bool measuring = false;
    struct PaintWatch : QObject
    {
        std::function<void()> onPaint;
        // Returns false, so every paint still reaches the viewport.
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                onPaint();
            return false;
        }
    } watch;
    watch.onPaint = [&] {
        const qint64 now = clock.nsecsElapsed();
        if (measuring && lastPaint >= 0)
            frames.push_back((now - lastPaint) / 1e6);
        lastPaint = now;
    };
    wall->viewport()->installEventFilter(&watch);

    QScrollBar* bar = wall->verticalScrollBar();
    // For a viewport 1000 pixels high, the target is 2000 pixels a second.
    const double speed = 2.0 * wall->viewport()->height(); // pixels a second
    const QPoint at = wall->viewport()->rect().center();
    double scrolled = 0;
    double scrollSeconds = 0;
    qint64 shown = 0;
    // Three segments, each seconds / 3 long, start at 0 %, 45 % and 90 % of the scroll range.
    const double fractions[] = {0.0, 0.45, 0.9};
    for (double fraction : fractions) {
        bar->setValue(int(bar->maximum() * fraction));
        QApplication::processEvents();
        const qint64 shownBefore = wall->thumbnailsShown();
        const int start = bar->value();
        // Reset per segment, so the gap while jumping between segments is never counted as a
        // frame.
        lastPaint = -1;
        measuring = true;
        QElapsedTimer segment;
        segment.start();
        QEventLoop loop;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            const double t = segment.nsecsElapsed() / 1e9;
            if (t >= seconds / 3) {
                loop.quit();
                return;
            }
            // The wheel turns as far as needed to stay on two screens a second.
            const double wanted = start + speed * t - bar->value();
            // Pixels per wheel notch, never below 1, so the division below can't be by zero.
            const double perNotch = std::max(1, QApplication::wheelScrollLines() * bar->singleStep());
            // Notches times 120 angle units, negative to scroll down: 100 pixels at 60 per notch
            // give −200.
            const int angle = -int(wanted / perNotch * 120);
            // When the bar is within a 120th of a notch of the target, no event is sent on this
            // tick.
            if (angle == 0)
                return;
            QWheelEvent wheel(QPointF(at), QPointF(wall->viewport()->mapToGlobal(at)), QPoint(), QPoint(0, angle),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(wall->viewport(), &wheel);
        });
        tick.start(8);
        loop.exec();
        measuring = false;
        // The distance is what the bar actually moved; near the end of the range it stops at the
        // maximum.
        scrolled += bar->value() - start;
        scrollSeconds += segment.nsecsElapsed() / 1e9;
        shown += wall->thumbnailsShown() - shownBefore;
    }

    print("scroll_frame_ms_median", quantile(frames, 0.5), 2);
    print("scroll_frame_ms_p95", quantile(frames, 0.95), 2);
    print("scroll_frames", double(frames.size()), 0);
    // Pixels scrolled divided by the viewport height give screens, and those divided by the
    // seconds give the rate.
    print("scroll_screens_per_s", scrolled / wall->viewport()->height() / scrollSeconds, 2);
    print("thumbnails_shown_per_s", shown / scrollSeconds, 1);
    page.reset();
    CommandGuard::setReporter(nullptr);
    return 0;
}

// The loader alone: every distinct thumbnail read through it at once, as fast as it goes.
int loadMode(const QString& work)
{
    const QString folder = work + QStringLiteral("/distinct/");
    QList<ThumbLoader::Request> wanted;
    for (const QString& name : QDir(folder + QStringLiteral("thumbnail")).entryList({QStringLiteral("*.jpg")}))
        wanted.append({QStringLiteral("file://") + folder, name});
    ThumbLoader loader(QSize(160, 120), 1ll << 30);
    QElapsedTimer clock;
    clock.start();
    // The timer covers both handing over every request and waiting until all of them are done.
    loader.setWanted(wanted);
    loader.waitForIdle();
    const double seconds = clock.nsecsElapsed() / 1e9;
    int ready = 0;
    for (const ThumbLoader::Request& r : std::as_const(wanted))
        ready += loader.state(ThumbLoader::key(r)) == ThumbLoader::State::Ready;
    std::printf("loaded=%d\n", ready);
    print("loader_thumbnails_per_s", ready / seconds, 1);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The argument list includes the program name, so make needs five entries. distinct is clamped
    // to at least 1.
    if (args.size() == 5 && args[1] == u"make")
        return makeMode(args[2], args[3].toInt(), std::max(1, args[4].toInt()));
    if (args.size() == 4 && args[1] == u"scroll")
        return scrollMode(args[2], args[3].toDouble());
    if (args.size() == 3 && args[1] == u"load")
        return loadMode(args[2]);
    std::fprintf(stderr, "usage: bench_thumbwall make WORK PICTURES DISTINCT | scroll WORK SECONDS | load WORK\n");
    return 2;
}
