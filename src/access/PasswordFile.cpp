#include "access/PasswordFile.h"

#include "access/Crypt.h"
#include "platform/ProgramFolder.h"
#include "platform/TextRules.h"

#include "archive/Archivio.h"
#include "platform/SaveFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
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
// The password file is a few lines long; anything far larger is not one, and
// is not read into memory.
constexpr qint64 MaxFileSize = 256 * 1024;

// Reads the whole file; false when there is none. A name that is not a
// regular file (a named pipe would wait for a writer for ever), or a file far
// too large to be the password file, fails like an unreadable file.
bool readWhole(const QString& path, QByteArray* data) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return false;
        fail("cannot open", path, QString::fromLocal8Bit(std::strerror(errno)));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st{};
    if (::fstat(fd, &st) != 0)
        fail("cannot open", path, QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISREG(st.st_mode))
        fail("not a regular file", path);
    if (st.st_size > MaxFileSize)
        fail("far too large", path);
    data->resize(qsizetype(st.st_size) + 1); // one more: a file still growing shows
    qsizetype got = 0;
    while (got < data->size()) {
        const ssize_t n = ::read(fd, data->data() + got, std::size_t(data->size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail("cannot read", path, QString::fromLocal8Bit(std::strerror(errno)));
        if (n == 0)
            break;
        got += n;
    }
    if (got > MaxFileSize)
        fail("far too large", path);
    data->truncate(got);
    return true;
}

} // namespace

struct TPasswordFile::Ini {
    CSimpleIniA ini;      // section and key names compare without regard to case
    bool crlf = false;    // the file's lines end in CR LF: written back so
    bool signed_ = false; // the file starts with a UTF-8 signature: kept
};

QString PasswordPath() {
    return ProgramFolder() + QLatin1String(PasswordFileName);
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
    QByteArray data;
    if (!readWhole(path_, &data))
        return;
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

    // Beside the old file, renamed over it once whole: a failed write leaves
    // the old one as it was. Never over the archive, whatever the name says.
    QString reason;
    if (!SaveFile::Replace(path_, bytes, {ArchivePath()}, &reason))
        fail("cannot write", path_, reason);
}
