#pragma once

#include "platform/FileUrl.h"

#include <QByteArray>
#include <QSet>
#include <QString>

// Where a picture's thumbnail lies and under which name, for the import run that writes it and
// for every place that shows it (preview, gallery pages).
//
// A thumbnail lies in the sub-folder "thumbnail" of its picture's folder. When that folder cannot
// be written (a photo DVD, a read-only share), it lies under the same name in a folder of the
// user's cache instead, named after the picture folder's catalogue form; readers look there when
// the picture's folder has none.
namespace Thumbnails {

// The longest file name, in bytes of its UTF-8 form, the file systems here take.
constexpr int nameMax = 255;

// "TN_" + stem + ".jpg". When that name is taken by another record of the folder, the extension
// and then a number are added. A name too long for the file system gets a shortened stem and a
// short hash of the whole file name, so it stays unique in its folder and survives a move.
QString thumbnailName(const QString& fileName, const QSet<QString>& taken);

// The folder that holds the cache folders; standard: "thumbnails/" in the user's cache folder.
// Ends in '/'.
QString cacheRoot();
void setCacheRoot(const QString& folder);
// The cache folder of one picture folder (its catalogue form "file://…/"); ends in '/'.
QString cacheFolder(const QString& folderUrl);

// The thumbnail's file: in the picture folder's "thumbnail" sub-folder (Dateipfad + "/thumbnail/"
// + Thumbname), or in the cache folder when only that holds it.
QString thumbnailFile(const QString& folderUrl, const QString& thumbname,
                      const MountTable& mounts = MountTable::system());
// The same as a link of a gallery page: folderUrl + "thumbnail/" + Thumbname, or the cache
// file's "file://" URL when only the cache holds it.
QString thumbnailLink(const QString& folderUrl, const QString& thumbname,
                      const MountTable& mounts = MountTable::system());

// Writes the thumbnail under a temporary name and moves it into place once complete, so a full
// disk never leaves a cut-short file. False with the reason (German) when it failed; then no file
// of that name was left behind.
bool writeThumbnail(const QString& path, const QByteArray& jpeg, QString* reason);

// The folder a run writes its thumbnails into: folder + "thumbnail/" when that can be made and
// written, otherwise the cache folder of folderUrl. Ends in '/'; empty when neither can be written.
QString writableFolder(const QString& folder, const QString& thumbnailFolderName, const QString& folderUrl);

} // namespace Thumbnails
