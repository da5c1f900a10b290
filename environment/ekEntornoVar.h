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
// Creates the per-user folder $HOME/Morvasen/<Title>/ and its Temp/ folder; throws
// tabulix::Error when the executable's version block lacks "FileVersion" and when
// Config.ini exists but cannot be used (TIniFile::CheckUsable), before making folders.
void InitEntorno();
// The same for the executable at executablePath.
void InitEntorno(const QString& executablePath);

} // namespace tabulix
