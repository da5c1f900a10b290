/*
 * Unit tests for the text, number, key-filter, mail, registry, machine-fact, message-box and log
 * helpers of the environment module. Most tests walk a table of inputs and expected outputs, and
 * SCOPED_TRACE labels each row so a failure names its case. The SpanishNumbers fixture sets the
 * default locale to Spanish (Spain) before each test and restores the earlier default afterwards,
 * so expected numbers use a comma for decimals and a period for thousands. errorOf turns a thrown
 * tabulix::Error into its message, so failure cases are checked as strings. MachineFactFiles
 * writes temporary files for the platform readers, and EntornoMessageBoxes installs a presenter
 * whose scripted answers take the place of real dialogs.
 */
#include "environment/ekEntornoFunc.h"
#include "environment/ekEntornoVar.h"
#include "platform/Error.h"
#include "platform/SystemFacts.h"
#include "widgets/MessageBoxesGui.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace tabulix;

namespace {

// The message of the tabulix::Error that call raises; empty when it raises none.
QString errorOf(const std::function<void()>& call) {
    // Only tabulix::Error is caught; an exception of any other type propagates and fails the
    // calling test.
    try {
        call();
    } catch (const Error& error) {
        return error.message();
    }
    // A call that returns normally gives an empty string, which callers read as "no error", so an
    // Error with an empty message would look the same.
    return QString();
}

// A slash is appended only to non-empty text that does not already end in one; empty and blank
// paths come back unchanged, so blanks are not trimmed here.
TEST(EntornoTextHelpers, AddBackslash) {
    const struct {
        const char* name;
        QString path, expected;
    } cases[] = {
        {"without separator", "/home/ana/datos", "/home/ana/datos/"},
        {"with separator", "/home/ana/datos/", "/home/ana/datos/"},
        {"root", "/", "/"},
        {"empty", "", ""},
        {"blank", "   ", "   "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AddBackslash(c.path), c.expected);
    }
}

// Unlike AddBackslash, URLPath trims blanks, turns each backslash into a forward slash and then
// appends a trailing slash; a blank URL trims to empty and gets no slash, so "   " gives "".
TEST(EntornoTextHelpers, URLPath) {
    const struct {
        const char* name;
        QString url, expected;
    } cases[] = {
        {"blanks and back slashes", "  descargas\\tools  ", "descargas/tools/"},
        {"already ending in slash", "http://servidor/repo/", "http://servidor/repo/"},
        {"mixed slashes", "http://servidor\\repo", "http://servidor/repo/"},
        {"empty", "", ""},
        {"blank", "   ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(URLPath(c.url), c.expected);
    }
}

// The separator is appended to non-empty text, while empty text stays empty and blank text is
// returned untouched, just as AddBackslash treats blanks.
TEST(EntornoTextHelpers, AddSeparator) {
    EXPECT_EQ(AddSeparator(QStringLiteral("Ventas"), QStringLiteral(",")),
              QStringLiteral("Ventas,"));
    EXPECT_EQ(AddSeparator(QString(), QStringLiteral(",")), QString());
    EXPECT_EQ(AddSeparator(QStringLiteral("  "), QStringLiteral(",")), QStringLiteral("  "));
}

// Each character that is not an ASCII letter or digit becomes one underscore, and so does a
// leading digit: "1ª Bandeja" gives three underscores for "1", "ª" and the blank. A character
// outside the basic plane takes two UTF-16 units yet yields a single underscore ("x😀y" gives
// "x_y"), and all-blank text is returned as it is.
TEST(EntornoTextHelpers, ToFieldName) {
    const struct {
        const char* name;
        QString text, expected;
    } cases[] = {
        {"blanks and brackets", "Nº copias (A4)", "N__copias__A4_"},
        {"leading digit", "1ª Bandeja", "___Bandeja"},
        {"hyphen", "A-B", "A_B"},
        {"closing bracket at the end", "Total)", "Total_"},
        {"angle brackets", "<a>", "_a_"},
        {"only a digit", "9", "_"},
        {"accented letter", "Año", "A_o"},
        {"character outside the basic plane", "x😀y", "x_y"},
        {"plain identifier", "Importe2", "Importe2"},
        {"empty", "", ""},
        {"blank", "  ", "  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToFieldName(c.text), c.expected);
    }
}

// The tag name is matched without regard to case, attributes on the opening tag are allowed, and
// the text of the first matching element comes back in upper case ("abc" gives "ABC"). A missing
// tag, an empty element or one that is never closed gives an empty string.
TEST(EntornoTextHelpers, TagValue) {
    const struct {
        const char* name;
        QString tag, text, expected;
    } cases[] = {
        {"element", "version", "<xml><version>1.0.4.12</version></xml>", "1.0.4.12"},
        {"tag in other case", "VERSION", "<Version>2.0</Version>", "2.0"},
        {"result upper case", "nombre", "<nombre>abc</nombre>", "ABC"},
        {"first of two", "v", "<v>1</v><v>2</v>", "1"},
        {"with attributes", "version", "<version id='x'>3</version>", "3"},
        {"missing tag", "version", "<otro>1</otro>", ""},
        {"empty element", "version", "<version></version>", ""},
        {"opening tag never closed", "version", "<version", ""},
        {"no closing tag", "version", "<version>1.0", ""},
        {"empty text", "version", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TagValue(c.tag, c.text), c.expected);
    }
}

// Columns map to spreadsheet letters in bijective base 26: 703 = 1·676 + 1·26 + 1 gives "AAA", and
// 16384 = 24·676 + 6·26 + 4 gives "XFD". The valid range runs from 1 to 16384.
TEST(EntornoTextHelpers, ColumnLetters) {
    const struct {
        int column;
        QString expected;
    } cases[] = {{1, "A"},    {26, "Z"},    {27, "AA"},   {52, "AZ"},    {53, "BA"},
                 {702, "ZZ"}, {703, "AAA"}, {728, "AAZ"}, {16384, "XFD"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(ColumnLetters(c.column), c.expected);
    }
    // 0, -1 and 16385 lie just outside either end of the range; only the presence of the number in
    // the Error message is checked, not its wording.
    for (int outside : {0, -1, 16385}) {
        SCOPED_TRACE(outside);
        EXPECT_TRUE(errorOf([=] { ColumnLetters(outside); }).contains(QString::number(outside)));
    }
}

// Digits with period and comma separators and an optional leading sign pass. A leading or inner
// blank, a trailing ".", a lone sign, digits of another script and empty text fail. "-1-2" counts
// as numeric while "1-2" and "5-" do not, and these rows fix that behaviour.
TEST(EntornoTextHelpers, IsNumericText) {
    const struct {
        QString text;
        bool numeric;
    } cases[] = {
        {"12", true},   {"-3,5", true}, {"1.234,50", true}, {"+7", true},     {"-1-2", true},
        {"0", true},    {"", false},    {"5-", false},      {"1 000", false}, {"3.", false},
        {"1-2", false}, {"abc", false}, {" 12", false},     {"١٢", false},    {"-", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(IsNumericText(c.text), c.numeric);
    }
}

// Each enumerator from wvUnknown to wvWin7OrServer2008R2 is visited by integer value; the test
// requires exactly 20 distinct names across that span once duplicates are removed.
TEST(EntornoTextHelpers, WindowsVersionNames) {
    EXPECT_EQ(WindowsVersionName(wvUnknown), QStringLiteral("Unknown"));
    EXPECT_EQ(WindowsVersionName(wvWinXP), QStringLiteral("Windows XP"));
    EXPECT_EQ(WindowsVersionName(wvWinServer2008OrVistaSP1),
              QStringLiteral("Windows Server 2008 or Windows Vista SP1"));
    EXPECT_EQ(WindowsVersionName(wvWin7OrServer2008R2),
              QStringLiteral("Windows 7 or Windows Server 2008 R2"));
    QStringList names;
    for (int value = wvUnknown; value <= wvWin7OrServer2008R2; ++value)
        names.append(WindowsVersionName(static_cast<TDSiWindowsVersion>(value)));
    names.removeDuplicates();
    EXPECT_EQ(names.size(), 20);
}

// Numbers are read and written with the Spanish separators the program sets at start-up.
class SpanishNumbers : public ::testing::Test {
protected:
    // The default locale is set for each test rather than once, so every test starts from Spanish
    // separators whatever an earlier test left behind.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }
    void TearDown() override { QLocale::setDefault(fPrevious); }

private:
    // Default-constructed while the fixture is built, before SetUp runs, this holds the default
    // locale in effect at that moment, which TearDown puts back.
    QLocale fPrevious;
};

// Decimals are counted after the comma in the format, with both "0" and "#" placeholders counting
// ("0,0#" gives 2) and trailing text such as " €" ignored; no comma, or a comma at the end, gives
// 0.
TEST_F(SpanishNumbers, DecimalsOfFormat) {
    const struct {
        QString format;
        int decimals;
    } cases[] = {{"", 0},     {"   ", 0},    {"0", 0},  {"0,00", 2}, {"#.##0,00", 2},
                 {"0,0#", 2}, {"0,00 €", 2}, {"0,", 0}, {"0,000", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format.toStdString());
        EXPECT_EQ(DecimalsOfFormat(c.format), c.decimals);
    }
}

// Halves round away from zero: 2.5 gives 3, -2.5 gives -3 and -0.25 at one decimal gives -0.3. A
// negative count acts like its absolute value (-2 and 2 both take 1.125 to 1.13), and a count of
// 400 leaves the value unchanged rather than failing.
TEST_F(SpanishNumbers, RoundDecimals) {
    const struct {
        int decimals;
        double value, expected;
    } cases[] = {
        {0, 2.5, 3.0},    {0, -2.5, -3.0}, {2, 1.125, 1.13}, {-2, 1.125, 1.13},
        {1, -0.25, -0.3}, {3, 7.0, 7.0},   {0, 0.49, 0.0},   {400, 1.5, 1.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.decimals << " " << c.value);
        EXPECT_DOUBLE_EQ(RoundDecimals(c.decimals, c.value), c.expected);
    }
}

// Text is parsed with the thousands period and decimal comma, so "1.234,50" gives 1234.5.
// Non-numeric text and a null variant give 0, and double and integer variants pass through as
// their value.
TEST_F(SpanishNumbers, VariantToFloat) {
    const struct {
        const char* name;
        QVariant value;
        double expected;
    } cases[] = {
        {"grouped text", QStringLiteral("1.234,50"), 1234.5},
        {"whole text", QStringLiteral("12"), 12.0},
        {"negative text", QStringLiteral("-3,5"), -3.5},
        {"not a number", QStringLiteral("abc"), 0.0},
        {"null", QVariant(), 0.0},
        {"double", QVariant(1.5), 1.5},
        {"integer", QVariant(3), 3.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(VariantToFloat(c.value), c.expected);
    }
    // These texts raise an Error instead of giving 0 as "abc" does; "-1-2" is among them even
    // though IsNumericText accepts it.
    for (const char* text : {"1.234.567,5", "-1-2", "1,2,3"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(errorOf([=] { VariantToFloat(QString::fromLatin1(text)); }).isEmpty());
    }
}

// Whole-number text with an optional sign and integer variants convert, while non-numeric text and
// a null variant give 0. A decimal comma, a double variant and a value beyond int range raise an
// Error instead.
TEST_F(SpanishNumbers, VariantToInt) {
    const struct {
        const char* name;
        QVariant value;
        int expected;
    } cases[] = {
        {"text", QStringLiteral("12"), 12},
        {"plus sign", QStringLiteral("+7"), 7},
        {"negative", QStringLiteral("-3"), -3},
        {"not a number", QStringLiteral("abc"), 0},
        {"null", QVariant(), 0},
        {"integer", QVariant(42), 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VariantToInt(c.value), c.expected);
    }
    const struct {
        const char* name;
        QVariant value;
    } failures[] = {
        {"decimal text", QStringLiteral("1,5")},
        {"double", QVariant(1.5)},
        {"too big", QStringLiteral("99999999999")},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(errorOf([&] { VariantToInt(c.value); }).isEmpty());
    }
}

// id_User starts null, so IDUSU_Int and IDUSU_str read it as 0 and "0". Setting isSupeAdmin alone
// is enough to make isAdminOrSuperAdmin true, and it leaves isRespDepartamento false.
TEST_F(SpanishNumbers, UserIdThroughVariantToInt) {
    tEntornoVars vars;
    EXPECT_EQ(vars.IDUSU_Int(), 0);
    EXPECT_EQ(vars.IDUSU_str(), QStringLiteral("0"));
    vars.id_User = 42;
    EXPECT_EQ(vars.IDUSU_Int(), 42);
    EXPECT_EQ(vars.IDUSU_str(), QStringLiteral("42"));
    EXPECT_FALSE(vars.isAdminOrSuperAdmin());
    vars.isSupeAdmin = true;
    EXPECT_TRUE(vars.isAdminOrSuperAdmin());
    EXPECT_FALSE(vars.isRespDepartamento());
}

// kNoKey is what a filter leaves in the key when it swallows a keystroke; kCtrlC, code 3, is a
// control character other than kPasteKey, used to show that such keys pass through unchanged.
constexpr char16_t kNoKey = 0;
constexpr char16_t kCtrlC = 3;

// text is what the field already holds, key is filtered in place, clipboard is what the callable
// returns if the filter asks for it on a paste, and expected is the key after filtering.
struct KeyCase {
    const char* name;
    QString text;
    char16_t key;
    bool controlDown;
    QString clipboard;
    char16_t expected;
};

// A separator typed into an empty field is dropped. Once the field holds digits, a period becomes
// the decimal comma ("12" plus "." gives ","), and a second separator of either kind is dropped. A
// paste passes only when the clipboard text is numeric, and other control keys pass unchanged.
TEST_F(SpanishNumbers, FilterFloatKey) {
    const KeyCase cases[] = {
        {"thousands separator first", "", u'.', false, "", kNoKey},
        {"decimal separator first", "", u',', false, "", kNoKey},
        {"thousands becomes decimal", "12", u'.', false, "", u','},
        {"decimal separator", "12", u',', false, "", u','},
        {"second decimal point", "1,5", u'.', false, "", kNoKey},
        {"second decimal comma", "1,5", u',', false, "", kNoKey},
        {"letter", "1", u'a', false, "", kNoKey},
        {"digit", "1", u'7', false, "", u'7'},
        {"minus", "1", u'-', false, "", u'-'},
        {"backspace", "1", kBackspaceKey, false, "", kBackspaceKey},
        {"paste of a number", "1", kPasteKey, true, "12,5", kPasteKey},
        {"paste of text", "1", kPasteKey, true, "doce", kNoKey},
        {"other control key", "1", kCtrlC, true, "doce", kCtrlC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QChar key(c.key);
        // The filter rewrites key through its reference, and the clipboard arrives as a callable
        // so that reading it can be put off until a paste.
        FilterFloatKey(c.text, key, c.controlDown, [&] { return c.clipboard; });
        EXPECT_EQ(key, QChar(c.expected));
    }
}

// This filter takes no current text. A minus passes only when minusAllowed is set, any separator
// is dropped, and a paste passes only for numeric clipboard text.
TEST_F(SpanishNumbers, FilterIntegerKey) {
    const struct {
        const char* name;
        char16_t key;
        bool minusAllowed, controlDown;
        QString clipboard;
        char16_t expected;
    } cases[] = {
        {"digit", u'5', false, false, "", u'5'},
        {"minus refused", u'-', false, false, "", kNoKey},
        {"minus allowed", u'-', true, false, "", u'-'},
        {"decimal separator", u',', true, false, "", kNoKey},
        {"letter", u'x', true, false, "", kNoKey},
        {"backspace", kBackspaceKey, false, false, "", kBackspaceKey},
        {"paste of a number", kPasteKey, false, true, "12", kPasteKey},
        {"paste of text", kPasteKey, false, true, "x", kNoKey},
        {"other control key", kCtrlC, false, true, "x", kCtrlC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QChar key(c.key);
        FilterIntegerKey(key, c.minusAllowed, c.controlDown, [&] { return c.clipboard; });
        EXPECT_EQ(key, QChar(c.expected));
    }
}

// The callable counts its calls. A digit given to both filters causes no read, even with
// controlDown set, and one paste causes exactly one read.
TEST_F(SpanishNumbers, KeyFiltersReadTheClipboardOnlyForAPaste) {
    int reads = 0;
    const ClipboardText clipboard = [&] {
        ++reads;
        return QStringLiteral("1");
    };
    QChar digit(u'4');
    FilterFloatKey(QStringLiteral("1"), digit, false, clipboard);
    FilterIntegerKey(digit, false, true, clipboard);
    EXPECT_EQ(reads, 0);
    QChar paste(kPasteKey);
    FilterIntegerKey(paste, false, true, clipboard);
    EXPECT_EQ(reads, 1);
}

// Subject, body and attachment are percent-encoded as UTF-8 with blanks as %20, and each line
// break in the body, whether CRLF, LF or a lone CR, becomes %0D%0A. Addresses are trimmed, empty
// ones dropped and the rest joined with commas; blank parameters such as a body of " " are left
// out, and cc precedes bcc.
TEST(EntornoMail, MailtoAddress) {
    const struct {
        const char* name;
        QStringList to;
        QString subject, body, attachment;
        QStringList cc, bcc;
        QString expected;
    } cases[] = {
        {"subject without body",
         {"soporte@morvasen.es"},
         "Contacto sobre Tabulix",
         "",
         "",
         {},
         {},
         "mailto:soporte@morvasen.es?subject=Contacto%20sobre%20Tabulix"},
        {"line breaks of the body",
         {"a@x.es"},
         "",
         "Hola\r\nadiós\nfin\r",
         "",
         {},
         {},
         "mailto:a@x.es?body=Hola%0D%0Aadi%C3%B3s%0D%0Afin%0D%0A"},
        {"reserved characters",
         {"a@x.es"},
         "¿Qué? 50% & #1",
         "",
         "",
         {},
         {},
         "mailto:a@x.es?subject=%C2%BFQu%C3%A9%3F%2050%25%20%26%20%231"},
        {"lists trimmed and joined",
         {" a@x.es ", "", "b@x.es"},
         "",
         "",
         "",
         {"c@x.es", " "},
         {"d@x.es"},
         "mailto:a@x.es,b@x.es?cc=c@x.es&bcc=d@x.es"},
        {"question mark in an address",
         {"a?b@x.es"},
         "Hola",
         "",
         "",
         {},
         {},
         "mailto:a%3Fb@x.es?subject=Hola"},
        {"no recipient", {}, "Hola", " ", "", {}, {}, "mailto:?subject=Hola"},
        {"attachment",
         {"a@x.es"},
         "",
         "",
         "/tmp/informe final.xlsx",
         {},
         {},
         "mailto:a@x.es?attachment=file%3A%2F%2F%2Ftmp%2Finforme%2520final.xlsx"},
    };
    // In the attachment row, the path first becomes a file URL with its blank already as %20, and
    // that whole URL is encoded again, so the blank ends up as %2520. A "?" inside an address is
    // encoded as %3F so that it cannot start the query.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MailtoAddress(c.to, c.subject, c.body, c.attachment, c.cc, c.bcc), c.expected);
    }
}

// The two local-machine values come from the platform fact readers, with key and value names
// matched regardless of case. Any other key, the current-user root, or an unknown value name
// raises an Error naming the key, or the key plus the value name.
TEST(EntornoRegistry, MachineFactsNeverThrowAndOtherKeysDo) {
    QString value;
    EXPECT_NO_THROW(value = ReadRegistryString(
                        RegistryRoot::LocalMachine,
                        QStringLiteral("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"),
                        QStringLiteral("ProductId")));
    EXPECT_EQ(value, platform::ReadOsProductId());
    EXPECT_NO_THROW(value = ReadRegistryString(RegistryRoot::LocalMachine,
                                               QStringLiteral("software\\microsoft\\cryptography"),
                                               QStringLiteral("machineguid")));
    EXPECT_EQ(value, platform::ReadMachineId());

    EXPECT_EQ(errorOf([] {
                  ReadRegistryString(RegistryRoot::LocalMachine, QStringLiteral("Software\\Nada"),
                                     QStringLiteral("X"));
              }),
              QStringLiteral("Key not found: Software\\Nada"));
    EXPECT_EQ(errorOf([] {
                  ReadRegistryString(RegistryRoot::CurrentUser,
                                     QStringLiteral("Software\\Microsoft\\Cryptography"),
                                     QStringLiteral("MachineGuid"));
              }),
              QStringLiteral("Key not found: Software\\Microsoft\\Cryptography"));
    EXPECT_EQ(errorOf([] {
                  ReadRegistryString(RegistryRoot::LocalMachine,
                                     QStringLiteral("Software\\Microsoft\\Cryptography"),
                                     QStringLiteral("Otro"));
              }),
              QStringLiteral("Name not found: Software\\Microsoft\\Cryptography\\Otro"));
}

// file writes content under the fixture's temporary folder and returns its path; missing gives a
// path in that folder that is never created, so each reader can be handed a first candidate that
// does not exist.
class MachineFactFiles : public ::testing::Test {
protected:
    QString file(const QString& name, const QByteArray& content) {
        const QString path = fDir.filePath(name);
        QFile out(path);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value; a failed open still marks the test as failed.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        return path;
    }
    QString missing() const { return fDir.filePath(QStringLiteral("no-existe")); }

    QTemporaryDir fDir;
};

// A missing candidate is skipped and the next one read. ID and VERSION_ID are joined with a hyphen
// and either kind of quotes is dropped, so ID='ubuntu' with VERSION_ID='22.04' gives
// "ubuntu-22.04". Without VERSION_ID only the ID is returned, and without ID, or from an empty
// file, the result is empty.
TEST_F(MachineFactFiles, OsProductId) {
    const struct {
        const char* name;
        QByteArray content;
        QString expected;
    } cases[] = {
        {"debian", "NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nID=debian\n", "debian-12"},
        {"single quotes", "ID='ubuntu'\nVERSION_ID='22.04'\n", "ubuntu-22.04"},
        {"no version", "ID=arch\nBUILD_ID=rolling\n", "arch"},
        {"no id", "NAME=Algo\nVERSION_ID=1\n", ""},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(QString::fromLatin1(c.name), c.content);
        EXPECT_EQ(platform::ReadOsProductId({missing(), path}), c.expected);
    }
    // When no candidate exists the result is an empty string, not an Error.
    EXPECT_EQ(platform::ReadOsProductId({missing()}), QString());
}

// An empty file is skipped like a missing one and the next candidate read; the id comes back
// without its trailing newline.
TEST_F(MachineFactFiles, MachineId) {
    const QString empty = file(QStringLiteral("vacio"), "");
    const QString id = file(QStringLiteral("machine-id"), "3d1219c7c4c5\n");
    EXPECT_EQ(platform::ReadMachineId({missing(), empty, id}), QStringLiteral("3d1219c7c4c5"));
    EXPECT_EQ(platform::ReadMachineId({missing(), empty}), QString());
}

// Up to three dot-separated leading numbers are read, each ending at its first non-digit, so
// "6.18.44-fc-v1607" gives 6, 18 and 44; a missing or non-numeric part gives 0.
TEST(EntornoMachineFacts, KernelReleaseNumbers) {
    const struct {
        QString release;
        int major, minor, build;
    } cases[] = {
        {"6.1.0-18-amd64", 6, 1, 0},
        {"6.18.44-fc-v1607", 6, 18, 44},
        {"10.0.19045", 10, 0, 19045}, // what Windows 10 reports
        {"5.10", 5, 10, 0},
        {"4", 4, 0, 0},
        {"", 0, 0, 0},
        {"abc", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.release.toStdString());
        const platform::KernelVersion version = platform::ParseKernelRelease(c.release);
        EXPECT_EQ(version.major, c.major);
        EXPECT_EQ(version.minor, c.minor);
        EXPECT_EQ(version.build, c.build);
    }
}

// fPresenter becomes the program's message presenter, and its scripted answers are cleared on both
// sides of each test. TearDown sets the presenter back to null, so the program is not left
// pointing at a fixture member that is about to be destroyed.
class EntornoMessageBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetMessagePresenter(&fPresenter);
        widgets::QtMessagePresenter::clearAnswers();
    }
    void TearDown() override {
        widgets::QtMessagePresenter::clearAnswers();
        platform::SetMessagePresenter(nullptr);
    }

    widgets::QtMessagePresenter fPresenter;
};

// Each setNextAnswer scripts the reply to the next box. shownBoxes holds one "Consulta" or "Error"
// entry per box, in call order: the first for AskYesNo and the second for ShowError.
TEST_F(EntornoMessageBoxes, QuestionAndErrorBoxes) {
    widgets::QtMessagePresenter::setNextAnswer(QMessageBox::Yes);
    EXPECT_TRUE(AskYesNo(QStringLiteral("¿Seguro?")));
    widgets::QtMessagePresenter::setNextAnswer(QMessageBox::No);
    EXPECT_FALSE(AskYesNo(QStringLiteral("¿De verdad?")));
    widgets::QtMessagePresenter::setNextAnswer(QMessageBox::Ok);
    ShowError(QStringLiteral("Algo falló"));
    EXPECT_EQ(widgets::QtMessagePresenter::shownBoxes(),
              QStringList({"Consulta|¿Seguro?", "Consulta|¿De verdad?", "Error|Algo falló"}));
}

// AddLog does nothing while fActivo is false. Once it is active, each entry is stored in flog
// behind a date and time stamp and "  == ", and is also written to f when a file is open. log()
// joins flog with a CRLF after every entry, and Clar empties flog.
TEST(EntornoAppLog, RecordsOnlyWhenActive) {
    QTemporaryDir dir;
    TAppLog log = TAppLog::New();
    log.AddLog(QStringLiteral("nada"));
    EXPECT_TRUE(log.flog.isEmpty());
    EXPECT_EQ(log.log(), QString());

    log.fActivo = true;
    log.AddLog(QStringLiteral("sin fichero")); // no file open: kept in memory only
    log.f = std::make_unique<QFile>(dir.filePath(QStringLiteral("app.log")));
    ASSERT_TRUE(log.f->open(QIODevice::WriteOnly | QIODevice::Append));
    log.AddLog(QStringLiteral("hola"));
    log.f->close();

    ASSERT_EQ(log.flog.size(), 2);
    const QRegularExpression line(
        QStringLiteral("^\\d{2}-\\d{2}-\\d{4} \\d{2}:\\d{2}:\\d{2}  == hola$"));
    EXPECT_TRUE(line.match(log.flog[1]).hasMatch()) << log.flog[1].toStdString();
    EXPECT_EQ(log.log(), log.flog[0] + "\r\n" + log.flog[1] + "\r\n");
    QFile written(dir.filePath(QStringLiteral("app.log")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Only the entry added after the file was opened reaches the file, and it ends in LF rather
    // than the CRLF that log() uses.
    EXPECT_EQ(QString::fromUtf8(written.readAll()), log.flog[1] + "\n");

    log.Clar();
    EXPECT_TRUE(log.flog.isEmpty());
}

} // namespace
