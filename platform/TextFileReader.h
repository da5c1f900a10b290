#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>
#include <string_view>

namespace tabulix::platform {

// Reads a text file line by line and hands out each line as UTF-8.
// Decoding: a UTF-8 byte-order mark is skipped; a UTF-16 LE or BE mark makes the
// file UTF-16 of that order, and so does a first line with NUL in every other
// byte (UTF-16 without a mark: NUL in the odd bytes is LE, in the even ones BE); otherwise (and
// after a UTF-8 mark) each line is taken on its own: a line that is valid UTF-8 stays UTF-8, any
// other line is Windows-1252, so that no byte is ever lost or replaced. Line ends: LF, CR LF and a
// lone CR each end a line. The character 26 (Ctrl-Z) ends the file. A last line without a line end
// is read like any other; lines may be of any length. The file is opened read-only and read in
// blocks of blockSize bytes.
class TextFileReader {
public:
    static constexpr qsizetype kBlockSize = 256 * 1024;

    // Throws tabulix::Error with a Spanish message naming the file when it cannot be
    // opened or is not a regular file (a folder, a pipe, a device).
    explicit TextFileReader(const QString& path, qsizetype blockSize = kBlockSize);
    ~TextFileReader();
    TextFileReader(const TextFileReader&) = delete;
    TextFileReader& operator=(const TextFileReader&) = delete;

    // The next line without its line end; false when the file has no more lines.
    // The view stays valid until the next call. Throws tabulix::Error on a read error.
    bool readLine(std::string_view& line);
    // True when no line is left (after the last line, or at a Ctrl-Z); then
    // readLine returns false. Reads ahead when needed, so it may throw like readLine.
    bool atEnd();

    // Bytes of the file consumed so far and the file's size, for progress reports.
    // (For UTF-16 files the count advances a block at a time.)
    qint64 bytesConsumed() const;
    qint64 fileSize() const;

private:
    struct Impl;
    std::unique_ptr<Impl> fImpl;
};

} // namespace tabulix::platform
