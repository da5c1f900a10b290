#pragma once

#include "update/Updater.h"

#include <memory>

namespace tabulix {

struct tSoftware;

// The update component of the program software describes (its Config.ini, version and
// folder): version file "zorudari.xml", setup "zorUdari.exe", repository from Config.ini's
// "Config"/"UpdateRepository", kDefaultUpdateRepository when missing. Throws
// tabulix::Error when software has no Config.ini open.
std::unique_ptr<TekUpdate> CreateAppUpdate(const tSoftware& software);

} // namespace tabulix
