/*
 * Supplies the POSIX sources of system facts: the usual machine-id and os-release paths, tried in
 * the given order; the host name; and a locale taken from the environment.
 */
#include "platform/SystemFacts.h"

#include <QSysInfo>

namespace tabulix::platform {

QString ReadMachineId() {
    return ReadMachineId(
        {QStringLiteral("/etc/machine-id"), QStringLiteral("/var/lib/dbus/machine-id")});
}

QString ReadOsProductId() {
    return ReadOsProductId(
        {QStringLiteral("/etc/os-release"), QStringLiteral("/usr/lib/os-release")});
}

QString ComputerName() {
    return QSysInfo::machineHostName().left(15);
}

QLocale EnvironmentLocale(const char* category) {
    // The first non-empty variable wins, in this order: LC_ALL, the given category, then LANG. For
    // example, with LC_ALL unset and LC_NUMERIC=de_DE, the result is QLocale("de_DE"); with none
    // set, the C locale.
    for (const char* variable : {"LC_ALL", category, "LANG"})
        if (const QString name = qEnvironmentVariable(variable); !name.isEmpty())
            return QLocale(name);
    return QLocale::c();
}

} // namespace tabulix::platform
