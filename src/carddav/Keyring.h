#pragma once
// The address book's password: kept in the desktop's keyring (through
// QtKeychain: the Secret Service of GNOME and KDE, the macOS keychain), and
// where there is no keyring, asked once and kept in memory until the program
// ends. It is never written to a file of the program, never shown and never
// logged.

#include <QString>

#include <optional>

namespace Keyring {

enum class Result { Done, NotFound, NoKeyring };

// The password kept for `user` on `server`.
Result Read(const QString& server, const QString& user, QString& password);
// Keeps it; NoKeyring when the desktop has none (nothing is written then).
Result Write(const QString& server, const QString& user, const QString& password);
Result Forget(const QString& server, const QString& user);

// The passwords given during this run, in memory only: what is asked once
// where there is no keyring.
void Remember(const QString& server, const QString& user, const QString& password);
std::optional<QString> Remembered(const QString& server, const QString& user);
void ForgetRemembered();

// Tests run without the desktop's keyring.
void SetDisabled(bool disabled);

} // namespace Keyring
