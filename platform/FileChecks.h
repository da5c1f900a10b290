#pragma once

#include "platform/NativeFile.h"

#include <QString>

namespace tabulix::platform {

// What a file's kind is, said for a message when it is no regular file: "es una
// carpeta", "es un dispositivo", "es una tubería con nombre (FIFO)", "es un socket".
// Empty for a regular file.
QString NonRegularKindText(FileKind kind);

// The same for what path names, symbolic links followed. Empty when it is a regular
// file or names nothing (a dangling link included). Never opens the path, so a named
// pipe cannot make it wait.
QString NonRegularPathText(const QString& path);

// A regular file that must not be replaced: the user took its write permission
// away (for everybody, or for this user), or it is immutable; on Windows, it has the
// read-only attribute. A file without any write permission bit counts even for root,
// who could write it anyway.
bool IsReadOnlyFile(const QString& path);

} // namespace tabulix::platform
