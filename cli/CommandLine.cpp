/*
 * Turns the program's arguments into a CommandLine. Each argument is split by SplitArgument into a
 * name and an optional inline value, then matched against one chain of tests. Options that take a
 * value read it inline or consume the next argument, and flags refuse an inline value. Every
 * refusal goes through Refuse, so parsing stops at the first bad argument. The separator, decimal
 * mark and dates values are checked with the engine's own parsers but kept as text in the job, and
 * a repeated option overwrites the earlier one, except a second CSV file, which is refused.
 */
#include "cli/CommandLine.h"

#include "engine/CsvSplit.h"
#include "engine/DateValues.h"
#include "engine/DecimalMarks.h"
#include "platform/Error.h"

namespace tabulix::cli {

namespace {

// Marked [[noreturn]] so that the value lambda and the other callers can end right after it
// without returning anything.
[[noreturn]] void Refuse(const QString& message) {
    throw UsageError{message};
}

// Splits "--name=value" into its parts; other arguments keep their value empty.
struct Argument {
    QString name;
    std::optional<QString> inlineValue;
};

// The short options that take a value, which may be glued to them: -s; -o/tmp.
bool TakesGluedValue(QStringView name) {
    return name == u"-c" || name == u"-i" || name == u"-s" || name == u"-o";
}

// A long option is split at its first "=", so "--output=a.xlsx" gives "--output" and "a.xlsx", and
// "--output=" gives an inline value that is present but empty. A short option that takes a value
// is split after its two characters, so "-o/tmp" gives "-o" and "/tmp".
Argument SplitArgument(const QString& text) {
    if (text.startsWith(QStringLiteral("--"))) {
        const qsizetype equals = text.indexOf(u'=');
        if (equals > 0)
            return {text.left(equals), text.mid(equals + 1)};
    } else if (text.size() > 2 && TakesGluedValue(QStringView(text).left(2))) {
        return {text.left(2), text.mid(2)};
    }
    // A plain file name, a flag or an unknown option: the name is the whole argument and there is
    // no inline value.
    return {text, std::nullopt};
}

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
    // An empty list is refused, even though Config.ini alone could name a CSV file.
    if (arguments.isEmpty())
        Refuse(QStringLiteral("falta el fichero CSV, o las opciones que digan qué convertir."));
    CommandLine command;
    bool csvNamed = false;
    // Shared by -i and a bare argument, so "a.csv -i b.csv" is refused whichever way each file was
    // named.
    const auto nameCsv = [&](const QString& path) {
        if (csvNamed)
            Refuse(QStringLiteral("Solo se puede convertir un fichero CSV cada vez; sobra «%1».")
                       .arg(path));
        csvNamed = true;
        command.job.csvPath = path;
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const Argument argument = SplitArgument(arguments[i]);
        const QString& name = argument.name;
        // Consuming the next argument advances i, so the loop does not read it again. The next
        // argument is taken whatever it looks like: "-o -q" sets the output to "-q". An option at
        // the end of the list has no value and is refused.
        const auto value = [&]() -> QString {
            if (argument.inlineValue)
                return *argument.inlineValue;
            if (i + 1 >= arguments.size())
                Refuse(QStringLiteral("Falta el valor de la opción %1.").arg(name));
            return arguments[++i];
        };
        // Any inline value is refused, even an empty one, so both "--quiet=1" and "--open=" fail.
        const auto flag = [&] {
            if (argument.inlineValue)
                Refuse(QStringLiteral("La opción %1 no lleva valor.").arg(name));
        };

        if (name == u"-h" || name == u"--help") {
            flag();
            command.action = CommandLine::Action::Help;
        } else if (name == u"--version") {
            flag();
            command.action = CommandLine::Action::Version;
        } else if (name == u"-c" || name == u"--config") {
            command.configPath = value();
        } else if (name == u"-i" || name == u"--input") {
            nameCsv(value());
        } else if (name == u"-s" || name == u"--separator") {
            const QString separator = value();
            // "--separator=" or an empty next argument yields an empty text, which is refused
            // before ValidateSeparatorText sees it.
            if (separator.isEmpty())
                Refuse(QStringLiteral("El separador no puede estar vacío."));
            if (const QString refusal = ValidateSeparatorText(separator); !refusal.isEmpty())
                Refuse(QStringLiteral("%1: «%2».").arg(refusal, separator));
            command.job.separatorText = separator;
        } else if (name == u"--columns") {
            const QString list = value();
            // Captions are listed as a CSV line, so a caption may hold "," in quotes.
            command.job.columns = SplitCsvLine(list, U',');
            // columns is optional, so it is reached through "->"; a list that splits into no
            // captions is refused.
            if (command.job.columns->isEmpty())
                Refuse(QStringLiteral("La lista de --columns está vacía."));
        } else if (name == u"--decimal") {
            const QString mark = value();
            // The parse is only a check and its result is dropped. Its Error is turned into a
            // UsageError, so a bad mark is reported as a usage mistake rather than a conversion
            // failure.
            try {
                ParseDecimalMarkText(mark);
            } catch (const Error& error) {
                Refuse(error.message());
            }
            command.job.decimalText = mark;
        } else if (name == u"--dates") {
            const QString dates = value();
            try {
                ParseDatesAsText(dates);
            } catch (const Error& error) {
                Refuse(error.message());
            }
            command.job.datesText = dates;
        } else if (name == u"--list-columns") {
            flag();
            command.action = CommandLine::Action::ListColumns;
        } else if (name == u"--all-columns") {
            flag();
            command.job.allColumns = true;
        } else if (name == u"-o" || name == u"--output") {
            command.job.outputPath = value();
        } else if (name == u"--open") {
            flag();
            command.open = true;
        } else if (name == u"-q" || name == u"--quiet") {
            flag();
            command.quiet = true;
        } else if (name.startsWith(u'-') && name.size() > 1) {
            Refuse(QStringLiteral("Opción desconocida: %1").arg(name));
        } else {
            nameCsv(arguments[i]);
        }
    }
    // Checked after the loop, so the refusal does not depend on which of the two options came
    // first.
    if (command.job.allColumns && command.job.columns)
        Refuse(QStringLiteral("Las opciones --columns y --all-columns no se pueden usar juntas."));
    return command;
}

QString UsageText() {
    return QStringLiteral(
        "Uso: tabulix-convert [-c CONFIG] [-s SEP] [--decimal MARCA] [--dates FECHAS]\n"
        "                     [--columns LISTA | --all-columns] [-o SALIDA] [--open] [-q]\n"
        "                     [CSV | -i CSV]\n"
        "     tabulix-convert [-c CONFIG] [-s SEP] --list-columns [CSV]\n"
        "\n"
        "Convierte un fichero CSV en un libro de Excel (.xlsx) con las mismas opciones que\n"
        "Tabulix recuerda en Config.ini: fichero, separador, columnas marcadas y sumatorios.\n"
        "\n"
        "  -c, --config CONFIG  fichero de configuración (por omisión, Config.ini junto al\n"
        "                       programa); solo se lee, nunca se escribe\n"
        "  CSV, -i, --input CSV fichero CSV (por omisión, Fichero/Ruta de la configuración;\n"
        "                       una ruta relativa allí parte de la carpeta de la configuración)\n"
        "  -s, --separator SEP  separador: \",\", \";\", \"TAB\" o un solo carácter\n"
        "                       (por omisión, Fichero/Separador de la configuración)\n"
        "  --decimal MARCA      separador decimal: \"auto\" (el de cada columna según sus\n"
        "                       valores), \",\" o \".\" (por omisión, Fichero/SeparadorDecimal)\n"
        "  --dates FECHAS       \"auto\" (las columnas de fechas pasan como fechas) o \"text\"\n"
        "                       (como el texto del fichero) (por omisión, Fichero/Fechas)\n"
        "  --columns LISTA      columnas que importar, en ese orden, separadas por comas (se\n"
        "                       admiten comillas): por nombre, sin distinguir mayúsculas y\n"
        "                       minúsculas, o por posición (#3 es la tercera)\n"
        "  --all-columns        importar todas las columnas\n"
        "  --list-columns       mostrar las columnas de la cabecera con su posición y si se\n"
        "                       importarían, sin convertir nada\n"
        "  -o, --output SALIDA  libro que escribir, o carpeta donde dejarlo (por omisión, el\n"
        "                       CSV con extensión .xlsx)\n"
        "  --open               abrir el libro con la aplicación predeterminada al terminar\n"
        "  -q, --quiet          no mostrar el progreso ni el resumen\n"
        "  -h, --help           mostrar esta ayuda\n"
        "  --version            mostrar la versión\n"
        "\n"
        "Los avisos (valores que se quedan como texto, líneas con campos de más, un\n"
        "separador que parece equivocado, fechas leídas según la configuración regional,\n"
        "sumatorios con columnas que no existen o que suman fechas, celdas recortadas) se\n"
        "escriben en la salida de errores.\n"
        "Sale con 0 si el libro se ha escrito, 1 si ha fallado (sin dejar ningún fichero)\n"
        "y 2 si la línea de órdenes no es válida.\n"
        "\n"
        "Ejemplos:\n"
        "  tabulix-convert ventas.csv --all-columns\n"
        "      convierte todas las columnas de ventas.csv en ventas.xlsx\n"
        "  tabulix-convert -s';' --decimal , --columns 'Fecha,Importe,#5' -o informes/ ventas.csv\n"
        "      separador \";\", coma decimal, tres columnas en ese orden, libro en informes/\n"
        "  tabulix-convert -c /ruta/Config.ini --list-columns\n"
        "      muestra las columnas del CSV de esa configuración y cuáles están marcadas\n");
}

} // namespace tabulix::cli
