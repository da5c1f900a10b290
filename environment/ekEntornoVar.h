#pragma once

#include "environment/ekEntornoClass.h"

#include <QString>

namespace tabulix {

// The program-wide environment, filled once by InitEntorno before any window exists
// and only read afterwards.
extern tSoftware Software;
extern tSystem SystemInfo;
extern tEntornoVars EntornoVars;

// Fills the three records for the running executable
// (QCoreApplication::applicationFilePath()). Software.Title must be set before.
// Creates the per-user folder (platform::UserDataFolder: ~/.local/share/Morvasen/<Title>/
// on Linux) and its Temp/ folder; throws tabulix::Error when the executable's version
// block lacks "FileVersion" and when Config.ini exists but cannot be used
// (TIniFile::CheckUsable), before making folders.
void InitEntorno();
// The same for the executable at executablePath.
void InitEntorno(const QString& executablePath);

// Config.ini of the program whose folder is programFolder: beside it in a portable copy
// (a folder it may write), else in the user's configuration folder
// (~/.config/Morvasen/Tabulix/Config.ini), as for a copy that the system's packages
// installed. The window and the converter read the same file.
QString ConfigFilePath(const QString& programFolder);
// Whether the program in programFolder was installed by the system's packages (its folder
// cannot be written, or lies under /usr): its updates come with them, not from the
// maker's repository.
bool IsPackageManaged(const QString& programFolder);

} // namespace tabulix
