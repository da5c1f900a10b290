#pragma once

#include <QString>

namespace tabulix::platform {

// A file written under a temporary name in its destination's folder and put in
// place only when complete, so that a failure leaves neither a half-written file
// nor a destroyed older one.
class PendingFile {
public:
    // Creates the empty temporary file. Throws tabulix::Error with a Spanish
    // message when the folder does not exist, the destination is a folder, or the
    // file cannot be created.
    explicit PendingFile(const QString& destination);
    // Removes the temporary file unless commit() has put it in place.
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    const QString& temporaryPath() const { return fTemporaryPath; }
    // The destination's folder, where the temporary file lies.
    const QString& folder() const { return fFolder; }

    // Renames the temporary file over the destination in one step (an older file
    // there is replaced). Throws tabulix::Error when that fails.
    void commit();

private:
    QString fDestination;
    QString fFolder;
    QString fTemporaryPath;
    bool fCommitted = false;
};

} // namespace tabulix::platform
