// bench/health: content fingerprints of files and the presence check of catalogued files, timed
// on their own so the script can set them beside xxhsum and find on the same input.
//
//   bench_health hash FILE…                      hash_bytes, hash_seconds, hash_mb_per_s
//   bench_health tree ROOT FOLDERS FILES         makes ROOT/ordner_NNNN/bild_NNNNN.jpg
//   bench_health check ROOT FOLDERS FILES        check_files, check_seconds, check_files_per_s
//   bench_health relocate-make DB ROOT FOLDERS FILES   records below ROOT/alt, files below ROOT/neu
//   bench_health relocate DB ROOT                 "Ordner verschoben…": relocate_records_per_s
//   bench_health duplicates-make DB RECORDS FOLDERS
//   bench_health duplicates DB WORK               "Doppelte Dateien anzeigen": duplicates_ms

#include "CatalogueRuns.h"
#include "platform/FilePresence.h"
#include "platform/FileUrl.h"
#include "platform/Fingerprint.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <utility>
#include <vector>

namespace {

QString folderName(int i)
{
    return QStringLiteral("ordner_%1").arg(i, 4, 10, QLatin1Char('0'));
}

QString fileName(int i)
{
    return QStringLiteral("bild_%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
}

void print(const char* key, double value)
{
    std::printf("%s=%.3f\n", key, value);
}

int hash(const QStringList& files)
{
    QElapsedTimer timer;
    timer.start();
    qint64 bytes = 0;
    for (const QString& file : files) {
        const FileFingerprint result = fingerprintFile(file);
        if (!result.error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(result.error));
            return 1;
        }
        bytes += result.size;
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("hash_bytes=%lld\n", static_cast<long long>(bytes));
    print("hash_seconds", seconds);
    print("hash_mb_per_s", double(bytes) / 1e6 / seconds);
    return 0;
}

int tree(const QString& root, int folders, int files)
{
    for (int f = 0; f < folders; ++f) {
        const QString folder = root + QLatin1Char('/') + folderName(f) + QLatin1Char('/');
        if (!QDir().mkpath(folder))
            return 1;
        for (int i = 0; i < files; ++i) {
            QFile file(folder + fileName(f * files + i));
            if (!file.open(QIODevice::WriteOnly))
                return 1;
        }
    }
    return 0;
}

int check(const QString& root, int folders, int files)
{
    // The records as the catalogue holds them, in the order a grid sorted by folder gives.
    std::vector<std::pair<QString, QString>> records;
    records.reserve(size_t(folders) * size_t(files));
    for (int f = 0; f < folders; ++f) {
        const QString url = folderToFileUrl(root + QLatin1Char('/') + folderName(f));
        for (int i = 0; i < files; ++i)
            records.emplace_back(url, fileName(f * files + i));
    }
    QElapsedTimer timer;
    timer.start();
    PresenceCheck presence;
    qint64 present = 0;
    for (const auto& [folder, name] : records)
        present += presence.check(folder, name).status == FileStatus::Present;
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (present != qint64(records.size())) {
        std::fprintf(stderr, "only %lld of %zu files found\n", static_cast<long long>(present), records.size());
        return 1;
    }
    std::printf("check_files=%zu\n", records.size());
    print("check_seconds", seconds);
    print("check_files_per_s", double(records.size()) / seconds);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    const QString mode = args.value(0);
    if (mode == QLatin1String("relocate") && args.size() == 3)
        return CatalogueRuns::relocate(argc, argv, args[1], args[2]);
    if (mode == QLatin1String("duplicates") && args.size() == 3)
        return CatalogueRuns::duplicates(argc, argv, args[1], args[2]);
    QCoreApplication app(argc, argv);
    if (mode == QLatin1String("relocate-make") && args.size() == 5)
        return CatalogueRuns::makeRelocation(args[1], args[2], args[3].toInt(), args[4].toInt());
    if (mode == QLatin1String("duplicates-make") && args.size() == 4)
        return CatalogueRuns::makeDuplicates(args[1], args[2].toInt(), args[3].toInt());
    if (mode == QLatin1String("hash") && args.size() > 1)
        return hash(args.mid(1));
    if ((mode == QLatin1String("tree") || mode == QLatin1String("check")) && args.size() == 4) {
        const int folders = args[2].toInt();
        const int files = args[3].toInt();
        return mode == QLatin1String("tree") ? tree(args[1], folders, files) : check(args[1], folders, files);
    }
    std::fprintf(stderr, "usage: bench_health hash FILE… | tree|check ROOT FOLDERS FILES_PER_FOLDER | relocate-make DB "
                         "ROOT FOLDERS FILES | relocate DB ROOT | duplicates-make DB RECORDS FOLDERS | duplicates DB "
                         "WORK\n");
    return 2;
}
