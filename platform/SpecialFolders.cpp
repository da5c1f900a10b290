/*
 * Maps the CSIDL-numbered SpecialFolder values onto the home path and Qt's standard locations; any
 * other number gives an empty string.
 */
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace tabulix::platform {

QString SpecialFolderPath(int csidl) {
    switch (csidl) {
    case sfProfile:
        return QDir::homePath();
    case sfDesktop:
        // writableLocation itself returns an empty string when Qt cannot determine the location.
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

} // namespace tabulix::platform
