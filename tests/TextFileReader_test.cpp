/*
 * Tests TextFileReader, which hands out a file's lines one at a time as UTF-8 string views. The
 * case table covers LF, CR LF and lone CR line ends, and Ctrl-Z as end of file. It also covers
 * UTF-8 with and without a mark, UTF-16 in both byte orders with or without a mark, and lines that
 * are not valid UTF-8, read as Windows-1252. ReadAll reads each case with its own block size and
 * with blocks of 1 and 3 bytes, with and without atEnd() between reads. The last tests check
 * progress counts and the error message for paths that are not a readable file.
 */
#include "platform/TextFileReader.h"

#include "platform/Error.h"
#include "platform/Utf8.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/stat.h>

using tabulix::Error;
using tabulix::platform::IsValidUtf8;
using tabulix::platform::TextFileReader;

namespace {

// This is the reader's default block size; the long cases are built around it so their lines cross
// real block boundaries.
constexpr qsizetype kBlock = TextFileReader::kBlockSize;

// Builds the byte order mark followed by each UTF-16 code unit in the chosen order. A character
// outside the basic plane, such as the emoji in the cases, comes out as two surrogate units
// because QString stores it that way. Cases without a mark drop the first two bytes with mid(2).
QByteArray Utf16(const QString& text, bool bigEndian) {
    QByteArray bytes(bigEndian ? "\xFE\xFF" : "\xFF\xFE", 2);
    for (const QChar c : text) {
        const char high = static_cast<char>(c.unicode() >> 8);
        const char low = static_cast<char>(c.unicode() & 0xFF);
        bytes.append(bigEndian ? high : low).append(bigEndian ? low : high);
    }
    return bytes;
}

QByteArray Repeated(char c, qsizetype count) {
    return QByteArray(count, c);
}

// Holds the input bytes and the lines expected after decoding. blockSize is the reader's own
// unless a case needs a boundary inside a line end or a multibyte sequence.
struct ReadCase {
    const char* name;
    QByteArray content;
    QStringList lines;
    qsizetype blockSize = kBlock;
};

// Each case is read twice with a small block size as well when it asks for none, so
// that line ends, marks and characters also fall across block boundaries.
const std::vector<ReadCase> kReadCases = {
    {"lf", "a,b\nc,d\n", {"a,b", "c,d"}},
    {"crlf", "a,b\r\nc,d\r\n", {"a,b", "c,d"}},
    {"lone_cr", "a\rb\r", {"a", "b"}},
    {"mixed_ends", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
    {"empty_lines", "\n\r\n\r\n\r", {"", "", "", ""}},
    {"cr_then_empty_line", "a\r\rb", {"a", "", "b"}},
    {"crlf_across_block_boundary", "abc\r\ndef\r\n", {"abc", "def"}, 4},
    {"crlf_across_real_block_boundary",
     Repeated('x', kBlock - 1) + "\r\nz",
     {QString(kBlock - 1, u'x'), "z"}},
    {"ctrl_z_ends_file",
     "a\nb\x1A"
     "c\nd",
     {"a", "b"}},
    {"ctrl_z_after_line_end", "a\n\x1A\nb", {"a"}},
    {"ctrl_z_after_crlf", "a\r\n\x1A", {"a"}},
    {"ctrl_z_first",
     "\x1A"
     "abc",
     {}},
    {"no_final_line_end", "a\nb", {"a", "b"}},
    // Quotation marks do not join lines: each half splits on its own (CsvSplit_test).
    {"line_end_inside_quotes", "\"a\nb\",c", {"\"a", "b\",c"}},
    {"empty_file", "", {}},
    {"only_line_end", "\n", {""}},
    {"utf8", "Año,Número\n€,ü", {"Año,Número", "€,ü"}},
    {"utf8_with_bom",
     "\xEF\xBB\xBF"
     "Año\nb",
     {"Año", "b"}},
    {"utf8_bom_only", "\xEF\xBB\xBF", {}},
    {"bom_later_is_text",
     "a\n\xEF\xBB\xBF"
     "b",
     {"a", "\uFEFFb"}},
    {"partial_bom_is_windows_1252",
     "\xEF\xBB"
     "a",
     {"ï»a"}},
    {"utf16_le", Utf16("Año;Ж\r\n😀 x\r\n", false), {"Año;Ж", "😀 x"}},
    {"utf16_be", Utf16("Año;Ж\r\n😀 x", true), {"Año;Ж", "😀 x"}},
    {"utf16_ctrl_z",
     Utf16("a\nb\x1A"
           "c\n",
           false),
     {"a", "b"}},
    {"utf16_lone_surrogates",
     Utf16(QString("a") + QChar(0xD800) + "b" + QChar(0xDC00), false),
     {"a\uFFFDb\uFFFD"}},
    {"utf16_odd_last_byte", Utf16("ab", false) + "x", {"ab\uFFFD"}},
    {"utf16_bom_only", "\xFF\xFE", {}},
    // No mark: NUL in every other byte of the first line tells UTF-16 and its order.
    {"utf16_le_without_mark", Utf16("Año;é\r\nЖ", false).mid(2), {"Año;é", "Ж"}},
    {"utf16_be_without_mark", Utf16("Año\nÑu", true).mid(2), {"Año", "Ñu"}},
    {"utf16_without_mark_one_line", Utf16("ab", false).mid(2), {"ab"}},
    {"nul_in_a_single_byte_file_is_no_utf16",
     QByteArray("a\0b\n\0", 5),
     {QString("a") + QChar(0) + "b", QString(QChar(0))}},
    {"empty_first_line_is_no_utf16",
     QByteArray("\n\0a\0", 4),
     {"", QString(QChar(0)) + "a" + QChar(0)}},
    {"windows_1252_line_among_utf8", "Año\nA\xF1o \x80\n\xC3\x9C", {"Año", "Año €", "Ü"}},
    // UTF-8 lines are checked many at once: a Windows-1252 line among them, before and
    // after blocks that end inside a sequence, is still told apart.
    {"windows_1252_line_among_many_utf8",
     "Año ñu\n\xC3\x9C"
     "ber\n\xE9t\xE9\n\xC3\xA7"
     "as \xE2\x82\xAC\nfin",
     {"Año ñu", "Über", "été", "ças €", "fin"},
     8},
    {"windows_1252_table_edges",
     "\x80\x81\x8D\x8F\x90\x9D\x9F\xA0\xFF",
     {"€\u0081\u008D\u008F\u0090\u009DŸ\u00A0ÿ"}},
    // Malformed UTF-8 is no UTF-8: the line is Windows-1252.
    {"overlong_utf8", "\xC0\xAF", {"À¯"}},
    {"encoded_surrogate", "\xED\xA0\x80", {"í\u00A0€"}},
    {"cut_sequence_at_line_end", "abc\xC3\nd", {"abcÃ", "d"}},
    {"past_unicode", "\xF4\x90\x80\x80", {"ô\u0090€€"}},
    {"long_line",
     Repeated('x', 3 * kBlock + 17) + "\nshort",
     {QString(3 * kBlock + 17, u'x'), "short"}},
    {"long_line_small_blocks",
     Repeated('y', 1000) + "\r\n" + Repeated('z', 999),
     {QString(1000, u'y'), QString(999, u'z')},
     16},
};

class TextFileReaderTest : public ::testing::Test {
public:
    // Writes the content byte for byte; a failure is recorded as a test failure, but the path is
    // returned either way.
    QString write(const QString& name, const QByteArray& content) {
        const QString path = fDir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(content), content.size());
        return path;
    }

    QTemporaryDir fDir;
};

// Reads every line, asking atEnd() before each one the way the data loader does.
QStringList ReadAll(const QString& path, qsizetype blockSize, bool askAtEnd) {
    TextFileReader reader(path, blockSize);
    QStringList lines;
    std::string_view line;
    for (;;) {
        // With askAtEnd false, && never calls atEnd(), so readLine() alone must find the end.
        const bool atEnd = askAtEnd && reader.atEnd();
        const bool read = reader.readLine(line);
        if (askAtEnd) {
            // atEnd() must predict the next readLine() result exactly.
            EXPECT_EQ(atEnd, !read);
        }
        if (!read) {
            break;
        }
        // Every line comes out as valid UTF-8, whatever the file's encoding.
        EXPECT_TRUE(IsValidUtf8(line));
        lines.append(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
    }
    EXPECT_TRUE(reader.atEnd());
    EXPECT_FALSE(reader.readLine(line));
    // The count reaches the file size even when Ctrl-Z stopped the reading early, as in the ctrl_z
    // cases.
    EXPECT_EQ(reader.bytesConsumed(), reader.fileSize());
    return lines;
}

} // namespace

TEST_F(TextFileReaderTest, ReadsLinesOfEveryKindOfFile) {
    for (const ReadCase& testCase : kReadCases) {
        SCOPED_TRACE(testCase.name);
        const QString path = write(testCase.name, testCase.content);
        for (const qsizetype blockSize : {testCase.blockSize, qsizetype(1), qsizetype(3)}) {
            // Cases over 100000 bytes are read only with their own block size, never with 1 or 3.
            if (blockSize < 16 && testCase.content.size() > 100000) {
                continue; // byte-sized reads of the long cases prove nothing more
            }
            SCOPED_TRACE(blockSize);
            EXPECT_EQ(ReadAll(path, blockSize, true), testCase.lines);
            EXPECT_EQ(ReadAll(path, blockSize, false), testCase.lines);
        }
    }
}

TEST_F(TextFileReaderTest, ReportsProgressInBytes) {
    const QString path = write("progress.csv", "ab\r\ncd\n");
    TextFileReader reader(path);
    // The file has seven bytes: a, b, CR, LF, c, d, LF.
    EXPECT_EQ(reader.fileSize(), 7);
    EXPECT_EQ(reader.bytesConsumed(), 0);
    std::string_view line;
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_EQ(reader.bytesConsumed(), 3); // the LF of CR LF is taken with the next line
    ASSERT_TRUE(reader.readLine(line));
    // The remaining four bytes are the LF held back after the first line, plus c, d and the final
    // LF.
    EXPECT_EQ(reader.bytesConsumed(), 7);
}

TEST_F(TextFileReaderTest, RefusesWhatItCannotReadWithTheFileNamed) {
    struct Case {
        const char* name;
        std::function<QString(TextFileReaderTest&)> makePath;
        QString reason;
    };
    // Each case gives a path and the reason text expected after the file name in the message.
    const std::vector<Case> cases = {
        {"missing_file", [](TextFileReaderTest& t) { return t.fDir.filePath("no.csv"); },
         "no existe el fichero o la carpeta"},
        {"folder",
         [](TextFileReaderTest& t) {
             const QString path = t.fDir.filePath("carpeta");
             QDir().mkpath(path);
             return path;
         },
         "es una carpeta, no un fichero"},
        {"folder_in_path", [](TextFileReaderTest& t) { return t.write("f.csv", "a") + "/b.csv"; },
         "una parte de la ruta no es una carpeta"},
        // A pipe nobody writes to must not hang the program.
        {"named_pipe",
         [](TextFileReaderTest& t) {
             const QString path = t.fDir.filePath("tuberia");
             // mkfifo makes a pipe that only the owner can read and write; with no writer, opening
             // it for reading could wait forever.
             EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
             return path;
         },
         "no es un fichero normal (es una tubería con nombre (FIFO))"},
        {"no_name", [](TextFileReaderTest&) { return QString(); },
         "no se ha indicado ningún fichero"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const QString path = testCase.makePath(*this);
        try {
            // The file is opened in the constructor, so a path that cannot be read must throw from
            // it; reaching the next line is a failure.
            TextFileReader reader(path);
            ADD_FAILURE() << "opened " << path.toStdString();
        } catch (const Error& error) {
            // The message quotes the path between « and », followed by the case's reason.
            EXPECT_EQ(
                error.message(),
                QStringLiteral("No se puede abrir el fichero «%1»: %2").arg(path, testCase.reason));
        }
    }
}
