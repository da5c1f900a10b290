/*
 * Tests the platform layer over file descriptors: the facts read from a path and from an open
 * descriptor, reading to end of file, whole-file locks, removal of lock files nobody holds,
 * positional writes through a PendingFile, and the read-only and non-regular checks. Failing calls
 * return false or a negative descriptor and leave errno set, which the tests compare with ENOENT.
 */
#include "platform/FileChecks.h"
#include "platform/FileWrite.h"
#include "platform/NativeFile.h"
#include "platform/PendingFile.h"
#include "support/TestFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>

using namespace tabulix;
using namespace tabulix::platform;
using tabulix::test::ReadTestFile;
using tabulix::test::WriteTestFile;

namespace {

TEST(NativeFileTest, FactsOfAPathAndOfItsOpenFileAgree) {
    QTemporaryDir folder;
    const QString path = WriteTestFile(folder.path(), QStringLiteral("datos.csv"), "a;b\n");
    const QString other = WriteTestFile(folder.path(), QStringLiteral("otros.csv"), "a;b\n");

    FileFacts named;
    ASSERT_TRUE(PathFacts(path, named));
    EXPECT_EQ(named.kind, FileKind::Regular);
    // "a;b\n" is 4 bytes.
    EXPECT_EQ(named.size, 4);
    EXPECT_FALSE(named.writeProtected);
    EXPECT_EQ(named.modifiedSeconds, QFileInfo(path).lastModified().toSecsSinceEpoch());

    const int descriptor = OpenForReading(path, ReadingOrder::Sequential);
    ASSERT_GE(descriptor, 0);
    FileFacts open;
    ASSERT_TRUE(DescriptorFacts(descriptor, open));
    // isSameFile compares identity, not content: the other file has the same bytes, yet the test
    // expects it to differ.
    EXPECT_TRUE(open.isSameFile(named));
    EXPECT_EQ(open.size, named.size);
    EXPECT_EQ(open.modifiedNanoseconds, named.modifiedNanoseconds);
    char bytes[16] = {};
    // The first read gets all 4 bytes; the second returns 0 at end of file.
    EXPECT_EQ(ReadSome(descriptor, bytes, sizeof bytes), 4);
    EXPECT_EQ(QByteArray(bytes, 4), QByteArray("a;b\n"));
    EXPECT_EQ(ReadSome(descriptor, bytes, sizeof bytes), 0);
    CloseFile(descriptor);

    FileFacts another;
    ASSERT_TRUE(PathFacts(other, another));
    EXPECT_FALSE(another.isSameFile(named));
    FileFacts folderFacts;
    ASSERT_TRUE(PathFacts(folder.path(), folderFacts));
    EXPECT_EQ(folderFacts.kind, FileKind::Folder);
    FileFacts missing;
    EXPECT_FALSE(PathFacts(folder.filePath(QStringLiteral("no.csv")), missing));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_LT(OpenForReading(folder.filePath(QStringLiteral("no.csv"))), 0);
    EXPECT_EQ(errno, ENOENT);
}

// The lock that keeps two writers apart, and the sweep that tells a live writer's file
// from a dead one's by it.
TEST(NativeFileTest, ALockIsExclusiveUntilItsHolderLetsGo) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Config.ini.lock"));
    const int holder = OpenLockFile(path);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(TryLockWhole(holder), LockAttempt::Locked);
    const int waiter = OpenLockFile(path);
    ASSERT_GE(waiter, 0);
    // A second descriptor on the same path is refused while the first holds the lock, even in the
    // same process.
    EXPECT_EQ(TryLockWhole(waiter), LockAttempt::Busy);
    // A file that a descriptor holds locked is left in place.
    RemoveUnlessLocked(path);
    EXPECT_TRUE(QFileInfo::exists(path));

    // Closing the holder releases its lock, so the waiter's next try succeeds.
    CloseFile(holder);
    EXPECT_EQ(TryLockWhole(waiter), LockAttempt::Locked);
    // The path is deleted while the waiter still holds the file open.
    RemoveOpenFile(waiter, path);
    CloseFile(waiter);
    EXPECT_FALSE(QFileInfo::exists(path));

    // Nobody holds it: swept.
    WriteTestFile(folder.path(), QStringLiteral("Config.ini.lock"), "");
    RemoveUnlessLocked(path);
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(NativeFileTest, AWriteAtAnOffsetLeavesThePositionAlone) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("libro.xlsx"));
    {
        PendingFile file(path);
        ASSERT_EQ(WriteWhole(file.descriptor(), "abc", 3), 0);
        // Writing "X" at offset 0 leaves the position after "abc", so "d" lands at offset 3: abc,
        // then Xbc, then Xbcd.
        ASSERT_EQ(WriteWholeAt(file.descriptor(), "X", 1, 0), 0);
        ASSERT_EQ(WriteWhole(file.descriptor(), "d", 1), 0);
        // The content is checked only after the PendingFile has been committed and its block has
        // ended.
        file.commit();
    }
    EXPECT_EQ(ReadTestFile(path), QByteArray("Xbcd"));
}

TEST(FileChecksTest, ReadOnlyFilesAndWhatIsNoFile) {
    QTemporaryDir folder;
    const QString writable = WriteTestFile(folder.path(), QStringLiteral("libro.xlsx"), "x");
    const QString readOnly = WriteTestFile(folder.path(), QStringLiteral("fijo.xlsx"), "x");
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                    QFileDevice::ReadOther));
    const struct {
        const char* name;
        QString path;
        bool readOnly;
        const char* kindText;
    } cases[] = {
        {"writable file", writable, false, ""},
        {"read-only file", readOnly, true, ""},
        {"folder", folder.path(), false, "es una carpeta"},
        {"missing", folder.filePath(QStringLiteral("no.xlsx")), false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsReadOnlyFile(c.path), c.readOnly);
        EXPECT_EQ(NonRegularPathText(c.path), QString::fromUtf8(c.kindText));
    }
    // Restores the owner's write bit once the checks are done.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace
