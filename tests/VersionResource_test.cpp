/*
 * Tests ReadVersionString, which takes an entry name and a file path. It returns the entry's value
 * from the file's version block, returns a fixed no-version text for files without a block, and
 * throws an Error when the block lacks the entry. The fixture owns a temporary directory where
 * each test writes or copies files. Support helpers build copies of a small host executable, or
 * ELF objects, carrying a chosen block. The cases cover the running executable and the built
 * programs, damaged ELF headers, parsing and cutting of entries, missing entries, and each ELF
 * word size and byte order.
 */
#include "environment/ekEntornoFunc.h"
#include "platform/Error.h"
#include "support/VersionBlockFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tabulix;

namespace {

// Returned, not thrown, when a file has no block at all.
const QString kNoVersion = QStringLiteral("Sin Versión");
// The message of the Error thrown when a block exists but has no such entry.
const QString kNoEntry = QStringLiteral("No existe esa informacion en este ejecutable");
// A small executable on the host, used as the base for every built file; the tests need it to
// exist at this path.
const QString kSmallExecutable = QStringLiteral("/bin/true");

class VersionResourceTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return fDir.filePath(name); }

    // A fatal assertion here only leaves the helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
    // to stop the test as well.
    void writeFile(const QString& name, const QByteArray& bytes) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray smallExecutableBytes() {
        QFile file(kSmallExecutable);
        // EXPECT, because ASSERT needs a void function; on failure readAll yields an empty array,
        // which the caller's size check then stops.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // Gives an empty string when nothing is thrown, so an unexpected success never equals
    // kNoEntry.
    static QString errorOf(const QString& entry, const QString& file) {
        try {
            ReadVersionString(entry, file);
        } catch (const Error& error) {
            return error.message();
        }
        return QString();
    }

    // Removed with its contents when the fixture is destroyed, so each test starts with an empty
    // folder.
    QTemporaryDir fDir;
};

// The build puts the project version into every executable it links, this one too.
TEST_F(VersionResourceTest, ReadsTheBlockOfTheRunningExecutable) {
    const QString self = QCoreApplication::applicationFilePath();
    EXPECT_EQ(ReadVersionString(QStringLiteral("FileVersion"), self), QStringLiteral("1.0.0.1"));
    // UserVersion keeps the first three numbers of FileVersion, and OficialVersion at 126 keeps
    // the first two.
    EXPECT_EQ(ReadVersionString(QStringLiteral("UserVersion"), self), QStringLiteral("1.0.0"));
    // Entry names are matched without regard to case.
    EXPECT_EQ(ReadVersionString(QStringLiteral("userversion"), self), QStringLiteral("1.0.0"));
    EXPECT_EQ(ReadVersionString(QStringLiteral("OficialVersion"), self), QStringLiteral("1.0"));
    EXPECT_EQ(ReadVersionString(QStringLiteral("ProductName"), self), QStringLiteral("Tabulix"));
    EXPECT_EQ(ReadVersionString(QStringLiteral("ProductVersion"), self), QStringLiteral("1.0.0.1"));
    EXPECT_EQ(ReadVersionString(QStringLiteral("CompanyName"), self), QStringLiteral("Morvasen"));
    EXPECT_EQ(ReadVersionString(QStringLiteral("FileDescription"), self),
              QStringLiteral("Pruebas de Tabulix"));
    // An absent entry in an existing block is an error rather than the no-version text.
    EXPECT_EQ(errorOf(QStringLiteral("LegalCopyright"), self), kNoEntry);
}

// The program, the command-line converter and the runner carry the same version, each
// with its own description.
TEST_F(VersionResourceTest, ReadsTheBlockOfTheBuiltPrograms) {
    const struct {
        const char* program;
        QString description;
    } cases[] = {
        {TABULIX_PROGRAM, "Tabulix: Generador de Excel a partir de un CSV"},
        {TABULIX_CONVERTER, "Tabulix: conversor de CSV a Excel por línea de órdenes"},
        {TABULIX_RUNNER, "Tabulix: instalador de actualizaciones"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        // The program paths are build-time macros holding narrow strings, converted with the local
        // encoding.
        const QString program = QString::fromLocal8Bit(c.program);
        EXPECT_EQ(ReadVersionString(QStringLiteral("FileVersion"), program),
                  QStringLiteral(TABULIX_PROJECT_VERSION));
        EXPECT_EQ(ReadVersionString(QStringLiteral("FileDescription"), program), c.description);
    }
}

TEST_F(VersionResourceTest, FilesWithoutBlockHaveNoVersion) {
    const QByteArray elf = smallExecutableBytes();
    // The header edits below reach byte 63 (two bytes at offset 62), so the copy must be longer
    // than 64 bytes.
    ASSERT_GT(elf.size(), 64);
    QByteArray farSectionTable = elf;
    farSectionTable.replace(40, 8, QByteArray(8, '\x7f')); // e_shoff far past the end
    QByteArray badNameTable = elf;
    badNameTable.replace(62, 2, QByteArray("\xfe\xff", 2)); // e_shstrndx out of range
    QByteArray tinySectionEntries = elf;
    tinySectionEntries.replace(58, 2, QByteArray("\x08\x00", 2)); // e_shentsize 8
    // An untouched real executable that simply carries no block.
    ASSERT_TRUE(QFile::copy(kSmallExecutable, path(QStringLiteral("true"))));
    // A directory given in place of a file.
    ASSERT_TRUE(QDir(fDir.path()).mkdir(QStringLiteral("carpeta")));

    // "cabecera-cortada" keeps 20 bytes, less than a header; "sin-secciones" keeps only the
    // 64-byte header.
    const struct {
        const char* name;
        QByteArray bytes; // written to a file of that name unless it already exists
    } cases[] = {
        {"true", {}},
        {"carpeta", {}},
        {"texto.txt", "FileVersion=9.9.9.9\n"},
        {"vacio", ""},
        {"solo-magia", "\x7f"
                       "ELF"},
        {"cabecera-cortada", elf.left(20)},
        {"sin-secciones", elf.left(64)},
        {"tabla-lejana", farSectionTable},
        {"nombres-fuera", badNameTable},
        {"entradas-diminutas", tinySectionEntries},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name));
        // "true" and "carpeta" already exist, so their empty byte arrays are never written.
        if (!QFileInfo::exists(file)) {
            ASSERT_NO_FATAL_FAILURE(writeFile(QString::fromLatin1(c.name), c.bytes));
        }
        EXPECT_EQ(ReadVersionString(QStringLiteral("FileVersion"), file), kNoVersion);
        EXPECT_EQ(ReadVersionString(QStringLiteral("UserVersion"), file), kNoVersion);
    }
    // A missing file also gives the no-version text, not an error.
    EXPECT_EQ(ReadVersionString(QStringLiteral("FileVersion"), path(QStringLiteral("no-existe"))),
              kNoVersion);
}

TEST_F(VersionResourceTest, ReadsAndCutsTheEntriesOfABlock) {
    // Three hundred nines with no dots, so all three readings are cut to the same 261 characters.
    const QString longValue(300, QLatin1Char('9'));
    // With fewer numbers than a reading keeps, the value stays whole: "2.1" gives "2.1" for all
    // three, and "3.0.7" keeps "3.0.7" as UserVersion. Carriage returns are dropped, and a value
    // with no newline after it is still read.
    const struct {
        const char* name;
        QByteArray block;
        QString full, user, oficial;
    } cases[] = {
        {"four numbers", "FileVersion=1.0.4.12\n", "1.0.4.12", "1.0.4", "1.0"},
        {"two numbers", "FileVersion=2.1\n", "2.1", "2.1", "2.1"},
        {"three numbers", "FileVersion=3.0.7\n", "3.0.7", "3.0.7", "3.0"},
        {"windows line ends", "ProductName=X\r\nFileVersion=1.2.3.4\r\n", "1.2.3.4", "1.2.3",
         "1.2"},
        {"name in other case", "fileversion=5.6.7.8", "5.6.7.8", "5.6.7", "5.6"},
        {"value cut at 261", "FileVersion=" + longValue.toLatin1(), longValue.left(261),
         longValue.left(261), longValue.left(261)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name));
        // Copies the base executable into file with c.block added as its version block.
        ASSERT_NO_FATAL_FAILURE(test::CopyWithVersionBlock(kSmallExecutable, c.block, file));
        EXPECT_EQ(ReadVersionString(QStringLiteral("FileVersion"), file), c.full);
        EXPECT_EQ(ReadVersionString(QStringLiteral("UserVersion"), file), c.user);
        EXPECT_EQ(ReadVersionString(QStringLiteral("OficialVersion"), file), c.oficial);
    }
}

TEST_F(VersionResourceTest, BlockWithoutTheEntryIsAnError) {
    // The length 36 covers all 35 written bytes plus the literal's closing zero, keeping the
    // embedded zero that a plain C string would stop at. The entry after that zero is expected to
    // go unread.
    const struct {
        const char* name;
        QByteArray block;
    } cases[] = {
        {"other entries only", "ProductName=Tabulix\n"},
        {"entry after the terminating zero",
         QByteArray("ProductName=X\n\0FileVersion=1.0.0.1\n", 36)},
        {"line without equals sign", "FileVersion 1.0.0.1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name));
        ASSERT_NO_FATAL_FAILURE(test::CopyWithVersionBlock(kSmallExecutable, c.block, file));
        EXPECT_EQ(errorOf(QStringLiteral("FileVersion"), file), kNoEntry);
        // UserVersion fails with the same message when FileVersion is absent.
        EXPECT_EQ(errorOf(QStringLiteral("UserVersion"), file), kNoEntry);
    }
}

// The section headers are read in the file's own word size and byte order.
TEST_F(VersionResourceTest, ReadsEveryElfClassAndByteOrder) {
    // Each target name asks the helper for an object of that word size and byte order; the 21
    // bytes at 247 include the explicit closing zero.
    for (const char* target : {"elf32-little", "elf32-big", "elf64-little", "elf64-big"}) {
        SCOPED_TRACE(target);
        const QString file = path(QString::fromLatin1(target));
        ASSERT_NO_FATAL_FAILURE(test::ElfObjectWithVersionBlock(
            QString::fromLatin1(target), QByteArray("FileVersion=3.2.1.0\n\0", 21), file));
        EXPECT_EQ(ReadVersionString(QStringLiteral("FileVersion"), file),
                  QStringLiteral("3.2.1.0"));
    }
}

} // namespace
