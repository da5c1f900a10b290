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

} // namespace tabulix::platform
