/*
 * Tests TIniFile, which reads like the private profile functions: section and key names match
 * without case, values are trimmed and cut at 2047, and the first of a repeated key wins. Writes
 * change only the lines they concern, keep byte order marks, foreign bytes and line ends, and
 * after a normal write leave nothing beside the file. Each call reads the file again, and a parse
 * is reused only while file, size and modification time stay unchanged and the file is not recent.
 * Pipes, devices, files over 4 MiB, unstorable keys and refused permissions raise an Error naming
 * the file, and helper processes show that a killed writer leaves a complete file and that two
 * writers lose no key.
 */
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "support/IniWriterChild.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using tabulix::Error;
using tabulix::platform::TIniFile;

namespace {

using Entries = QList<TIniFile::Entry>;

// nullopt when the file cannot be opened, which the edit cases compare against to mean no file.
std::optional<QByteArray> FileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Truncates so that a shorter content leaves no tail of the previous case; the ASSERTs only end
// this helper, so the caller carries on after a failure.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The names in the folder other than the INI file itself: lock and temporary files.
// Every kind of write to ini fails with a message naming the file and the reason, never
// blaming a temporary file that the user did not ask for.
void ExpectEveryWriteRefused(TIniFile& ini, const QString& file, const char* reason) {
    // DeleteKey is not among them: the callers check on their own that it does not throw on the
    // same files.
    const std::vector<std::pair<const char*, std::function<void()>>> writes = {
        {"WriteString", [&] { ini.WriteString("s", "nueva", "v"); }},
        {"ReplaceSection",
         [&] {
             ini.ReplaceSection("s", {{"k", "2"}});
         }},
        {"EraseSection", [&] { ini.EraseSection("s"); }},
    };
    for (const auto& [operation, write] : writes) {
        SCOPED_TRACE(operation);
        try {
            write();
            // Reached only when write() returned without throwing.
            ADD_FAILURE() << "the write was not refused";
        } catch (const Error& error) {
            const QString message = error.message();
            // The file is named with native separators, as the user would see it.
            EXPECT_TRUE(message.contains(QDir::toNativeSeparators(file))) << message.toStdString();
            EXPECT_TRUE(message.contains(QString::fromUtf8(reason))) << message.toStdString();
            EXPECT_FALSE(message.contains(QStringLiteral("temporal"))) << message.toStdString();
        }
    }
}

// Hidden entries count, so a lock or temporary file whose name starts with a dot is found too; an
// empty iniName removes nothing and lists the whole folder.
QStringList OtherFiles(const QString& folder, const QString& iniName) {
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.removeAll(iniName);
    return names;
}

class IniFileTest : public ::testing::Test {
protected:
    // Every case writes inside fDir, so an invalid temporary folder stops the test before any file
    // is touched.
    void SetUp() override { ASSERT_TRUE(fDir.isValid()); }
    void TearDown() override {
        // QTemporaryDir cannot remove what is still immutable.
        for (const QString& path : fImmutable)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
        // Nor what is in a folder without write permission.
        QFile::setPermissions(path("lectura"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner);
    }

    // Config.ini by default; every path a test uses stays inside the temporary folder.
    QString path(const QString& name = QStringLiteral("Config.ini")) const {
        return fDir.filePath(name);
    }

    // chattr +i refuses writes even to root, who ignores permission bits. False
    // when the file system or the machine does not allow it.
    bool makeImmutable(const QString& target) {
        // chattr's exit code decides; only what it made immutable is recorded, so TearDown undoes
        // exactly those paths.
        if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), target}) != 0)
            return false;
        fImmutable.append(target);
        return true;
    }

    QTemporaryDir fDir;
    // Paths made immutable, released with chattr -i in TearDown before the folder is removed.
    QStringList fImmutable;
};

// --- Reading -------------------------------------------------------------------

struct ReadCase {
    const char* name;
    std::optional<QByteArray> content; // nullopt: no file at all
    QString section;
    QString key;
    QString expected; // with "default" as the default
};

// 3000 bytes, longer than the 2047 characters a read value keeps.
const QByteArray kLongValue(3000, 'x');

// In cut_keeps_whole_characters the emoji starts at place 2047 and would end past it, so it is
// dropped whole rather than split, leaving 2046 x; key_before_any_section shows a key outside
// every section belongs to none, and first_of_a_repeated_key that names differing only in case are
// one key.
const std::vector<ReadCase> kReadCases = {
    {"names_without_case", "[Fichero]\nRuta=/datos/a.csv\n", "FICHERO", "rUTA", "/datos/a.csv"},
    {"non_ascii_names_without_case", "[Año]\nÑandú=sí\n", "AÑO", "ñandú", "sí"},
    {"blanks_around_value_dropped", "[s]\nk = \t valor  con blancos \t \n", "s", "k",
     "valor  con blancos"},
    {"blanks_around_names", "  [ s ]  \n  k  =v\n", "s", "k", "v"},
    {"quotes_stay", "[s]\nk=\"a,b\"\n", "s", "k", "\"a,b\""},
    {"value_holds_equals", "[s]\nk=a=b\n", "s", "k", "a=b"},
    {"empty_value_is_not_the_default", "[s]\nk=\n", "s", "k", ""},
    {"missing_file", std::nullopt, "s", "k", "default"},
    {"empty_file", "", "s", "k", "default"},
    {"missing_section", "[otra]\nk=v\n", "s", "k", "default"},
    {"missing_key", "[s]\nj=v\n", "s", "k", "default"},
    {"key_before_any_section", "k=v\n[s]\n", "s", "k", "default"},
    {"key_of_the_next_section", "[s]\n[t]\nk=v\n", "s", "k", "default"},
    {"comments_are_no_keys", "[s]\n;k=v\n#k=w\n", "s", "k", "default"},
    {"first_of_a_repeated_key", "[s]\nk=1\nK=2\n", "s", "k", "1"},
    {"repeated_section_is_one", "[s]\na=1\n[t]\n[S]\nk=2\n", "s", "k", "2"},
    {"crlf_line_ends", "[s]\r\nk=v\r\n", "s", "k", "v"},
    {"last_line_without_end", "[s]\nk=v", "s", "k", "v"},
    {"byte_order_mark", "\xEF\xBB\xBF[s]\nk=v\n", "s", "k", "v"},
    {"value_cut_to_2047", "[s]\nk=" + kLongValue + "\n", "s", "k", QString(2047, u'x')},
    {"cut_keeps_whole_characters", "[s]\nk=" + kLongValue.left(2046) + "😀\n", "s", "k",
     QString(2046, u'x')},
    {"value_of_2047_whole", "[s]\nk=" + kLongValue.left(2047) + "\n", "s", "k",
     QString(2047, u'x')},
};

// ReadString is given "default", so a missing key is told apart from an empty value.
TEST_F(IniFileTest, ReadsLikeThePrivateProfileFunctions) {
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(c.name);
        // Removed first so that a case with no content really has no file, whatever the previous
        // case wrote.
        QFile::remove(path());
        if (c.content)
            WriteBytes(path(), *c.content);
        // A fresh object for each case, so nothing read before serves this read.
        EXPECT_EQ(TIniFile(path()).ReadString(c.section, c.key, QStringLiteral("default")),
                  c.expected);
    }
}

// --- Writing: what the file holds afterwards, byte for byte ---------------------

struct EditCase {
    const char* name;
    std::optional<QByteArray> before; // nullopt: no file
    std::function<void(TIniFile&)> edit;
    std::optional<QByteArray> after; // nullopt: still no file
};

// A new key lands after its section's last key and before the blank line leading to the next
// section; a replaced key keeps its spelling and its blanks around '=', only the value changes;
// bytes that are no valid UTF-8 survive untouched; a repeated section is erased in every copy.
const std::vector<EditCase> kEditCases = {
    {"first_write_creates_file_and_section", std::nullopt,
     [](TIniFile& ini) { ini.WriteString("Fichero", "Ruta", "/datos/a.csv"); },
     "[Fichero]\nRuta=/datos/a.csv\n"},
    {"new_key_goes_to_the_end_of_its_section", "; cabecera\n[a]\n; sobre k\nk=1\n\n[b]\nx=1\n",
     [](TIniFile& ini) { ini.WriteString("A", "j", "2"); },
     "; cabecera\n[a]\n; sobre k\nk=1\nj=2\n\n[b]\nx=1\n"},
    {"new_section_after_a_blank_line", "[a]\nk=1\n",
     [](TIniFile& ini) { ini.WriteString("b", "x", "2"); }, "[a]\nk=1\n\n[b]\nx=2\n"},
    {"last_line_without_end", "[a]\nk=1", [](TIniFile& ini) { ini.WriteString("a", "j", "2"); },
     "[a]\nk=1\nj=2\n"},
    {"existing_key_replaced_in_place_as_spelt", "[Fichero]\nRUTA = vieja\nSeparador=;\n",
     [](TIniFile& ini) { ini.WriteString("fichero", "ruta", "nueva"); },
     "[Fichero]\nRUTA = nueva\nSeparador=;\n"},
    {"crlf_file_gets_crlf_lines", "[a]\r\nk=1\r\n",
     [](TIniFile& ini) { ini.WriteString("a", "j", "2"); }, "[a]\r\nk=1\r\nj=2\r\n"},
    {"line_breaks_in_a_value_become_blanks", std::nullopt,
     [](TIniFile& ini) { ini.WriteString("s", "k", "uno\r\ndos\ntres\rcuatro"); },
     "[s]\nk=uno dos tres cuatro\n"},
    {"byte_order_mark_and_foreign_bytes_kept", "\xEF\xBB\xBF[a]\nraro=\xFF\xFE\n[b]\nk=1\n",
     [](TIniFile& ini) { ini.WriteString("b", "k", "2"); },
     "\xEF\xBB\xBF[a]\nraro=\xFF\xFE\n[b]\nk=2\n"},
    {"erase_section_keeps_the_rest", "; c\n[a]\nk=1\n\n[Columnas]\nx=True\n\n[b]\nz=1\n",
     [](TIniFile& ini) { ini.EraseSection("COLUMNAS"); }, "; c\n[a]\nk=1\n\n[b]\nz=1\n"},
    {"erase_repeated_section", "[a]\nk=1\n[b]\n[A]\nj=2\n",
     [](TIniFile& ini) { ini.EraseSection("a"); }, "[b]\n"},
    {"erase_on_missing_file_creates_none", std::nullopt,
     [](TIniFile& ini) { ini.EraseSection("a"); }, std::nullopt},
    {"delete_key_keeps_the_rest", "[Sumatorios]\nTotal=a,b\n; nota\nOtro=c\n",
     [](TIniFile& ini) { ini.DeleteKey("sumatorios", "TOTAL"); }, "[Sumatorios]\n; nota\nOtro=c\n"},
    {"delete_missing_key_changes_nothing", "[s]\n;c\nk=1",
     [](TIniFile& ini) {
         // Neither key exists (j in s, anything in the absent t), so the file stays byte for byte,
         // its last line still without an end.
         ini.DeleteKey("s", "j");
         ini.DeleteKey("t", "k");
     },
     "[s]\n;c\nk=1"},
    {"delete_key_on_missing_file_creates_none", std::nullopt,
     [](TIniFile& ini) { ini.DeleteKey("s", "k"); }, std::nullopt},
    {"replace_section_keeps_its_neighbours", "[a]\nk=1\n\n[Columnas]\nvieja=True\n\n[b]\nz=1\n",
     [](TIniFile& ini) {
         // The old keys of the section go; the new ones follow in the order given, and the blank
         // line before [b] stays.
         ini.ReplaceSection("Columnas", {{"Nombre", "True"}, {"Copias", "False"}});
     },
     "[a]\nk=1\n\n[Columnas]\nNombre=True\nCopias=False\n\n[b]\nz=1\n"},
    {"replace_missing_section_appends_it", "[a]\nk=1\n",
     [](TIniFile& ini) {
         // A missing section is appended after a blank line, as WriteString does with a new
         // section.
         ini.ReplaceSection("Columnas", {{"Nombre", "True"}});
     },
     "[a]\nk=1\n\n[Columnas]\nNombre=True\n"},
};

TEST_F(IniFileTest, WritesChangeOnlyWhatTheyAreAbout) {
    for (const EditCase& c : kEditCases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path());
        if (c.before)
            WriteBytes(path(), *c.before);
        TIniFile ini(path());
        c.edit(ini);
        // Compared as optional bytes, so a case expecting no file fails if any edit created one.
        EXPECT_EQ(FileBytes(path()), c.after);
        // Nothing is left beside Config.ini after any edit: no lock or temporary file.
        EXPECT_EQ(OtherFiles(fDir.path(), QStringLiteral("Config.ini")), QStringList());
    }
}

// --- Round trips ------------------------------------------------------------------

struct RoundTripCase {
    const char* name;
    QString written;
    QString read;
};

// Each value is written under a key named after its case; leading and trailing blanks and tabs are
// dropped, line breaks become blanks, and values that look like a comment or a section read back
// intact, since they follow the key on their line.
const std::vector<RoundTripCase> kRoundTripCases = {
    {"plain", "/datos/estadística.csv", "/datos/estadística.csv"},
    {"non_ascii", "Año € 😀 ñ", "Año € 😀 ñ"},
    {"quotes", "\"a,b\",\"c\"\"d\"", "\"a,b\",\"c\"\"d\""},
    {"equals_and_semicolon", "a=b;c", "a=b;c"},
    {"looks_like_a_comment", "; no es un comentario", "; no es un comentario"},
    {"looks_like_a_section", "[no es una sección]", "[no es una sección]"},
    {"inner_blanks", "a  \t b", "a  \t b"},
    {"empty", "", ""},
    {"blanks_around_dropped", "  x  ", "x"},
    {"single_blank_reads_empty", " ", ""},
    {"tab_reads_empty", "\t", ""},
    {"line_break_as_blank", "a\nb", "a b"},
    {"longest_whole", QString(2047, u'v'), QString(2047, u'v')},
    {"longer_cut", QString(2100, u'v'), QString(2047, u'v')},
};

// All values go into one section through one object and are read through another, with the section
// named in other case.
TEST_F(IniFileTest, WrittenValuesReadBackThroughAnotherObject) {
    TIniFile writer(path());
    for (const RoundTripCase& c : kRoundTripCases)
        writer.WriteString(QStringLiteral("Valores"), QString::fromLatin1(c.name), c.written);

    const TIniFile reader(path());
    QStringList keys;
    for (const RoundTripCase& c : kRoundTripCases) {
        SCOPED_TRACE(c.name);
        keys.append(QString::fromLatin1(c.name));
        EXPECT_EQ(reader.ReadString(QStringLiteral("VALORES"), QString::fromLatin1(c.name),
                                    QStringLiteral("default")),
                  c.read);
    }
    // ReadSection lists each case's key once, in writing order.
    EXPECT_EQ(reader.ReadSection(QStringLiteral("valores")), keys);
}

TEST_F(IniFileTest, SectionKeysComeInFileOrderEachOnce) {
    TIniFile ini(path());
    ini.WriteString("Sumatorios", "Zeta", "1");
    ini.WriteString("Sumatorios", "alfa", "2");
    ini.WriteString("Otra", "x", "3");
    ini.WriteString("Sumatorios", "Medio", "4");
    ini.WriteString("SUMATORIOS", "ALFA", "5"); // the same key: keeps its place and spelling

    // Zeta stays first though alfa sorts before it: the order is the file's, not alphabetical.
    EXPECT_EQ(ini.ReadSection("sumatorios"), QStringList({"Zeta", "alfa", "Medio"}));
    EXPECT_EQ(ini.ReadSectionValues("Sumatorios"),
              Entries({{"Zeta", "1"}, {"alfa", "5"}, {"Medio", "4"}}));
    EXPECT_EQ(ini.ReadSection("Ninguna"), QStringList());
    // A missing file reads as an empty section, without throwing.
    EXPECT_EQ(TIniFile(path("NoExiste.ini")).ReadSection("Sumatorios"), QStringList());

    ini.EraseSection("Sumatorios");
    EXPECT_EQ(ini.ReadSection("Sumatorios"), QStringList());
    // Erasing one section leaves the other section's key readable.
    EXPECT_EQ(ini.ReadString("Otra", "x", {}), "3");
}

TEST_F(IniFileTest, EveryCallReadsTheFile) {
    TIniFile first(path());
    TIniFile second(path());
    first.WriteString("s", "k", "1");
    EXPECT_EQ(second.ReadString("s", "k", {}), "1");
    second.WriteString("s", "k", "2");
    EXPECT_EQ(first.ReadString("s", "k", {}), "2");
    WriteBytes(path(), "[s]\nk=3\n"); // changed by another program
    // The outside change shows at once; first keeps nothing it read while the file differs.
    EXPECT_EQ(first.ReadString("s", "k", {}), "3");
}

// The file's modification time set to seconds before now, as a file untouched for a while.
void SetModifiedSecondsAgo(const QString& file, int seconds) {
    // utimensat takes the access time, then the modification time; both get the same instant.
    timespec times[2]{};
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    // Moving the time back makes the file look settled, so its parse may be reused by later reads.
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
}

// The nanosecond modification time, so that RewriteUnnoticed can restore it exactly.
timespec ModifiedTime(const QString& file) {
    struct stat status {};
    ::stat(QFile::encodeName(file).constData(), &status);
    return status.st_mtim;
}

// Rewrites the file's bytes where they are (the same file, the same size) and gives
// it back its modification time: nothing a look at the file can tell.
void RewriteUnnoticed(const QString& file, const QByteArray& sameSize) {
    // Taken before the write, which would move it.
    const timespec modified = ModifiedTime(file);
    QFile rewritten(file);
    // ReadWrite does not truncate: the file keeps its identity and size while its bytes change.
    ASSERT_TRUE(rewritten.open(QIODevice::ReadWrite));
    ASSERT_EQ(rewritten.size(), sameSize.size());
    ASSERT_EQ(rewritten.write(sameSize), sameSize.size());
    rewritten.close();
    const timespec times[2] = {modified, modified};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
}

TEST_F(IniFileTest, AFileIsParsedAgainOnlyWhenItHasChanged) {
    WriteBytes(path(), "[s]\nk=1\n");
    // Sixty seconds back, so the parse of this first read can be kept.
    SetModifiedSecondsAgo(path(), 60);
    EXPECT_EQ(TIniFile(path()).ReadString("s", "k", {}), "1");

    // Same file, size and time: the parse of the first read serves every object.
    RewriteUnnoticed(path(), "[s]\nk=2\n");
    const TIniFile other(path());
    // The kept parse of k=1 answers though the bytes now say k=2: nothing about file, size or time
    // changed.
    EXPECT_EQ(other.ReadString("s", "k", {}), "1");
    EXPECT_EQ(other.ReadSectionValues("s"), Entries({{"k", "1"}}));

    // Each of them tells a change.
    SetModifiedSecondsAgo(path(), 30);
    // Only the time changed, and that alone makes the new bytes read.
    EXPECT_EQ(other.ReadString("s", "k", {}), "2");
    WriteBytes(path(), "[s]\nk=33\n");
    SetModifiedSecondsAgo(path(), 60);
    // Here the size grows from 8 to 9 bytes.
    EXPECT_EQ(other.ReadString("s", "k", {}), "33");
    WriteBytes(path("Otro.ini"), "[s]\nk=44\n");
    SetModifiedSecondsAgo(path("Otro.ini"), 60);
    // rename puts another file in place with the same 9 bytes' size; it is caught because it is
    // not the same file.
    ASSERT_EQ(::rename(QFile::encodeName(path("Otro.ini")).constData(),
                       QFile::encodeName(path()).constData()),
              0);
    EXPECT_EQ(other.ReadString("s", "k", {}), "44");

    // A file changed just now may change again within the same tick of the clock,
    // with the same size: it is read again until it has settled.
    WriteBytes(path(), "[s]\nk=5\n");
    // Written just now, so the file's time is recent.
    EXPECT_EQ(other.ReadString("s", "k", {}), "5");
    RewriteUnnoticed(path(), "[s]\nk=6\n");
    // RewriteUnnoticed keeps size and time, yet k=6 is read: a recently changed file is not
    // trusted to its parse.
    EXPECT_EQ(other.ReadString("s", "k", {}), "6");

    // A write starts from the file as it is, whatever was parsed before.
    SetModifiedSecondsAgo(path(), 60);
    // Sixty seconds back again, so this read's parse of k=6 may be kept.
    EXPECT_EQ(other.ReadString("s", "k", {}), "6");
    RewriteUnnoticed(path(), "[s]\nk=7\n");
    TIniFile writer(path());
    writer.WriteString("s", "j", "8");
    // The write starts from the k=7 on disk, not from the parse of k=6.
    EXPECT_EQ(FileBytes(path()), QByteArray("[s]\nk=7\nj=8\n"));
    // The write changed the file, so the reader sees k=7 as well.
    EXPECT_EQ(other.ReadString("s", "k", {}), "7");
}

// --- Files that are no settings file -------------------------------------------------

TEST_F(IniFileTest, APipeADeviceOrAHugeFileIsNeitherReadNorReplaced) {
    const QByteArray content = "[s]\nk=1\n";
    // 4 MiB plus one byte, the smallest size refused: 4,194,305 as the message prints it.
    constexpr qint64 kHuge = 4 * 1024 * 1024 + 1;
    const struct {
        const char* name;
        std::function<QString()> prepare; // the INI path
        const char* reason;
    } cases[] = {
        {"named_pipe",
         [&] {
             // The next case links to this pipe, so the cases must run in this order.
             EXPECT_EQ(::mkfifo(QFile::encodeName(path("Tuberia.ini")).constData(), 0666), 0);
             return path("Tuberia.ini");
         },
         "no es un fichero normal (es una tubería con nombre (FIFO))"},
        {"link_to_a_named_pipe",
         [&] {
             EXPECT_TRUE(QFile::link(path("Tuberia.ini"), path("Enlace.ini")));
             return path("Enlace.ini");
         },
         "tubería con nombre"},
        {"link_to_a_device",
         [&] {
             // /dev/zero is a device, reached through a link inside the folder.
             EXPECT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path("Cero.ini")));
             return path("Cero.ini");
         },
         "no es un fichero normal (es un dispositivo)"},
        {"over_4_MiB",
         [&] {
             WriteBytes(path("Grande.ini"), content);
             // Extending pads with zero bytes after the 8 real ones, taking the file past the
             // limit.
             EXPECT_TRUE(QFile::resize(path("Grande.ini"), kHuge));
             return path("Grande.ini");
         },
         "ocupa 4.194.305 bytes, y un fichero de configuración no puede pasar de 4.194.304"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = c.prepare();
        const QFileInfo before(file);
        // An empty iniName lists the whole folder, so the check after the writes spots any new
        // entry, lock files included.
        const QStringList entriesBefore = OtherFiles(fDir.path(), {});
        TIniFile ini(file);
        try {
            // CheckUsable must throw; the calls below are then checked on the same object.
            ini.CheckUsable();
            ADD_FAILURE() << "the file was accepted";
        } catch (const Error& error) {
            EXPECT_TRUE(error.message().contains(QDir::toNativeSeparators(file)))
                << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.reason)))
                << error.message().toStdString();
        }
        // Reads on such a file give the default and an empty section instead of throwing.
        EXPECT_EQ(ini.ReadString("s", "k", "default"), "default");
        EXPECT_EQ(ini.ReadSection("s"), QStringList());
        ExpectEveryWriteRefused(ini, file, c.reason);
        // DeleteKey does not throw here, unlike the writes just checked.
        EXPECT_NO_THROW(ini.DeleteKey("s", "k"));
        // Still the very same thing, and nothing left beside it.
        const QFileInfo after(file);
        // A link stays a link to the same target, so no write replaced it with a regular file.
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.symLinkTarget(), before.symLinkTarget());
        struct stat status {};
        ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &status), 0);
        // The pipe is still a pipe, not a regular file put in its place.
        if (QByteArray(c.name) == "named_pipe") {
            EXPECT_TRUE(S_ISFIFO(status.st_mode));
        }
        if (QByteArray(c.name) == "over_4_MiB") {
            EXPECT_EQ(status.st_size, kHuge);
            // The huge file keeps its size and its first bytes.
            EXPECT_TRUE(FileBytes(file)->startsWith(content));
        }
        EXPECT_EQ(OtherFiles(fDir.path(), {}), entriesBefore);
    }
}

TEST_F(IniFileTest, AFileOf4MiBIsReadButNoWriteTakesItPast) {
    const QByteArray head = "[s]\nk=1\n;";
    // A 10-byte head, 4,194,304 − 10 − 1 x filling its comment line, and a final newline: exactly
    // 4 MiB, the largest size accepted.
    const QByteArray full = head + QByteArray(4 * 1024 * 1024 - head.size() - 1, 'x') + "\n";
    ASSERT_EQ(full.size(), 4 * 1024 * 1024);
    WriteBytes(path(), full);
    TIniFile ini(path());
    EXPECT_NO_THROW(ini.CheckUsable());
    EXPECT_EQ(ini.ReadString("s", "k", {}), "1");
    // k=1 to k=2 keeps the size, so the write fits at the limit.
    ini.WriteString("s", "k", "2"); // the same size
    EXPECT_EQ(ini.ReadString("s", "k", {}), "2");
    try {
        // A new key line would take the file past 4 MiB, so the write is refused and the file left
        // as it was.
        ini.WriteString("s", "nueva", "valor");
        ADD_FAILURE() << "the write was not refused";
    } catch (const Error& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("quedaría demasiado grande")))
            << error.message().toStdString();
    }
    EXPECT_EQ(FileBytes(path())->size(), full.size());
    EXPECT_EQ(ini.ReadString("s", "nueva", "default"), "default");
    // The refused write leaves no lock or temporary file.
    EXPECT_EQ(OtherFiles(fDir.path(), QStringLiteral("Config.ini")), QStringList());
}

// --- Keys that cannot be stored ----------------------------------------------------

TEST_F(IniFileTest, KeysThatWouldReadBackAsSomethingElseAreRefused) {
    const struct {
        const char* key;
        bool storable;
    } cases[] = {
        {"Nombre", true}, {"Total (€)", true}, {"x]", true},   {"a;b", true},
        {"a#b", true},    {"a=b", false},      {"=", false},   {";x", false},
        {"  ;x", false},  {"#x", false},       {"[x]", false}, {" [x", false},
    };
    // The file must stay byte for byte through every refused key.
    const QByteArray before = "; conservar\n[s]\nk=1\n";
    WriteBytes(path(), before);
    TIniFile ini(path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // a=b would read back as key a, and a key starting, after blanks, with ';', '#' or '['
        // would read as a comment or a section; the same characters later in a key are fine.
        EXPECT_EQ(TIniFile::IsStorableKey(c.key), c.storable);
        if (c.storable)
            continue;
        try {
            ini.WriteString("s", c.key, "v");
            ADD_FAILURE() << "WriteString accepted the key";
        } catch (const Error& error) {
            EXPECT_TRUE(error.message().contains(QDir::toNativeSeparators(path())))
                << error.message().toStdString();
        }
        // ReplaceSection refuses the whole list when one key is bad: the good key bien is not
        // written either.
        EXPECT_THROW(ini.ReplaceSection("s", {{"bien", "1"}, {c.key, "2"}}), Error);
        EXPECT_EQ(FileBytes(path()), before);
    }
}

// --- Refused writes ----------------------------------------------------------------

TEST_F(IniFileTest, RefusedWriteRaisesAnErrorNamingTheFile) {
    const QByteArray content = "; conservar\n[s]\nk=1\n";
    // Root ignores permission bits, so under it the read-only cases return an empty path and are
    // skipped.
    const bool root = ::geteuid() == 0;
    const struct {
        const char* name;
        std::function<QString()> prepare; // the INI path, or empty to skip the case
        const char* reason;               // expected in the message after the file's name
    } cases[] = {
        {"folder_missing", [&] { return path("no-existe/Config.ini"); }, "no existe"},
        {"folder_in_place_of_the_file",
         [&] {
             // mkpath makes the folder, with a subfolder s inside it, where the file would be.
             QDir(fDir.path()).mkpath("EsCarpeta.ini/s");
             return path("EsCarpeta.ini");
         },
         "en su lugar hay una carpeta"},
        {"lock_file_cannot_be_made",
         [&] {
             WriteBytes(path("Bloqueo.ini"), content);
             // A folder where the lock file goes: the lock is named after the INI file with .lock
             // added.
             QDir(fDir.path()).mkpath("Bloqueo.ini.lock/x");
             return path("Bloqueo.ini");
         },
         "no se puede crear su fichero de bloqueo: es una carpeta"},
        {"immutable_file",
         [&] {
             WriteBytes(path("Inmutable.ini"), content);
             // An empty path when chattr +i fails, which skips the case.
             return makeImmutable(path("Inmutable.ini")) ? path("Inmutable.ini") : QString();
         },
         "Inmutable.ini»: permiso denegado"},
        {"immutable_folder",
         [&] {
             QDir(fDir.path()).mkdir("fija");
             WriteBytes(path("fija/Config.ini"), content);
             // Here the folder is immutable rather than the file, and the refusal expected names
             // the folder.
             return makeImmutable(path("fija")) ? path("fija/Config.ini") : QString();
         },
         "no se puede escribir en su carpeta"},
        // Root writes whatever the permission bits say; the immutable cases stand in.
        {"read_only_file",
         [&] {
             WriteBytes(path("Lectura.ini"), content);
             QFile::setPermissions(path("Lectura.ini"), QFileDevice::ReadOwner);
             return root ? QString() : path("Lectura.ini");
         },
         "Lectura.ini»: permiso denegado"},
        {"read_only_folder",
         [&] {
             QDir(fDir.path()).mkdir("lectura");
             WriteBytes(path("lectura/Config.ini"), content);
             // No write bit on the folder; TearDown gives it back so the temporary folder can be
             // removed.
             QFile::setPermissions(path("lectura"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
             return root ? QString() : path("lectura/Config.ini");
         },
         "no se puede escribir en su carpeta"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = c.prepare();
        // An empty path from prepare skips the case with a note on standard output.
        if (file.isEmpty()) {
            std::printf("[  NOTE    ] %s skipped: chattr +i is not available here, or it runs "
                        "as root\n",
                        c.name);
            continue;
        }
        const std::optional<QByteArray> before = FileBytes(file);
        TIniFile ini(file);
        ExpectEveryWriteRefused(ini, file, c.reason);
        EXPECT_NO_THROW(ini.DeleteKey("s", "k"));
        // The file keeps its key where it existed; folder_missing has no file, so the default
        // comes back.
        EXPECT_EQ(ini.ReadString("s", "k", "default"), before ? "1" : "default");
        // Nothing changed, and no file was created where there was none.
        EXPECT_EQ(FileBytes(file), before);
    }
}

// --- Other processes -----------------------------------------------------------------

// Starts the helper program; fails the test when it cannot start.
void StartWriter(QProcess& process, const QStringList& arguments) {
    // ForwardedErrorChannel sends the helper's error output to the test's own.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(TABULIX_INI_WRITER), arguments);
    ASSERT_TRUE(process.waitForStarted(10000)) << process.errorString().toStdString();
}

// A writer killed at any moment leaves the old content or the new one, complete,
// and leaves no temporary files piling up beside it.
TEST_F(IniFileTest, KilledWriteLeavesACompleteFile) {
    constexpr int kEntries = 3000; // some 400 KB
    const QByteArray others = "; Config.ini de Tabulix\n[Config]\nUpdateRepository = "
                              "http://servidor/repo/\n\n; sin tocar\n[Desarrollo]\n"
                              "InstallPath=/opt/tabulix\n";
    WriteBytes(path(), others);
    TIniFile ini(path());
    // The even content, which the cycle writer's first round replaces with the odd one.
    ini.ReplaceSection("Columnas", tabulix::test::IniCycleEntries(kEntries, 0));
    const QByteArray evenContent = *FileBytes(path());
    ASSERT_TRUE(evenContent.startsWith(others));
    {
        // The odd content is made on a copy, so Config.ini keeps the even one.
        QFile::copy(path(), path("Impar.ini"));
        TIniFile odd(path("Impar.ini"));
        odd.ReplaceSection("Columnas", tabulix::test::IniCycleEntries(kEntries, 1));
    }
    const QByteArray oddContent = *FileBytes(path("Impar.ini"));
    QFile::remove(path("Impar.ini"));

    // SIGKILL from outside lands anywhere in the writer's loop, mostly between
    // writes; a file size limit kills it from inside, at a chosen byte of its first
    // write (the odd content), which is the moment that must not cut Config.ini.
    const struct {
        const char* name;
        int killAfterMs;     // SIGKILL this long after the start, or -1
        qint64 maxFileBytes; // or 0
    } cases[] = {
        {"sigkill_at_start", 0, 0},
        {"sigkill_after_50ms", 50, 0},
        {"sigkill_after_120ms", 120, 0},
        {"sigkill_after_200ms", 200, 0},
        {"sigkill_after_350ms", 350, 0},
        {"sigkill_after_500ms", 500, 0},
        {"dies_at_the_first_byte", -1, 1},
        {"dies_halfway", -1, oddContent.size() / 2},
        {"dies_before_the_last_byte", -1, oddContent.size() - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path(), evenContent); // so the writer's first round changes the file
        // Mode, file, section and entry count, and for the limit cases the file size at which the
        // child dies.
        QStringList arguments = {"cycle", path(), "Columnas", QString::number(kEntries)};
        if (c.maxFileBytes > 0)
            arguments.append(QString::number(c.maxFileBytes));
        QProcess writer;
        StartWriter(writer, arguments);
        if (c.killAfterMs >= 0) {
            QThread::msleep(c.killAfterMs);
            // kill sends SIGKILL, so the writer gets no chance to clean up.
            writer.kill();
        }
        ASSERT_TRUE(writer.waitForFinished(30000));
        // Either way the child must end by crashing: killed from outside, or stopped by the file
        // size limit.
        EXPECT_EQ(writer.exitStatus(), QProcess::CrashExit);

        // Compared without printing: the contents are some 400 KB each.
        const QByteArray now = FileBytes(path()).value_or("(sin fichero)");
        // With a size limit the child dies inside its first write, before the odd content is
        // whole, so only the even content counts then.
        const bool complete = now == evenContent || (c.maxFileBytes == 0 && now == oddContent);
        EXPECT_TRUE(complete) << "Config.ini holds " << now.size()
                              << " bytes, not the complete old or new content ("
                              << evenContent.size() << " bytes)";
        // The dead writer's lock file at most, however many writers died.
        const QStringList stray = OtherFiles(fDir.path(), QStringLiteral("Config.ini"));
        EXPECT_LE(stray.size(), 1) << stray.join(u' ').toStdString();
    }

    // What the dead writers left holds up no later write.
    ini.WriteString("Config", "UpdateCheckInterval", "300000");
    EXPECT_EQ(ini.ReadString("config", "updatecheckinterval", {}), "300000");
    EXPECT_EQ(ini.ReadSectionValues("Desarrollo"), Entries({{"InstallPath", "/opt/tabulix"}}));
    // Columnas still holds all 3000 keys, from whichever complete content survived.
    EXPECT_EQ(ini.ReadSection("Columnas").size(), kEntries);
    // After this successful write nothing is left beside Config.ini, not even a dead writer's lock
    // file.
    EXPECT_EQ(OtherFiles(fDir.path(), QStringLiteral("Config.ini")), QStringList());
}

TEST_F(IniFileTest, TwoProcessesWritingAtOnceLoseNoKey) {
    constexpr int kKeys = 100;
    const QStringList prefixes = {"uno", "dos"};
    // Both are started before either is waited for, so their writes overlap.
    QProcess writers[2];
    for (int i = 0; i < 2; ++i)
        StartWriter(writers[i], {"keys", path(), "Claves", prefixes[i], QString::number(kKeys)});
    for (QProcess& writer : writers) {
        ASSERT_TRUE(writer.waitForFinished(120000));
        EXPECT_EQ(writer.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(writer.exitCode(), 0);
    }

    const TIniFile ini(path());
    const Entries stored = ini.ReadSectionValues("Claves");
    // 200 keys: each process's 100 writes survived the other's, where a lost update would drop
    // keys.
    EXPECT_EQ(stored.size(), 2 * kKeys);
    for (const QString& prefix : prefixes) {
        for (int i = 0; i < kKeys; ++i) {
            // IniKeysValue gives the value each child wrote for that key; "perdida" would show a
            // lost one.
            EXPECT_EQ(ini.ReadString("Claves", prefix + QString::number(i), "perdida"),
                      tabulix::test::IniKeysValue(prefix, i));
        }
    }
}

} // namespace
