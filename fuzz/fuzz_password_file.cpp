// A password file of arbitrary bytes: loading it either fails cleanly or
// gives a stored password (or a clean cipher failure); storing a new password
// then writes a file that reads back with that password and differs from the
// old one only where the password's line is.

#include "FuzzSupport.h"

#include "access/Crypt.h"
#include "access/PasswordFile.h"

#include <algorithm>

namespace {
QString path;

// Whether `after` is `before` with one run of bytes changed in one place and
// what changed holds no line break of the old file: the rewrite touched the
// password's line (or added it) and nothing else.
bool changedInOnePlace(const QByteArray& before, const QByteArray& after) {
    qsizetype head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head])
        ++head;
    qsizetype tail = 0;
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    const QByteArray removed = before.mid(head, before.size() - head - tail);
    return !removed.contains('\n');
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    path = Fuzz::ScratchFile("unins000.dll");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray before(reinterpret_cast<const char*>(data), qsizetype(size));
    Fuzz::WriteFile(path, before);
    try {
        TPasswordFile file(path);
        try {
            const QString stored = file.StoredPassword();
            FUZZ_CHECK(Fuzz::IsTrimmed(stored));
        } catch (const ECrypt&) {
        }
        file.SetPassword(u" nuova Chiave ");
        file.Save();
    } catch (const EPasswordFile&) {
        return 0;
    }
    TPasswordFile again(path);
    FUZZ_CHECK(again.StoredPassword() == QStringLiteral("NUOVA CHIAVE"));
    FUZZ_CHECK(changedInOnePlace(before, Fuzz::ReadFile(path)));
    return 0;
}
