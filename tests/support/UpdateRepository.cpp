/*
 * Provides the signing side of the update tests. SigningKey makes a fresh Ed25519 key with OpenSSL
 * and signs messages with it. VersionFile builds the XML that names a version and the SHA-256 of
 * its setup. UpdateRepository publishes that file, its signature and the setup on a TestHttpServer
 * under its own paths.
 */
#include "support/UpdateRepository.h"

#include "support/TestHttpServer.h"

#include <QCryptographicHash>
#include <openssl/evp.h>
#include <stdexcept>

namespace tabulix::test {

// Keeps the OpenSSL key type out of the header and frees the key when its SigningKey is destroyed.
struct SigningKey::Pair {
    ~Pair() { EVP_PKEY_free(key); }
    EVP_PKEY* key = nullptr;
};

SigningKey::SigningKey() : fPair(std::make_unique<Pair>()) {
    fPair->key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!fPair->key)
        throw std::runtime_error("OpenSSL cannot make an Ed25519 key");
}

SigningKey::~SigningKey() = default;

QByteArray SigningKey::publicKey() const {
    // A raw Ed25519 public key is 32 bytes, the size the buffer starts with.
    QByteArray raw(32, '\0');
    size_t size = size_t(raw.size());
    if (EVP_PKEY_get_raw_public_key(fPair->key, reinterpret_cast<unsigned char*>(raw.data()),
                                    &size) != 1)
        throw std::runtime_error("OpenSSL cannot give the public key");
    return raw;
}

QByteArray SigningKey::sign(const QByteArray& message) const {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    QByteArray signature(64, '\0');
    size_t size = size_t(signature.size());
    // Ed25519 signs the message itself, so no digest is named; its signature is 64 bytes.
    const bool signed_ =
        context && EVP_DigestSignInit(context, nullptr, nullptr, nullptr, fPair->key) == 1 &&
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(message.constData()),
                       size_t(message.size())) == 1;
    EVP_MD_CTX_free(context);
    if (!signed_)
        throw std::runtime_error("OpenSSL cannot sign");
    return signature;
}

QByteArray VersionFile(const QByteArray& version, const QByteArray& setup) {
    // The hash is written as 64 lowercase hex characters.
    return "<update><version>" + version + "</version><sha256>" +
           QCryptographicHash::hash(setup, QCryptographicHash::Sha256).toHex() +
           "</sha256></update>";
}

UpdateRepository::UpdateRepository(TestHttpServer& server, const SigningKey& key, QString folder)
    : fServer(server), fKey(key), fFolder(std::move(folder)) {}

void UpdateRepository::publish(const QByteArray& version, const QByteArray& setup) {
    publishVersionFile(VersionFile(version, setup));
    fServer.serve(setupPath(), setup);
}

void UpdateRepository::publishVersionFile(const QByteArray& file) {
    fServer.serve(versionPath(), file);
    // The signature is made over the exact bytes served as the version file, so serving a
    // different file needs this call again.
    fServer.serve(signaturePath(), fKey.sign(file));
}

} // namespace tabulix::test
