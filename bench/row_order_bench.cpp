// How fast the preview's rows are sorted and filtered, and how much memory that
// takes beside the table: every column of a CSV file is loaded, as for the preview,
// then each column is sorted both ways and a few filters are applied. Prints
// each time and the memory above the loaded table, against the file's size.
// Texts are ordered in the collation of the locale of the environment (LANG).
#include "engine/CsvColumns.h"
#include "engine/CsvSplit.h"
#include "engine/DataLoading.h"
#include "engine/DataTable.h"
#include "engine/PreviewModel.h"
#include "engine/RowOrder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <malloc.h>

using namespace tabulix;

namespace {

double MB(double bytes) {
    return bytes / 1e6;
}

// Resident and peak resident memory of the process, in bytes, from /proc.
double StatusBytes(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').first().toDouble() *
                   1024;
    return 0;
}
double Resident() {
    return StatusBytes("VmRSS:");
}
double Peak() {
    return StatusBytes("VmHWM:");
}
// From here on the peak counts from the current resident size.
void ResetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Wall and CPU time of some work: the machine may be shared, and then the wall time
// also counts the waits for a core.
struct Times {
    double wall = 0;
    double cpu = 0;
};

template <typename Work> Times Seconds(Work work) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuSeconds();
    work();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            CpuSeconds() - cpuStart};
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.csv [SEPARATOR]\n", argv[0]);
        return 2;
    }
    QCoreApplication app(argc, argv);
    // Figures with a decimal point whatever the locale that orders the texts.
    std::setlocale(LC_NUMERIC, "C");
    const QString path = QString::fromLocal8Bit(argv[1]);
    const char32_t separator =
        CsvSeparatorFromText(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(","));
    const double fileBytes = double(QFileInfo(path).size());

    RowOrder order(nullptr);
    PreviewModel model;
    malloc_trim(0);
    const double idle = Resident();

    const QStringList captions = ReadCsvHeader(path, separator);
    DataTable table;
    const Times load = Seconds([&] {
        table.open(captions);
        LoadData(table, path, separator, QList<bool>(captions.size(), true));
    });
    order.reset(&table);
    model.setSource(&table, &order);
    malloc_trim(0);
    const double loaded = Resident();
    std::printf("%s: %.1f MB, %lld rows x %d columns loaded in %.2f s; collation %s, ASCII "
                "weights %s\n",
                qPrintable(QFileInfo(path).fileName()), MB(fileBytes), qlonglong(table.rowCount()),
                table.fieldCount(), load.wall, qPrintable(QLocale::system().name()),
                TextCollation().hasAsciiFastPath() ? "used" : "not used");
    std::printf("table %.1f MB (%.2fx the file); the process holds %.1f MB above idle (%.2fx)\n\n",
                MB(double(table.memoryUsed())), double(table.memoryUsed()) / fileBytes,
                MB(loaded - idle), (loaded - idle) / fileBytes);

    std::printf("times: wall (CPU)\n%-16s %16s %16s %9s %12s\n", "column", "ascending",
                "descending", "distinct", "peak above");
    double worstPeak = 0;
    double worstSeconds = 0;
    for (int field = 0; field < table.fieldCount(); ++field) {
        ResetPeak();
        const double base = Resident();
        order.setSort(field, SortDirection::Ascending);
        const Times ascending = Seconds([&] { order.apply(); });
        order.setSort(field, SortDirection::Descending);
        const Times descending = Seconds([&] { order.apply(); });
        model.setSource(&table, &order);
        const double peak = Peak() - base;
        bool truncated = false;
        const qsizetype distinct = order.distinctValues(field, 1000, &truncated).size();
        worstPeak = std::max(worstPeak, peak);
        worstSeconds = std::max({worstSeconds, ascending.cpu, descending.cpu});
        std::printf("%-16s %6.3f (%6.3f) %6.3f (%6.3f) %8s%s %9.1f MB\n",
                    qPrintable(table.fields()[size_t(field)].label.left(16)), ascending.wall,
                    ascending.cpu, descending.wall, descending.cpu,
                    qPrintable(QString::number(distinct)), truncated ? "+" : " ", MB(peak));
    }
    order.setSort(-1, SortDirection::None);

    // Filters on the whole table: a few letters in one column, a value list on
    // another, both at once.
    struct FilterCase {
        const char* name;
        std::function<void()> set;
    };
    const int textField = std::min(2, table.fieldCount() - 1);
    const int valueField = table.fieldCount() - 2 >= 0 ? table.fieldCount() - 2 : 0;
    const QStringList someValues = order.distinctValues(valueField, 3);
    const FilterCase filters[] = {
        {"text \"ol\"", [&] { order.setTextFilter(textField, QStringLiteral("ol")); }},
        {"text \"ÍA\"", [&] { order.setTextFilter(textField, QStringLiteral("ÍA")); }},
        {"3 values",
         [&] {
             order.clearFilters();
             order.setValueFilter(valueField, someValues);
         }},
        {"both, sorted",
         [&] {
             order.setTextFilter(textField, QStringLiteral("ol"));
             order.setSort(1, SortDirection::Ascending);
         }},
    };
    std::printf("\n%-16s %16s %10s %12s\n", "filter", "time", "rows", "peak above");
    for (const FilterCase& filter : filters) {
        filter.set();
        ResetPeak();
        const double base = Resident();
        const Times seconds = Seconds([&] { order.apply(); });
        model.setSource(&table, &order);
        std::printf("%-16s %6.3f (%6.3f) %10zu %9.1f MB\n", filter.name, seconds.wall, seconds.cpu,
                    order.rows().size(), MB(Peak() - base));
        worstPeak = std::max(worstPeak, Peak() - base);
        worstSeconds = std::max(worstSeconds, seconds.cpu);
    }

    order.clearFilters();
    order.setSort(0, SortDirection::Ascending);
    order.apply();
    malloc_trim(0);
    const double settled = Resident();
    std::printf(
        "\nslowest %.3f s of CPU; sorted and shown, the process holds %.1f MB above the loaded "
        "table (%.2fx the file), %.1f MB above idle (%.2fx); the highest peak above the "
        "loaded state was %.1f MB, %.2fx the file above idle\n",
        worstSeconds, MB(settled - loaded), (settled - loaded) / fileBytes, MB(settled - idle),
        (settled - idle) / fileBytes, MB(worstPeak), (loaded - idle + worstPeak) / fileBytes);
    return 0;
}
