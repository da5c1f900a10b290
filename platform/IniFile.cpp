#include "platform/IniFile.h"

#include "platform/Error.h"
#include "platform/IniDocument.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tabulix::platform {

namespace {

// The private-profile functions never return more of a value than this.
constexpr qsizetype kMaxValueLength = 2047;
// Another writer holds the lock only for one read-modify-write of a small file.
constexpr int kLockTimeoutMs = 10000;

Error WriteError(const QString& fileName, const QString& reason) {
    return Error(
        QStringLiteral("No se puede escribir el fichero de configuración «%1»: %2")
            .arg(QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath()), reason));
}

// Reads have no error of their own: a file that is missing or cannot be read
// reads as empty, so every key gives its default.
IniDocument LoadForReading(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return IniDocument();
    return IniDocument::Parse(file.readAll());
}

QString CutValue(const QString& value) {
    // A cut between the two halves of a surrogate pair would leave half a character.
    qsizetype length = std::min(value.size(), kMaxValueLength);
    if (length < value.size() && value[length - 1].isHighSurrogate())
        --length;
    return value.left(length);
}

bool IsSameFile(int fd, const QByteArray& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::stat(path.constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Serialises the read-modify-write of one INI file between objects, threads and
// processes: an exclusive flock on "<file>.lock". The system drops the lock when its
// holder ends, even when it is killed, so a crashed writer never holds up the next
// one. The holder removes the lock file on release; a waiter that locked the removed
// file sees that the name now stands for another file, and tries again.
class WriteLock {
public:
    explicit WriteLock(const QString& fileName)
        : fPath(QFile::encodeName(fileName + QStringLiteral(".lock"))) {
        const QDeadlineTimer deadline(kLockTimeoutMs);
        std::chrono::milliseconds pause(1);
        for (;;) {
            const int fd = ::open(fPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0)
                throw WriteError(fileName,
                                 QStringLiteral("no se puede crear su fichero de bloqueo"));
            const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            const int error = locked ? 0 : errno;
            if (locked && IsSameFile(fd, fPath)) {
                fFd = fd;
                return;
            }
            ::close(fd);
            if (!locked && error != EWOULDBLOCK && error != EINTR)
                throw WriteError(fileName, QStringLiteral("no se puede bloquear para escribir"));
            if (deadline.hasExpired())
                throw WriteError(fileName, QStringLiteral("otro proceso lo está modificando"));
            // Short pauses: a holder keeps the lock only for one write of a small file.
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(16));
        }
    }
    ~WriteLock() {
        ::unlink(fPath.constData()); // before the release, so no one locks it meanwhile
        ::close(fFd);
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

private:
    QByteArray fPath;
    int fFd = -1;
};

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

    const WriteLock lock(fileName);

    // Looked at only now: another writer may have created or replaced the file
    // while this one waited for the lock.
    QByteArray before;
    QFile current(fileName);
    const bool existed = current.exists();
    QFileDevice::Permissions permissions;
    if (existed) {
        // Writing without the current content would lose every other entry.
        if (!current.open(QIODevice::ReadOnly))
            throw WriteError(fileName, QStringLiteral("no se puede leer su contenido actual"));
        before = current.readAll();
        permissions = current.permissions();
        current.close();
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

QString TIniFile::ComparableName(const QString& name) {
    return IniDocument::ComparableName(name);
}

bool TIniFile::IsStorableKey(const QString& key) {
    const QString clean = IniDocument::CleanName(key);
    if (clean.contains(u'='))
        return false;
    return !(clean.startsWith(u';') || clean.startsWith(u'#') || clean.startsWith(u'['));
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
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
    ModifyFile(fFileName, [&](IniDocument& document) { return document.removeSection(section); });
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
