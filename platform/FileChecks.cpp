/*
 * Turns a file's kind into the Spanish phrase a message needs, and tells whether a regular file
 * may not be replaced. Both rest on PathFacts; the read-only test also rests on FileWriteRefusal.
 */
#include "platform/FileChecks.h"

namespace tabulix::platform {

QString NonRegularKindText(FileKind kind) {
    switch (kind) {
    case FileKind::Regular:
        return {};
    case FileKind::Folder:
        return QStringLiteral("es una carpeta");
    case FileKind::Device:
        return QStringLiteral("es un dispositivo");
    case FileKind::Pipe:
        return QStringLiteral("es una tubería con nombre (FIFO)");
    case FileKind::Socket:
        return QStringLiteral("es un socket");
    case FileKind::Other:
        break;
    }
    // Other, and any value outside the enum, falls through to this generic phrase.
    return QStringLiteral("es un objeto especial del sistema");
}

QString NonRegularPathText(const QString& path) {
    FileFacts facts;
    if (path.isEmpty() || !PathFacts(path, facts))
        return {};
    return NonRegularKindText(facts.kind);
}

bool IsReadOnlyFile(const QString& path) {
    FileFacts facts;
    if (!PathFacts(path, facts) || facts.kind != FileKind::Regular)
        return false;
    return facts.writeProtected || FileWriteRefusal(path) != 0;
}

} // namespace tabulix::platform
