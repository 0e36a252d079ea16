#pragma once
// Secrets in the desktop keychain (Secret Service through QtKeychain). There is no plain-text
// fallback: without a keychain a secret is neither stored nor read (logged, never with the secret).
//
// Nothing here waits: a keychain may sit on an unlock prompt for minutes. Each call starts a job on
// the Qt event loop and returns at once; the answer comes later as a task on the main queue. Callable
// from any thread.

#include <QString>

#include <functional>

namespace zm {

// The service name under which the program's items are kept.
inline constexpr const char* kSecretsService = "com.brambleworks.Zelmora";

// answered: the keychain answered (a missing entry is an answer, with an empty secret).
using SecretReadAnswer = std::function<void(bool answered, const QString& secret)>;
// done: the keychain did what was asked.
using SecretWriteAnswer = std::function<void(bool done)>;

void storeSecret(const QString& key, const QString& secret, SecretWriteAnswer answer);
void readSecret(const QString& key, SecretReadAnswer answer);
void deleteSecret(const QString& key, SecretWriteAnswer answer);

// Why the last answered call found no keychain to ask (no Secret Service on the desktop, or it
// refused); empty after a call that a keychain answered, "not found" included.
QString keychainUnavailableReason();

}  // namespace zm
