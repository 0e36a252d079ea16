#pragma once
// Secrets in the desktop keychain (Secret Service through QtKeychain). There is no plain-text
// fallback: without a keychain a secret is neither stored nor read (logged, never with the secret).
// The calls block until the keychain answers; do not call them from the main thread of a running
// event loop while holding locks others wait on.

#include <QString>

#include <optional>

namespace zm {

// The service name under which the program's items are kept.
inline constexpr const char* kSecretsService = "com.brambleworks.Zelmora";

bool storeSecret(const QString& key, const QString& secret);
std::optional<QString> readSecret(const QString& key);
bool deleteSecret(const QString& key);

// Why the last call found no keychain to ask (no Secret Service on the desktop, or it refused);
// empty after a call that a keychain answered, "not found" included.
QString keychainUnavailableReason();

}  // namespace zm
