/*
 * Builds executables and ELF files with a chosen version block for tests by running objcopy,
 * failing the current test through gtest assertions when objcopy does not finish or exits with an
 * error. Both builders first write the block's bytes to a file beside the target, then hand that
 * file to objcopy by path.
 */
#include "support/VersionBlockFiles.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace tabulix::test {
namespace {

const QString kSection = QStringLiteral(".tabulix_version");

void runObjcopy(const QStringList& arguments) {
    QProcess objcopy;
    objcopy.start(QStringLiteral("objcopy"), arguments);
    // Waits at most 60 seconds; objcopy's standard error goes into the failure message.
    ASSERT_TRUE(objcopy.waitForFinished(60000)) << "objcopy did not finish";
    ASSERT_EQ(objcopy.exitCode(), 0) << objcopy.readAllStandardError().toStdString();
}

// The file is closed when it goes out of scope here, so objcopy sees the whole content. For target
// "out.exe" the block goes to "out.exe.block".
QString writeContent(const QByteArray& content, const QString& target) {
    const QString path = target + QStringLiteral(".block");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

} // namespace

void CopyWithVersionBlock(const QString& base, const QByteArray& content, const QString& target) {
    // Removing the section first drops any block that base already carries; with empty content
    // nothing is added back, so the copy has no version block.
    QStringList arguments{QStringLiteral("--remove-section"), kSection};
    if (!content.isEmpty())
        arguments << QStringLiteral("--add-section")
                  << kSection + QLatin1Char('=') + writeContent(content, target)
                  << QStringLiteral("--set-section-flags")
                  << kSection + QStringLiteral("=contents,readonly");
    arguments << base << target;
    runObjcopy(arguments);
}

// With "-I binary", the whole block file becomes the content of one section.
void ElfObjectWithVersionBlock(const QString& bfdTarget, const QByteArray& content,
                               const QString& target) {
    // objcopy names the data section of a raw input ".data".
    runObjcopy({QStringLiteral("-I"), QStringLiteral("binary"), QStringLiteral("-O"), bfdTarget,
                QStringLiteral("--rename-section"), QStringLiteral(".data=") + kSection,
                writeContent(content, target), target});
}

} // namespace tabulix::test
