#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tabulix::xlsx {

// A zip archive of deflated entries written into an open file, as the workbook
// needs it: whole entries at once, and one streamed entry whose data the caller
// writes itself. Zip64 fields are written where an entry or an offset passes
// 4 GB, and only there. Every call throws tabulix::Error when the file cannot be
// written (a full disk...).
class ZipWriter {
public:
    // Writes into descriptor (not owned) from offset start on.
    explicit ZipWriter(int descriptor, std::uint64_t start = 0);

    // An entry whose data is deflated here in one piece.
    void addEntry(std::string_view name, std::string_view data);

    // Opens an entry whose deflated data the caller appends; returns the offset
    // where that data begins. endEntry() closes it with its CRC-32 and sizes.
    std::uint64_t beginEntry(std::string_view name);
    void endEntry(std::uint32_t crc, std::uint64_t compressedSize, std::uint64_t size);

    // Appends at the end of what has been written.
    void append(std::string_view data);
    // Writes over bytes reserved earlier (before end()).
    void writeAt(std::uint64_t offset, std::string_view data);
    // Leaves room for bytes written later with writeAt().
    void skip(std::uint64_t bytes) { fEnd += bytes; }
    std::uint64_t end() const { return fEnd; }

    // Writes the central directory: the archive is complete.
    void finish();

private:
    struct Entry {
        std::string name;
        std::uint64_t offset; // of its local header
        std::uint32_t crc = 0;
        std::uint64_t compressedSize = 0;
        std::uint64_t size = 0;
    };
    std::string localHeader(const Entry& entry, bool streamed) const;

    int fDescriptor;
    std::uint64_t fEnd;
    std::uint64_t fWriteBackFrom; // where the bytes not yet sent to the disk begin
    std::vector<Entry> fEntries;
};

} // namespace tabulix::xlsx
