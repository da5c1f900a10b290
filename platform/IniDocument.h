#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

namespace tabulix::platform {

// The lines of an INI file held in memory, and the edits TIniFile makes to them.
// Every line keeps its own bytes and line end, so an edit changes only the lines
// it is about: comments (";" or "#" first), blank lines, lines that are neither a
// section nor a key, text that is not valid UTF-8 and a leading byte-order mark
// all come back unchanged from toBytes().
//
// A section is its "[name]" line and every line up to the next section line; a
// name that appears twice is one section (the first key found wins). Lines before
// the first section line belong to no section. A key line is name=value, split at
// its first "=", so a key name can never hold "=". Names are compared through
// ComparableName; values are returned with the blanks around them dropped and
// otherwise as stored (quotes stay).
class IniDocument {
public:
    using Entry = QPair<QString, QString>; // key, value

    static IniDocument Parse(const QByteArray& bytes);
    QByteArray toBytes() const;

    // Section names in file order, each once.
    QStringList sections() const;
    bool hasSection(const QString& section) const;
    std::optional<QString> value(const QString& section, const QString& key) const;
    // Keys in file order, each once, with the value of its first line.
    QList<Entry> entries(const QString& section) const;

    // Replaces the value of the key's first line in place, or adds a key line after
    // the last key line of the section (creating the section at the end of the file).
    void setValue(const QString& section, const QString& key, const QString& value);
    // Removes every line of the key; false when there was none.
    bool removeKey(const QString& section, const QString& key);
    // Removes the section's lines; false when there was no such section.
    bool removeSection(const QString& section);
    // Makes the entries the whole content of the section, in their order.
    void replaceSection(const QString& section, const QList<Entry>& entries);

    // The form in which section and key names are compared: line breaks as blanks,
    // blanks (spaces and tabs) around it dropped, Unicode case folding.
    static QString ComparableName(const QString& name);
    // A name as it is written: line breaks as blanks, blanks around it dropped.
    static QString CleanName(const QString& name);
    // A value as it is written: each line break (CR LF, CR or LF) becomes a blank,
    // so a value can never split its line.
    static QString CleanValue(const QString& value);

private:
    enum class Kind { Other, Section, Key };
    struct Line {
        QByteArray text; // without its line end
        QByteArray eol;  // "\n", "\r\n", "\r" or empty for a last line without one
        Kind kind = Kind::Other;
        QString lookup;       // ComparableName of the section or key name
        qsizetype nameAt = 0; // byte range of the name as written
        qsizetype nameEnd = 0;
        qsizetype valueAt = 0; // key lines: byte offset of the value, blanks skipped
    };
    struct Block { // one "[name]" line and the lines up to the next section line
        qsizetype header;
        qsizetype end; // one past its last line
    };

    static Line ParseLine(QByteArray text, QByteArray eol);
    static QString name(const Line& line);
    static QString value(const Line& line);
    Line makeLine(const QByteArray& text) const;
    Line makeKeyLine(const QString& key, const QString& value) const;
    void insertLines(qsizetype at, const QList<Line>& lines);
    QList<Block> blocks(const QString& lookup) const;
    qsizetype contentEnd(const Block& block) const; // before its trailing blank lines
    void appendSection(const QString& section, const QList<Entry>& entries);

    QByteArray fBom;
    QList<Line> fLines;
    QByteArray fEol = "\n"; // the line end that new lines get: the file's first one
};

} // namespace tabulix::platform
