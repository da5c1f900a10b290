// How much memory the preview table needs for a CSV file: every column loaded, as
// the window does when the user ticks them all. Prints the table's own bytes and
// the process's peak, each against the file's size.
#include "engine/CsvColumns.h"
#include "engine/CsvSplit.h"
#include "engine/DataLoading.h"
#include "engine/DataTable.h"
#include "platform/Runtime.h"

#include <QFileInfo>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>

using namespace tabulix;

int main(int argc, char** argv) {
    platform::PrepareRuntime(); // as the program does
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.csv [SEPARATOR]\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const char32_t separator =
        CsvSeparatorFromText(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(","));
    const double fileBytes = double(QFileInfo(path).size());

    const auto start = std::chrono::steady_clock::now();
    const QStringList captions = ReadCsvHeader(path, separator);
    DataTable table;
    // Duplicate names would be refused; numbered captions load every column whatever the header.
    QStringList unique;
    for (qsizetype i = 0; i < captions.size(); ++i)
        unique << QStringLiteral("c%1").arg(i);
    table.open(unique);
    LoadData(table, path, separator, QList<bool>(captions.size(), true));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double peakBytes = double(usage.ru_maxrss) * 1024;
    std::printf("%lld rows x %d columns loaded in %.2f s\n", qlonglong(table.rowCount()),
                table.fieldCount(), seconds);
    std::printf("file %.1f MB; table %.1f MB (%.2f x the file); process peak %.1f MB (%.2f x)\n",
                fileBytes / 1e6, double(table.memoryUsed()) / 1e6,
                double(table.memoryUsed()) / fileBytes, peakBytes / 1e6, peakBytes / fileBytes);
    return 0;
}
