#pragma once

#include <QString>

namespace tabulix::platform {

// The Windows special-folder numbers (CSIDL) that have a counterpart on this system.
enum SpecialFolder : int {
    sfDesktop = 0,
    sfDocuments = 5,
    sfMusic = 13,
    sfVideos = 14,
    sfPictures = 39,
    sfProfile = 40,
};

// The folder's path without a trailing "/" (the user's home for sfProfile, the XDG
// user folders for the others); empty for a number without a counterpart.
QString SpecialFolderPath(int csidl);

// Whether a folder can take the program's own files (Config.ini, an update): it is a
// folder this user may write, with a write permission bit at all (root may write any).
bool IsWritableFolder(const QString& folder);

// The user's folder for a product's files (window geometry, Settings.ini, workbooks
// being shown), without a trailing "/": on Linux the desktop's place,
// ~/.local/share/MAKER/PRODUCT, where files left in the older ~/MAKER/PRODUCT are
// moved once (or still read, when they cannot be moved); elsewhere
// <profile>/MAKER/PRODUCT. The folder is not made here.
QString UserDataFolder(const QString& maker, const QString& product);

// The user's configuration folder for a product (~/.config/MAKER/PRODUCT on Linux),
// without a trailing "/". The folder is not made here.
QString UserConfigFolder(const QString& maker, const QString& product);

} // namespace tabulix::platform
