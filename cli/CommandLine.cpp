#include "cli/CommandLine.h"

#include "conversion/CsvSplit.h"

namespace tabulix::cli {

namespace {

[[noreturn]] void Refuse(const QString& message) {
    throw UsageError{message};
}

// Splits "--name=value" into its parts; other arguments keep their value empty.
struct Argument {
    QString name;
    std::optional<QString> inlineValue;
};

Argument SplitArgument(const QString& text) {
    if (text.startsWith(QStringLiteral("--"))) {
        const qsizetype equals = text.indexOf(u'=');
        if (equals > 0)
            return {text.left(equals), text.mid(equals + 1)};
    }
    return {text, std::nullopt};
}

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
    CommandLine command;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const Argument argument = SplitArgument(arguments[i]);
        const QString& name = argument.name;
        const auto value = [&]() -> QString {
            if (argument.inlineValue)
                return *argument.inlineValue;
            if (i + 1 >= arguments.size())
                Refuse(QStringLiteral("Falta el valor de la opción %1.").arg(name));
            return arguments[++i];
        };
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
            command.job.csvPath = value();
        } else if (name == u"-s" || name == u"--separator") {
            const QString separator = value();
            if (separator.isEmpty())
                Refuse(QStringLiteral("El separador no puede estar vacío."));
            if (const QString refusal = ValidateSeparatorText(separator); !refusal.isEmpty())
                Refuse(QStringLiteral("%1: «%2».").arg(refusal, separator));
            command.job.separatorText = separator;
        } else if (name == u"--columns") {
            const QString list = value();
            // Captions are listed as a CSV line, so a caption may hold "," in quotes.
            command.job.columns = SplitCsvLine(list, U',');
            if (command.job.columns->isEmpty())
                Refuse(QStringLiteral("La lista de --columns está vacía."));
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
            Refuse(QStringLiteral("Argumento inesperado: %1").arg(name));
        }
    }
    if (command.job.allColumns && command.job.columns)
        Refuse(QStringLiteral("Las opciones --columns y --all-columns no se pueden usar juntas."));
    return command;
}

QString UsageText() {
    return QStringLiteral(
        "Uso: tabulix-convert [-c CONFIG] [-i CSV] [-s SEP] [--columns LISTA | --all-columns]\n"
        "                     [-o SALIDA] [--open] [-q] [-h] [--version]\n"
        "\n"
        "Convierte un fichero CSV en un libro de Excel (.xlsx) con las mismas opciones que\n"
        "Tabulix recuerda en Config.ini: fichero, separador, columnas marcadas y sumatorios.\n"
        "\n"
        "  -c, --config CONFIG  fichero de configuración (por omisión, Config.ini junto al\n"
        "                       programa); solo se lee, nunca se escribe\n"
        "  -i, --input CSV      fichero CSV (por omisión, Fichero/Ruta de la configuración)\n"
        "  -s, --separator SEP  separador: \",\", \";\", \"TAB\" o un solo carácter\n"
        "                       (por omisión, Fichero/Separador de la configuración)\n"
        "  --columns LISTA      columnas que importar, separadas por comas (se admiten\n"
        "                       comillas); sin distinguir mayúsculas y minúsculas\n"
        "  --all-columns        importar todas las columnas\n"
        "  -o, --output SALIDA  libro que escribir (por omisión, el CSV con extensión .xlsx)\n"
        "  --open               abrir el libro con la aplicación predeterminada al terminar\n"
        "  -q, --quiet          no mostrar el progreso ni el resumen\n"
        "  -h, --help           mostrar esta ayuda\n"
        "  --version            mostrar la versión\n"
        "\n"
        "Sale con 0 si el libro se ha escrito, 1 si ha fallado (sin dejar ningún fichero)\n"
        "y 2 si la línea de órdenes no es válida.\n");
}

} // namespace tabulix::cli
