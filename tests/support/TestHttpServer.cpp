/*
 * Serves canned HTTP/1.1 responses over plain TCP or TLS on localhost. accept() takes each ready
 * connection. answer() gathers the connection's bytes until the blank line that ends the headers,
 * counts the request under its path, and writes the response as its behaviour says. trickle()
 * sends a body one byte at a time on a timer. Sockets are children of the server object and are
 * aborted in its destructor. A request whose headers have not yet ended is kept per socket in
 * fPending.
 */
#include "support/TestHttpServer.h"

#include <QHostAddress>
#include <QSslServer>
#include <QTimer>
#include <stdexcept>

namespace tabulix::test {
namespace {

// Reason texts only for the statuses listed here; any other status gets the word "Status".
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

TestHttpServer::TestHttpServer(const QSslConfiguration* tls) {
    if (tls) {
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(*tls);
        fServer = std::move(server);
    } else {
        fServer = std::make_unique<QTcpServer>();
    }
    // Emitted once a connection is ready, after the TLS handshake when there is one.
    connect(fServer.get(), &QTcpServer::pendingConnectionAvailable, this, &TestHttpServer::accept);
    // Port 0 lets the system pick a free port, which url() reads back through serverPort().
    if (!fServer->listen(QHostAddress(QHostAddress::LocalHost), 0))
        throw std::runtime_error("the test HTTP server cannot listen on 127.0.0.1");
}

TestHttpServer::~TestHttpServer() {
    // A QPointer turns null once its socket has been deleted after disconnecting, so only sockets
    // still alive are aborted.
    for (const QPointer<QTcpSocket>& socket : fSockets)
        if (socket)
            socket->abort();
}

QString TestHttpServer::url(const QString& folder) const {
    const bool tls = qobject_cast<QSslServer*>(fServer.get()) != nullptr;
    return QStringLiteral("%1://127.0.0.1:%2/%3")
        .arg(tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(fServer->serverPort())
        .arg(folder);
}

void TestHttpServer::serve(const QString& path, Response response) {
    fResponses.insert(path, std::move(response));
}

void TestHttpServer::accept() {
    // Takes every queued connection, since one signal can stand for several.
    while (QTcpSocket* socket = fServer->nextPendingConnection()) {
        socket->setParent(this);
        fSockets.append(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            fPending.remove(socket);
            socket->deleteLater();
        });
    }
}

void TestHttpServer::answer(QTcpSocket* socket) {
    // A request may arrive in pieces, so bytes accumulate per socket until CRLF CRLF is seen; any
    // request body is not read.
    QByteArray& request = fPending[socket];
    request += socket->readAll();
    const qsizetype headersEnd = request.indexOf("\r\n\r\n");
    if (headersEnd < 0)
        return;
    // The path is the second space-separated word of the request line: "GET /v.xml HTTP/1.1" gives
    // "/v.xml". A line with no space counts under an empty path.
    const QList<QByteArray> requestLine = request.left(request.indexOf("\r\n")).split(' ');
    request.clear();
    const QString path = requestLine.size() > 1 ? QString::fromUtf8(requestLine[1]) : QString();
    ++fRequests[path];

    // A path never given to serve() answers 404 with a short body.
    const Response response = fResponses.value(path, Response{404, "no existe"});
    if (response.behaviour == Response::NeverAnswer)
        return;
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) +
        "\r\nContent-Type: application/octet-stream" +
        "\r\nContent-Length: " + QByteArray::number(response.body.size()) +
        (response.location.isEmpty() ? QByteArray() : "\r\nLocation: " + response.location) +
        "\r\nConnection: close\r\n\r\n";
    if (response.behaviour == Response::StallHalfway) {
        // Sends only half the body, 5 of 11 bytes for example, and leaves the connection open, so
        // the client keeps waiting.
        socket->write(head + response.body.left(response.body.size() / 2));
        return;
    }
    if (response.behaviour == Response::Trickle) {
        socket->write(head);
        trickle(socket, response.body, response.trickleMs);
        return;
    }
    socket->write(head + response.body);
    socket->disconnectFromHost();
}

void TestHttpServer::trickle(QTcpSocket* socket, const QByteArray& body, int intervalMs) {
    // Owned by the socket: it ends with the connection.
    auto* timer = new QTimer(socket);
    // The lambda is not mutable, so the count of bytes sent lives behind a shared pointer that it
    // can change.
    auto sent = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket, [socket, timer, body, sent] {
        // The tick after the last byte stops the timer and closes the connection, so an empty body
        // closes on the first tick.
        if (*sent >= body.size()) {
            timer->stop();
            socket->disconnectFromHost();
            return;
        }
        socket->write(body.mid((*sent)++, 1));
    });
    timer->start(intervalMs);
}

} // namespace tabulix::test
