#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace tabulix::platform {

// The version block an executable carries, the counterpart of a Windows version
// resource: lines "Name=Value" in the ELF section ".tabulix_version", put there by
// the build (VersionBlock.cpp.in) and read back from the file on disk.
class VersionBlock {
public:
    // The block's text runs up to its first zero byte; lines without "=" are ignored.
    explicit VersionBlock(const QByteArray& content);
    // The value of an entry, names compared without letter case; nullopt when absent.
    std::optional<QString> value(const QString& name) const;

private:
    QList<QPair<QString, QString>> fEntries;
};

// The block of the file at filePath, found through the ELF section headers (32 or
// 64 bits, either byte order). nullopt when the file cannot be read, is no ELF
// file, is malformed or has no such section: a file without a block is no error.
std::optional<VersionBlock> ReadVersionBlock(const QString& filePath);

} // namespace tabulix::platform
