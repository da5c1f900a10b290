// The converter's first pass alone: the header and, over the rows read before writing,
// each column's decimal-mark and date evidence and the long lines, for the columns
// Config.ini chooses (as tabulix-convert -c CONFIG -i FILE would), plus the look at the
// separator.
// Prints the pass's wall and CPU time, to set against the whole conversion's.
#include "engine/CsvColumns.h"
#include "engine/CsvConversion.h"
#include "engine/CsvDataRows.h"
#include "engine/CsvSplit.h"
#include "platform/IniFile.h"

#include <chrono>
#include <cstdio>
#include <ctime>

using namespace tabulix;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s CONFIG.ini FILE.csv [RUNS]\n", argv[0]);
        return 2;
    }
    platform::TIniFile config(QString::fromLocal8Bit(argv[1]));
    const ConversionSettings settings(config);
    ConversionJob job;
    job.csvPath = QString::fromLocal8Bit(argv[2]);
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    const char32_t separator = CsvSeparatorFromText(settings.ReadSeparator());

    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t cpuStart = std::clock();
        const CsvColumnChoice choice = ChooseCsvColumns(job, settings);
        const DataRowsScan scan =
            ScanDataRows(choice.csvPath, separator,
                         FieldsOfSheetColumns(choice.chosen, int(choice.captions.size())),
                         int(choice.chosen.size()), {}, kRowsReadBeforeWriting);
        const bool hint = FindLikelySeparator(choice.csvPath, separator).has_value();
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        std::printf("column pass: %.3f s wall, %.3f s cpu (%lld rows, %zu columns, %lld long "
                    "lines, separator hint %s)\n",
                    wall, cpu, static_cast<long long>(scan.rows), choice.chosen.size(),
                    static_cast<long long>(scan.warnings.longLines), hint ? "yes" : "no");
    }
    return 0;
}
