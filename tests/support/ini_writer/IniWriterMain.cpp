// A child process for the INI store tests: it writes through TIniFile the way the
// program does, so that a test can kill it halfway through a write or run two of
// them at once. Its modes are described in support/IniWriterChild.h.

#include "platform/Error.h"
#include "platform/IniFile.h"
#include "support/IniWriterChild.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/resource.h>

using tabulix::platform::TIniFile;

namespace {

// A write past the limit ends the process with SIGXFSZ, at a chosen byte.
void LimitFileSize(long long bytes) {
    const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        std::perror("setrlimit");
        std::exit(2);
    }
}

int Cycle(TIniFile& ini, const QString& section, int count) {
    for (int round = 1;; ++round)
        ini.ReplaceSection(section, tabulix::test::IniCycleEntries(count, round));
}

int Keys(TIniFile& ini, const QString& section, const QString& prefix, int count) {
    for (int i = 0; i < count; ++i)
        ini.WriteString(section, prefix + QString::number(i),
                        tabulix::test::IniKeysValue(prefix, i));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "cycle") == 0) {
            if (argc == 6)
                LimitFileSize(std::strtoll(argv[5], nullptr, 10));
            TIniFile ini(QString::fromLocal8Bit(argv[2]));
            return Cycle(ini, QString::fromUtf8(argv[3]), std::atoi(argv[4]));
        }
        if (argc == 6 && std::strcmp(argv[1], "keys") == 0) {
            TIniFile ini(QString::fromLocal8Bit(argv[2]));
            return Keys(ini, QString::fromUtf8(argv[3]), QString::fromUtf8(argv[4]),
                        std::atoi(argv[5]));
        }
    } catch (const tabulix::Error& error) {
        std::fprintf(stderr, "%s\n", error.message().toUtf8().constData());
        return 1;
    }
    std::fprintf(
        stderr,
        "usage: %s cycle FILE SECTION COUNT [MAX_FILE_BYTES] | keys FILE SECTION PREFIX COUNT\n",
        argv[0]);
    return 2;
}
