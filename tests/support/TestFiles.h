#pragma once

#include "support/stand_in/StandInRecord.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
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

// The tests' stand-in program (support/stand_in) copied to folder under name, ready to
// run: it waits with a number for its only argument, otherwise it writes the path it ran
// as and its arguments to the file kStandInRecord names. Returns its path.
inline QString CopyStandIn(const QString& folder, const QString& name) {
    const QString path = QDir(folder).filePath(name);
    QFile::remove(path);
    if (!QFile::copy(QStringLiteral(TABULIX_STAND_IN), path))
        throw std::runtime_error("cannot copy the stand-in to " + path.toStdString());
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return path;
}

// What a stand-in wrote: the path it ran as, then one line per argument.
inline QStringList StandInRecord(const QString& record) {
    QStringList lines = QString::fromUtf8(ReadTestFile(record)).split(u'\n');
    lines.removeLast(); // after the last line's end
    return lines;
}

// The names of the entries of a folder, hidden ones included.
inline QStringList FolderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace tabulix::test
