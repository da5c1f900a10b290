#include "platform/IniFile.h"

#include "platform/Error.h"
#include "platform/FileChecks.h"
#include "platform/FileWrite.h"
#include "platform/IniDocument.h"
#include "platform/NativeFile.h"
#include "platform/PendingFile.h"
#include "platform/SpanishText.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace tabulix::platform {

namespace {

// The private-profile functions never return more of a value than this.
constexpr qsizetype kMaxValueLength = 2047;
// Another writer holds the lock only for one read-modify-write of a small file.
constexpr int kLockTimeoutMs = 10000;
// Far more than any settings file needs; a bigger one is something else, and reading
// it whole would take minutes and gigabytes.
constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
// Parsed files kept at once; a program uses two or three.
constexpr qsizetype kMaxCachedFiles = 16;
// File times are coarse (a few milliseconds, two seconds on some disks): a file
// changed this shortly before it was read may change again with the same time
// and size, so such a parse is not kept.
constexpr std::int64_t kCoarseTimeSeconds = 2;

QString NativeAbsolute(const QString& fileName) {
    return QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
}

Error WriteError(const QString& fileName, const QString& reason) {
    return Error(QStringLiteral("No se puede escribir el fichero de configuración «%1»: %2")
                     .arg(NativeAbsolute(fileName), reason));
}

QString TooBigText(qint64 bytes) {
    return QStringLiteral("ocupa %1 bytes, y un fichero de configuración no puede pasar de %2")
        .arg(GroupedNumber(bytes), GroupedNumber(kMaxFileBytes));
}

// What makes a file of this name the same file with the same content as when it
// was parsed: the file itself and its size and modification time.
struct FileIdentity {
    FileFacts facts;

    explicit FileIdentity(const FileFacts& fileFacts) : facts(fileFacts) {}
    bool operator==(const FileIdentity& other) const {
        return facts.isSameFile(other.facts) && facts.size == other.facts.size &&
               facts.modifiedSeconds == other.facts.modifiedSeconds &&
               facts.modifiedNanoseconds == other.facts.modifiedNanoseconds;
    }
};

struct CachedFile {
    FileIdentity identity;
    std::shared_ptr<const IniDocument> document;
};

// The current time in whole seconds since 1970, as file times count them.
std::int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Whether a file last modified at modifiedSeconds and read from readStartSeconds on can
// be taken for unchanged for as long as its identity stays the same.
bool SettledBefore(std::int64_t modifiedSeconds, std::int64_t readStartSeconds) {
    return modifiedSeconds + kCoarseTimeSeconds < readStartSeconds;
}

// Every file parsed in this process by name, so that reading one key after another
// parses the file once however many objects read it. Reads come from worker threads
// too (the sums while a workbook is written). A write drops its file's entry: the
// file it leaves is brand new, too new to be kept, and is parsed on the next read.
class ParsedFiles {
public:
    std::shared_ptr<const IniDocument> find(const QString& fileName, const FileIdentity& identity) {
        const std::lock_guard lock(fMutex);
        const auto found = fFiles.constFind(fileName);
        if (found == fFiles.cend() || !(found->identity == identity))
            return nullptr;
        return found->document;
    }
    void store(const QString& fileName, const FileIdentity& identity,
               std::shared_ptr<const IniDocument> document) {
        const std::lock_guard lock(fMutex);
        if (fFiles.size() >= kMaxCachedFiles && !fFiles.contains(fileName))
            fFiles.clear();
        fFiles.insert(fileName, CachedFile{identity, std::move(document)});
    }
    void drop(const QString& fileName) {
        const std::lock_guard lock(fMutex);
        fFiles.remove(fileName);
    }

private:
    std::mutex fMutex;
    QHash<QString, CachedFile> fFiles;
};

ParsedFiles& Parsed() {
    static ParsedFiles files;
    return files;
}

// A descriptor closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fFd(fd) {}
    ~Descriptor() {
        if (fFd >= 0)
            CloseFile(fFd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fFd; }

private:
    int fFd;
};

std::shared_ptr<const IniDocument> EmptyDocument() {
    static const auto empty = std::make_shared<const IniDocument>();
    return empty;
}

// Why a file is refused by what the system tells of it (empty when it is not): no
// regular file, or too big to be a settings file.
QString RefusalOf(const FileFacts& facts) {
    if (facts.kind != FileKind::Regular)
        return QStringLiteral("no es un fichero normal (%1)").arg(NonRegularKindText(facts.kind));
    if (facts.size > kMaxFileBytes)
        return TooBigText(facts.size);
    return {};
}

QString RefusalOf(const QString& fileName) {
    FileFacts facts;
    if (!PathFacts(fileName, facts))
        return {};
    return RefusalOf(facts);
}

// The file as it is now: parsed, or why it cannot be used.
struct LoadedFile {
    bool exists = false;
    QString problem; // empty when the file is missing or usable
    std::shared_ptr<const IniDocument> document = EmptyDocument();
};

// Reads the whole file, which must stay within kMaxFileBytes; false with the
// problem told otherwise.
bool ReadWhole(int fd, qint64 expected, QByteArray& bytes, QString& problem) {
    bytes.reserve(expected);
    char block[64 * 1024];
    for (;;) {
        const std::int64_t got = ReadSome(fd, block, sizeof block);
        if (got < 0) {
            problem = QStringLiteral("no se puede leer: %1").arg(SystemErrorText(errno));
            return false;
        }
        if (got == 0)
            return true;
        if (bytes.size() + got > kMaxFileBytes) { // it grew while being read
            problem = TooBigText(bytes.size() + got);
            return false;
        }
        bytes.append(block, got);
    }
}

// Opens without waiting (a named pipe would block the open until a writer came) and
// reads only a regular file of a sensible size; every other file is refused unread.
// parseAgain: read the file even when an equal one is cached (a write must not build
// on a stale copy, however unlikely).
LoadedFile LoadFile(const QString& fileName, bool parseAgain) {
    LoadedFile loaded;
    // A device is not even opened: opening some has effects of its own.
    loaded.problem = RefusalOf(fileName);
    if (!loaded.problem.isEmpty()) {
        loaded.exists = true;
        return loaded;
    }
    const Descriptor fd(OpenForReading(fileName));
    if (fd.get() < 0) {
        if (errno != ENOENT)
            loaded.problem = QStringLiteral("no se puede abrir: %1").arg(SystemErrorText(errno));
        return loaded;
    }
    loaded.exists = true;
    FileFacts facts;
    if (!DescriptorFacts(fd.get(), facts)) {
        loaded.problem = QStringLiteral("no se puede abrir: %1").arg(SystemErrorText(errno));
        return loaded;
    }
    // Again on what was opened: the name may stand for another file by now.
    loaded.problem = RefusalOf(facts);
    if (!loaded.problem.isEmpty())
        return loaded;
    const FileIdentity identity(facts);
    if (!parseAgain) {
        if (auto cached = Parsed().find(fileName, identity)) {
            loaded.document = std::move(cached);
            return loaded;
        }
    }
    const std::int64_t readStart = NowSeconds();
    QByteArray bytes;
    if (!ReadWhole(fd.get(), facts.size, bytes, loaded.problem))
        return loaded;
    auto document = std::make_shared<const IniDocument>(IniDocument::Parse(bytes));
    // Looked at again: a file written meanwhile in place must not be kept as this.
    FileFacts after;
    if (DescriptorFacts(fd.get(), after) && FileIdentity(after) == identity &&
        SettledBefore(facts.modifiedSeconds, readStart))
        Parsed().store(fileName, identity, document);
    loaded.document = std::move(document);
    return loaded;
}

// Reads have no error of their own: a file that is missing, cannot be read or is
// refused reads as empty, so every key gives its default (CheckUsable tells why).
std::shared_ptr<const IniDocument> LoadForReading(const QString& fileName) {
    return LoadFile(fileName, false).document;
}

QString CutValue(const QString& value) {
    // A cut between the two halves of a surrogate pair would leave half a character.
    qsizetype length = std::min(value.size(), kMaxValueLength);
    if (length < value.size() && value[length - 1].isHighSurrogate())
        --length;
    return value.left(length);
}

// Serialises the read-modify-write of one INI file between objects, threads and
// processes: an exclusive lock on "<file>.lock". The system drops the lock when its
// holder ends, even when it is killed, so a crashed writer never holds up the next
// one. The holder removes the lock file on release; a waiter that locked the removed
// file sees that the name now stands for another file (or none yet), and tries again.
class WriteLock {
public:
    explicit WriteLock(const QString& fileName) : fPath(fileName + QStringLiteral(".lock")) {
        const QDeadlineTimer deadline(kLockTimeoutMs);
        std::chrono::milliseconds pause(1);
        for (;;) {
            const int fd = OpenLockFile(fPath);
            if (fd < 0 && errno != EAGAIN)
                throw WriteError(fileName,
                                 QStringLiteral("no se puede crear su fichero de bloqueo: %1")
                                     .arg(SystemErrorText(errno)));
            const LockAttempt attempt = fd < 0 ? LockAttempt::Busy : TryLockWhole(fd);
            const int error = attempt == LockAttempt::Failed ? errno : 0;
            if (attempt == LockAttempt::Locked && NamesOpenFile(fPath, fd)) {
                fFd = fd;
                return;
            }
            if (fd >= 0)
                CloseFile(fd);
            if (attempt == LockAttempt::Failed)
                throw WriteError(fileName, QStringLiteral("no se puede bloquear para escribir: %1")
                                               .arg(SystemErrorText(error)));
            if (deadline.hasExpired())
                throw WriteError(fileName, QStringLiteral("otro proceso lo está modificando"));
            // Short pauses: a holder keeps the lock only for one write of a small file.
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(16));
        }
    }
    ~WriteLock() {
        RemoveOpenFile(fFd, fPath); // before the release, so no one locks it meanwhile
        CloseFile(fFd);
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

private:
    QString fPath;
    int fFd = -1;
};

// The file a write replaces: the name itself or, when it is a symbolic link, the
// file it leads to, so that the link stays a link.
QString WriteTarget(const QString& fileName) {
    QFileInfo target(fileName);
    for (int depth = 0; depth < 40 && target.isSymLink(); ++depth)
        target.setFile(target.symLinkTarget());
    return target.isSymLink() ? fileName : target.absoluteFilePath();
}

// Refusals the user can act on, told with their reason before anything is locked or
// created: a file or folder that is read-only (or immutable) or on a read-only disk.
void RequireWritable(const QString& fileName, const QString& target, bool exists) {
    if (const int error = exists ? FileWriteRefusal(target) : 0)
        throw WriteError(fileName, SystemErrorText(error));
    const QString folder = QFileInfo(target).absolutePath();
    if (const int error = FolderWriteRefusal(folder))
        throw WriteError(fileName,
                         QStringLiteral("no se puede escribir en su carpeta «%1»: %2")
                             .arg(QDir::toNativeSeparators(folder), SystemErrorText(error)));
}

void WriteAll(const QString& fileName, int fd, const QByteArray& bytes) {
    if (const int error = WriteWhole(fd, bytes.constData(), size_t(bytes.size())))
        throw WriteError(fileName, SystemErrorText(error));
}

// One locked read-modify-write. edit changes the document and says whether it
// changed anything; nothing is written when it did not. The new content replaces
// the file in one rename, so a reader or a crash never meets a half-written file.
// A file that reading refuses (no regular file, too big, unreadable) is never
// replaced: the user's data may be in it.
template <typename Edit> void ModifyFile(const QString& fileName, Edit edit) {
    const QFileInfo info(fileName);
    if (!info.absoluteDir().exists())
        throw WriteError(fileName, QStringLiteral("la carpeta «%1» no existe")
                                       .arg(QDir::toNativeSeparators(info.absolutePath())));
    if (info.isDir())
        throw WriteError(fileName, QStringLiteral("en su lugar hay una carpeta"));
    // The file's own refusal first: it is the reason, whatever else may be wrong too.
    if (const QString refusal = RefusalOf(fileName); !refusal.isEmpty())
        throw WriteError(fileName, refusal);
    const QString target = WriteTarget(fileName);
    RequireWritable(fileName, target, QFileInfo::exists(target));

    const WriteLock lock(fileName);

    // Read only now and never from the cache: another writer may have created or
    // replaced the file while this one waited for the lock.
    const LoadedFile current = LoadFile(fileName, true);
    if (!current.problem.isEmpty())
        throw WriteError(fileName, current.problem);
    const QByteArray before = current.document->toBytes();
    IniDocument document = *current.document;
    if (!edit(document))
        return;
    QByteArray after = document.toBytes();
    if (current.exists && after == before)
        return;
    if (after.size() > kMaxFileBytes)
        throw WriteError(
            fileName,
            QStringLiteral("quedaría demasiado grande: %1").arg(TooBigText(after.size())));

    PendingFile pending(target);
    WriteAll(fileName, pending.descriptor(), after);
    // The replacement is a new file; it keeps the permissions the user gave the old one.
    if (current.exists)
        CopyPermissions(target, pending.descriptor());
    pending.commit();
    Parsed().drop(fileName);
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

void TIniFile::CheckUsable() const {
    const LoadedFile loaded = LoadFile(fFileName, false);
    if (!loaded.problem.isEmpty())
        throw Error(QStringLiteral("No se puede usar el fichero de configuración «%1»: %2.")
                        .arg(NativeAbsolute(fFileName), loaded.problem));
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    const std::optional<QString> value = LoadForReading(fFileName)->value(section, key);
    return CutValue(value.value_or(def));
}

QStringList TIniFile::ReadSection(const QString& section) const {
    QStringList keys;
    for (const Entry& entry : LoadForReading(fFileName)->entries(section))
        keys.append(entry.first);
    return keys;
}

QList<TIniFile::Entry> TIniFile::ReadSectionValues(const QString& section) const {
    QList<Entry> entries = LoadForReading(fFileName)->entries(section);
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
