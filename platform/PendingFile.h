#pragma once

#include <QString>

namespace tabulix::platform {

// A file written in its destination's folder and put in place only when complete,
// so that a failure leaves neither a half-written file nor a destroyed older one.
// Where the file system allows it the file has no name until commit() (O_TMPFILE):
// a process killed outright leaves nothing behind. Elsewhere it has a hidden
// temporary name, locked while the file is being written, and the next PendingFile
// in that folder removes such names that no live process holds any more.
class PendingFile {
public:
    enum class Naming { UnnamedWherePossible, AlwaysNamed };

    // Creates the empty file, open for reading and writing. Throws tabulix::Error
    // with a Spanish message when the folder does not exist, the destination is a
    // folder, or the file cannot be created.
    explicit PendingFile(const QString& destination, Naming naming = Naming::UnnamedWherePossible);
    // Discards the file unless commit() has put it in place.
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // The open file; owned by this object.
    int descriptor() const { return fDescriptor; }
    // The destination's folder, where the file lies.
    const QString& folder() const { return fFolder; }
    // True while the file has no name of its own.
    bool isUnnamed() const { return fTemporaryPath.isEmpty(); }

    // Syncs the file and puts it at the destination in one step (an older file
    // there is replaced). Throws tabulix::Error when that fails.
    void commit();

private:
    // Opens the new file; the system's own part (platform/posix, platform/windows).
    void create(Naming naming);
    static QString temporaryName();
    [[noreturn]] void failCreating(int error) const;
    // Throws the error of a failed commit, its reason taken from errno.
    [[noreturn]] void failSaving() const;

    QString fDestination;
    QString fFolder;
    QString fTemporaryPath; // empty while unnamed
    int fDescriptor = -1;
    bool fCommitted = false;
};

// Removes the temporary files of ours in folder that no live process holds (left
// by a process that was killed while writing). Best effort: what cannot be
// removed stays.
void RemoveStaleTemporaries(const QString& folder);

} // namespace tabulix::platform
