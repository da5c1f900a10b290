#include "update/LocalFun.h"

#include "environment/ekEntornoVar.h"
#include "platform/Error.h"

namespace tabulix {

std::unique_ptr<TekUpdate> AppUpdate;

void CreateAppUpdate() {
    if (!Software.Config)
        throw Error(QStringLiteral("El fichero de configuración no está abierto"));
    AppUpdate = std::make_unique<TekUpdate>(*Software.Config, Software.VerFull, Software.Directory);
    AppUpdate->SetVerBaseFileName(QStringLiteral("zorudari.xml"));
    AppUpdate->SetSetupBaseFileName(QStringLiteral("zorUdari.exe"));
    AppUpdate->SetRepository(ConfiguredRepository(*Software.Config, kDefaultUpdateRepository));
}

} // namespace tabulix
