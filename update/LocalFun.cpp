/*
 * Builds the update component from the program's open configuration, full version and folder,
 * passing kDefaultUpdateRepository as the repository, and fixes its version file and setup names;
 * without an open configuration it throws.
 */
#include "update/LocalFun.h"

#include "environment/ekEntornoClass.h"
#include "platform/Error.h"

namespace tabulix {

std::unique_ptr<TekUpdate> CreateAppUpdate(const tSoftware& software) {
    if (!software.Config)
        throw Error(QStringLiteral("El fichero de configuración no está abierto"));
    auto update = std::make_unique<TekUpdate>(*software.Config, software.VerFull,
                                              software.Directory, kDefaultUpdateRepository);
    update->SetVerBaseFileName(QStringLiteral("zorudari.xml"));
    update->SetSetupBaseFileName(QStringLiteral("zorUdari.exe"));
    return update;
}

} // namespace tabulix
