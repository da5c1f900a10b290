/*
 * Both openers start xdg-open detached through StartProgram and report only whether it started; a
 * document's path is made absolute first.
 */
#include "platform/Shell.h"

#include "platform/Process.h"

#include <QFileInfo>

namespace tabulix::platform {
namespace {

bool openWithDesktop(const QString& argument) {
    return StartProgram(QStringLiteral("xdg-open"), {argument}, false).started;
}

} // namespace

bool OpenUrl(const QString& url) {
    return openWithDesktop(url);
}

bool OpenDocument(const QString& path) {
    return openWithDesktop(QFileInfo(path).absoluteFilePath());
}

} // namespace tabulix::platform
