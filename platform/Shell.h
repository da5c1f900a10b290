#pragma once

#include <QString>

namespace tabulix::platform {

// Hands an address or a file to the desktop, which opens it with the user's chosen
// program: here "xdg-open ARG" started detached (a Windows build would ask the
// shell's "open" verb). True when the opener was started; what the opener then
// does is not known to us.
bool OpenUrl(const QString& url);
// The path is made absolute first, so a file name can never be read as an option.
bool OpenDocument(const QString& path);

} // namespace tabulix::platform
