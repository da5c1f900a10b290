// Replays the saved corpus of every fuzz target (tests/fuzz/corpus/<name>/)
// through the same function the fuzz program runs, so that the sanitized suite
// catches a regression on any input fuzzing once found interesting.
#include "fuzz/FuzzTargets.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tabulix::fuzz::CheckFailure;
using tabulix::fuzz::Targets;

QDir CorpusRoot() {
    return QDir(QStringLiteral(TABULIX_SOURCE_DIR "/tests/fuzz/corpus"));
}

std::vector<std::string> TargetNames() {
    std::vector<std::string> names;
    for (const auto& [name, function] : Targets()) {
        names.push_back(name);
    }
    return names;
}

// A failed check throws instead of aborting, so one bad input fails the test with
// its file named and the others still run.
class FuzzCorpusReplay : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { tabulix::fuzz::ThrowOnCheckFailure() = true; }
    void TearDown() override { tabulix::fuzz::ThrowOnCheckFailure() = false; }
};

TEST_P(FuzzCorpusReplay, EverySavedInputKeepsTheChecks) {
    const tabulix::fuzz::FuzzFunction target = Targets().at(GetParam());
    const QDir corpus(CorpusRoot().filePath(QString::fromStdString(GetParam())));
    const QStringList files = corpus.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty()) << "no saved corpus in " << corpus.path().toStdString();
    for (const QString& name : files) {
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QByteArray input = file.readAll();
        try {
            target(reinterpret_cast<const uint8_t*>(input.constData()),
                   static_cast<size_t>(input.size()));
        } catch (const CheckFailure& failure) {
            ADD_FAILURE() << name.toStdString() << ": " << failure.what();
        } catch (const std::exception& error) {
            ADD_FAILURE() << name.toStdString() << ": exception " << error.what();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpusReplay, ::testing::ValuesIn(TargetNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

// A corpus folder whose target is gone (or misspelt) would silently never run.
TEST(FuzzCorpus, EveryCorpusFolderHasItsTarget) {
    const QStringList folders = CorpusRoot().entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_FALSE(folders.isEmpty());
    for (const QString& folder : folders) {
        EXPECT_TRUE(Targets().contains(folder.toStdString()))
            << "tests/fuzz/corpus/" << folder.toStdString() << " has no registered target";
    }
}

} // namespace
