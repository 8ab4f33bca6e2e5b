/*
 * Reads thumbnails on worker threads and caches them on the thread the loader lives in. setWanted
 * swaps in a new job queue and starts enough pool tasks to drain it. Each task then takes jobs
 * from the front of the queue until none are left or the loader is stopping. A finished picture
 * returns through a queued call to deliver, which clears its in-flight mark, caches it and emits
 * loaded.
 */
#include "images/ThumbLoader.h"

#include "images/Thumbnails.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QMutexLocker>
#include <QThread>

namespace {

// Returns a null image when there is no thumbnail name or the file cannot be read; deliver caches
// that null image so state reports Missing.
QImage readThumbnail(const ThumbLoader::Request& request, const QSize& box)
{
    if (request.thumbname.isEmpty())
        return {};
    QImageReader reader(Thumbnails::thumbnailFile(request.folderUrl, request.thumbname));
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Scaling while decoding avoids decoding the full size. For example, 4000x3000 into 160x120
    // decodes at 160x120, and 10000x2 would scale to 160x0, which expandedTo raises to 160x1.
    if (size.isValid() && (size.width() > box.width() || size.height() > box.height()))
        reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // A decoder may still return a picture larger than the box, so the size is checked again after
    // reading.
    if (image.width() > box.width() || image.height() > box.height())
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The form the raster painter draws fastest.
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

} // namespace

ThumbLoader::ThumbLoader(const QSize& box, qint64 cacheBytes, QObject* parent)
    : QObject(parent)
    , m_box(box)
    , m_cache(int(std::max<qint64>(1, cacheBytes >> 10)))
{
    m_pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
}

ThumbLoader::~ThumbLoader()
{
    {
        const QMutexLocker lock(&m_mutex);
        // Workers check m_stopping before each job, so after the queue is cleared only jobs
        // already taken finish before waitForDone returns.
        m_stopping = true;
        m_queue.clear();
    }
    m_pool.waitForDone();
}

QString ThumbLoader::key(const Request& request)
{
    // The delegate builds the same key from the same two fields, so cache lookups and requests
    // meet on one string.
    return request.folderUrl + QChar(0x1f) + request.thumbname;
}

ThumbLoader::State ThumbLoader::state(const QString& key, const QImage** image) const
{
    const QImage* cached = m_cache.object(key);
    if (!cached)
        return State::Waiting;
    if (cached->isNull())
        return State::Missing;
    if (image)
        *image = cached;
    return State::Ready;
}

void ThumbLoader::setWanted(const QList<Request>& wanted)
{
    const QMutexLocker lock(&m_mutex);
    m_queue.clear();
    for (const Request& r : wanted) {
        QString k = key(r);
        // Skipping keys that are cached or in flight keeps repeated paints from reading the same
        // file twice.
        if (m_cache.contains(k) || m_inFlight.contains(k))
            continue;
        m_queue.push_back({std::move(k), r});
    }
    // m_running counts started tasks that have not yet returned. With 8 threads, 3 running and 10
    // queued, 5 more start.
    while (m_running < m_pool.maxThreadCount() && m_running < int(m_queue.size())) {
        ++m_running;
        m_pool.start([this] { work(); });
    }
}

int ThumbLoader::waiting() const
{
    const QMutexLocker lock(&m_mutex);
    return int(m_queue.size());
}

void ThumbLoader::waitForIdle()
{
    for (;;) {
        {
            const QMutexLocker lock(&m_mutex);
            if (m_queue.empty() && m_inFlight.isEmpty() && m_running == 0)
                return;
        }
        m_pool.waitForDone(20);
        QCoreApplication::processEvents();
    }
}

void ThumbLoader::work()
{
    for (;;) {
        Job job;
        {
            const QMutexLocker lock(&m_mutex);
            if (m_stopping || m_queue.empty()) {
                // The count drops under the mutex, in the same step that sees the empty queue, so
                // setWanted never counts a task that is already leaving.
                --m_running;
                return;
            }
            job = std::move(m_queue.front());
            m_queue.pop_front();
            m_inFlight.insert(job.key);
        }
        const QImage image = readThumbnail(job.request, m_box);
        QMetaObject::invokeMethod(
            this, [this, key = job.key, image] { deliver(key, image); }, Qt::QueuedConnection);
    }
}

void ThumbLoader::deliver(const QString& key, const QImage& image)
{
    {
        const QMutexLocker lock(&m_mutex);
        m_inFlight.remove(key);
    }
    // A missing thumbnail is charged 1 KiB so its null entry still costs something in the cache.
    const qint64 bytes = image.isNull() ? 1024 : image.sizeInBytes();
    m_cache.insert(key, new QImage(image), int(std::max<qint64>(1, bytes >> 10)));
    emit loaded();
}
