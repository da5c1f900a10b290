#pragma once

#include <QString>
#include <QtGlobal>

namespace tabulix::platform {

// A whole number with Spanish grouping: 1.048.575, -12.345, 999. (QLocale's Spanish
// leaves four-digit groups alone and then groups the rest unevenly.)
QString GroupedNumber(qint64 number);

// A count with its noun in agreement: "1 fila", "0 filas", "1.234 celdas".
QString Counted(qint64 number, const QString& singular, const QString& plural);

// The Spanish reason for a system error number (errno), in lower case to follow a
// colon: "permiso denegado", "no existe el fichero o la carpeta", "no queda espacio en
// el disco", "el sistema de ficheros es de solo lectura"... Every system error the
// user reads goes through here: strerror() and Qt's texts would be English. Unknown
// numbers give "error del sistema N".
QString SystemErrorText(int error);

} // namespace tabulix::platform
