#pragma once

#include "environment/ekEntornoClass.h"

#include <QDir>
#include <QString>

namespace tabulix::test {

// The program's record as start-up fills it, for a program whose per-user folder is
// folder/user/ (made here, so windows keep their place there): title "Tabulix", versions
// 1.0.0 and 1.0.0.1.
inline tSoftware TestProgram(const QString& folder) {
    tSoftware program;
    program.Title = QStringLiteral("Tabulix");
    program.VerUser = QStringLiteral("1.0.0");
    program.VerFull = QStringLiteral("1.0.0.1");
    program.DirAppLocal = QDir(folder).filePath(QStringLiteral("user/"));
    QDir().mkpath(program.DirAppLocal);
    return program;
}

} // namespace tabulix::test
