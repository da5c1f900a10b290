// Drives the real main window offscreen through a large conversion and prints how
// long each step takes, how long the event loop was kept waiting (the progress
// window's painting), and the memory above the window's idle size.
//
//   window_bench CONFIG.ini [NUMBER_COLUMN TEXT_COLUMN FILTER_TEXT]
//
// CONFIG.ini is the benchmark's Config.ini (bench/convert/Config.ini with Ruta set
// to the CSV): its file, separator, ticks and sums are what the window loads.
#include "conversion/fMain.h"
#include "conversion/fPreviewGrid.h"
#include "environment/ekEntornoClass.h"
#include "platform/IniFile.h"
#include "platform/Runtime.h"
#include "widgets/ApplicationGui.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

using namespace tabulix;

namespace {

// A memory figure of this process from /proc/self/status, in MiB: VmRSS is the
// resident memory now, VmHWM its peak.
double StatusMB(const QByteArray& key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

// The longest time the event loop went without serving a 20 ms timer while a
// step ran: what the user sees as a window that stops painting.
class LoopWatch {
public:
    LoopWatch() {
        fTimer.setInterval(20);
        QObject::connect(&fTimer, &QTimer::timeout,
                         [this] { fLongest = std::max(fLongest, fSince.restart()); });
    }
    void start() {
        fLongest = 0;
        fSince.start();
        fTimer.start();
    }
    qint64 stop() {
        fTimer.stop();
        return std::max(fLongest, fSince.elapsed());
    }

private:
    QTimer fTimer;
    QElapsedTimer fSince;
    qint64 fLongest = 0;
};

double gPeakMB = 0; // the highest VmHWM seen, across the resets

// Resets VmHWM to the resident memory now, so that a step's own peak shows.
void ResetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

template <class Step> void Measure(const char* name, LoopWatch& watch, Step step) {
    const double before = StatusMB("VmRSS");
    const double peakBefore = StatusMB("VmHWM");
    ResetPeak();
    QElapsedTimer clock;
    watch.start();
    clock.start();
    step();
    const qint64 took = clock.elapsed();
    const double peak = StatusMB("VmHWM");
    std::printf("%-28s %8.3f s   event loop waited at most %5lld ms   peak +%.1f MiB\n", name,
                took / 1000.0, qlonglong(watch.stop()), std::max(0.0, peak - before));
    // The process's peak over every step, as before the reset.
    gPeakMB = std::max({gPeakMB, peakBefore, peak});
}

} // namespace

int main(int argc, char** argv) {
    platform::PrepareRuntime(); // as the program does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    widgets::TApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CONFIG.ini [NUMBER_COLUMN TEXT_COLUMN FILTER_TEXT]\n",
                     argv[0]);
        return 2;
    }
    // Grid columns, 0-based among the ticked ones: one of numbers, one of texts.
    const int numberColumn = argc > 2 ? std::atoi(argv[2]) : 0;
    const int textColumn = argc > 3 ? std::atoi(argv[3]) : 1;
    const QString filterText = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral("a");

    QTemporaryDir folder;
    tSoftware program;
    program.Title = QStringLiteral("Tabulix");
    program.VerUser = QStringLiteral("bench");
    program.DirAppLocal = folder.filePath(QStringLiteral("user/"));
    QDir().mkpath(program.DirAppLocal);
    // The window writes its choices back at close: a copy keeps the benchmark's own.
    const QString configPath = folder.filePath(QStringLiteral("Config.ini"));
    QFile::copy(QString::fromLocal8Bit(argv[1]), configPath);
    platform::TIniFile config(configPath);
    const QString csv = config.ReadString(QStringLiteral("Fichero"), QStringLiteral("Ruta"), {});
    const double csvMB = double(QFileInfo(csv).size()) / (1 << 20);

    TMainServices services;
    services.config = &config;
    services.workbookFolder = folder.path();
    services.software = &program;
    services.openDocument = [](const QString&) { return true; };
    TMain window(services);
    window.show();
    QCoreApplication::processEvents();
    const double idleMB = StatusMB("VmRSS");
    std::printf("CSV %s: %.1f MiB; window idle at %.1f MiB\n", qPrintable(csv), csvMB, idleMB);

    LoopWatch watch;
    // A large file's first rows show at once, painted; the rest load behind them while
    // the event loop runs.
    Measure("show \"Datos\" (first rows)", watch, [&] {
        window.cxPageControl1->setCurrentWidget(window.tabDatos);
        window.view->viewport()->repaint();
    });
    Measure("every row loaded", watch, [&] {
        while (window.isLoadingData())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    });
    std::printf("   %lld rows x %d columns\n", qlonglong(window.clDatos().rowCount()),
                window.clDatos().fieldCount());
    std::printf("   held above idle %.1f MiB (the table %.1f MiB)\n", StatusMB("VmRSS") - idleMB,
                double(window.clDatos().memoryUsed()) / (1 << 20));
    Measure("sort numbers ascending", watch, [&] { window.view->cycleSort(numberColumn); });
    Measure("sort numbers descending", watch, [&] { window.view->cycleSort(numberColumn); });
    Measure("sort texts ascending", watch, [&] { window.view->cycleSort(textColumn); });
    Measure("back to file order", watch,
            [&] { window.view->sortBy(textColumn, SortDirection::None); });
    Measure("filter by text", watch, [&] { window.view->filterByText(textColumn, filterText); });
    std::printf("   %zu rows shown\n", window.view->rowOrder().size());
    Measure("clear the filter", watch, [&] { window.view->clearFilters(); });
    const double aboveIdle = std::max(gPeakMB, StatusMB("VmHWM")) - idleMB;
    std::printf("peak memory above idle: %.1f MiB = %.2f x the CSV\n", aboveIdle,
                aboveIdle / csvMB);
    Measure("Generar Excel", watch, [&] { window.btnExcel->click(); });
    std::printf("workbook: %s (%.1f MB)\n", qPrintable(window.lastWorkbook()),
                double(QFileInfo(window.lastWorkbook()).size()) / 1e6);
    return 0;
}
