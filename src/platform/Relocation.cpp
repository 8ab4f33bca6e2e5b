/*
 * Decides where catalogued files went after their folder moved, and which stored record an
 * imported file belongs to; no record is changed here. The constructor turns the old folder URL
 * and the new path into path and URL forms once. refusal() checks the new folder, and match()
 * returns nothing while it objects. match() mirrors each record's sub-folder below the new path
 * and asks one TargetFolder per sub-folder for sizes and, only when needed, for names whose older
 * form fits. The two free functions ask a PresenceCheck about each record.
 */
#include "platform/Relocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A lone "/" is kept so the root does not become empty; "/a/b//" becomes "/a/b".
QString withoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// The separator test keeps "/a/bc" from counting as inside "/a/b", while the root covers every
// path.
bool covers(const QString& folder, const QString& path)
{
    return path == folder || folder == QLatin1String("/") ||
           (path.startsWith(folder) && path.size() > folder.size() && path.at(folder.size()) == QLatin1Char('/'));
}

// The folder as the file system resolves it (links followed) where it exists.
QString resolved(const QString& path)
{
    // canonicalFilePath is empty for a path that does not exist, which then falls back to its
    // cleaned spelling.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

// One folder below the new place: opened once, listed only when an old lower-case form is looked for.
class TargetFolder
{
public:
    explicit TargetFolder(const QString& path)
        : m_path(path)
        , m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {}
    TargetFolder(const TargetFolder&) = delete;
    TargetFolder& operator=(const TargetFolder&) = delete;
    ~TargetFolder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // The size of the plain file of that name, or -1.
    qint64 sizeOf(const QString& name) const
    {
        struct stat st
        {
        };
        // fstatat resolves the name against the folder descriptor and follows links, so a link to
        // a plain file counts with its target's size.
        if (m_fd < 0 || name.isEmpty() || ::fstatat(m_fd, QFile::encodeName(name).constData(), &st, 0) != 0 ||
            !S_ISREG(st.st_mode))
            return -1;
        return qint64(st.st_size);
    }

    // The names on disk whose older stored form is oldForm.
    QStringList namesStoredAs(const QString& oldForm)
    {
        if (!m_listed) {
            m_listed = true;
            list();
        }
        return m_byOldForm.values(oldForm);
    }

private:
    void list()
    {
        if (m_fd < 0)
            return;
        // closedir closes the descriptor it was given, so the listing works on a copy and m_fd
        // stays usable for later fstatat calls.
        const int copy = ::dup(m_fd);
        if (copy < 0)
            return;
        DIR* dir = ::fdopendir(copy);
        if (!dir) {
            ::close(copy);
            return;
        }
        ::rewinddir(dir);
        while (const dirent* entry = ::readdir(dir)) {
            const QString name = QFile::decodeName(entry->d_name);
            // Only names whose older form differs are kept: "Clip.MPEG4" gives "Clip.mpeg" and is
            // stored under that key, while "a.jpg" equals its own form and is left out.
            const QString oldForm = Relocation::storedFormBefore(name);
            if (oldForm != name)
                m_byOldForm.insert(oldForm, name);
        }
        ::closedir(dir);
    }

    QString m_path;
    int m_fd;
    bool m_listed = false;
    QMultiHash<QString, QString> m_byOldForm;
};

} // namespace

// The old URL gets a trailing '/' so that the startsWith tests in match only take whole folder
// names. m_oldPath and m_newUrl are built from members initialised just before them, which relies
// on the declaration order in the header.
Relocation::Relocation(const QString& oldFolderUrl, const QString& newFolder, const MountTable& shares)
    : m_oldUrl(oldFolderUrl.endsWith(QLatin1Char('/')) ? oldFolderUrl : oldFolderUrl + QLatin1Char('/'))
    , m_oldPath(withoutTrailingSlashes(fileUrlToPath(m_oldUrl, shares)))
    , m_newPath(withoutTrailingSlashes(QDir::fromNativeSeparators(newFolder)))
    , m_newUrl(folderToFileUrl(m_newPath, shares))
{}

QString Relocation::storedFormBefore(const QString& fileName)
{
    // The last dot decides: "a.JPG" gives "a.jpg", "x.tar.GZ" gives "x.tar.gz", "name." gives
    // "name", and a name without a dot stays as it is.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return fileName;
    const QString ext = fileName.mid(dot + 1).toLower().left(4);
    return ext.isEmpty() ? fileName.left(dot) : fileName.left(dot) + QLatin1Char('.') + ext;
}

QString Relocation::refusal() const
{
    const QFileInfo info(m_newPath);
    // exists() follows the link, so a link that points nowhere or loops reports isSymLink but not
    // exists.
    if (info.isSymLink() && !info.exists())
        return QStringLiteral("Der neue Ordner „%1“ ist ein Verweis, der ins Leere oder im Kreis auf sich selbst "
                              "zeigt.")
            .arg(m_newPath);
    if (!info.isDir())
        return QStringLiteral("Der neue Ordner „%1“ existiert nicht.").arg(m_newPath);
    // Read and search rights are both needed to list the folder and to look at its entries.
    if (::access(QFile::encodeName(m_newPath).constData(), R_OK | X_OK) != 0)
        return QStringLiteral("Der neue Ordner „%1“ kann nicht gelesen werden: Es fehlt die Berechtigung.")
            .arg(m_newPath);
    const QString oldResolved = resolved(m_oldPath);
    const QString newResolved = resolved(m_newPath);
    // Compares both resolved paths and URLs, so the same folder reached through a link or through
    // a share mapping is caught.
    if (newResolved == oldResolved || m_newUrl == m_oldUrl)
        return QStringLiteral("Der neue Ordner „%1“ ist der alte Ordner selbst.").arg(m_newPath);
    // Both the resolved and the given forms are tested, so nesting is refused whether it shows
    // only through links or only in the names.
    if (covers(oldResolved, newResolved) || covers(m_oldPath, m_newPath))
        return QStringLiteral("Der neue Ordner „%1“ liegt im alten Ordner „%2“. Bitte einen Ordner außerhalb des "
                              "alten wählen.")
            .arg(m_newPath, m_oldPath);
    return {};
}

QList<Relocated> Relocation::match(const QList<CataloguedFile>& records) const
{
    QList<Relocated> moved;
    if (!refusal().isEmpty())
        return moved;
    // Which names each old sub-folder holds: an old lower-case form never takes a file that has
    // a record of its own.
    QHash<QString, QSet<QString>> catalogued;
    for (const CataloguedFile& record : records) {
        if (record.dateipfad.startsWith(m_oldUrl))
            catalogued[record.dateipfad.mid(m_oldUrl.size())].insert(record.dateiname);
    }
    QHash<QString, std::shared_ptr<TargetFolder>> folders;
    QSet<QString> claimed; // relative folder + name taken by an old form
    for (qsizetype i = 0; i < records.size(); ++i) {
        const CataloguedFile& record = records[i];
        if (!record.dateipfad.startsWith(m_oldUrl))
            continue;
        const QString relative = record.dateipfad.mid(m_oldUrl.size());
        // Each sub-folder is opened once and shared by all its records; shared_ptr is used because
        // TargetFolder cannot be copied.
        auto& folder = folders[relative];
        if (!folder)
            folder = std::make_shared<TargetFolder>(m_newPath + QLatin1Char('/') + relative);
        // A record with unknown size (-1) accepts any plain file of that name; a missing or
        // non-plain file (-1) never fits.
        const auto sizeFits = [&record](qint64 size) { return size >= 0 && (record.size < 0 || size == record.size); };
        if (sizeFits(folder->sizeOf(record.dateiname))) {
            moved.append({i, m_newUrl + relative, record.dateiname});
            continue;
        }
        // Only a record already stored in the older form can stand for a differently cased file.
        // Record "a.jpg" may take "a.JPG" on disk, unless "a.JPG" has its own record, was claimed
        // already, or differs in size.
        if (storedFormBefore(record.dateiname) != record.dateiname)
            continue;
        for (const QString& onDisk : folder->namesStoredAs(record.dateiname)) {
            const QString key = relative + onDisk;
            if (catalogued[relative].contains(onDisk) || claimed.contains(key) || !sizeFits(folder->sizeOf(onDisk)))
                continue;
            // Claiming stops a second record in the same folder from taking the same file.
            claimed.insert(key);
            moved.append({i, m_newUrl + relative, onDisk});
            break;
        }
    }
    return moved;
}

QStringList foldersWithMissingFiles(const QList<CataloguedFile>& records, PresenceCheck& check)
{
    QStringList folders;
    QSet<QString> seen;
    for (const CataloguedFile& record : records) {
        // Folders are remembered only after a missing file. A folder whose first records are
        // present is still checked for its later records.
        if (seen.contains(record.dateipfad))
            continue;
        if (check.check(record.dateipfad, record.dateiname).status == FileStatus::Missing) {
            seen.insert(record.dateipfad);
            folders.append(record.dateipfad);
        }
    }
    return folders;
}

qsizetype pickFoundAgain(const MetFile& met, const QList<CandidateRecord>& candidates, const MountPoints& mounts)
{
    QList<qsizetype> sameName;
    QList<qsizetype> otherName;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const CandidateRecord& c = candidates[i];
        bool same = false;
        // A record with a fingerprint is matched by fingerprint alone, ignoring case, and never
        // matches a met file without one.
        if (!c.fingerprint.isEmpty())
            same = !met.fingerprint.isEmpty() && c.fingerprint.compare(met.fingerprint, Qt::CaseInsensitive) == 0;
        else
            same = c.file.dateiname == met.name && c.file.size >= 0 && c.file.size == met.size &&
                   c.modified.isValid() && met.modified.isValid() &&
                   c.modified.toSecsSinceEpoch() == met.modified.toSecsSinceEpoch();
        // Candidates with the met file's name go first, so a same-name match wins even when found
        // later in the list.
        if (same)
            (c.file.dateiname == met.name ? sameName : otherName).append(i);
    }
    // Looked at now, not taken from a stored status: the file may have come back meanwhile.
    PresenceCheck check(mounts);
    // The first candidate whose file is missing right now wins; present or offline candidates are
    // passed over, and -1 means none qualified.
    for (const QList<qsizetype>* list : {&sameName, &otherName}) {
        for (qsizetype i : *list) {
            const CataloguedFile& file = candidates[i].file;
            if (check.check(file.dateipfad, file.dateiname).status == FileStatus::Missing)
                return i;
        }
    }
    return -1;
}
