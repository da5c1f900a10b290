#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace tabulix::platform {

// An INI file accessor in the manner of the Windows private-profile functions:
// sections and keys are compared without letter case, blanks around a value are
// dropped on reading, at most 2047 characters of a value are returned, and a
// missing file, section or key reads as the default. Every call looks at the file,
// so two windows or two processes see each other's writes; the file is parsed again
// only when it has changed (another file, size or modification time), once for all
// the objects of the process.
// Only a regular file of at most 4 MiB is ever read or replaced: the file is opened
// without waiting, so a named pipe cannot hold the program up, and a device, a pipe
// or a bigger file reads as empty and refuses every write (CheckUsable says why).
// Every write is atomic (a new file in the same folder, then a rename) under
// an advisory lock on "<file>.lock", a file that exists only while a write runs (or
// after a writer died, which then holds it no more). A write keeps what it does not
// touch: other sections and keys, comments, blank lines and their order. The file
// is UTF-8. Values are returned as stored apart from the blanks around them (quotes
// are not stripped). A line break in a written value or name becomes a blank, so an
// entry never splits its line.
class TIniFile {
public:
    using Entry = QPair<QString, QString>; // key, value

    explicit TIniFile(QString fileName);
    const QString& fileName() const { return fFileName; }

    // Throws tabulix::Error with a Spanish message naming the file when it exists
    // but cannot be used: no regular file, more than 4 MiB, or unreadable. A missing
    // file is fine (it reads as empty).
    void CheckUsable() const;

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // The key names of a section in file order (empty for a missing section).
    QStringList ReadSection(const QString& section) const;
    // The keys and values of a section in file order, read with one file access.
    QList<Entry> ReadSectionValues(const QString& section) const;

    // Writes key=value; the first write creates the file and the section, a new key
    // goes to the end of its section. Throws tabulix::Error naming the file and the
    // reason (in Spanish) when the write is refused.
    void WriteString(const QString& section, const QString& key, const QString& value);
    // Replaces the whole section with the given entries in one atomic write.
    void ReplaceSection(const QString& section, const QList<Entry>& entries);
    // Removes the section with its keys. Throws tabulix::Error naming the file on failure.
    void EraseSection(const QString& section);
    // Removes one key. Never reports a failure.
    void DeleteKey(const QString& section, const QString& key) noexcept;

    // The form in which section and key names are compared: blanks around it
    // dropped, line breaks as blanks, letter case folded.
    static QString ComparableName(const QString& name);
    // Whether key=value written with this key reads back under the same key: not
    // when the key holds "=" (a key line ends at its first "="), nor when it starts
    // like a comment (";", "#") or a section line ("["). WriteString and
    // ReplaceSection refuse such keys with tabulix::Error instead of writing a line
    // that would read back as another key or move later keys to another section.
    static bool IsStorableKey(const QString& key);

private:
    QString fFileName;
};

} // namespace tabulix::platform
