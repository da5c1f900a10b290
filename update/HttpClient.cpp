/*
 * Runs one GET at a time and returns only when it has ended. Get checks the address, refuses a
 * nested call, starts the request and spins a local event loop until the reply's finished signal
 * quits it. Meanwhile a per-wait watchdog and an overall deadline may abort the reply, and body
 * pieces go to the sink as they arrive. Afterwards the outcome becomes one Error, chosen in a
 * fixed precedence. GetBytes collects the body through Get, and Abort reaches the running reply
 * through fReply.
 */
#include "update/HttpClient.h"

#include "platform/BusyGuard.h"
#include "platform/Error.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <exception>

namespace tabulix {
namespace {

// What the client keeps of a response before the sink has taken it; the socket is
// not read further meanwhile, so memory stays bounded whatever the server sends.
constexpr qint64 kReadBufferBytes = 1 << 20;
constexpr int kMaximumRedirects = 5;

// Leaves the user name and password out of the address shown in messages.
QString urlText(const QUrl& url) {
    return url.toDisplayString(QUrl::RemoveUserInfo);
}

QString seconds(int milliseconds) {
    return QString::number(milliseconds / 1000.0, 'g', 3);
}

// The network library's own texts are English.
QString networkErrorText(const QNetworkReply& reply) {
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("el servidor ha rechazado la conexión");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("el servidor ha cerrado la conexión antes de tiempo");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("no se encuentra el servidor");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("la conexión ha excedido el tiempo de espera");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("no se ha podido establecer una conexión segura (el certificado "
                              "del servidor no es de confianza o no es válido)");
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("demasiadas redirecciones");
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("el servidor redirige a una dirección no segura");
    case QNetworkReply::ProtocolUnknownError:
        return QStringLiteral("la dirección usa un protocolo no admitido");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("la red no está disponible");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("no se ha podido usar el proxy");
    default:
        return QStringLiteral("error de red %1").arg(int(reply.error()));
    }
}

// 0 when the reply carries no HTTP status, as when the connection failed before any header.
int httpStatus(const QNetworkReply& reply) {
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

} // namespace

THttpClient::THttpClient() : fManager(std::make_unique<QNetworkAccessManager>()) {}

THttpClient::~THttpClient() = default;

// fReply is set only while Get runs, so outside it this does nothing; fAborted makes Get report an
// interruption instead of the abort's network error.
void THttpClient::Abort() {
    if (!fReply)
        return;
    fAborted = true;
    fReply->abort();
}

QByteArray THttpClient::GetBytes(const QUrl& url, qint64 maxBytes,
                                 QEventLoop::ProcessEventsFlags flags) {
    QByteArray body;
    Get(
        url,
        [&](const QByteArray& piece) {
            // With 90 bytes kept, a 20-byte piece and maxBytes 100 give 110 and fail before
            // appending; Get then aborts the request and throws this again.
            if (body.size() + piece.size() > maxBytes)
                throw Error(QStringLiteral("La respuesta de «%1» es mayor de lo esperado "
                                           "(más de %2 bytes)")
                                .arg(urlText(url))
                                .arg(maxBytes));
            body += piece;
        },
        flags);
    return body;
}

qint64 THttpClient::Get(const QUrl& url, const BodySink& sink,
                        QEventLoop::ProcessEventsFlags flags) {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw Error(
            QStringLiteral("La dirección «%1» no es una dirección web válida").arg(url.toString()));
    // The local loop below serves events, so a handler could call Get again while this one runs;
    // fBusy refuses that nested request.
    if (fBusy)
        throw Error(QStringLiteral("Ya hay una descarga en curso"));
    const platform::BusyGuard busy(fBusy);

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaximumRedirects);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Tabulix"));
    // A setup is fetched whole every time; a cached copy could be an older one.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);

    // Taken now, so WorkEnd reaches the receiver WorkBegin did; the guard raises it on every
    // return and every throw below.
    if (fEvents)
        fEvents->WorkBegin(-1);
    struct WorkEnd {
        TransferEvents* events;
        ~WorkEnd() {
            if (events)
                events->WorkEnd();
        }
    } workEnd{fEvents};

    std::unique_ptr<QNetworkReply> reply(fManager->get(request));
    reply->setReadBufferSize(kReadBufferBytes);
    // Lets Abort reach this reply; ReplyReset clears it on every exit, and fAborted is cleared so
    // an earlier Abort cannot fail this request.
    fReply = reply.get();
    fAborted = false;
    struct ReplyReset {
        QNetworkReply*& reply;
        ~ReplyReset() { reply = nullptr; }
    } replyReset{fReply};

    QEventLoop loop;
    // The watchdog limits each wait (for the answer, then between pieces); the
    // deadline the whole request.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QTimer deadline;
    deadline.setSingleShot(true);
    // An abort alone does not say which timer caused it; this remembers it for the message.
    enum class Expired { None, Wait, Total } expired = Expired::None;
    bool begun = false;
    qint64 received = 0;
    std::exception_ptr sinkFailure;

    // Empty for 2xx; trimmed drops the trailing space left by an empty reason phrase. Status 0, no
    // HTTP answer, also yields a text here.
    const auto statusFailure = [&]() -> QString {
        const int status = httpStatus(*reply);
        if (status >= 200 && status < 300)
            return QString();
        const QString reason =
            reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        return QStringLiteral("El servidor ha respondido a «%1» con el código %2 %3")
            .arg(urlText(url))
            .arg(status)
            .arg(reason)
            .trimmed();
    };
    // A timer that fires after the reply finished changes nothing, so a finished request is never
    // relabelled as expired.
    const auto expire = [&](Expired what) {
        if (reply->isFinished())
            return;
        expired = what;
        reply->abort();
    };

    QObject::connect(&watchdog, &QTimer::timeout, &loop, [&] { expire(Expired::Wait); });
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] { expire(Expired::Total); });
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        watchdog.start(fTimeouts.stallMs);
        const int status = httpStatus(*reply);
        // This may run more than once; only the first 2xx headers report the length, and only when
        // the server gave one.
        if (begun || status < 200 || status >= 300)
            return;
        begun = true;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (fEvents && length.isValid())
            fEvents->WorkBegin(length.toLongLong());
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        watchdog.start(fTimeouts.stallMs);
        // Read even when dropped: readAll empties the bounded buffer so the socket keeps being
        // read.
        const QByteArray piece = reply->readAll();
        // An error page is read and dropped; the status says what went wrong.
        if (piece.isEmpty() || !statusFailure().isEmpty())
            return;
        // An exception cannot be let through the event loop, so it is kept, the reply aborted, and
        // Get throws it again once the loop has returned.
        try {
            sink(piece);
        } catch (...) {
            sinkFailure = std::current_exception();
            reply->abort();
            return;
        }
        received += piece.size();
        if (fEvents)
            fEvents->Work(received);
    });
    // The request is judged by how it finished. The loop may return much later (a
    // window opened meanwhile runs a loop of its own), and no timer may fail it then.
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, [&] {
        watchdog.stop();
        deadline.stop();
        loop.quit();
    });

    watchdog.start(fTimeouts.answerMs);
    deadline.start(fTimeouts.totalMs);
    // Skipped when the reply has finished already, since no later finished signal would quit the
    // loop.
    if (!reply->isFinished())
        loop.exec(flags);
    watchdog.stop();
    deadline.stop();

    // The sink's own error comes first, since the abort it caused would otherwise read as an
    // interruption or a network error.
    if (sinkFailure)
        std::rethrow_exception(sinkFailure);
    // An unfinished reply means the loop was quit from outside; aborting it ends the transfer
    // before the reply is deleted.
    if (fAborted || !reply->isFinished()) {
        reply->abort();
        throw Error(QStringLiteral("Se ha interrumpido la descarga de «%1»").arg(urlText(url)));
    }
    // Only the first timer to fire is recorded: its abort finishes the reply, so the other timer's
    // expire returns early.
    if (expired == Expired::Total)
        throw Error(QStringLiteral("La descarga de «%1» no ha terminado en el tiempo máximo de "
                                   "%2 segundos")
                        .arg(urlText(url), seconds(fTimeouts.totalMs)));
    if (expired == Expired::Wait)
        throw Error(
            QStringLiteral("El servidor de «%1» no ha respondido en %2 segundos")
                .arg(urlText(url), seconds(begun ? fTimeouts.stallMs : fTimeouts.answerMs)));
    // A 4xx or 5xx status is reported by its code rather than by the reply's error; status 0, no
    // HTTP answer, falls through to the network error text.
    if (const QString status = statusFailure(); !status.isEmpty() && httpStatus(*reply) != 0)
        throw Error(status);
    if (reply->error() != QNetworkReply::NoError)
        throw Error(QStringLiteral("No se ha podido descargar «%1»: %2")
                        .arg(urlText(url), networkErrorText(*reply)));
    return received;
}

} // namespace tabulix
