#include "access/PasswordFile.h"

#include "access/Crypt.h"
#include "platform/ProgramFolder.h"
#include "platform/TextRules.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// SimpleIni keeps every section, key and comment of the file, in their order,
// when it writes the file back; its byte strings go through unconverted.
#include <SimpleIni.h>

namespace {
constexpr char Section[] = "Accesso";
constexpr char Key[] = "Valore";
constexpr char Utf8Signature[] = "\xEF\xBB\xBF";
constexpr qsizetype MaxPasswordLength = 255;

[[noreturn]] void fail(const char* what, const QString& path, const QString& detail = {}) {
    std::string message = std::string(what) + ' ' + path.toStdString();
    if (!detail.isEmpty())
        message += ": " + detail.toStdString();
    throw EPasswordFile(message);
}
} // namespace

struct TPasswordFile::Ini {
    CSimpleIniA ini;      // section and key names compare without regard to case
    bool crlf = false;    // the file's lines end in CR LF: written back so
    bool signed_ = false; // the file starts with a UTF-8 signature: kept
};

QString PasswordPath() {
    return ProgramFolder() + QStringLiteral("unins000.dll");
}

QString PreparePassword(QStringView typed) {
    return TextRules::Trim(TextRules::UpperAZ(typed));
}

PasswordFault CheckNewPassword(QStringView prepared) {
    if (prepared.size() > MaxPasswordLength)
        return PasswordFault::TooLong;
    for (QChar c : prepared)
        if (c.unicode() > 255)
            return PasswordFault::BadCharacter;
    return PasswordFault::None;
}

void Wipe(QString& text) {
    // A copy shared with another holder is left to that holder to wipe.
    if (text.isDetached())
        text.fill(QChar(u'\0'));
    text.clear();
}

TPasswordFile::TPasswordFile(const QString& path) : path_(path), ini_(std::make_unique<Ini>()) {
    ini_->ini.SetSpaces(false); // "Valore=..." with no blanks around the equals sign
    QFile file(path_);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        fail("cannot open", path_, file.errorString());
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        fail("cannot read", path_, file.errorString());
    ini_->crlf = data.contains("\r\n");
    ini_->signed_ = data.startsWith(Utf8Signature);
    if (ini_->ini.LoadData(data.constData(), size_t(data.size())) < 0)
        fail("cannot parse", path_);
}

TPasswordFile::~TPasswordFile() = default;

QString TPasswordFile::StoredPassword() const {
    const QString value = QString::fromLatin1(ini_->ini.GetValue(Section, Key, ""));
    const Secret plain(TCrypt::Desencripta(value));
    return TextRules::Trim(plain.text());
}

void TPasswordFile::SetPassword(QStringView password) {
    const Secret prepared(PreparePassword(password));
    if (CheckNewPassword(prepared.text()) != PasswordFault::None)
        throw EPasswordFile("the password cannot be enciphered");
    const QByteArray value = TextRules::Trim(TCrypt::Encripta(prepared.text())).toLatin1();
    if (ini_->ini.SetValue(Section, Key, value.constData()) < 0)
        throw EPasswordFile("cannot set the password");
}

void TPasswordFile::Save() {
    std::string text;
    if (ini_->ini.Save(text, ini_->signed_) < 0)
        fail("cannot lay out", path_);
    QByteArray bytes = QByteArray::fromStdString(text);
    if (ini_->crlf)
        bytes.replace("\n", "\r\n");

    // QSaveFile writes a temporary file in the same folder, gives it the old
    // file's permissions and renames it over the old one only once everything
    // is on disk; on any failure the temporary file goes and the old one stays.
    // A file the user may not write stays as it is: replacing it through the
    // folder would get round its permissions. QSaveFile asks access(), which
    // answers for the real user; opening it asks what a write would be told.
    const QByteArray name = QFile::encodeName(path_);
    if (::access(name.constData(), F_OK) == 0) {
        const int probe = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (probe < 0)
            fail("cannot write", path_, QString::fromLocal8Bit(std::strerror(errno)));
        ::close(probe);
    }
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        fail("cannot write", path_, file.errorString());
    // Flushed here because commit() does not look at a flush that fails
    // part-way (QTBUG-75077): it would rename the cut file over the old one.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        fail("cannot write", path_, file.errorString());
    }
    if (!file.commit())
        fail("cannot write", path_, file.errorString());
}
