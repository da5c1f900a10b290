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

// The folder's path with "/" separators and without a trailing one: on Windows the shell's
// known folder; on Linux the user's home for sfProfile and the XDG user folders for the
// others. Empty for a number without a counterpart.
QString SpecialFolderPath(int csidl);

// Whether a folder can take the program's own files (Config.ini, an update): it is a
// folder this user may write, on Linux with a write permission bit at all (root may write
// any); on Windows one in which a new file can be made (its access lists decide).
bool IsWritableFolder(const QString& folder);

// Whether programs in this folder are installed and updated by the system's packages: on
// Linux a folder the user cannot write or one under /usr (root may write it); never on
// Windows, where a setup installs the program and our updater replaces it.
bool IsSystemPackageFolder(const QString& folder);

// The user's folder for a product's files (window geometry, Settings.ini, workbooks
// being shown), without a trailing "/": on Linux the desktop's place,
// ~/.local/share/MAKER/PRODUCT, where files left in the older ~/MAKER/PRODUCT are
// moved once (or still read, when they cannot be moved); elsewhere
// <profile>/MAKER/PRODUCT (Windows). The folder is not made here.
QString UserDataFolder(const QString& maker, const QString& product);

// The user's configuration folder for a product, without a trailing "/":
// ~/.config/MAKER/PRODUCT on Linux, the roaming AppData folder's MAKER/PRODUCT on
// Windows. The folder is not made here.
QString UserConfigFolder(const QString& maker, const QString& product);

} // namespace tabulix::platform
