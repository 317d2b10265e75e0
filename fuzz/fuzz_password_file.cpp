// A password file of arbitrary bytes: loading it either fails cleanly or
// gives a stored password (or a clean cipher failure); storing a new password
// then writes a file that reads back with that password and with every other
// section and key of the old file as it was.

#include "FuzzSupport.h"

#include "access/Crypt.h"
#include "access/PasswordFile.h"

#include <SimpleIni.h>

#include <map>
#include <strings.h>
#include <string>

namespace {
QString path;

using Entries = std::map<std::string, std::string>;

// Every section/key = value the file holds, as an INI reader sees it, but the
// password itself.
Entries entries(const QByteArray& data) {
    CSimpleIniA ini;
    Entries out;
    if (ini.LoadData(data.constData(), size_t(data.size())) < 0)
        return out;
    CSimpleIniA::TNamesDepend sections;
    ini.GetAllSections(sections);
    for (const auto& section : sections) {
        CSimpleIniA::TNamesDepend keys;
        ini.GetAllKeys(section.pItem, keys);
        for (const auto& key : keys) {
            const std::string name = std::string(section.pItem) + '\n' + key.pItem;
            if (strcasecmp(section.pItem, "Accesso") == 0 && strcasecmp(key.pItem, "Valore") == 0)
                continue;
            out[name] = ini.GetValue(section.pItem, key.pItem, "");
        }
    }
    return out;
}

// Whether the INI reader itself writes back what it read: some malformed
// files (a section header that never closes, a first key that starts with
// the bytes of a UTF-8 signature) do not survive its own round trip, and no
// writer built on it can keep them.
bool keptByTheReader(const QByteArray& data) {
    CSimpleIniA ini;
    if (ini.LoadData(data.constData(), size_t(data.size())) < 0)
        return false;
    std::string text;
    if (ini.Save(text) < 0)
        return false;
    return entries(QByteArray::fromStdString(text)) == entries(data);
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
    if (keptByTheReader(before))
        FUZZ_CHECK(entries(Fuzz::ReadFile(path)) == entries(before));
    return 0;
}
