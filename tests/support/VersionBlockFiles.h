#pragma once

#include <QByteArray>
#include <QString>

namespace tabulix::test {

// Real executables and ELF files with a chosen version block, made with objcopy.

// A copy of base at target with its section ".tabulix_version" replaced by content
// (or removed, when content is empty). Fails the current test when objcopy fails.
void CopyWithVersionBlock(const QString& base, const QByteArray& content, const QString& target);

// A minimal ELF object of the given BFD target (elf32-big, elf64-little, ...) whose
// one data section ".tabulix_version" holds content.
void ElfObjectWithVersionBlock(const QString& bfdTarget, const QByteArray& content,
                               const QString& target);

} // namespace tabulix::test
