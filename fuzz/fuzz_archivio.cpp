// An archive file of arbitrary bytes and length: it holds exactly its whole
// records, a scan reads each of them as stored and ends on Count, reading past
// the end fails cleanly, and an append lands on the record boundary over any
// trailing bytes while every earlier byte stays as it was.

#include "FuzzSupport.h"

#include "archive/Archivio.h"

namespace {
QString archive;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    archive = Fuzz::ScratchFile("Clienti.rbc");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::WriteFile(archive, QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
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

    const QByteArray after = Fuzz::ReadFile(archive);
    FUZZ_CHECK(after.size() == qsizetype(whole + 1) * SchedaSize);
    FUZZ_CHECK(std::memcmp(after.constData(), data, size_t(whole) * SchedaSize) == 0);
    FUZZ_CHECK(std::memcmp(after.constData() + size_t(whole) * SchedaSize, added.bytes.data(),
                           SchedaSize) == 0);
    return 0;
}
