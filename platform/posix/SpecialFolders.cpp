/*
 * Maps the sf folder codes to Qt's standard locations, and tests whether a folder is writable or
 * belongs to the system's packages. Also builds the per-user data and config folders, named
 * maker/product. An unknown code gives an empty string.
 */
#include "platform/SpecialFolders.h"

#include "platform/NativeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tabulix::platform {

QString SpecialFolderPath(int csidl) {
    switch (csidl) {
    case sfProfile:
        return QDir::homePath();
    case sfDesktop:
        return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    case sfDocuments:
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    case sfMusic:
        return QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    case sfVideos:
        return QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    case sfPictures:
        return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    default:
        return QString();
    }
}

bool IsWritableFolder(const QString& folder) {
    FileFacts facts;
    // All three must hold: the path is an existing folder, its mode has some write bit, and
    // access() grants this process write and search permission.
    return PathFacts(folder, facts) && facts.kind == FileKind::Folder && !facts.writeProtected &&
           FolderWriteRefusal(folder) == 0;
}

bool IsSystemPackageFolder(const QString& folder) {
    // /usr belongs to the system's packages even for root, who may write it.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // Any folder this process cannot write counts as a package folder, including one that does not
    // exist, as do /usr and everything under it by canonical path.
    return !IsWritableFolder(folder) || canonical == QStringLiteral("/usr") ||
           canonical.startsWith(QStringLiteral("/usr/"));
}

QString UserDataFolder(const QString& maker, const QString& product) {
    const QString inProfile = QDir::homePath() + u'/' + maker + u'/' + product;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           u'/' + maker + u'/' + product;
    // Earlier versions kept it in the profile, as Windows does: moved over once.
    if (!QFileInfo::exists(folder) && QFileInfo(inProfile).isDir()) {
        // Creates the maker's folder in the data location, because rename needs the parent folder
        // to exist.
        QDir().mkpath(QFileInfo(folder).path());
        // When the move fails, the old folder in the profile is used as it is.
        if (!QDir().rename(inProfile, folder))
            return inProfile;
        // rmdir removes only an empty folder, so a maker folder still holding other products
        // stays.
        QDir().rmdir(QFileInfo(inProfile).path()); // the maker's folder, when now empty
    }
    return folder;
}

QString UserConfigFolder(const QString& maker, const QString& product) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + maker +
           u'/' + product;
}

} // namespace tabulix::platform
