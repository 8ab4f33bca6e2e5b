#pragma once

#include <QCache>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <deque>

// Reads thumbnail files on worker threads for a view that shows many of them, and keeps the
// ones read in a cache bounded by memory. The view says on each paint which thumbnails it wants,
// in the order it wants them; what it no longer wants and no worker has started is dropped.
class ThumbLoader : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QString folderUrl; // Dateipfad
        QString thumbname; // Thumbname
    };

    enum class State
    {
        Waiting, // not read yet
        Ready,
        Missing, // no thumbnail file, or one that cannot be read
    };

    // Thumbnails are read at most box-sized; the cache holds up to cacheBytes of them.
    explicit ThumbLoader(const QSize& box, qint64 cacheBytes = 96ll << 20, QObject* parent = nullptr);
    ~ThumbLoader() override;

    static QString key(const Request& request);

    // The state of a thumbnail, and its picture when ready. Asks for nothing.
    State state(const QString& key, const QImage** image = nullptr) const;

    // The thumbnails to read next, in this order; requests waiting from before that are not among
    // them are dropped. Ones cached or being read are passed over.
    void setWanted(const QList<Request>& wanted);

    // Requests not yet started.
    int waiting() const;
    // Blocks until every request has been read and delivered; for tests and benchmarks.
    void waitForIdle();

signals:
    // One or more thumbnails became ready or were found missing.
    void loaded();

private:
    struct Job
    {
        QString key;
        Request request;
    };
    void work();
    void deliver(const QString& key, const QImage& image);

    QSize m_box;
    QThreadPool m_pool;
    mutable QMutex m_mutex;
    std::deque<Job> m_queue;         // guarded by m_mutex
    QSet<QString> m_inFlight;        // guarded by m_mutex: taken by a worker, not yet delivered
    int m_running = 0;               // guarded by m_mutex
    bool m_stopping = false;         // guarded by m_mutex
    QCache<QString, QImage> m_cache; // GUI thread only; a null image marks a missing thumbnail
};
