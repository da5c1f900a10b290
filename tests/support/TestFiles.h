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

// The names of the entries of a folder, hidden ones included.
inline QStringList FolderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace tabulix::test
