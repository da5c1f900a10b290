#pragma once

#include <QEventLoop>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace tabulix {

// How long a request may wait: for the answer to begin (connection, TLS and the
// response's headers), between two pieces of its body, and in all. A server that
// stays silent longer, or trickles its answer out for longer, fails the request, so
// nobody waits on it without end.
struct HttpTimeouts {
    int answerMs = 15000;
    int stallMs = 30000;
    int totalMs = 30000;
};

// The three transfer events of a request, in the order a request raises them:
// WorkBegin when it starts (total unknown, -1) and again once the response's length is
// known, Work after every piece of the body with the count so far, and WorkEnd once
// at the end of every request, failed ones included.
class TransferEvents {
public:
    virtual ~TransferEvents() = default;
    virtual void WorkBegin(qint64 total) = 0;
    virtual void Work(qint64 count) = 0;
    virtual void WorkEnd() = 0;
};

// A synchronous HTTP and HTTPS client: each call returns when its request has ended.
// Meanwhile it runs a local event loop (so sockets, timers and, unless excluded, the
// user's input are served). A request cut short (Abort(), or the application quitting
// its event loops) fails. Redirects are followed unless they go from HTTPS to HTTP.
// Failures throw tabulix::Error with a Spanish message.
class THttpClient {
public:
    using BodySink = std::function<void(const QByteArray& piece)>;

    THttpClient();
    ~THttpClient();
    THttpClient(const THttpClient&) = delete;
    THttpClient& operator=(const THttpClient&) = delete;

    void SetTimeouts(HttpTimeouts timeouts) { fTimeouts = timeouts; }
    // Not owned; nullptr for none.
    void SetEvents(TransferEvents* events) { fEvents = events; }
    // True while a request runs (a second one is refused meanwhile).
    bool Busy() const { return fBusy; }
    // Ends the running request, if any, which then fails.
    void Abort();

    // The whole body. Bodies larger than maxBytes fail.
    QByteArray GetBytes(const QUrl& url, qint64 maxBytes, QEventLoop::ProcessEventsFlags flags);
    // Hands the body to sink piece by piece, as it arrives; an exception of sink
    // ends the request and is thrown again here. Returns the body's size.
    qint64 Get(const QUrl& url, const BodySink& sink, QEventLoop::ProcessEventsFlags flags);

private:
    std::unique_ptr<QNetworkAccessManager> fManager;
    HttpTimeouts fTimeouts;
    TransferEvents* fEvents = nullptr;
    bool fBusy = false;
    QNetworkReply* fReply = nullptr; // the running request's
    bool fAborted = false;
};

} // namespace tabulix
