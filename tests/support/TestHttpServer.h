#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

class QSslConfiguration;

namespace tabulix::test {

// A small HTTP/1.1 server on 127.0.0.1 for the update tests, served by the test's
// own event loop (which the synchronous client runs while it waits). Each path
// answers as told; paths not told answer 404.
class TestHttpServer : public QObject {
public:
    struct Response {
        enum Behaviour {
            Whole,        // headers and the whole body
            NeverAnswer,  // accepts the connection and stays silent
            StallHalfway, // headers and half the body, then silence
            Trickle,      // headers, then one byte of the body every trickleMs
        };
        int status = 200;
        QByteArray body;
        Behaviour behaviour = Whole;
        int trickleMs = 100;
        QByteArray location = {}; // sent as the Location header when not empty
    };

    // With tls, the server speaks HTTPS with that configuration's certificate.
    explicit TestHttpServer(const QSslConfiguration* tls = nullptr);
    ~TestHttpServer() override;

    // "http://127.0.0.1:PORT/" (or https) + folder
    QString url(const QString& folder = QString()) const;
    void serve(const QString& path, Response response);
    void serve(const QString& path, const QByteArray& body) { serve(path, Response{200, body}); }
    // How many requests asked for path.
    int requests(const QString& path) const { return fRequests.value(path); }

private:
    void accept();
    void answer(QTcpSocket* socket);
    void trickle(QTcpSocket* socket, const QByteArray& body, int intervalMs);

    std::unique_ptr<QTcpServer> fServer;
    QHash<QString, Response> fResponses;
    QHash<QString, int> fRequests;
    QHash<QTcpSocket*, QByteArray> fPending;
    QList<QPointer<QTcpSocket>> fSockets;
};

} // namespace tabulix::test
