/*
 * Reads, edits and writes an INI file, keeping every untouched byte. Parse splits the bytes into
 * Lines, each keeping its own text and line end, and marks section headers and key lines with a
 * case-folded lookup name; toBytes joins the lines back together. Since a section may appear more
 * than once, edits work on Blocks, the line ranges under each of its headers. Reads take the first
 * match. Writes change lines in place or insert new ones that end in the file's first line end.
 */
#include "platform/IniDocument.h"

#include <QSet>
#include <algorithm>

namespace tabulix::platform {

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t';
}
bool IsBlankByte(char c) {
    return c == ' ' || c == '\t';
}

// Only spaces and tabs count: other white space is part of a name or value.
QString TrimBlanks(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

// CR LF is replaced first, so that it becomes one space rather than two.
QString LineBreaksAsBlanks(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

bool IsBlankLine(const QByteArray& text) {
    return std::all_of(text.begin(), text.end(), IsBlankByte);
}

qsizetype SkipBlanks(const QByteArray& text, qsizetype at) {
    while (at < text.size() && IsBlankByte(text[at]))
        ++at;
    return at;
}

} // namespace

// A name as written to the file: line breaks would split the line, so they become spaces, and the
// outer blanks go.
QString IniDocument::CleanName(const QString& name) {
    return TrimBlanks(LineBreaksAsBlanks(name));
}

// Case-folded and trimmed, so that "Colors", "colors" and " COLORS " all compare equal.
QString IniDocument::ComparableName(const QString& name) {
    return CleanName(name).toCaseFolded();
}

// A value keeps its outer blanks but not its line breaks, which would start a new line.
QString IniDocument::CleanValue(const QString& value) {
    return LineBreaksAsBlanks(value);
}

IniDocument::Line IniDocument::ParseLine(QByteArray text, QByteArray eol) {
    Line line;
    line.text = std::move(text);
    line.eol = std::move(eol);
    const QByteArray& t = line.text;
    const qsizetype first = SkipBlanks(t, 0);
    // An empty or all-blank line, or one whose first non-blank is ';' or '#', stays Other:
    // comments and empty lines are kept in the document but never read.
    if (first == t.size() || t[first] == ';' || t[first] == '#')
        return line;
    if (t[first] == '[') {
        // A '[' without a closing ']' leaves the line Other, and any text after ']' is ignored.
        const qsizetype close = t.indexOf(']', first + 1);
        if (close >= 0) {
            line.kind = Kind::Section;
            line.nameAt = first + 1;
            line.nameEnd = close;
            line.lookup = ComparableName(name(line));
        }
        return line;
    }
    // Any other line with '=' is a key whose name is everything before the first '='. A line with
    // neither stays Other and is written back unchanged.
    const qsizetype equals = t.indexOf('=');
    if (equals >= 0) {
        line.kind = Kind::Key;
        line.nameAt = 0;
        line.nameEnd = equals;
        line.valueAt = SkipBlanks(t, equals + 1);
    }
    if (line.kind != Kind::Other)
        line.lookup = ComparableName(name(line));
    return line;
}

QString IniDocument::name(const Line& line) {
    return TrimBlanks(QString::fromUtf8(line.text.mid(line.nameAt, line.nameEnd - line.nameAt)));
}

QString IniDocument::value(const Line& line) {
    return TrimBlanks(QString::fromUtf8(line.text.mid(line.valueAt)));
}

IniDocument IniDocument::Parse(const QByteArray& bytes) {
    IniDocument document;
    qsizetype at = 0;
    // A leading BOM is kept apart and written back by toBytes, so it never becomes part of the
    // first line's name.
    if (bytes.startsWith(kUtf8Bom)) {
        document.fBom = kUtf8Bom;
        at = kUtf8Bom.size();
    }
    bool eolChosen = false;
    while (at < bytes.size()) {
        const qsizetype newline = bytes.indexOf('\n', at);
        const qsizetype next = newline < 0 ? bytes.size() : newline + 1;
        // Only a CR right before the LF, or a CR ending the file, joins the line end; a CR
        // anywhere else stays in the text. For example, "a=1\r\nb=2" gives "a=1" with "\r\n", and
        // "b=2" with an empty line end.
        qsizetype textEnd = newline < 0 ? bytes.size() : newline;
        if (textEnd > at && bytes[textEnd - 1] == '\r')
            --textEnd;
        QByteArray eol = bytes.mid(textEnd, next - textEnd);
        // fEol becomes the first line end that has an LF, and every new line gets it.
        if (!eolChosen && eol.endsWith('\n')) {
            document.fEol = eol;
            eolChosen = true;
        }
        document.fLines.append(ParseLine(bytes.mid(at, textEnd - at), std::move(eol)));
        at = next;
    }
    return document;
}

QByteArray IniDocument::toBytes() const {
    QByteArray bytes = fBom;
    for (const Line& line : fLines)
        bytes += line.text + line.eol;
    return bytes;
}

// Each header of the section, with its block running to the next header of any name, or to the
// document's end for the last one. For example, headers A at 0, B at 3 and A at 5 in 8 lines give
// A the blocks {0,3} and {5,8}.
QList<IniDocument::Block> IniDocument::blocks(const QString& lookup) const {
    QList<Block> found;
    for (qsizetype i = 0; i < fLines.size(); ++i) {
        if (fLines[i].kind != Kind::Section)
            continue;
        if (!found.isEmpty() && found.last().end < 0)
            found.last().end = i;
        if (fLines[i].lookup == lookup)
            found.append({i, -1});
    }
    if (!found.isEmpty() && found.last().end < 0)
        found.last().end = fLines.size();
    return found;
}

qsizetype IniDocument::contentEnd(const Block& block) const {
    qsizetype end = block.end;
    // Blank lines at the end of the block are left out, so the content ends before them; the loop
    // never moves past the header itself.
    while (end > block.header + 1 && IsBlankLine(fLines[end - 1].text))
        --end;
    return end;
}

IniDocument::Line IniDocument::makeLine(const QByteArray& text) const {
    return ParseLine(text, fEol);
}

IniDocument::Line IniDocument::makeKeyLine(const QString& key, const QString& value) const {
    return makeLine(CleanName(key).toUtf8() + '=' + CleanValue(value).toUtf8());
}

void IniDocument::insertLines(qsizetype at, const QList<Line>& lines) {
    // The line before the new ones may be a last line without a line end. If its
    // text ends in CR, a bare LF would make that CR part of the line end on the
    // next read, so it gets CR LF.
    if (at > 0 && !fLines[at - 1].eol.endsWith('\n')) {
        Line& previous = fLines[at - 1];
        previous.eol = previous.text.endsWith('\r') ? QByteArray("\r\n") : fEol;
    }
    for (qsizetype i = 0; i < lines.size(); ++i)
        fLines.insert(at + i, lines[i]);
}

QStringList IniDocument::sections() const {
    QStringList names;
    QSet<QString> seen;
    for (const Line& line : fLines) {
        // Each section is listed once by its case-folded name, spelt as at its first header.
        if (line.kind == Kind::Section && !seen.contains(line.lookup)) {
            seen.insert(line.lookup);
            names.append(name(line));
        }
    }
    return names;
}

bool IniDocument::hasSection(const QString& section) const {
    return !blocks(ComparableName(section)).isEmpty();
}

std::optional<QString> IniDocument::value(const QString& section, const QString& key) const {
    const QString lookup = ComparableName(key);
    for (const Block& block : blocks(ComparableName(section))) {
        for (qsizetype i = block.header + 1; i < block.end; ++i) {
            if (fLines[i].kind == Kind::Key && fLines[i].lookup == lookup)
                return value(fLines[i]);
        }
    }
    return std::nullopt;
}

QList<IniDocument::Entry> IniDocument::entries(const QString& section) const {
    QList<Entry> found;
    QSet<QString> seen;
    for (const Block& block : blocks(ComparableName(section))) {
        for (qsizetype i = block.header + 1; i < block.end; ++i) {
            const Line& line = fLines[i];
            // A key repeated within the section gives only its first value, as value() does.
            if (line.kind == Kind::Key && !seen.contains(line.lookup)) {
                seen.insert(line.lookup);
                found.append({name(line), value(line)});
            }
        }
    }
    return found;
}

void IniDocument::setValue(const QString& section, const QString& key, const QString& value) {
    const QList<Block> found = blocks(ComparableName(section));
    if (found.isEmpty()) {
        appendSection(section, {{key, value}});
        return;
    }
    const QString lookup = ComparableName(key);
    for (const Block& block : found) {
        for (qsizetype i = block.header + 1; i < block.end; ++i) {
            Line& line = fLines[i];
            if (line.kind == Kind::Key && line.lookup == lookup) {
                // Keeps the key as spelt in the file and the blanks after "=".
                line.text = line.text.left(line.valueAt) + CleanValue(value).toUtf8();
                return;
            }
        }
    }
    // Key not found: the new key goes after the last key line of the first block, ahead of any
    // comments or blank lines that follow it, or right after the header when the block has no
    // keys.
    const Block& first = found.first();
    qsizetype at = first.header + 1;
    for (qsizetype i = first.header + 1; i < first.end; ++i) {
        if (fLines[i].kind == Kind::Key)
            at = i + 1;
    }
    insertLines(at, {makeKeyLine(key, value)});
}

bool IniDocument::removeKey(const QString& section, const QString& key) {
    const QString lookup = ComparableName(key);
    const QList<Block> found = blocks(ComparableName(section));
    bool removed = false;
    // Blocks and lines are visited from last to first, so that removing a line shifts no index
    // still to be visited. Every matching key goes, duplicates included.
    for (auto block = found.rbegin(); block != found.rend(); ++block) {
        for (qsizetype i = block->end - 1; i > block->header; --i) {
            if (fLines[i].kind == Kind::Key && fLines[i].lookup == lookup) {
                fLines.removeAt(i);
                removed = true;
            }
        }
    }
    return removed;
}

bool IniDocument::removeSection(const QString& section) {
    const QList<Block> found = blocks(ComparableName(section));
    // Blocks are removed from the last back, so the earlier blocks' indices stay valid. Each
    // block's own comments and blank lines go with it.
    for (auto block = found.rbegin(); block != found.rend(); ++block)
        fLines.remove(block->header, block->end - block->header);
    return !found.isEmpty();
}

void IniDocument::replaceSection(const QString& section, const QList<Entry>& entries) {
    const QList<Block> found = blocks(ComparableName(section));
    if (found.isEmpty()) {
        appendSection(section, entries);
        return;
    }
    // Later blocks go first, from the back, so the first block's indices found above stay valid
    // and its content can be replaced in place.
    for (qsizetype b = found.size() - 1; b > 0; --b)
        fLines.remove(found[b].header, found[b].end - found[b].header);
    const Block& first = found.first();
    const qsizetype bodyStart = first.header + 1;
    // Blank lines after the content stay: they separate it from the next section.
    fLines.remove(bodyStart, contentEnd(first) - bodyStart);
    QList<Line> lines;
    lines.reserve(entries.size());
    for (const Entry& entry : entries)
        lines.append(makeKeyLine(entry.first, entry.second));
    insertLines(bodyStart, lines);
}

void IniDocument::appendSection(const QString& section, const QList<Entry>& entries) {
    QList<Line> lines;
    if (!fLines.isEmpty() && !IsBlankLine(fLines.last().text))
        lines.append(makeLine(QByteArray()));
    lines.append(makeLine('[' + CleanName(section).toUtf8() + ']'));
    for (const Entry& entry : entries)
        lines.append(makeKeyLine(entry.first, entry.second));
    // insertLines gives a last line that has no line end one, so the new lines start on a line of
    // their own.
    insertLines(fLines.size(), lines);
}

} // namespace tabulix::platform
