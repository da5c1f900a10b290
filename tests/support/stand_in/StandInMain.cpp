// A program that the tests start in place of a real one, the same way on every system:
// with a number as its only argument it waits that many seconds (a program still running);
// otherwise it writes its own path and its arguments, one per line, to the
// file that kStandInRecord names, whole or not at all (a setup, the runner).
#include "support/stand_in/StandInRecord.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QThread>

int main(int argc, char* argv[]) {
    const QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    bool isNumber = false;
    const int seconds = arguments.size() == 2 ? arguments[1].toInt(&isNumber) : 0;
    if (isNumber) {
        QThread::sleep(static_cast<unsigned long>(seconds));
        return 0;
    }
    const QString record = qEnvironmentVariable(tabulix::test::kStandInRecord);
    if (record.isEmpty())
        return 0;
    QSaveFile file(record);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(QCoreApplication::applicationFilePath().toUtf8() + '\n');
    for (const QString& argument : arguments.mid(1))
        file.write(argument.toUtf8() + '\n');
    return file.commit() ? 0 : 1;
}
