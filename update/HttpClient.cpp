#include "update/HttpClient.h"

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

QString urlText(const QUrl& url) {
    return url.toDisplayString(QUrl::RemoveUserInfo);
}

int httpStatus(const QNetworkReply& reply) {
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// Clears the flag on every way out of a request.
struct BusyFlag {
    explicit BusyFlag(bool& flag) : fFlag(flag) { fFlag = true; }
    ~BusyFlag() { fFlag = false; }
    bool& fFlag;
};

} // namespace

THttpClient::THttpClient() : fManager(std::make_unique<QNetworkAccessManager>()) {}

THttpClient::~THttpClient() = default;

void THttpClient::Abort() {
    if (!fReply)
        return;
    fAborted = true;
    fReply->abort();
}

QString THttpClient::GetText(const QUrl& url, qint64 maxBytes,
                             QEventLoop::ProcessEventsFlags flags) {
    QByteArray body;
    Get(
        url,
        [&](const QByteArray& piece) {
            if (body.size() + piece.size() > maxBytes)
                throw Error(QStringLiteral("La respuesta de «%1» es mayor de lo esperado "
                                           "(más de %2 bytes)")
                                .arg(urlText(url))
                                .arg(maxBytes));
            body += piece;
        },
        flags);
    return QString::fromUtf8(body);
}

qint64 THttpClient::Get(const QUrl& url, const BodySink& sink,
                        QEventLoop::ProcessEventsFlags flags) {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw Error(
            QStringLiteral("La dirección «%1» no es una dirección web válida").arg(url.toString()));
    if (fBusy)
        throw Error(QStringLiteral("Ya hay una descarga en curso"));
    BusyFlag busy(fBusy);

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaximumRedirects);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Tabulix"));
    // A setup is fetched whole every time; a cached copy could be an older one.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);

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
    fReply = reply.get();
    fAborted = false;
    struct ReplyReset {
        QNetworkReply*& reply;
        ~ReplyReset() { reply = nullptr; }
    } replyReset{fReply};

    QEventLoop loop;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    bool timedOut = false;
    bool begun = false;
    qint64 received = 0;
    std::exception_ptr sinkFailure;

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

    QObject::connect(&watchdog, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        watchdog.start(fTimeouts.stallMs);
        const int status = httpStatus(*reply);
        if (begun || status < 200 || status >= 300)
            return;
        begun = true;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (fEvents && length.isValid())
            fEvents->WorkBegin(length.toLongLong());
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        watchdog.start(fTimeouts.stallMs);
        const QByteArray piece = reply->readAll();
        // An error page is read and dropped; the status says what went wrong.
        if (piece.isEmpty() || !statusFailure().isEmpty())
            return;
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
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);

    watchdog.start(fTimeouts.answerMs);
    if (!reply->isFinished())
        loop.exec(flags);
    watchdog.stop();

    if (sinkFailure)
        std::rethrow_exception(sinkFailure);
    if (fAborted || !reply->isFinished()) {
        reply->abort();
        throw Error(QStringLiteral("Se ha interrumpido la descarga de «%1»").arg(urlText(url)));
    }
    if (timedOut)
        throw Error(QStringLiteral("El servidor de «%1» no ha respondido en %2 segundos")
                        .arg(urlText(url))
                        .arg(QString::number(
                            (begun ? fTimeouts.stallMs : fTimeouts.answerMs) / 1000.0, 'g', 3)));
    if (const QString status = statusFailure(); !status.isEmpty() && httpStatus(*reply) != 0)
        throw Error(status);
    if (reply->error() != QNetworkReply::NoError)
        throw Error(QStringLiteral("No se ha podido descargar «%1»: %2")
                        .arg(urlText(url), reply->errorString()));
    return received;
}

} // namespace tabulix
