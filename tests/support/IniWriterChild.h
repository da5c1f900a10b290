#pragma once

#include "platform/IniFile.h"

#include <QList>
#include <QString>

namespace tabulix::test {

// What the INI writer helper program (ini_writer/) and the tests that start it
// agree on: the modes on its command line and the content it writes.
//
//   tabulix_ini_writer cycle FILE SECTION COUNT [MAX_FILE_BYTES]
//       rewrites SECTION with IniCycleEntries(COUNT, round) for round 1, 2, 3, ...
//       until it is killed. With MAX_FILE_BYTES the system kills it (SIGXFSZ) as
//       soon as a write would make any file longer: halfway through its first write.
//   tabulix_ini_writer keys FILE SECTION PREFIX COUNT
//       writes keys PREFIX0 .. PREFIX<COUNT-1>, one WriteString each, with
//       IniKeysValue(PREFIX, i) as value; exit code 0 when all were written.

// The two contents the cycle mode alternates between: an even round gives one, an
// odd round the other. Long values make each write big enough to be killed halfway.
inline QList<platform::TIniFile::Entry> IniCycleEntries(int count, int round) {
    const QString filler(120, round % 2 == 0 ? QChar(u'a') : QChar(u'b'));
    QList<platform::TIniFile::Entry> entries;
    entries.reserve(count);
    for (int i = 0; i < count; ++i)
        entries.append({QStringLiteral("Columna %1").arg(i), filler + QString::number(i)});
    return entries;
}

inline QString IniKeysValue(const QString& prefix, int i) {
    return prefix + QStringLiteral(" valor ") + QString::number(i);
}

} // namespace tabulix::test
