#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

namespace tabulix::test {

class TestHttpServer;

// An Ed25519 key pair made for one test, standing in for the maker's key.
class SigningKey {
public:
    SigningKey();
    ~SigningKey();
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    // The raw public key, for TekUpdate::SetTrustedKey.
    QByteArray publicKey() const;
    // The 64-byte signature of message.
    QByteArray sign(const QByteArray& message) const;

private:
    struct Pair;
    std::unique_ptr<Pair> fPair;
};

// A version file naming version and the SHA-256 of setup.
QByteArray VersionFile(const QByteArray& version, const QByteArray& setup);

// A repository folder on the test server ("/repo/" by default), as the maker
// publishes it: zorudari.xml and its signature zorudari.xml.sig by key, zorudari.exe.
class UpdateRepository {
public:
    UpdateRepository(TestHttpServer& server, const SigningKey& key,
                     QString folder = QStringLiteral("/repo/"));

    // Publishes version with setup, both signed.
    void publish(const QByteArray& version, const QByteArray& setup);
    // Serves file as the version file with a valid signature of it.
    void publishVersionFile(const QByteArray& file);

    QString versionPath() const { return fFolder + QStringLiteral("zorudari.xml"); }
    QString signaturePath() const { return versionPath() + QStringLiteral(".sig"); }
    QString setupPath() const { return fFolder + QStringLiteral("zorudari.exe"); }

private:
    TestHttpServer& fServer;
    const SigningKey& fKey;
    QString fFolder;
};

} // namespace tabulix::test
