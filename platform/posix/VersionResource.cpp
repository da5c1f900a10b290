/*
 * Reads name=value text from a section named kSectionName in an ELF file. ElfFile checks the
 * identification bytes, finds the section header table and its name table, and returns the first
 * matching section's bytes, capped at 64 KiB. VersionBlock then splits those bytes into entries.
 * Every offset and size taken from the file is checked against the file's size before reading.
 */
#include "platform/VersionResource.h"

#include <QFile>
#include <QList>
#include <QPair>
#include <QtEndian>
#include <algorithm>

namespace tabulix::platform {
namespace {

const QByteArray kSectionName = QByteArrayLiteral(".tabulix_version");
// ELF section type SHT_NOBITS: its content takes no bytes in the file, so there is nothing to
// read.
constexpr quint32 kShtNoBits = 8;
// ELF's SHN_XINDEX: the real name-table index is stored in the link field of section 0.
constexpr quint16 kShnXIndex = 0xffff;
// Limits that keep a damaged or hostile file from making us read much.
constexpr quint64 kMaxSectionHeaderBytes = 16 * 1024 * 1024;
constexpr quint64 kMaxNameTableBytes = 16 * 1024 * 1024;
constexpr quint64 kMaxBlockBytes = 64 * 1024;

struct SectionHeader {
    quint32 name = 0;
    quint32 type = 0;
    quint64 offset = 0;
    quint64 size = 0;
    quint32 link = 0;
};

// Reads the fields of an ELF file in its class (32/64 bits) and byte order, every
// read checked against the file's size.
class ElfFile {
public:
    explicit ElfFile(const QString& path) : fFile(path) {}

    bool open() {
        if (!fFile.open(QIODevice::ReadOnly))
            return false;
        // The 16 identification bytes start with the ELF magic. Byte 4 is the class (1 for 32-bit,
        // 2 for 64-bit) and byte 5 the byte order (1 for little endian, 2 for big endian); any
        // other value is refused.
        const QByteArray ident = readAt(0, 16);
        if (ident.size() != 16 || !ident.startsWith("\x7f"
                                                    "ELF"))
            return false;
        if (ident[4] != 1 && ident[4] != 2)
            return false;
        if (ident[5] != 1 && ident[5] != 2)
            return false;
        f64 = ident[4] == 2;
        fBigEndian = ident[5] == 2;
        return true;
    }

    std::optional<QByteArray> sectionContent(const QByteArray& wanted) {
        // The ELF header is 64 bytes in 64-bit files and 52 in 32-bit ones. The fields read below
        // are the section table offset, entry size, entry count and name-table index.
        const QByteArray header = readAt(0, f64 ? 64 : 52);
        if (header.size() != (f64 ? 64 : 52))
            return std::nullopt;
        const quint64 shoff = f64 ? field(header, 40, 8) : field(header, 32, 4);
        const quint64 entrySize = field(header, f64 ? 58 : 46, 2);
        quint64 count = field(header, f64 ? 60 : 48, 2);
        quint64 nameIndex = field(header, f64 ? 62 : 50, 2);
        // Entries shorter than what sectionHeader reads (64 or 40 bytes) are refused.
        if (shoff == 0 || entrySize < (f64 ? 64u : 40u))
            return std::nullopt;

        // Extended numbering: the real count and name-table index sit in section 0.
        if (count == 0 || nameIndex == kShnXIndex) {
            const auto first = sectionHeader(shoff, entrySize, 0);
            if (!first)
                return std::nullopt;
            if (count == 0)
                count = first->size;
            if (nameIndex == kShnXIndex)
                nameIndex = first->link;
        }
        // Keeps the whole table within 16 MiB, which also keeps shoff + index * entrySize from
        // overflowing. With 64-byte entries, for example, that allows at most 262144 sections.
        if (count == 0 || nameIndex >= count || count > kMaxSectionHeaderBytes / entrySize)
            return std::nullopt;

        const auto names = sectionHeader(shoff, entrySize, nameIndex);
        // A NOBITS name table has no bytes in the file, and a table over 16 MiB is refused.
        if (!names || names->type == kShtNoBits || names->size > kMaxNameTableBytes)
            return std::nullopt;
        const QByteArray nameTable = readAt(names->offset, names->size);
        if (quint64(nameTable.size()) != names->size)
            return std::nullopt;

        for (quint64 i = 0; i < count; ++i) {
            const auto section = sectionHeader(shoff, entrySize, i);
            if (!section)
                return std::nullopt;
            if (section->type == kShtNoBits || !hasName(nameTable, section->name, wanted))
                continue;
            // At most 64 KiB is returned, but the whole declared section must still lie within the
            // file.
            const quint64 size = std::min(section->size, kMaxBlockBytes);
            if (section->offset > fileSize() || section->size > fileSize() - section->offset)
                return std::nullopt;
            return readAt(section->offset, size);
        }
        return std::nullopt;
    }

private:
    quint64 fileSize() const { return quint64(fFile.size()); }

    QByteArray readAt(quint64 offset, quint64 size) {
        // A request outside the file gives an empty array, which callers detect by comparing
        // sizes. The test is written so that offset + size cannot overflow.
        if (offset > fileSize() || size > fileSize() - offset)
            return {};
        if (!fFile.seek(qint64(offset)))
            return {};
        return fFile.read(qint64(size));
    }

    // The caller must ensure that at + size lies within bytes; any size other than 2 or 4 reads 8
    // bytes.
    quint64 field(const QByteArray& bytes, int at, int size) const {
        const uchar* p = reinterpret_cast<const uchar*>(bytes.constData()) + at;
        switch (size) {
        case 2:
            return fBigEndian ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
        case 4:
            return fBigEndian ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
        default:
            return fBigEndian ? qFromBigEndian<quint64>(p) : qFromLittleEndian<quint64>(p);
        }
    }

    std::optional<SectionHeader> sectionHeader(quint64 shoff, quint64 entrySize, quint64 index) {
        // Reads only the leading 64 or 40 bytes of the entry, even when entrySize is larger. The
        // offset and size fields sit at 24 and 32 in 64-bit files, and at 16 and 20 in 32-bit
        // ones.
        const QByteArray bytes = readAt(shoff + index * entrySize, f64 ? 64 : 40);
        if (bytes.size() != (f64 ? 64 : 40))
            return std::nullopt;
        SectionHeader header;
        header.name = quint32(field(bytes, 0, 4));
        header.type = quint32(field(bytes, 4, 4));
        header.offset = f64 ? field(bytes, 24, 8) : field(bytes, 16, 4);
        header.size = f64 ? field(bytes, 32, 8) : field(bytes, 20, 4);
        header.link = quint32(field(bytes, f64 ? 40 : 24, 4));
        return header;
    }

    static bool hasName(const QByteArray& nameTable, quint32 at, const QByteArray& wanted) {
        if (at >= quint64(nameTable.size()))
            return false;
        const qsizetype end = nameTable.indexOf('\0', at);
        // The name runs to the next NUL, or to the end of the table when there is none.
        const QByteArray name = nameTable.mid(at, end < 0 ? -1 : end - at);
        return name == wanted;
    }

    QFile fFile;
    bool f64 = false;
    bool fBigEndian = false;
};

// The block's text runs up to its first zero byte; lines without "=" are ignored.
class VersionBlock {
public:
    explicit VersionBlock(const QByteArray& content);
    // The value of an entry, names compared without letter case; nullopt when absent.
    std::optional<QString> value(const QString& name) const;

private:
    QList<QPair<QString, QString>> fEntries;
};

VersionBlock::VersionBlock(const QByteArray& content) {
    const qsizetype end = content.indexOf('\0');
    const QString text = QString::fromUtf8(end < 0 ? content : content.left(end));
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // A line starting with "=" has no name and is skipped. Names are trimmed but values are
        // kept as written: " Version =1.2 " gives name "Version" and value "1.2 ". Duplicate names
        // are all kept, and value() returns the first.
        if (equals > 0)
            fEntries.append({line.left(equals).trimmed(), line.mid(equals + 1)});
    }
}

std::optional<QString> VersionBlock::value(const QString& name) const {
    for (const auto& [entryName, entryValue] : fEntries)
        if (entryName.compare(name, Qt::CaseInsensitive) == 0)
            return entryValue;
    return std::nullopt;
}

} // namespace

VersionEntry ReadVersionEntry(const QString& filePath, const QString& name) {
    // A file that is no ELF file, is damaged or has no such section has no block.
    ElfFile file(filePath);
    if (!file.open())
        return {};
    const auto content = file.sectionContent(kSectionName);
    if (!content)
        return {};
    // The block was found; its value is nullopt when the block has no entry by that name.
    return {true, VersionBlock(*content).value(name)};
}

} // namespace tabulix::platform
