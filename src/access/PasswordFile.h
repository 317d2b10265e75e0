#pragma once
// The access password's file: "unins000.dll" in the program folder, an INI
// text whose section "Accesso" holds the enciphered password under "Valore".
// The file is loaded whole; a new password changes the value of the first
// "Valore" of that section (adding the key, or the section, when missing) and
// every other byte of the file is written back as it was.

#include <QString>
#include <QStringView>

#include <memory>
#include <stdexcept>

// The password file could not be read or written; error() is the system's
// error number of it (0 when the fault was not the system's).
class EPasswordFile : public std::runtime_error {
public:
    explicit EPasswordFile(const std::string& what, int error = 0)
        : std::runtime_error(what), error_(error) {}
    int error() const { return error_; }

private:
    int error_;
};

// ProgramFolder() + "unins000.dll".
QString PasswordPath();

// The form in which passwords are compared and stored: a-z turned into A-Z,
// then leading and trailing characters of code 32 or less removed.
QString PreparePassword(QStringView typed);

// Why a prepared password cannot be stored: the cipher carries at most 255
// characters, each of code 0..255; anything else could never be matched.
enum class PasswordFault { None, TooLong, BadCharacter };
PasswordFault CheckNewPassword(QStringView prepared);

// Overwrites a text that held a password before it is released.
void Wipe(QString& text);

// A text that holds a password or something derived from it, wiped when it
// goes out of scope (also when an exception passes).
class Secret {
public:
    explicit Secret(QString text = QString()) : text_(std::move(text)) {}
    ~Secret() { Wipe(text_); }
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    const QString& text() const { return text_; }
    bool operator==(const Secret& other) const { return text_ == other.text_; }

private:
    QString text_;
};

class TPasswordFile {
public:
    // Loads the file; a missing file reads as empty. Throws EPasswordFile when
    // the file exists but cannot be read, or is not a regular file, or is far
    // larger than a password file.
    explicit TPasswordFile(const QString& path = PasswordPath());
    ~TPasswordFile();
    TPasswordFile(const TPasswordFile&) = delete;
    TPasswordFile& operator=(const TPasswordFile&) = delete;

    // The stored password, deciphered and trimmed; empty when the section or
    // the key is missing. Throws ECrypt when the value cannot be deciphered.
    QString StoredPassword() const;

    // Replaces the stored password with the prepared, enciphered form of
    // `password` (in memory: Save writes it). Throws EPasswordFile for a
    // password that CheckNewPassword refuses.
    void SetPassword(QStringView password);

    // Writes the whole file back, changed only where the password goes: a new
    // file beside it, renamed over the old one with the old one's permissions
    // (SaveFile), so that a failed write (read-only folder, full disk) leaves
    // the old file as it was. Throws EPasswordFile.
    void Save();

private:
    struct Ini;
    QString path_;
    std::unique_ptr<Ini> ini_;
};
