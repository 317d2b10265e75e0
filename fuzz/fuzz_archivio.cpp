// An archive file of arbitrary bytes and length: it holds exactly its whole
// records, a scan reads each of them as stored and ends on Count, reading past
// the end fails cleanly, and an append lands on the record boundary over any
// trailing bytes while every earlier byte stays as it was.

#include "FuzzSupport.h"

#include "archive/Archivio.h"

#include <QByteArray>
#include <QFile>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {
QString archive;

void writeFile(const uint8_t* data, size_t size) {
    QFile f(archive);
    FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(f.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
}

QByteArray readFile() {
    QFile f(archive);
    FUZZ_CHECK(f.open(QIODevice::ReadOnly));
    return f.readAll();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A scratch folder of its own, in memory where the system offers one.
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string dir = std::string(base) + "/rubricora-fuzz-XXXXXX";
    FUZZ_CHECK(::mkdtemp(dir.data()) != nullptr);
    archive = QString::fromLocal8Bit(dir.c_str()) + QStringLiteral("/Clienti.rbc");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    writeFile(data, size);
    const int whole = int(size / SchedaSize);

    TArchivio a;
    a.Open(archive);
    FUZZ_CHECK(a.Count() == whole);
    TScheda s;
    int read = 0;
    while (!a.AtEnd()) {
        a.Read(s);
        FUZZ_CHECK(std::memcmp(s.bytes.data(), data + size_t(read) * SchedaSize, SchedaSize) == 0);
        ++read;
        FUZZ_CHECK(a.Position() == read);
    }
    FUZZ_CHECK(read == whole);
    bool failed = false;
    try {
        a.Read(s);
    } catch (const EArchivio&) {
        failed = true;
    }
    FUZZ_CHECK(failed);

    TScheda added = Fuzz::RecordFrom(data, size);
    PutField(added, Campo::Cliente, QStringLiteral("Aggiunta"));
    FUZZ_CHECK(a.Append(added) == whole + 1);
    a.Close();

    const QByteArray after = readFile();
    FUZZ_CHECK(after.size() == qsizetype(whole + 1) * SchedaSize);
    FUZZ_CHECK(std::memcmp(after.constData(), data, size_t(whole) * SchedaSize) == 0);
    FUZZ_CHECK(std::memcmp(after.constData() + size_t(whole) * SchedaSize, added.bytes.data(),
                           SchedaSize) == 0);
    return 0;
}
