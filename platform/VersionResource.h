#pragma once

#include <QString>
#include <optional>

namespace tabulix::platform {

// What an executable's version entries say about one entry. On Windows they are the
// file's VERSIONINFO resource (the string table of the first language in its translation
// table); on Linux a block of lines "Name=Value" in the ELF section ".tabulix_version",
// up to its first zero byte. Both are put there by the build (tabulix_add_version_info)
// and read back from the file on disk.
struct VersionEntry {
    // False when the file cannot be read or carries no version entries at all: no error.
    bool hasResource = false;
    // The entry's text up to its terminating zero; nullopt when the file has version
    // entries but not this one. Names are compared without letter case.
    std::optional<QString> value;
};

VersionEntry ReadVersionEntry(const QString& filePath, const QString& name);

} // namespace tabulix::platform
