/*
 * Turns a PEM public key into raw Ed25519 bytes and checks Ed25519 signatures with OpenSSL. Each
 * OpenSSL object is held by a unique_ptr whose deleter frees it on every return or throw. The
 * built-in key is parsed from the embedded PEM on the first call and then returned by value.
 */
#include "update/UpdateSignature.h"

#include "platform/Error.h"

#include <QString>
#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace tabulix {

// Generated at build time from update/UpdateKey.pem.
extern const char kUpdateKeyPem[];

namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

const unsigned char* bytes(const QByteArray& data) {
    return reinterpret_cast<const unsigned char*>(data.constData());
}

} // namespace

QByteArray Ed25519KeyFromPem(const QByteArray& pem) {
    const std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    const Pkey key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    // raw is sized to the key length first so that OpenSSL can write into it; size goes in as the
    // buffer's capacity and comes back as the number of bytes written.
    QByteArray raw(kEd25519KeyBytes, '\0');
    size_t size = size_t(raw.size());
    // One failure message covers all cases: text that is not PEM, a key of another algorithm, and
    // a raw key that is not exactly 32 bytes.
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519 ||
        EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(raw.data()),
                                    &size) != 1 ||
        size != size_t(kEd25519KeyBytes))
        throw Error(QStringLiteral("El texto no contiene una clave pública Ed25519"));
    return raw;
}

bool VerifyEd25519(const QByteArray& publicKey, const QByteArray& message,
                   const QByteArray& signature) {
    // Wrong sizes are answered before OpenSSL is reached, so EVP only ever sees a 32-byte key and
    // a 64-byte signature; they give false rather than a throw.
    if (publicKey.size() != kEd25519KeyBytes || signature.size() != kEd25519SignatureBytes)
        return false;
    const Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(publicKey),
                                               size_t(publicKey.size())));
    const std::unique_ptr<EVP_MD_CTX, MdContextFree> context(EVP_MD_CTX_new());
    if (!key || !context)
        return false;
    // Ed25519 hashes the message itself: no digest is named, and it is verified in one go.
    if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(context.get(), bytes(signature), size_t(signature.size()),
                            bytes(message), size_t(message.size())) == 1;
}

QByteArray BuiltInUpdateKey() {
    // A function-local static is initialised once. If the embedded PEM holds no Ed25519 key, the
    // Error propagates and the next call tries the parse again.
    static const QByteArray key = Ed25519KeyFromPem(QByteArray(kUpdateKeyPem));
    return key;
}

} // namespace tabulix
