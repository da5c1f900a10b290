/*
 * Builds the system-independent part of PendingFile. The constructor checks the destination's
 * folder, sweeps stale temporaries there and then hands over to the system's create(). The failure
 * helpers turn error numbers into Spanish Error messages. Every temporary name shares one prefix
 * and suffix, so a single pattern finds them all.
 */
#include "platform/PendingFile.h"

#include "platform/Error.h"
#include "platform/NativeFile.h"
#include "platform/SpanishText.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>

namespace tabulix::platform {

namespace {

const QLatin1String kPrefix(".tabulix-");
const QLatin1String kSuffix(".tmp");

} // namespace

// A hidden name, short enough for any folder whatever the destination's name.
QString PendingFile::temporaryName() {
    // 64 random bits written as 16 zero-padded hex digits, so every name is 9 + 16 + 4 = 29
    // characters long.
    return kPrefix +
           QStringLiteral("%1").arg(QRandomGenerator::global()->generate64(), 16, 16,
                                    QLatin1Char('0')) +
           kSuffix;
}

void RemoveStaleTemporaries(const QString& folder) {
    // QDir::Hidden is needed because the leading dot hides these names on Unix. Only files match,
    // never folders.
    const QStringList names =
        QDir(folder).entryList({kPrefix + QLatin1Char('*') + kSuffix}, QDir::Files | QDir::Hidden);
    for (const QString& name : names)
        RemoveUnlessLocked(QDir(folder).filePath(name));
}

PendingFile::PendingFile(const QString& destination, Naming naming) {
    const QFileInfo info(destination);
    fDestination = info.absoluteFilePath();
    fFolder = info.absolutePath();
    // The folder is checked first, so a missing folder is reported even when the destination's own
    // state is unknown.
    if (!QFileInfo(fFolder).isDir())
        throw Error(
            QStringLiteral("No existe la carpeta «%1».").arg(QDir::toNativeSeparators(fFolder)));
    if (info.isDir())
        throw Error(QStringLiteral("«%1» es una carpeta, no un fichero.")
                        .arg(QDir::toNativeSeparators(fDestination)));
    RemoveStaleTemporaries(fFolder);
    create(naming);
}

void PendingFile::failCreating(int error) const {
    throw Error(QStringLiteral("No se puede crear un fichero en la carpeta «%1»: %2")
                    .arg(QDir::toNativeSeparators(fFolder), SystemErrorText(error)));
}

void PendingFile::failSaving() const {
    throw Error(QStringLiteral("No se puede guardar el fichero «%1»: %2")
                    .arg(QDir::toNativeSeparators(fDestination), SystemErrorText(errno)));
}

} // namespace tabulix::platform
