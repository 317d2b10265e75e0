#include "access/PasswordFile.h"

#include "access/Crypt.h"
#include "core/ProgramFolder.h"
#include "core/TextRules.h"

#include "archive/Archivio.h"
#include "core/Failure.h"
#include "core/SaveFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


namespace {
constexpr char Section[] = "Accesso";
constexpr char Key[] = "Valore";
constexpr char Utf8Signature[] = "\xEF\xBB\xBF"; // kept, and skipped when reading
constexpr qsizetype MaxPasswordLength = 255;

[[noreturn]] void fail(const char* what, const QString& path, int error = 0) {
    std::string message = std::string(what) + ' ' + path.toStdString();
    if (error > 0)
        message += ": " + std::string(std::strerror(error));
    throw EPasswordFile(message, error);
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
        fail("cannot open", path, errno);
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st{};
    if (::fstat(fd, &st) != 0)
        fail("cannot open", path, errno);
    if (!S_ISREG(st.st_mode))
        fail("not a regular file", path, S_ISDIR(st.st_mode) ? EISDIR : Failure::NotAFile);
    if (st.st_size > MaxFileSize)
        fail("far too large", path);
    data->resize(qsizetype(st.st_size) + 1); // one more: a file still growing shows
    qsizetype got = 0;
    while (got < data->size()) {
        const ssize_t n = ::read(fd, data->data() + got, std::size_t(data->size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail("cannot read", path, errno);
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

// The password file as bytes, and where in them the password goes. Only that
// place is ever changed: every other byte is written back as it was read,
// whatever an INI reader would make of it (bytes after a NUL, keys that come
// twice, lines without "=", comments, a CR inside a value).
struct TPasswordFile::Ini {
    QByteArray bytes;
    // The value of the first "Valore" key of an "Accesso" section (names
    // compare without regard to case): from its first to past its last byte
    // other than a blank. -1 when there is none.
    qsizetype valueBegin = -1;
    qsizetype valueEnd = -1;
    // Where a missing key goes: the start of the line after the first
    // "Accesso" section header. -1 when there is no such section.
    qsizetype keyPlace = -1;
    QByteArray newline = "\n"; // the file's own line end, for a line added
    QByteArray value;          // the enciphered password to write, once set

    void parse();
};

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t'; }

QByteArrayView trimmed(QByteArrayView text) {
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

bool sameName(QByteArrayView a, const char* b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
} // namespace

void TPasswordFile::Ini::parse() {
    bool inSection = false;
    qsizetype at = bytes.startsWith(Utf8Signature) ? qsizetype(sizeof Utf8Signature - 1) : 0;
    const qsizetype firstBreak = bytes.indexOf('\n');
    if (firstBreak > 0 && bytes.at(firstBreak - 1) == '\r')
        newline = "\r\n";
    while (at < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', at);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0)
            end = bytes.size();
        if (end > at && bytes.at(end - 1) == '\r')
            --end; // the line's own end, not part of it
        const QByteArrayView line = trimmed(QByteArrayView(bytes).sliced(at, end - at));
        if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            inSection = close > 0 && sameName(trimmed(line.sliced(1, close - 1)), Section);
            if (inSection && keyPlace < 0)
                keyPlace = next;
        } else if (inSection && valueBegin < 0 && !line.startsWith(';') && !line.startsWith('#')) {
            const qsizetype equals = line.indexOf('=');
            if (equals >= 0 && sameName(trimmed(line.first(equals)), Key)) {
                const QByteArrayView value = trimmed(line.sliced(equals + 1));
                valueBegin = value.data() - bytes.constData();
                valueEnd = valueBegin + value.size();
            }
        }
        at = next;
    }
}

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
    if (readWhole(path_, &ini_->bytes))
        ini_->parse();
}

TPasswordFile::~TPasswordFile() = default;

QString TPasswordFile::StoredPassword() const {
    const QString value = ini_->valueBegin < 0
                              ? QString()
                              : QString::fromLatin1(ini_->bytes.mid(
                                    ini_->valueBegin, ini_->valueEnd - ini_->valueBegin));
    const Secret plain(TCrypt::Desencripta(value));
    return TextRules::Trim(plain.text());
}

void TPasswordFile::SetPassword(QStringView password) {
    const Secret prepared(PreparePassword(password));
    if (CheckNewPassword(prepared.text()) != PasswordFault::None)
        throw EPasswordFile("the password cannot be enciphered");
    ini_->value = TextRules::Trim(TCrypt::Encripta(prepared.text())).toLatin1();
}

void TPasswordFile::Save() {
    // The value replaced in place; else the key added first in its section;
    // else the section and key added at the end.
    const Ini& f = *ini_;
    const QByteArray line = QByteArray(Key) + '=' + f.value + f.newline;
    QByteArray bytes;
    if (f.valueBegin >= 0) {
        bytes = f.bytes.left(f.valueBegin) + f.value + f.bytes.mid(f.valueEnd);
    } else {
        const qsizetype at = f.keyPlace >= 0 ? f.keyPlace : f.bytes.size();
        bytes = f.bytes.left(at);
        if (!bytes.isEmpty() && !bytes.endsWith('\n'))
            bytes += f.newline;
        if (f.keyPlace < 0)
            bytes += '[' + QByteArray(Section) + ']' + f.newline;
        bytes += line + f.bytes.mid(at);
    }

    // Beside the old file, renamed over it once whole: a failed write leaves
    // the old one as it was. Never over the archive, whatever the name says.
    QString reason;
    int error = 0;
    if (!SaveFile::Replace(path_, bytes, {ArchivePath()}, &reason, &error))
        fail("cannot write", path_, error);
}
