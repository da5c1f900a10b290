/*
 * Keeps a timestamped log of lines in memory and copies each line to an open file when there is
 * one; also gives the user id as an int or as its decimal text.
 */
#include "environment/ekEntornoClass.h"

#include "environment/ekEntornoFunc.h"

#include <QDateTime>

namespace tabulix {

TAppLog TAppLog::New() {
    TAppLog log;
    log.fAbierto = false;
    return log;
}

void TAppLog::AddLog(const QString& pLog) {
    // While logging is off, lines are neither kept nor written.
    if (!fActivo)
        return;
    // The local time to the second, two spaces, "==" and then the message.
    const QString line =
        QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy HH:mm:ss")) +
        QStringLiteral(" ") + QStringLiteral(" == ") + pLog;
    flog.append(line);
    // A log must never disturb the work it records: a failed write is dropped.
    if (f && f->isOpen())
        f->write((line + QLatin1Char('\n')).toUtf8());
}

void TAppLog::Clar() {
    flog.clear();
}

// Each line ends in "\r\n", the last one included; an empty log gives an empty string.
QString TAppLog::log() const {
    QString text;
    for (const QString& line : flog)
        text += line + QStringLiteral("\r\n");
    return text;
}

int tEntornoVars::IDUSU_Int() const {
    return VariantToInt(id_User);
}

QString tEntornoVars::IDUSU_str() const {
    return QString::number(IDUSU_Int());
}

} // namespace tabulix
