#pragma once

#include <QByteArray>

namespace tabulix {

// Ed25519, the signature the maker puts beside each published version file. A key is
// its 32 raw bytes; a signature its 64 raw bytes (what `openssl pkeyutl -sign -rawin`
// writes).
constexpr qsizetype kEd25519KeyBytes = 32;
constexpr qsizetype kEd25519SignatureBytes = 64;

// The raw public key of a PEM "PUBLIC KEY" block holding an Ed25519 key (as
// `openssl pkey -pubout` writes it). Throws tabulix::Error when it holds none.
QByteArray Ed25519KeyFromPem(const QByteArray& pem);

// True when signature is a valid Ed25519 signature of message by publicKey. A key or
// signature of the wrong size is simply not valid.
bool VerifyEd25519(const QByteArray& publicKey, const QByteArray& message,
                   const QByteArray& signature);

// The maker's public key, built into the program from update/UpdateKey.pem.
QByteArray BuiltInUpdateKey();

} // namespace tabulix
