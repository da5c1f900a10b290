// Runner.exe: installs a downloaded setup once the program that fetched it has ended.
// Tabulix copies it to Runner_temp.exe and starts that copy while closing, so the
// setup may replace Runner.exe itself.
#include "platform/Runtime.h"
#include "update/Runner.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    tabulix::platform::PrepareRuntime();
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return tabulix::RunRunner(arguments, QCoreApplication::applicationDirPath());
}
