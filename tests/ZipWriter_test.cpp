#include "platform/Error.h"
#include "support/XlsxReader.h"
#include "xlsx/Deflate.h"
#include "xlsx/ParallelDeflate.h"
#include "xlsx/ZipWriter.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <memory>
#include <random>
#include <unistd.h>
#include <zlib.h>

using namespace tabulix;
using tabulix::test::ReadZipEntry;
using tabulix::xlsx::ParallelDeflate;
using tabulix::xlsx::ZipWriter;

namespace {

// Sheet-like text with some noise, so that pieces compress unevenly.
std::string SampleText(size_t bytes, unsigned seed) {
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < bytes) {
        text += "<row r=\"" + std::to_string(random() % 100000) + "\"><c r=\"A1\"><v>";
        for (int i = 0; i < 8; ++i)
            text.push_back(char(random() % 256));
        text += "</v></c></row>";
    }
    text.resize(bytes);
    return text;
}

// Bytes that do not compress: their deflate is a little larger than they are.
std::string NoiseText(size_t bytes, unsigned seed) {
    std::mt19937 random(seed);
    std::string text(bytes, '\0');
    for (char& byte : text)
        byte = char(random() % 256);
    return text;
}

std::string Inflate(std::string_view compressed, size_t expected) {
    std::string out(expected + 1, '\0');
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, -MAX_WBITS), Z_OK);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = uInt(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END) << "no complete deflate stream";
    // Nothing may follow the final block.
    EXPECT_EQ(stream.avail_in, 0u);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}

TEST(ParallelDeflateTest, PiecesJoinIntoOneStreamWithTheWholeCrc) {
    constexpr size_t kPiece = ParallelDeflate::kPieceBytes;
    const struct {
        const char* name;
        size_t bytes;
        size_t run; // appended at a time, as rows come
        int pieces;
        bool noise = false;
    } cases[] = {{"empty", 0, 777, 1},
                 {"one piece", 1000, 777, 1},
                 {"many pieces", 9 * kPiece + 12345, 777, 10},
                 // Every second run outgrows the room left in the piece, whose bytes
                 // move to a larger one.
                 {"runs that outgrow a piece", 5 * kPiece + 3, kPiece * 4 / 5, 4},
                 // ... and the room for its deflate grows with it.
                 {"noise that outgrows a piece", 5 * kPiece + 3, kPiece * 4 / 5, 4, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.noise ? NoiseText(c.bytes, 7) : SampleText(c.bytes, 7);
        std::string compressed;
        int calls = 0;
        ParallelDeflate deflate([&](std::string_view piece) {
            compressed.append(piece);
            ++calls;
        });
        for (size_t pos = 0; pos < text.size(); pos += c.run) {
            deflate.append(text.substr(pos, c.run));
            deflate.handOverIfFull();
        }
        const ParallelDeflate::Result result = deflate.finish();
        EXPECT_EQ(result.size, text.size());
        EXPECT_EQ(result.compressedSize, compressed.size());
        EXPECT_EQ(result.crc,
                  crc32(0, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size())));
        EXPECT_EQ(Inflate(compressed, text.size()), text);
        EXPECT_EQ(calls, c.pieces);
    }
}

TEST(ParallelDeflateTest, AFailingSinkStopsTheStreamWithItsError) {
    ParallelDeflate deflate([](std::string_view) { throw Error(QStringLiteral("disco lleno")); });
    const std::string text = SampleText(4 * ParallelDeflate::kPieceBytes, 3);
    EXPECT_THROW(
        {
            for (size_t pos = 0; pos < text.size(); pos += 4096) {
                deflate.append(text.substr(pos, 4096));
                deflate.handOverIfFull();
            }
            deflate.finish();
        },
        Error);
}

TEST(ParallelDeflateTest, AbandonedMidwayStopsCleanly) {
    std::string compressed;
    {
        ParallelDeflate deflate([&](std::string_view piece) { compressed.append(piece); });
        deflate.append(SampleText(3 * ParallelDeflate::kPieceBytes, 5));
        deflate.handOverIfFull();
    }
    SUCCEED();
}

class ZipWriterTest : public ::testing::Test {
protected:
    QString path() const { return fFolder.filePath(QStringLiteral("a.zip")); }
    int open() {
        fDescriptor =
            ::open(QFile::encodeName(path()).constData(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        return fDescriptor;
    }
    void TearDown() override {
        if (fDescriptor >= 0)
            ::close(fDescriptor);
    }
    QTemporaryDir fFolder;
    int fDescriptor = -1;
};

// Whole and streamed entries read back through an independent unzip, which also
// checks each entry's CRC-32 and sizes.
void WriteEntries(ZipWriter& zip, const std::string& streamed) {
    zip.addEntry("first.xml", "<a>uno</a>");
    const std::uint64_t start = zip.beginEntry("streamed.xml");
    std::string compressed;
    xlsx::DeflatePiece(streamed, true, compressed);
    zip.append(compressed);
    EXPECT_EQ(zip.end(), start + compressed.size());
    zip.endEntry(xlsx::Crc32(0, streamed), compressed.size(), streamed.size());
    zip.addEntry("last.xml", "");
    zip.finish();
}

TEST_F(ZipWriterTest, EntriesReadBack) {
    ASSERT_GE(open(), 0);
    ZipWriter zip(fDescriptor);
    const std::string streamed = SampleText(300000, 1);
    WriteEntries(zip, streamed);
    EXPECT_EQ(ReadZipEntry(path(), "first.xml"), QByteArray("<a>uno</a>"));
    EXPECT_EQ(ReadZipEntry(path(), "streamed.xml").toStdString(), streamed);
    EXPECT_EQ(ReadZipEntry(path(), "last.xml"), QByteArray());
}

// A streamed entry of many megabytes, appended piece by piece as the sheet is (the disk is
// asked to write out what is done along the way), reads back whole.
TEST_F(ZipWriterTest, AStreamedEntryOfManyMegabytesReadsBack) {
    ASSERT_GE(open(), 0);
    ZipWriter zip(fDescriptor);
    std::mt19937 random(11);
    std::string streamed(20 << 20, '\0'); // random bytes: the deflated data is as large
    for (char& byte : streamed)
        byte = char(random());
    zip.beginEntry("big.bin");
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    constexpr size_t kPiece = size_t(1) << 20;
    for (size_t at = 0; at < streamed.size(); at += kPiece) {
        const std::string_view piece = std::string_view(streamed).substr(at, kPiece);
        std::string compressed;
        xlsx::DeflatePiece(piece, at + kPiece >= streamed.size(), compressed);
        zip.append(compressed);
        compressedSize += compressed.size();
        crc = xlsx::CombineCrc32(crc, xlsx::Crc32(0, piece), piece.size());
    }
    zip.endEntry(crc, compressedSize, streamed.size());
    zip.finish();
    EXPECT_GT(compressedSize, std::uint64_t(16) << 20);
    EXPECT_TRUE(ReadZipEntry(path(), "big.bin").toStdString() == streamed);
}

// Python's zipfile reads Zip64 fully (the test program's minizip does not): it
// checks every entry's CRC-32 and prints the entries' names and sizes.
QByteArray PythonListing(const QString& zipPath) {
    QProcess check;
    check.start(QStandardPaths::findExecutable(QStringLiteral("python3")),
                {QStringLiteral("-c"),
                 QStringLiteral("import sys, zipfile\n"
                                "z = zipfile.ZipFile(sys.argv[1])\n"
                                "assert z.testzip() is None\n"
                                "for i in z.infolist(): print(i.filename, i.file_size)"),
                 zipPath});
    if (!check.waitForFinished(600000) || check.exitCode() != 0)
        return "failed: " + check.readAllStandardError();
    return check.readAllStandardOutput();
}

// Entries that lie past 4 GB need Zip64 offsets and a Zip64 end record. The file
// starts with a hole of 4 GB, which costs no disk space.
TEST_F(ZipWriterTest, OffsetsPastFourGigabytesUseZip64) {
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    ASSERT_GE(open(), 0);
    constexpr std::uint64_t kStart = (std::uint64_t(1) << 32) + 100;
    ZipWriter zip(fDescriptor, kStart);
    WriteEntries(zip, SampleText(5000, 2));
    EXPECT_EQ(PythonListing(path()), QByteArray("first.xml 10\nstreamed.xml 5000\nlast.xml 0\n"));
}

// An entry of more than 4 GB (zeros, so that its deflated data stays small) needs
// Zip64 sizes in both headers.
TEST_F(ZipWriterTest, AnEntryPastFourGigabytesUsesZip64Sizes) {
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    ASSERT_GE(open(), 0);
    constexpr std::uint64_t kSize = (std::uint64_t(1) << 32) + 3 * 1000003;
    const std::string zeros(1 << 20, '\0');
    {
        ZipWriter zip(fDescriptor);
        zip.addEntry("first.xml", "<a/>");
        zip.beginEntry("big.bin");
        std::uint32_t crc = 0;
        std::uint64_t compressedSize = 0;
        std::string compressed;
        for (std::uint64_t done = 0; done < kSize;) {
            const size_t piece = size_t(std::min<std::uint64_t>(zeros.size(), kSize - done));
            const std::string_view data = std::string_view(zeros).substr(0, piece);
            done += piece;
            compressed.clear();
            xlsx::DeflatePiece(data, done == kSize, compressed);
            zip.append(compressed);
            compressedSize += compressed.size();
            crc = xlsx::CombineCrc32(crc, xlsx::Crc32(0, data), piece);
        }
        zip.endEntry(crc, compressedSize, kSize);
        zip.addEntry("last.xml", "<b/>");
        zip.finish();
    }
    EXPECT_EQ(PythonListing(path()),
              "first.xml 4\nbig.bin " + QByteArray::number(qulonglong(kSize)) + "\nlast.xml 4\n");
}

TEST_F(ZipWriterTest, AWriteThatFailsThrowsAMessage) {
    ASSERT_GE(open(), 0);
    ::close(fDescriptor);
    // A descriptor open only for reading refuses every write.
    fDescriptor = ::open(QFile::encodeName(path()).constData(), O_RDONLY);
    ZipWriter zip(fDescriptor);
    try {
        zip.addEntry("a.xml", "<a/>");
        ADD_FAILURE() << "no error";
    } catch (const Error& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("No se ha podido escribir")));
    }
}

} // namespace
