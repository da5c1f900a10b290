#include "platform/Error.h"
#include "platform/FileWrite.h"
#include "platform/NativeFile.h"
#include "platform/PendingFile.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tabulix;
using tabulix::platform::PendingFile;
using tabulix::test::FolderEntries;
using tabulix::test::ReadTestFile;
using tabulix::test::WriteTestFile;

namespace {

void WriteAll(const PendingFile& file, const QByteArray& content) {
    ASSERT_EQ(
        platform::WriteWholeAt(file.descriptor(), content.constData(), size_t(content.size()), 0),
        0);
}

class PendingFileTest : public ::testing::TestWithParam<PendingFile::Naming> {
protected:
    QString destination() const { return fFolder.filePath(QStringLiteral("libro.xlsx")); }
    QTemporaryDir fFolder;
};

TEST_P(PendingFileTest, CommitPutsTheWholeFileInPlaceAndReplacesAnOlderOne) {
    for (const QByteArray& content : {QByteArray("first"), QByteArray("second, longer")}) {
        PendingFile file(destination(), GetParam());
        WriteAll(file, content);
        file.commit();
        EXPECT_EQ(ReadTestFile(destination()), content);
        EXPECT_EQ(FolderEntries(fFolder.path()), QStringList{QStringLiteral("libro.xlsx")});
    }
}

TEST_P(PendingFileTest, WithoutCommitNothingIsLeftAndAnOlderFileStays) {
    WriteTestFile(fFolder.path(), QStringLiteral("libro.xlsx"), "older");
    {
        PendingFile file(destination(), GetParam());
        WriteAll(file, "abandoned");
        // Unnamed, the file is not even visible while written: a killed process
        // leaves nothing.
        if (file.isUnnamed()) {
            EXPECT_EQ(FolderEntries(fFolder.path()), QStringList{QStringLiteral("libro.xlsx")});
        }
    }
    EXPECT_EQ(ReadTestFile(destination()), QByteArray("older"));
    EXPECT_EQ(FolderEntries(fFolder.path()), QStringList{QStringLiteral("libro.xlsx")});
}

TEST_P(PendingFileTest, BadDestinationsFailWithAMessage) {
    const struct {
        const char* name;
        QString path;
        const char* message;
    } cases[] = {
        {"missing folder", fFolder.filePath(QStringLiteral("no/libro.xlsx")), "No existe"},
        {"a folder", fFolder.path(), "es una carpeta"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            PendingFile file(c.path, GetParam());
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.message)))
                << error.message().toStdString();
        }
    }
}

// A program reading the old file (a workbook open elsewhere) never meets a mix: either
// the new file takes its place while the reader goes on with the old one whole, or the
// system refuses (Windows, when the reader does not share the file) and the old file
// stays as it was, told in Spanish, with nothing left behind.
TEST_P(PendingFileTest, AnOlderFileHeldOpenIsReplacedWholeOrKept) {
    WriteTestFile(fFolder.path(), QStringLiteral("libro.xlsx"), "older");
    QFile reader(destination());
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    bool replaced = false;
    try {
        PendingFile file(destination(), GetParam());
        WriteAll(file, "newer");
        file.commit();
        replaced = true;
    } catch (const Error& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("No se puede guardar el fichero")))
            << error.message().toStdString();
    }
    EXPECT_EQ(reader.readAll(), QByteArray("older"));
    reader.close();
    EXPECT_EQ(ReadTestFile(destination()), replaced ? QByteArray("newer") : QByteArray("older"));
    EXPECT_EQ(FolderEntries(fFolder.path()), QStringList{QStringLiteral("libro.xlsx")});
}

INSTANTIATE_TEST_SUITE_P(Namings, PendingFileTest,
                         ::testing::Values(PendingFile::Naming::UnnamedWherePossible,
                                           PendingFile::Naming::AlwaysNamed));

TEST(PendingFileNamingTest, UnnamedWhereTheFileSystemAllowsIt) {
    QTemporaryDir folder;
    PendingFile file(folder.filePath(QStringLiteral("libro.xlsx")));
    // Every local file system of this machine's temporary folder allows it.
    EXPECT_TRUE(file.isUnnamed());
    EXPECT_EQ(FolderEntries(folder.path()), QStringList());
}

// What a killed writer leaves behind is removed by the next one in that folder;
// what a live writer holds, and files of others, stay.
TEST(PendingFileNamingTest, StaleTemporariesOfOursAreRemovedByTheNextRun) {
    QTemporaryDir folder;
    WriteTestFile(folder.path(), QStringLiteral(".tabulix-00000000000000aa.tmp"), "stale");
    const QString held =
        WriteTestFile(folder.path(), QStringLiteral(".tabulix-00000000000000bb.tmp"), "held");
    WriteTestFile(folder.path(), QStringLiteral("datos.tmp"), "not ours");
    const int holder = platform::OpenLockFile(held);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(platform::TryLockWhole(holder), platform::LockAttempt::Locked);

    {
        PendingFile file(folder.filePath(QStringLiteral("libro.xlsx")),
                         PendingFile::Naming::AlwaysNamed);
        // The new file's own name is locked too: a second sweep leaves it alone.
        platform::RemoveStaleTemporaries(folder.path());
        EXPECT_EQ(FolderEntries(folder.path()).size(), 3);
        file.commit();
    }
    platform::CloseFile(holder);
    EXPECT_EQ(FolderEntries(folder.path()),
              (QStringList{QStringLiteral(".tabulix-00000000000000bb.tmp"),
                           QStringLiteral("datos.tmp"), QStringLiteral("libro.xlsx")}));
    platform::RemoveStaleTemporaries(folder.path());
    EXPECT_EQ(FolderEntries(folder.path()),
              (QStringList{QStringLiteral("datos.tmp"), QStringLiteral("libro.xlsx")}));
}

} // namespace
