#include "xlsx/ZipWriter.h"

#include "platform/Error.h"
#include "platform/FileWrite.h"
#include "platform/SpanishText.h"
#include "xlsx/Deflate.h"

#include <cerrno>

namespace tabulix::xlsx {

namespace {

constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kZip64End = 0x06064b50;
constexpr std::uint32_t kZip64Locator = 0x07064b50;
constexpr std::uint32_t kEnd = 0x06054b50;
constexpr std::uint16_t kZip64Extra = 0x0001;
// An extra field that readers skip: the room a streamed entry keeps in its local
// header for Zip64 sizes it turned out not to need.
constexpr std::uint16_t kPaddingExtra = 0xD935;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kVersion = 20;
constexpr std::uint16_t kVersionZip64 = 45;
// 1980-01-01 00:00, the earliest date a zip holds: the file does not depend on
// the moment it was written.
constexpr std::uint16_t kDosTime = 0;
constexpr std::uint16_t kDosDate = (1 << 5) | 1;
constexpr std::uint64_t kMax32 = 0xFFFFFFFF;
constexpr std::uint64_t kMax16 = 0xFFFF;
constexpr std::uint16_t kZip64SizesLength = 16;
// How much is written before the system is asked to start writing it out.
constexpr std::uint64_t kWriteBackBytes = std::uint64_t(8) << 20;

void Put16(std::string& out, std::uint64_t value) {
    out.push_back(char(value & 0xFF));
    out.push_back(char((value >> 8) & 0xFF));
}
void Put32(std::string& out, std::uint64_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, (value >> 16) & 0xFFFF);
}
void Put64(std::string& out, std::uint64_t value) {
    Put32(out, value & kMax32);
    Put32(out, value >> 32);
}
std::uint64_t Capped32(std::uint64_t value) {
    return value >= kMax32 ? kMax32 : value;
}

[[noreturn]] void FailWriting() {
    throw Error(QStringLiteral("No se ha podido escribir el libro de Excel: %1")
                    .arg(platform::SystemErrorText(errno)));
}

} // namespace

ZipWriter::ZipWriter(int descriptor, std::uint64_t start)
    : fDescriptor(descriptor), fEnd(start), fWriteBackFrom(start) {}

void ZipWriter::writeAt(std::uint64_t offset, std::string_view data) {
    if (const int error = platform::WriteWholeAt(fDescriptor, data.data(), data.size(), offset)) {
        errno = error;
        FailWriting();
    }
}

void ZipWriter::append(std::string_view data) {
    writeAt(fEnd, data);
    fEnd += data.size();
    // The disk writes what is done while the rest is compressed, instead of all of it
    // while the file is synced at the end.
    if (fEnd - fWriteBackFrom >= kWriteBackBytes) {
        platform::StartWriteBack(fDescriptor, fWriteBackFrom, fEnd - fWriteBackFrom);
        fWriteBackFrom = fEnd;
    }
}

// A streamed entry's header is written before its sizes are known and completed
// later; it keeps room for Zip64 sizes, as a padding field when they are not needed.
std::string ZipWriter::localHeader(const Entry& entry, bool streamed) const {
    const bool zip64 = entry.size >= kMax32 || entry.compressedSize >= kMax32;
    std::string header;
    Put32(header, kLocalHeader);
    Put16(header, zip64 ? kVersionZip64 : kVersion);
    Put16(header, 0); // flags
    Put16(header, kDeflated);
    Put16(header, kDosTime);
    Put16(header, kDosDate);
    Put32(header, entry.crc);
    Put32(header, zip64 ? kMax32 : entry.compressedSize);
    Put32(header, zip64 ? kMax32 : entry.size);
    Put16(header, entry.name.size());
    Put16(header, streamed || zip64 ? 4 + kZip64SizesLength : 0);
    header += entry.name;
    if (zip64) {
        Put16(header, kZip64Extra);
        Put16(header, kZip64SizesLength);
        Put64(header, entry.size);
        Put64(header, entry.compressedSize);
    } else if (streamed) {
        Put16(header, kPaddingExtra);
        Put16(header, kZip64SizesLength);
        header.append(kZip64SizesLength, '\0');
    }
    return header;
}

void ZipWriter::addEntry(std::string_view name, std::string_view data) {
    Entry entry{std::string(name), fEnd};
    std::string compressed;
    DeflatePiece(data, true, compressed);
    entry.crc = Crc32(0, data);
    entry.compressedSize = compressed.size();
    entry.size = data.size();
    append(localHeader(entry, false));
    append(compressed);
    fEntries.push_back(std::move(entry));
}

std::uint64_t ZipWriter::beginEntry(std::string_view name) {
    fEntries.push_back({std::string(name), fEnd});
    append(localHeader(fEntries.back(), true));
    return fEnd;
}

void ZipWriter::endEntry(std::uint32_t crc, std::uint64_t compressedSize, std::uint64_t size) {
    Entry& entry = fEntries.back();
    entry.crc = crc;
    entry.compressedSize = compressedSize;
    entry.size = size;
    writeAt(entry.offset, localHeader(entry, true));
}

void ZipWriter::finish() {
    const std::uint64_t directoryStart = fEnd;
    std::string directory;
    for (const Entry& entry : fEntries) {
        // Zip64 holds, in this order, only the values that do not fit.
        std::string zip64;
        if (entry.size >= kMax32)
            Put64(zip64, entry.size);
        if (entry.compressedSize >= kMax32)
            Put64(zip64, entry.compressedSize);
        if (entry.offset >= kMax32)
            Put64(zip64, entry.offset);
        Put32(directory, kCentralHeader);
        Put16(directory, zip64.empty() ? kVersion : kVersionZip64); // made by: MS-DOS
        Put16(directory, zip64.empty() ? kVersion : kVersionZip64);
        Put16(directory, 0);
        Put16(directory, kDeflated);
        Put16(directory, kDosTime);
        Put16(directory, kDosDate);
        Put32(directory, entry.crc);
        Put32(directory, Capped32(entry.compressedSize));
        Put32(directory, Capped32(entry.size));
        Put16(directory, entry.name.size());
        Put16(directory, zip64.empty() ? 0 : 4 + zip64.size());
        Put16(directory, 0); // comment
        Put16(directory, 0); // disk
        Put16(directory, 0); // internal attributes
        Put32(directory, 0); // external attributes
        Put32(directory, Capped32(entry.offset));
        directory += entry.name;
        if (!zip64.empty()) {
            Put16(directory, kZip64Extra);
            Put16(directory, zip64.size());
            directory += zip64;
        }
    }
    append(directory);

    const std::uint64_t count = fEntries.size();
    const std::uint64_t directorySize = directory.size();
    std::string end;
    if (directoryStart >= kMax32 || directorySize >= kMax32 || count >= kMax16) {
        const std::uint64_t zip64End = fEnd;
        Put32(end, kZip64End);
        Put64(end, 44); // the size of the rest of this record
        Put16(end, kVersionZip64);
        Put16(end, kVersionZip64);
        Put32(end, 0);
        Put32(end, 0);
        Put64(end, count);
        Put64(end, count);
        Put64(end, directorySize);
        Put64(end, directoryStart);
        Put32(end, kZip64Locator);
        Put32(end, 0);
        Put64(end, zip64End);
        Put32(end, 1);
    }
    Put32(end, kEnd);
    Put16(end, 0);
    Put16(end, 0);
    Put16(end, count >= kMax16 ? kMax16 : count);
    Put16(end, count >= kMax16 ? kMax16 : count);
    Put32(end, Capped32(directorySize));
    Put32(end, Capped32(directoryStart));
    Put16(end, 0); // comment
    append(end);
}

} // namespace tabulix::xlsx
