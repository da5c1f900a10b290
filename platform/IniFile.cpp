#include "platform/IniFile.h"

#include "platform/Error.h"
#include "platform/IniDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

#include <optional>
#include <utility>

namespace tabulix::platform {

namespace {

// The private-profile functions never return more of a value than this.
constexpr qsizetype kMaxValueLength = 2047;
// Another writer holds the lock only for one read-modify-write of a small file.
constexpr int kLockTimeoutMs = 10000;

Error WriteError(const QString& fileName, const QString& reason) {
    return Error(QStringLiteral("No se puede escribir el fichero de configuración «%1»: %2")
                     .arg(QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath()),
                          reason));
}

// Reads have no error of their own: a file that is missing or cannot be read
// reads as empty, so every key gives its default.
IniDocument LoadForReading(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return IniDocument();
    return IniDocument::Parse(file.readAll());
}

QString CutValue(const QString& value) { return value.left(kMaxValueLength); }

// One locked read-modify-write. edit changes the document and says whether it
// changed anything; nothing is written when it did not. The new content replaces
// the file in one rename, so a reader or a crash never meets a half-written file.
template <typename Edit> void ModifyFile(const QString& fileName, Edit edit) {
    const QFileInfo info(fileName);
    if (!info.absoluteDir().exists())
        throw WriteError(fileName, QStringLiteral("la carpeta «%1» no existe")
                                       .arg(QDir::toNativeSeparators(info.absolutePath())));
    if (info.isDir())
        throw WriteError(fileName, QStringLiteral("en su lugar hay una carpeta"));

    QLockFile lock(fileName + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockTimeoutMs)) {
        throw WriteError(fileName, lock.error() == QLockFile::LockFailedError
                                       ? QStringLiteral("otro proceso lo está modificando")
                                       : QStringLiteral("no se puede crear su fichero de bloqueo"));
    }

    QByteArray before;
    const bool existed = info.exists();
    QFileDevice::Permissions permissions;
    if (existed) {
        QFile current(fileName);
        // Writing without the current content would lose every other entry.
        if (!current.open(QIODevice::ReadOnly))
            throw WriteError(fileName, QStringLiteral("no se puede leer su contenido actual"));
        before = current.readAll();
        permissions = current.permissions();
    }

    IniDocument document = IniDocument::Parse(before);
    if (!edit(document))
        return;
    const QByteArray after = document.toBytes();
    if (existed && after == before)
        return;

    QSaveFile save(fileName);
    if (!save.open(QIODevice::WriteOnly))
        throw WriteError(fileName,
                         QStringLiteral("no se puede crear un fichero temporal en su carpeta"));
    if (save.write(after) != after.size() || !save.commit())
        throw WriteError(fileName, QStringLiteral("no se ha podido completar la escritura"));
    // The replacement is a new file; it keeps the permissions the user gave the old one.
    if (existed && QFile::permissions(fileName) != permissions)
        QFile::setPermissions(fileName, permissions);
}

void RequireStorableKey(const QString& fileName, const QString& key) {
    // Written anyway, such a key would read back as another key, a comment or a
    // section line, and could take the keys after it into the wrong section.
    if (!TIniFile::IsStorableKey(key))
        throw WriteError(fileName, QStringLiteral("el nombre «%1» no puede ser una clave (no puede "
                                                  "contener «=» ni empezar por «;», «#» o «[»)")
                                       .arg(IniDocument::CleanName(key)));
}

} // namespace

TIniFile::TIniFile(QString fileName) : fFileName(std::move(fileName)) {}

QString TIniFile::ComparableName(const QString& name) { return IniDocument::ComparableName(name); }

bool TIniFile::IsStorableKey(const QString& key) {
    const QString clean = IniDocument::CleanName(key);
    if (clean.contains(u'='))
        return false;
    return !(clean.startsWith(u';') || clean.startsWith(u'#') || clean.startsWith(u'['));
}

QString TIniFile::ReadString(const QString& section, const QString& key,
                             const QString& def) const {
    const std::optional<QString> value = LoadForReading(fFileName).value(section, key);
    return CutValue(value.value_or(def));
}

QStringList TIniFile::ReadSection(const QString& section) const {
    QStringList keys;
    for (const Entry& entry : LoadForReading(fFileName).entries(section))
        keys.append(entry.first);
    return keys;
}

QList<TIniFile::Entry> TIniFile::ReadSectionValues(const QString& section) const {
    QList<Entry> entries = LoadForReading(fFileName).entries(section);
    for (Entry& entry : entries)
        entry.second = CutValue(entry.second);
    return entries;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    RequireStorableKey(fFileName, key);
    ModifyFile(fFileName, [&](IniDocument& document) {
        document.setValue(section, key, value);
        return true;
    });
}

void TIniFile::ReplaceSection(const QString& section, const QList<Entry>& entries) {
    for (const Entry& entry : entries)
        RequireStorableKey(fFileName, entry.first);
    ModifyFile(fFileName, [&](IniDocument& document) {
        document.replaceSection(section, entries);
        return true;
    });
}

void TIniFile::EraseSection(const QString& section) {
    ModifyFile(fFileName,
               [&](IniDocument& document) { return document.removeSection(section); });
}

void TIniFile::DeleteKey(const QString& section, const QString& key) noexcept {
    try {
        ModifyFile(fFileName,
                   [&](IniDocument& document) { return document.removeKey(section, key); });
    } catch (...) {
        // A refused removal goes unnoticed, as the callers expect.
    }
}

} // namespace tabulix::platform
