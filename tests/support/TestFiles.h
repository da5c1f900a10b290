#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <stdexcept>

namespace tabulix::test {

// Writes content to name inside folder and returns the file's path.
inline QString WriteTestFile(const QString& folder, const QString& name,
                             const QByteArray& content) {
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        throw std::runtime_error("cannot write test file " + path.toStdString());
    return path;
}

inline QByteArray ReadTestFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read test file " + path.toStdString());
    return file.readAll();
}

// An executable "Runner.exe" in folder that writes the words it was given (its own
// path first), one a line, into received once it has them all. Returns its path.
inline QString WriteRecordingRunner(const QString& folder, const QString& received) {
    const QString runner = WriteTestFile(
        folder, QStringLiteral("Runner.exe"),
        QStringLiteral("#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > "
                       "'%1.tmp' && mv '%1.tmp' '%1'\n")
            .arg(received)
            .toUtf8());
    QFile::setPermissions(runner, QFile::permissions(runner) | QFileDevice::ExeOwner);
    return runner;
}

// The names of the entries of a folder, hidden ones included.
inline QStringList FolderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace tabulix::test
