#pragma once

#include "images/SkippedPictures.h"
#include "platform/Context.h"

#include <QHash>
#include <QImage>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class FoundAgain;
class GalleryPages;
class QIODevice;
class TableObject;

// What the scan commands decide before the import run, kept between commands.
struct ScanState
{
    int GallerySource = 0; // 0: every picture of a folder; 1: the names in "daten.txt"; 2: selected records
    QString ThumbnailFolderName = QStringLiteral("thumbnail");
    QString ChosenFolder;     // folder of the picked picture, ending in '/'
    QString ChosenFile;       // the (last) picked picture
    QString PictureFolder;    // folder of ChosenFile, ending in '/'; records and thumbnails derive from it
    QString PictureFolderUrl; // its catalogue form, "file://…/"
    int GalleryFileCount = 0;
};

// The import run of the scan commands: lists the pictures, gives every picture the catalogue does
// not hold yet a record and a thumbnail, and writes each picture's block into the gallery pages.
//
// Pictures are decoded and their thumbnails encoded on worker threads, a few ahead of the run;
// records are appended and posted here, in list order. A picture already catalogued costs one
// lookup; a record of an older catalogue that stored the extension in lower case is found too
// and gets the file's real name. A picture the catalogue holds in another folder, where its file
// is gone now, moves its record here (see FoundAgain). A picture that cannot be read, or whose thumbnail cannot be
// written, is passed over and listed in skipped(): it gets no record, no thumbnail and no block,
// and the next scan tries it again. A database failure ends the run with an OrdnixError.
//
// The gallery pages are written once the records are done, so that their page bars count only
// the pictures that have a record.
class ImportRun
{
public:
    struct Hooks
    {
        std::function<void(int percent)> progress;        // before each entry
        std::function<void()> idle;                       // now and then while a picture decodes
        std::function<void(const QImage&)> thumbnailMade; // after each new record
        std::function<bool()> cancelled;                  // after each entry: true ends the run there
    };

    ImportRun(TableObject* bild, ScanState& state, const ProgramValues& values, int imagesPerPage, Hooks hooks = {});
    ~ImportRun();

    // Runs the import; the folder part of pagePath is the folder scanned when GallerySource is 0.
    // Afterwards, also after a failure, the page file is closed and the first record is current.
    void CreateHTML1(const QString& pagePath);

    // Where the gallery pages go instead of files in the temporary folder (a run that writes none
    // hands out a device that drops what it gets).
    void setPageOpener(std::function<std::unique_ptr<QIODevice>(int page)> opener) { m_pageOpener = std::move(opener); }
    // The run writes no gallery pages (a tree import, the command line).
    void discardPages();

    // Where records of files moved outside the program are looked up (a tree import shares one
    // over its folders); without one, the run makes its own at the first new picture.
    void setFoundAgain(FoundAgain* foundAgain) { m_foundAgain = foundAgain; }
    // The records the last run moved here from a folder where their file is gone.
    int foundAgain() const { return m_foundAgainCount; }

    // Decoding threads; at least one.
    void setThreadCount(int threads) { m_threads = std::max(1, threads); }

    // The names of the picture files in the folder (which ends in '/'), by their extension.
    static void ReadFiles(QStringList& list, const QString& folder);
    // Ascending by the user's collation, letter case ignored.
    static void sortNames(QStringList& names);
    // The progress bar's value before entry i of count.
    static int progressValue(int i, int count) { return int(qint64(i) * 100 / count); }
    // The name without its extension (the part before the last '.').
    static QString nameStem(const QString& fileName);
    // The extension in lower case without the dot, at most 4 characters.
    static QString extensionOf(const QString& fileName);
    // "Grobdaten", "Feindaten" or nothing, by the folder.
    static QString feinGrob(const QString& folderUrl);
    // How older catalogues stored a name: stem + "." + the extension as stored in Dateityp.
    static QString storedFormBefore(const QString& fileName);

    // The thumbnail of a picture whose record moved to folder (a local path ending in '/'; its
    // catalogue form folderUrl) with the picture: the one of that name in the folder's
    // "thumbnail" sub-folder (or the cache) when it is there, otherwise made from the picture as the
    // import makes it, under thumbName unless another record of the folder (taken) holds that
    // name. Returns the thumbnail's name; empty with the reason (German) when it cannot be made.
    static QString thumbnailAfterMove(const QString& folder, const QString& folderUrl, const QString& fileName,
                                      const QString& thumbName, const QSet<QString>& taken, QString* reason);

    // The pictures the last run passed over, in list order.
    const QList<SkippedPicture>& skipped() const { return m_skipped; }
    // The content fingerprints of the pictures the last run gave a record, by file name; a
    // picture that could not be read whole has none.
    const QHash<QString, QString>& fingerprints() const { return m_fingerprints; }

private:
    struct Decoder;

    void run(const QString& pagePath, GalleryPages& pages);
    int ScanPicture(const QString& entry, int index, Decoder& decoder);
    void giveRealName(int row, const QString& entry);
    void collectTakenThumbnails();
    int skip(const QString& entry, const QString& reason);
    void writePages(GalleryPages& pages, const QStringList& list, const std::vector<std::pair<int, int>>& done);

    TableObject* m_bild;
    ScanState& m_state;
    const ProgramValues& m_values;
    int m_imagesPerPage;
    Hooks m_hooks;
    std::function<std::unique_ptr<QIODevice>(int page)> m_pageOpener;
    int m_threads;
    bool m_takenKnown = false;
    QSet<QString> m_takenThumbnails;
    bool m_thumbFolderKnown = false;
    QString m_thumbFolder; // where this run writes thumbnails; empty when nowhere
    QList<SkippedPicture> m_skipped;
    QHash<QString, QString> m_fingerprints;
    QSet<QString> m_namedTwice; // entries the list holds more than once
    FoundAgain* m_foundAgain = nullptr;
    std::unique_ptr<FoundAgain> m_ownFoundAgain;
    int m_foundAgainCount = 0;
};
