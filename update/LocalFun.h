#pragma once

#include "update/Updater.h"

#include <memory>

namespace tabulix {

// The program's one update component, made by CreateAppUpdate at start-up and kept
// until the program ends.
extern std::unique_ptr<TekUpdate> AppUpdate;

// Creates AppUpdate for the running program (Software must be filled): version file
// "zorudari.xml", setup "zorUdari.exe", repository from Config.ini's
// "Config"/"UpdateRepository", kDefaultUpdateRepository when missing.
void CreateAppUpdate();

} // namespace tabulix
