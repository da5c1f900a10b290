/*
 * Spanish wording for numbers, counts and system error numbers, for the texts the user reads.
 */
#include "platform/SpanishText.h"

#include <cerrno>

namespace tabulix::platform {

QString GroupedNumber(qint64 number) {
    // Negating in unsigned arithmetic gives the magnitude even for the smallest qint64, where
    // negating the signed value would overflow: -9223372036854775808 yields the digits
    // 9223372036854775808.
    const QString digits = QString::number(number < 0 ? -quint64(number) : quint64(number));
    QString grouped;
    // Room for every digit, one dot per three digits and a possible sign.
    grouped.reserve(digits.size() + digits.size() / 3 + 1);
    if (number < 0)
        grouped += u'-';
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A dot goes before each digit, except the first, when the count of digits from it to the
        // end is a multiple of three. For "1048575" (7 digits) dots go before index 1 (6 left) and
        // index 4 (3 left), giving 1.048.575; "999" gets none.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += u'.';
        grouped += digits[i];
    }
    return grouped;
}

QString Counted(qint64 number, const QString& singular, const QString& plural) {
    // Only 1 and -1 take the singular; 0 takes the plural, as in "0 filas".
    return GroupedNumber(number) + u' ' + (number == 1 || number == -1 ? singular : plural);
}

QString SystemErrorText(int error) {
    switch (error) {
    // Several numbers share one text where the user needs no distinction, such as EACCES with
    // EPERM, EMFILE with ENFILE and EBUSY with ETXTBSY.
    case EACCES:
    case EPERM:
        return QStringLiteral("permiso denegado");
    case ENOENT:
        return QStringLiteral("no existe el fichero o la carpeta");
    case ENOSPC:
        return QStringLiteral("no queda espacio en el disco");
#ifdef EDQUOT // not every C library has disk quotas (MinGW's has none)
    case EDQUOT:
        return QStringLiteral("se ha agotado el espacio en disco permitido a este usuario");
#endif
    case EFBIG:
        return QStringLiteral("el fichero es demasiado grande");
    case EROFS:
        return QStringLiteral("el sistema de ficheros es de solo lectura");
    case EISDIR:
        return QStringLiteral("es una carpeta, no un fichero");
    case ENOTDIR:
        return QStringLiteral("una parte de la ruta no es una carpeta");
    case ENAMETOOLONG:
        return QStringLiteral("la ruta es demasiado larga");
    case ELOOP:
        return QStringLiteral(
            "demasiados enlaces simbólicos seguidos (quizá uno lleva a sí mismo)");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("hay demasiados ficheros abiertos");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("el fichero está en uso");
    case EIO:
        return QStringLiteral("error de entrada/salida del disco");
    case EXDEV:
        return QStringLiteral("el destino está en otro sistema de ficheros");
    case EEXIST:
        return QStringLiteral("ya existe un fichero con ese nombre");
    case ENOMEM:
        return QStringLiteral("no hay memoria suficiente");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("el dispositivo no existe o no está conectado");
    case EINVAL:
        return QStringLiteral("la operación no es válida para este fichero");
    case ETIMEDOUT:
        return QStringLiteral("se ha agotado el tiempo de espera");
#ifdef ESTALE // nor stale network files
    case ESTALE:
        return QStringLiteral("el fichero ya no está disponible en la unidad de red");
#endif
    case EAGAIN:
        return QStringLiteral("el recurso no está disponible en este momento");
    case EINTR:
        return QStringLiteral("la operación se ha interrumpido");
    default:
        // Any number not listed, including those left out by the #ifdef guards, is shown in
        // decimal.
        return QStringLiteral("error del sistema %1").arg(error);
    }
}

} // namespace tabulix::platform
