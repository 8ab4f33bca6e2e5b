#include "images/ImportRun.h"

#include "data/FoundAgain.h"
#include "data/TableObject.h"
#include "images/GalleryWriter.h"
#include "images/Pictures.h"
#include "images/Thumbnails.h"
#include "platform/CodePage.h"
#include "platform/FileTimes.h"
#include "platform/FileUrl.h"
#include "platform/Fingerprint.h"
#include "platform/Folders.h"
#include "platform/OrdnixError.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int thumbWidth = 160;
constexpr int thumbHeight = 120;

// Stands for a file time that could not be read.
const QDateTime zeroDateTime(QDate(1899, 12, 30), QTime(0, 0));

QString fileNameFor(const QString& stem, const QString& ext)
{
    return ext.isEmpty() ? stem : stem + QLatin1Char('.') + ext;
}

struct Decoded
{
    Pictures::Thumbnail thumbnail;
    qint64 size = 0;
    FileTimes times;
    QString fingerprint; // of the file's content; empty when it could not be read whole
};

Decoded decode(const QString& path)
{
    Decoded d;
    d.times = readFileTimes(path);
    d.size = std::max<qint64>(0, fileSize(path));
    // Hashed before decoding, so the decoder meets the bytes in the page cache.
    d.fingerprint = fingerprintFile(path).hex;
    d.thumbnail = Pictures::MakeThumbnail(path, thumbWidth, thumbHeight);
    return d;
}

// Takes the gallery pages of a run that writes none.
class DiscardDevice final : public QIODevice
{
public:
    DiscardDevice() { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override { return size; }
};

} // namespace

void ImportRun::discardPages()
{
    m_pageOpener = [](int) { return std::make_unique<DiscardDevice>(); };
}

// The worker side of the run: decodes the pictures that need a record, in list order and a few
// ahead of the one being posted.
struct ImportRun::Decoder
{
    Decoder(const QString& folder, const QStringList& names, const std::vector<int>& rows, int threads)
        : folder(folder)
        , names(names)
        , rows(rows)
        , ahead(threads + 2)
        , futures(size_t(names.size()))
    {
        pool().setMaxThreadCount(threads);
        fill();
    }

    // Decodes already under way are not waited for: they touch nothing of the run, and a stopped
    // run ends at once.
    ~Decoder() { pool().clear(); }

    // Shared by the runs, so that decodes a run left behind finish there on their own. It belongs
    // to the application and goes with it, while Qt's own pool (which scaling pictures uses) is
    // still there to finish them.
    static QThreadPool& pool()
    {
        static QPointer<QThreadPool> workers;
        if (!workers)
            workers = new QThreadPool(QCoreApplication::instance());
        return *workers;
    }

    void fill()
    {
        while (next < names.size() && inFlight < ahead) {
            const int i = int(next++);
            if (rows[size_t(i)] >= 0)
                continue;
            auto promise = std::make_shared<std::promise<Decoded>>();
            futures[size_t(i)] = promise->get_future();
            pool().start([promise, path = folder + names[i]] {
                try {
                    promise->set_value(decode(path));
                } catch (...) {
                    // Out of memory, most likely: the picture is passed over when the run takes it.
                    promise->set_exception(std::current_exception());
                }
            });
            ++inFlight;
        }
    }

    // The decoded picture, or nothing when the run was stopped while it was still being decoded.
    std::optional<Decoded> take(int i, const std::function<void()>& idle, const std::function<bool()>& stopped)
    {
        fill();
        std::future<Decoded> future = std::move(*futures[size_t(i)]);
        futures[size_t(i)].reset();
        while (future.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
            if (idle)
                idle();
            if (stopped && stopped()) {
                --inFlight;
                return std::nullopt;
            }
        }
        --inFlight;
        fill();
        return future.get(); // a failure of the worker comes out here
    }

    const QString folder;
    const QStringList& names;
    const std::vector<int>& rows;
    const int ahead;
    std::vector<std::optional<std::future<Decoded>>> futures;
    qsizetype next = 0;
    int inFlight = 0;
};

ImportRun::ImportRun(TableObject* bild, ScanState& state, const ProgramValues& values, int imagesPerPage, Hooks hooks)
    : m_bild(bild)
    , m_state(state)
    , m_values(values)
    , m_imagesPerPage(imagesPerPage)
    , m_hooks(std::move(hooks))
    , m_threads(std::max(1, QThread::idealThreadCount()))
{}

ImportRun::~ImportRun() = default;

void ImportRun::ReadFiles(QStringList& list, const QString& folder)
{
    // Plain files only (hidden ones too): a sub-folder named "x.jpg" is no picture.
    QDirIterator it(folder, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (Pictures::hasScanExtension(name))
            list.append(name);
    }
}

void ImportRun::sortNames(QStringList& names)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<std::pair<QCollatorSortKey, qsizetype>> keys;
    keys.reserve(size_t(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i)
        keys.emplace_back(collator.sortKey(names[i]), i);
    std::sort(keys.begin(), keys.end(), [&names](const auto& a, const auto& b) {
        const int order = a.first.compare(b.first);
        if (order != 0)
            return order < 0;
        return names[a.second] < names[b.second]; // equal for the collation: a fixed order all the same
    });
    QStringList sorted;
    sorted.reserve(names.size());
    for (const auto& key : keys)
        sorted.append(names[key.second]);
    names = std::move(sorted);
}

QString ImportRun::nameStem(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

QString ImportRun::extensionOf(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot + 1).toLower().left(4);
}

QString ImportRun::feinGrob(const QString& folderUrl)
{
    if (folderUrl.contains(QLatin1String("Grobbilddaten")))
        return QStringLiteral("Grobdaten");
    if (folderUrl.contains(QLatin1String("Feinbilddaten")))
        return QStringLiteral("Feindaten");
    return {};
}

QString ImportRun::storedFormBefore(const QString& fileName)
{
    return fileNameFor(nameStem(fileName), extensionOf(fileName));
}

QString ImportRun::thumbnailAfterMove(const QString& folder, const QString& folderUrl, const QString& fileName,
                                      const QString& thumbName, const QSet<QString>& taken, QString* reason)
{
    if (!thumbName.isEmpty() && !taken.contains(thumbName) &&
        QFileInfo::exists(Thumbnails::thumbnailFile(folderUrl, thumbName)))
        return thumbName;
    const QString name =
        thumbName.isEmpty() || taken.contains(thumbName) ? Thumbnails::thumbnailName(fileName, taken) : thumbName;
    const Pictures::Thumbnail made = Pictures::MakeThumbnail(folder + fileName, thumbWidth, thumbHeight);
    if (!made.error.isEmpty()) {
        *reason = made.error;
        return {};
    }
    const QString target = Thumbnails::writableFolder(folder, QStringLiteral("thumbnail"), folderUrl);
    if (target.isEmpty()) {
        *reason = QStringLiteral("Das Vorschaubild „%1“ kann nicht geschrieben werden: Weder dieser Ordner noch „%2“ "
                                 "ist beschreibbar.")
                      .arg(folder + QStringLiteral("thumbnail/") + name, Thumbnails::cacheFolder(folderUrl));
        return {};
    }
    QString why;
    if (!Thumbnails::writeThumbnail(target + name, made.jpeg, &why)) {
        *reason = QStringLiteral("Das Vorschaubild „%1“ kann nicht geschrieben werden: %2").arg(target + name, why);
        return {};
    }
    return name;
}

void ImportRun::CreateHTML1(const QString& pagePath)
{
    m_skipped.clear();
    m_fingerprints.clear();
    m_foundAgainCount = 0;
    m_thumbFolderKnown = false;
    ensureFolder(m_values.TempFolder);
    const GallerySettings settings{m_values.HtmlHeading, m_values.HtmlTableWidth, m_values.HtmlFontName};
    try {
        GalleryPages pages(m_values.TempFolder, settings, m_imagesPerPage, m_pageOpener);
        run(pagePath, pages);
        pages.close();
    } catch (...) {
        // The run's failure is what the user must see; a second one while tidying up is not.
        try {
            m_bild->first();
        } catch (...) {
        }
        throw;
    }
    m_bild->first();
}

void ImportRun::run(const QString& pagePath, GalleryPages& pages)
{
    QStringList list;
    if (m_state.GallerySource == 0) {
        ReadFiles(list, QFileInfo(pagePath).path() + QLatin1Char('/'));
    } else {
        const QString listFile = m_values.TempFolder + QLatin1String("daten.txt");
        QFile file(listFile);
        if (!file.open(QIODevice::ReadOnly))
            throw OrdnixError(
                QStringLiteral("Die Liste „%1“ kann nicht gelesen werden: %2").arg(listFile, file.errorString()));
        list = CodePage::decodeListFile(file.readAll());
    }
    sortNames(list);
    const int count = int(list.size());
    m_namedTwice.clear();
    for (int i = 1; i < count; ++i) {
        if (list[i] == list[i - 1]) // equal names sort next to each other
            m_namedTwice.insert(list[i]);
    }
    m_state.GalleryFileCount = count;
    pages.setEntryCount(count);
    m_state.PictureFolderUrl = folderToFileUrl(m_state.PictureFolder);

    const QString keyFields = QStringLiteral("Dateipfad;Dateiname");
    const QVariant folderUrl = m_state.PictureFolderUrl;
    // Which pictures the catalogue holds already: those need no decoding. A record of an older
    // catalogue may hold the name with its extension in lower case; it is this picture's unless
    // that name is a file of its own.
    std::vector<int> rows(size_t(count), -1);
    std::vector<char> renamed(size_t(count), 0);
    QSet<int> claimed; // old records taken by a name ("x.JPG" and "x.Jpg" cannot share "x.jpg")
    for (int i = 0; i < count; ++i) {
        const QString& entry = list[i];
        if (m_bild->locate(keyFields, {folderUrl, entry})) {
            rows[size_t(i)] = m_bild->recNo();
            continue;
        }
        const QString before = storedFormBefore(entry);
        if (before != entry && m_bild->locate(keyFields, {folderUrl, before}) && !claimed.contains(m_bild->recNo()) &&
            !QFileInfo::exists(m_state.PictureFolder + before)) {
            rows[size_t(i)] = m_bild->recNo();
            renamed[size_t(i)] = 1;
            claimed.insert(rows[size_t(i)]);
        }
    }

    // Entry and record of every picture that has one, in list order.
    std::vector<std::pair<int, int>> done;
    done.reserve(size_t(count));
    try {
        Decoder decoder(m_state.PictureFolder, list, rows, m_threads);
        for (int i = 0; i < count; ++i) {
            if (m_hooks.progress)
                m_hooks.progress(progressValue(i, count));
            const QString& entry = list[i];
            int row = rows[size_t(i)];
            if (row < 0)
                row = ScanPicture(entry, i, decoder);
            else if (renamed[size_t(i)])
                giveRealName(row, entry);
            if (row >= 0)
                done.emplace_back(i, row);
            // A stopped run keeps what it posted; its pages end with the last picture done.
            if (m_hooks.cancelled && m_hooks.cancelled())
                break;
        }
    } catch (...) {
        // The pages still show the pictures done before the failure.
        try {
            writePages(pages, list, done);
        } catch (...) {
        }
        throw;
    }
    writePages(pages, list, done);
}

void ImportRun::writePages(GalleryPages& pages, const QStringList& list, const std::vector<std::pair<int, int>>& done)
{
    const int fDateipfad = m_bild->fieldIndex(QStringLiteral("Dateipfad"));
    const int fThumbname = m_bild->fieldIndex(QStringLiteral("Thumbname"));
    const int fBeschreibung = m_bild->fieldIndex(QStringLiteral("Beschreibung"));
    const int fGroesse = m_bild->fieldIndex(QStringLiteral("Groesse"));
    const int fDateityp = m_bild->fieldIndex(QStringLiteral("Dateityp"));
    const int fAufloesung = m_bild->fieldIndex(QStringLiteral("Aufloesung"));

    pages.setEntryCount(int(done.size()));
    for (const auto& [i, row] : done) {
        const QString& entry = list[i];
        GallerySlots values;
        values.LinkFolder = m_state.PictureFolderUrl;
        values.FileName = entry;
        values.ThumbFolder = m_bild->valueAt(row, fDateipfad).toString();
        values.ThumbName = m_bild->valueAt(row, fThumbname).toString();
        values.NameStem = nameStem(entry);
        values.Ext = extensionOf(entry);
        values.Description = m_bild->valueAt(row, fBeschreibung).toString();
        const QVariant size = m_bild->valueAt(row, fGroesse);
        values.SizeText = size.isValid() ? QString::number(qint64(size.toDouble())) : QString();
        values.TypeText = m_bild->valueAt(row, fDateityp).toString();
        values.ResolutionText = m_bild->valueAt(row, fAufloesung).toString();
        pages.addEntry(GalleryVariant::Scan, values);
    }
}

void ImportRun::giveRealName(int row, const QString& entry)
{
    m_bild->moveTo(row);
    m_bild->edit();
    try {
        m_bild->setValue(QStringLiteral("Dateiname"), entry);
        m_bild->post();
    } catch (...) {
        m_bild->cancel();
        throw;
    }
}

int ImportRun::skip(const QString& entry, const QString& reason)
{
    m_skipped.append({entry, reason});
    return -1;
}

void ImportRun::collectTakenThumbnails()
{
    if (m_takenKnown)
        return;
    m_takenKnown = true;
    const int fDateipfad = m_bild->fieldIndex(QStringLiteral("Dateipfad"));
    const int fThumbname = m_bild->fieldIndex(QStringLiteral("Thumbname"));
    for (int row = 0; row < m_bild->recordCount(); ++row) {
        if (m_bild->valueAt(row, fDateipfad).toString() == m_state.PictureFolderUrl)
            m_takenThumbnails.insert(m_bild->valueAt(row, fThumbname).toString());
    }
}

int ImportRun::ScanPicture(const QString& entry, int index, Decoder& decoder)
{
    const QString ext = extensionOf(entry);
    Decoded picture;
    try {
        std::optional<Decoded> taken = decoder.take(index, m_hooks.idle, m_hooks.cancelled);
        if (!taken)
            return -1; // stopped before its decoding ended: nothing of it was written
        picture = std::move(*taken);
    } catch (const std::bad_alloc&) {
        return skip(entry,
                    QStringLiteral("Das Bild „%1“ kann nicht gelesen werden: Der Arbeitsspeicher reicht nicht aus.")
                        .arg(m_state.PictureFolder + entry));
    }

    // The list may name a picture twice. Only then is it looked up again: a record moved here
    // (found again) makes the table build its lookup index anew at the next search.
    if (m_namedTwice.contains(entry) &&
        m_bild->locate(QStringLiteral("Dateipfad;Dateiname"), {m_state.PictureFolderUrl, entry}))
        return m_bild->recNo();
    if (!picture.thumbnail.error.isEmpty())
        return skip(entry, picture.thumbnail.error);

    // A record elsewhere whose file is gone now, of the same content: the folder was moved.
    if (!m_foundAgain) {
        m_ownFoundAgain = std::make_unique<FoundAgain>(m_bild);
        m_foundAgain = m_ownFoundAgain.get();
    }
    const int found = m_foundAgain->find(
        m_state.PictureFolderUrl,
        {entry, picture.size, picture.times.ok ? picture.times.modified : QDateTime(), picture.fingerprint});

    if (!m_thumbFolderKnown) {
        m_thumbFolderKnown = true;
        m_thumbFolder =
            Thumbnails::writableFolder(m_state.PictureFolder, m_state.ThumbnailFolderName, m_state.PictureFolderUrl);
    }
    // The thumbnail comes first: a record without one would never get it from a later scan.
    collectTakenThumbnails();
    const QString thumbName = Thumbnails::thumbnailName(entry, m_takenThumbnails);
    if (m_thumbFolder.isEmpty()) {
        return skip(entry, QStringLiteral("Das Vorschaubild „%1“ kann nicht geschrieben werden: Weder dieser Ordner "
                                          "noch „%2“ ist beschreibbar.")
                               .arg(m_state.PictureFolder + m_state.ThumbnailFolderName + QLatin1Char('/') + thumbName,
                                    Thumbnails::cacheFolder(m_state.PictureFolderUrl)));
    }
    const QString thumbPath = m_thumbFolder + thumbName;
    QString reason;
    if (!Thumbnails::writeThumbnail(thumbPath, picture.thumbnail.jpeg, &reason))
        return skip(entry,
                    QStringLiteral("Das Vorschaubild „%1“ kann nicht geschrieben werden: %2").arg(thumbPath, reason));

    if (found >= 0) {
        try {
            m_bild->moveTo(found);
            m_bild->setValue(QStringLiteral("Thumbname"), thumbName);
            m_bild->setValue(QStringLiteral("Dateityp"), ext);
            if (!picture.fingerprint.isEmpty())
                m_bild->setValue(QStringLiteral("Pruefsumme"), picture.fingerprint);
            m_foundAgain->moveHere(found, m_state.PictureFolderUrl, entry);
        } catch (...) {
            QFile::remove(thumbPath);
            throw;
        }
        m_takenThumbnails.insert(thumbName);
        ++m_foundAgainCount;
        if (m_hooks.thumbnailMade)
            m_hooks.thumbnailMade(picture.thumbnail.image);
        return m_bild->recNo();
    }

    const FileTimes& times = picture.times;
    const auto timeOr = [&times](const QDateTime& t) { return !times.ok ? zeroDateTime : t; };
    try {
        m_bild->append();
        m_bild->setValue(QStringLiteral("Thumbname"), thumbName);
        m_bild->setValue(QStringLiteral("Dateipfad"), m_state.PictureFolderUrl);
        m_bild->setValue(QStringLiteral("Groesse"), picture.size);
        m_bild->setValue(QStringLiteral("Dateityp"), ext);
        m_bild->setValue(QStringLiteral("Dateiname"), entry);
        const QString feinGrobValue = feinGrob(m_state.PictureFolderUrl);
        if (!feinGrobValue.isEmpty())
            m_bild->setValue(QStringLiteral("FeinGrobDaten"), feinGrobValue);
        m_bild->setValue(QStringLiteral("erstelldatum"), timeOr(times.created));
        m_bild->setValue(QStringLiteral("letzterZugriff"), timeOr(times.accessed));
        m_bild->setValue(QStringLiteral("letzteAenderung"), timeOr(times.modified));
        if (!picture.fingerprint.isEmpty())
            m_bild->setValue(QStringLiteral("Pruefsumme"), picture.fingerprint);
        m_bild->post();
    } catch (const DuplicateFileError& refused) {
        // Another workstation catalogued the picture at the same time: its record stands.
        m_bild->takeExisting(refused);
        return m_bild->recNo();
    } catch (...) {
        // No thumbnail without its record either.
        m_bild->cancel();
        QFile::remove(thumbPath);
        throw;
    }
    m_takenThumbnails.insert(thumbName);
    if (!picture.fingerprint.isEmpty())
        m_fingerprints.insert(entry, picture.fingerprint);
    if (m_hooks.thumbnailMade)
        m_hooks.thumbnailMade(picture.thumbnail.image);
    return m_bild->recNo();
}
