// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/setup/SetupSecrets.h"

#include <QByteArray>

#ifdef QUORVEL_HAVE_LIBXCRYPT
#include <crypt.h>
#endif
#include <openssl/evp.h>

#include <memory>

namespace quorvel {

#ifdef QUORVEL_HAVE_LIBXCRYPT

std::optional<QString> hashPassword(const QString& password, PasswordScheme scheme) {
  const char* prefix = scheme == PasswordScheme::yescrypt ? "$y$" : "$6$";
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  // No random bytes given: libcrypt takes them from the system's source.
  if (!crypt_gensalt_rn(prefix, 0, nullptr, 0, salt, sizeof salt)) return std::nullopt;
  auto data = std::make_unique<crypt_data>();
  const QByteArray phrase = password.toUtf8();
  const char* hashed = crypt_r(phrase.constData(), salt, data.get());
  // A failure is "*" followed by something, never a hash.
  if (!hashed || hashed[0] != '$') return std::nullopt;
  return QString::fromLatin1(hashed);
}

bool passwordMatches(const QString& password, const QString& hash) {
  auto data = std::make_unique<crypt_data>();
  const QByteArray setting = hash.toLatin1();
  const char* hashed = crypt_r(password.toUtf8().constData(), setting.constData(), data.get());
  return hashed && hashed[0] == '$' && setting == hashed;
}

#else

// Without libxcrypt (macOS's libc has no yescrypt nor crypt_gensalt): no hash is made, and it is said.
std::optional<QString> hashPassword(const QString&, PasswordScheme) { return std::nullopt; }
bool passwordMatches(const QString&, const QString&) { return false; }

#endif

QString wpaPsk(const QString& ssid, const QString& passphrase) {
  const QByteArray name = ssid.toUtf8();
  const QByteArray phrase = passphrase.toUtf8();
  unsigned char key[32];
  if (PKCS5_PBKDF2_HMAC_SHA1(phrase.constData(), int(phrase.size()), reinterpret_cast<const unsigned char*>(name.constData()),
                             int(name.size()), 4096, sizeof key, key) != 1)
    return {};
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(key), sizeof key).toHex());
}

}  // namespace quorvel
