#pragma once

namespace tabulix::platform {

// Makes Qt's own texts (standard buttons, file dialogs, context menus) Spanish and
// the default locale Spain's. Call once after the application object exists; false
// when Qt's Spanish translation is not installed (the texts then stay English).
bool InstallSpanishTranslations();

} // namespace tabulix::platform
