#pragma once

#include <QString>

namespace tabulix::platform {

// Hands an address or a file to the desktop, which opens it with the user's chosen
// program: here "xdg-open ARG" started detached (a Windows build would ask the
// shell's "open" verb). True when the opener was started; what the opener then
// does is not known to us.
bool OpenUrl(const QString& url);
// Opens a file in the same way for a program on a terminal. The path is made absolute
// first, so a file name can never be read as an option; the opener's own messages go to
// the null device instead of the terminal, and its verdict is awaited for up to waitMs
// milliseconds: false when it could not be started or reported a failure (no program
// for the file) within that time. An opener still busy then counts as success.
bool OpenDocumentQuietly(const QString& path, int waitMs);

} // namespace tabulix::platform
