#pragma once

#include <QString>

namespace tabulix::platform {

// Hands an address or a file to the desktop, which opens it with the user's chosen
// program: "xdg-open ARG" started detached on Linux, the shell's "open" verb on Windows.
// True when the opener was started (on Windows: when the shell found a program and
// started it); what the opener then does is not known to us.
bool OpenUrl(const QString& url);
// Opens a file in the same way for a program on a terminal. The path is made absolute
// first, so a file name can never be read as an option; the opener's own messages go to
// the null device instead of the terminal, and its verdict is awaited for up to waitMs
// milliseconds: false when it could not be started or reported a failure (no program
// for the file) within that time. An opener still busy then counts as success. On
// Windows the shell answers at once, shows no box of its own and waitMs is not needed.
bool OpenDocumentQuietly(const QString& path, int waitMs);

// Whether a file dialog should be the system's own: on Windows, where it speaks the user's
// language; elsewhere Qt's, whose texts are the Spanish ones the program installs.
bool PreferSystemFileDialog();

} // namespace tabulix::platform
