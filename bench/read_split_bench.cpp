// Reads a CSV file with TextFileReader and splits every line with CsvSplitter, the
// way the data loader does, and reports the speed in MB/s (10^6 bytes of the file
// a second of wall time). The counts are printed so that no work can be left out.
// The CPU time of the process is printed too: on a busy machine the wall time
// also counts the waits for a core, the CPU time does not.
//
// Usage: read_split_bench FILE [RUNS] [SEPARATOR]
// Each run reads the whole file again; with more than one run the median is printed last.

#include "engine/CsvSplit.h"
#include "platform/Error.h"
#include "platform/TextFileReader.h"

#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <vector>

namespace {

struct Counts {
    std::uint64_t lines = 0;
    std::uint64_t fields = 0;
    std::uint64_t fieldBytes = 0; // bytes of all fields, after decoding and unquoting
};

struct RunResult {
    Counts counts;
    std::int64_t fileBytes = 0;
    double seconds = 0;    // wall time
    double cpuSeconds = 0; // time on a core, user and system
    double megabytesPerSecond() const { return fileBytes / 1e6 / seconds; }
};

double ProcessCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

RunResult ReadAndSplit(const QString& path, char32_t separator) {
    RunResult result;
    const double cpuStart = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    tabulix::platform::TextFileReader reader(path);
    tabulix::CsvSplitter splitter(separator);
    std::string_view line;
    while (reader.readLine(line)) {
        ++result.counts.lines;
        const std::vector<std::string_view>& fields = splitter.split(line);
        result.counts.fields += fields.size();
        for (const std::string_view field : fields) {
            result.counts.fieldBytes += field.size();
        }
    }
    result.fileBytes = reader.fileSize();
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.cpuSeconds = ProcessCpuSeconds() - cpuStart;
    return result;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "Uso: %s FICHERO [VECES] [SEPARADOR]\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::atoi(argv[2]) : 1;
    if (runs < 1) {
        std::fprintf(stderr, "VECES debe ser 1 o más\n");
        return 2;
    }
    const char32_t separator =
        argc > 3 ? tabulix::CsvSeparatorFromText(QString::fromLocal8Bit(argv[3])) : U',';

    std::vector<double> speeds;
    try {
        for (int run = 1; run <= runs; ++run) {
            const RunResult result = ReadAndSplit(path, separator);
            std::printf("run %d: %lld bytes, %llu lines, %llu fields, %llu field bytes, "
                        "%.3f s, %.1f MB/s (CPU %.3f s, %.1f MB/s)\n",
                        run, static_cast<long long>(result.fileBytes),
                        static_cast<unsigned long long>(result.counts.lines),
                        static_cast<unsigned long long>(result.counts.fields),
                        static_cast<unsigned long long>(result.counts.fieldBytes), result.seconds,
                        result.megabytesPerSecond(), result.cpuSeconds,
                        result.fileBytes / 1e6 / result.cpuSeconds);
            std::fflush(stdout);
            speeds.push_back(result.megabytesPerSecond());
        }
    } catch (const tabulix::Error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    if (runs > 1) {
        std::sort(speeds.begin(), speeds.end());
        const double median =
            runs % 2 == 1 ? speeds[runs / 2] : (speeds[runs / 2 - 1] + speeds[runs / 2]) / 2;
        std::printf("median of %d runs: %.1f MB/s\n", runs, median);
    }
    return 0;
}
