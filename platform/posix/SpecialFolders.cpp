#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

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
    const QByteArray native = QFile::encodeName(folder);
    struct stat status {};
    if (::stat(native.constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return false;
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
           ::access(native.constData(), W_OK | X_OK) == 0;
}

bool IsSystemPackageFolder(const QString& folder) {
    // /usr belongs to the system's packages even for root, who may write it.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return !IsWritableFolder(folder) || canonical == QStringLiteral("/usr") ||
           canonical.startsWith(QStringLiteral("/usr/"));
}

QString UserDataFolder(const QString& maker, const QString& product) {
    const QString inProfile = QDir::homePath() + u'/' + maker + u'/' + product;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           u'/' + maker + u'/' + product;
    // Earlier versions kept it in the profile, as Windows does: moved over once.
    if (!QFileInfo::exists(folder) && QFileInfo(inProfile).isDir()) {
        QDir().mkpath(QFileInfo(folder).path());
        if (!QDir().rename(inProfile, folder))
            return inProfile;
        QDir().rmdir(QFileInfo(inProfile).path()); // the maker's folder, when now empty
    }
    return folder;
}

QString UserConfigFolder(const QString& maker, const QString& product) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + maker +
           u'/' + product;
}

} // namespace tabulix::platform
