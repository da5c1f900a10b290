// Fuzzes IniDocument: any bytes must come back unchanged from toBytes(), and the
// edits TIniFile makes must change their own section only and survive a re-read.
#include "FuzzTargets.h"
#include "platform/IniDocument.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using tabulix::platform::IniDocument;
using Entries = QList<IniDocument::Entry>;

// Names and values the edits use besides those already in the file. Keys never
// hold "=" nor start with ";", "#" or "[", and sections never hold "]": a name
// like that cannot be written, which is the caller's business.
const QStringList kNewSections = {"Nueva", "NUEVA ", "Ñandú", "", " Con\tblancos "};
const QStringList kNewKeys = {"Clave", "clave", " Ruta ", "Ñ", "", "dos palabras"};
const QStringList kValues = {
    "",   "valor", "  con blancos  ",    "a=b;c", "línea\r\nrota",    "\r", "x\ny\rz",
    "€ñ", "[x]",   "\"entre comillas\"", "\t",    "#no es comentario"};
const Entries kReplacements = {{"Clave", "1"},        {"CLAVE", "2"}, {" Ruta ", "  /tmp/x  "},
                               {"Ñ", "a=b"},          {"", ""},       {"Otra", "línea\r\nrota"},
                               {"dos palabras", "\t"}};

QString TrimBlanks(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && (text[first] == u' ' || text[first] == u'\t')) {
        ++first;
    }
    while (last > first && (text[last - 1] == u' ' || text[last - 1] == u'\t')) {
        --last;
    }
    return text.mid(first, last - first);
}

// How a value set is read back.
QString StoredValue(const QString& value) {
    return TrimBlanks(IniDocument::CleanValue(value));
}

std::string Text(const IniDocument::Entry& entry) {
    return (entry.first + u'=' + entry.second).toStdString(); // a key never holds "="
}

std::vector<std::string> Texts(const Entries& entries) {
    std::vector<std::string> texts;
    for (const IniDocument::Entry& entry : entries) {
        texts.push_back(Text(entry));
    }
    return texts;
}

std::optional<std::string> Text(const std::optional<QString>& value) {
    return value ? std::optional(value->toStdString()) : std::nullopt;
}

// Every section but the one named (all with none), in file order, each followed
// by its entries: what an edit of the named section must leave alone.
std::vector<std::string> Snapshot(const IniDocument& document,
                                  const std::optional<QString>& except = std::nullopt) {
    const QString exceptLookup = except ? IniDocument::ComparableName(*except) : QString();
    std::vector<std::string> snapshot;
    for (const QString& section : document.sections()) {
        if (except && IniDocument::ComparableName(section) == exceptLookup) {
            continue;
        }
        snapshot.push_back('[' + section.toStdString() + ']');
        for (const std::string& entry : Texts(document.entries(section))) {
            snapshot.push_back(entry);
        }
    }
    return snapshot;
}

// An existing name or a new one, by index.
QString Pick(const QStringList& existing, const QStringList& added, unsigned index) {
    const QStringList all = existing + added;
    return all[static_cast<qsizetype>(index % all.size())];
}

// What entries() gives after replaceSection(entries): names cleaned, values as
// stored, the first of a name kept.
Entries ExpectedAfterReplace(const Entries& entries) {
    Entries expected;
    QStringList seen;
    for (const IniDocument::Entry& entry : entries) {
        const QString lookup = IniDocument::ComparableName(entry.first);
        if (!seen.contains(lookup)) {
            seen.append(lookup);
            expected.append({IniDocument::CleanName(entry.first), StoredValue(entry.second)});
        }
    }
    return expected;
}

// One edit: the low two bits of op choose which, the rest of op the section; the
// low four bits of arg the key, the high four the value or the entries.
void ApplyEdit(IniDocument& document, uint8_t op, uint8_t arg) {
    const QString section = Pick(document.sections(), kNewSections, op >> 2);
    QStringList keys;
    for (const IniDocument::Entry& entry : document.entries(section)) {
        keys.append(entry.first);
    }
    const QString key = Pick(keys, kNewKeys, arg & 0x0F);
    const QString value = kValues[(arg >> 4) % kValues.size()];
    const std::vector<std::string> others = Snapshot(document, section);

    switch (op % 4) {
    case 0:
        document.setValue(section, key, value);
        TABULIX_FUZZ_CHECK_EQ(Text(document.value(section, key)),
                              std::optional(StoredValue(value).toStdString()));
        break;
    case 1: {
        const bool had = document.value(section, key).has_value();
        Entries expected = document.entries(section);
        expected.removeIf([&](const IniDocument::Entry& entry) {
            return IniDocument::ComparableName(entry.first) == IniDocument::ComparableName(key);
        });
        TABULIX_FUZZ_CHECK_EQ(document.removeKey(section, key), had);
        TABULIX_FUZZ_CHECK(!document.value(section, key));
        TABULIX_FUZZ_CHECK_EQ(Texts(document.entries(section)), Texts(expected));
        break;
    }
    case 2: {
        const bool had = document.hasSection(section);
        TABULIX_FUZZ_CHECK_EQ(document.removeSection(section), had);
        TABULIX_FUZZ_CHECK(!document.hasSection(section));
        TABULIX_FUZZ_CHECK(document.entries(section).isEmpty());
        break;
    }
    default: {
        const Entries entries = kReplacements.mid((arg >> 4) % kReplacements.size(), arg % 4);
        document.replaceSection(section, entries);
        TABULIX_FUZZ_CHECK(document.hasSection(section));
        TABULIX_FUZZ_CHECK_EQ(Texts(document.entries(section)),
                              Texts(ExpectedAfterReplace(entries)));
        break;
    }
    }
    TABULIX_FUZZ_CHECK_EQ(Snapshot(document, section), others);
}

// The first byte's value modulo 8 is the number of edits ("0" to "7" read
// naturally), each two bytes (op, arg) that follow; the rest is the file.
int FuzzIniDocument(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const size_t edits = std::min<size_t>(data[0] % 8, (size - 1) / 2);
    const uint8_t* script = data + 1;
    const size_t fileAt = 1 + 2 * edits;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + fileAt,
                           static_cast<qsizetype>(size - fileAt));

    IniDocument document = IniDocument::Parse(bytes);
    TABULIX_FUZZ_CHECK_EQ(document.toBytes().toStdString(), bytes.toStdString());
    for (size_t i = 0; i < edits; ++i) {
        ApplyEdit(document, script[2 * i], script[2 * i + 1]);
    }
    const QByteArray written = document.toBytes();
    TABULIX_FUZZ_CHECK_EQ(Snapshot(IniDocument::Parse(written)), Snapshot(document));
    return 0;
}

} // namespace

TABULIX_FUZZ_TARGET(IniDocument, FuzzIniDocument);
