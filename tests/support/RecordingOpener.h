#pragma once

#include "support/ScopedEnvironmentVariable.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <stdexcept>

namespace tabulix::test {

// A desktop opener of our own, first on PATH while the object lives: it writes the
// argument it was given to a file, so a test sees exactly what the desktop would
// have opened.
class RecordingOpener {
public:
    RecordingOpener() {
        QFile opener(fDir.filePath(QStringLiteral("xdg-open")));
        if (!fDir.isValid() || !opener.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the test's opener");
        opener.write(
            QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1.tmp' && mv '%1.tmp' '%1'\n")
                .arg(openedFile())
                .toUtf8());
        opener.close();
        opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner);
        fPath.emplace("PATH", fDir.path().toUtf8() + ':' + qgetenv("PATH"));
    }

    // A folder of the test's own, the opener's.
    QString folder() const { return fDir.path(); }

    // What the opener was asked to open, taken so that the next call waits for the
    // next one; empty after ten seconds without an answer. Events are served meanwhile.
    QString takeOpened() {
        if (!QTest::qWaitFor([&] { return QFile::exists(openedFile()); }, 10000))
            return QString();
        QFile file(openedFile());
        file.open(QIODevice::ReadOnly);
        const QString text = QString::fromUtf8(file.readAll());
        file.remove();
        return text;
    }

private:
    QString openedFile() const { return fDir.filePath(QStringLiteral("abierto")); }

    QTemporaryDir fDir;
    std::optional<ScopedEnvironmentVariable> fPath;
};

} // namespace tabulix::test
