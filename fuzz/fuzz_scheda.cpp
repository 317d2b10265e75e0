// A record of arbitrary bytes, as a damaged or foreign archive may hold:
// every slot must read from inside itself, as trimmed text no longer than its
// width, and storing that text again must give it back unchanged without
// touching any other slot.

#include "FuzzSupport.h"

#include "archive/Scheda.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TScheda s = Fuzz::RecordFrom(data, size);
    for (int i = 0; i < CampiCount; ++i) {
        const Campo campo = Campo(i);
        const CampoDef& def = Def(campo);
        const char* slotText = reinterpret_cast<const char*>(s.bytes.data()) + def.offset + 1;

        const QByteArrayView bytes = FieldBytes(s, campo);
        FUZZ_CHECK(bytes.data() == slotText);
        FUZZ_CHECK(bytes.size() >= 0 && bytes.size() <= def.width);
        FUZZ_CHECK(bytes.size() == std::min<int>(s.bytes[def.offset], def.width));

        const QString text = GetField(s, campo);
        FUZZ_CHECK(text.size() <= bytes.size());
        FUZZ_CHECK(Fuzz::IsTrimmed(text));

        TScheda again = s;
        PutField(again, campo, text);
        FUZZ_CHECK(GetField(again, campo) == text);
        const int slotEnd = def.offset + def.width + 1;
        FUZZ_CHECK(std::memcmp(again.bytes.data(), s.bytes.data(), def.offset) == 0);
        FUZZ_CHECK(std::memcmp(again.bytes.data() + slotEnd, s.bytes.data() + slotEnd,
                               SchedaSize - slotEnd) == 0);
    }

    const QString flag = GetField(s, Campo::Ricontatta);
    switch (GetFlag(s)) {
    case Flag::Si:
        FUZZ_CHECK(flag == FlagSi);
        break;
    case Flag::No:
        FUZZ_CHECK(flag == FlagNo);
        break;
    case Flag::Neither:
        FUZZ_CHECK(flag != FlagSi && flag != FlagNo);
        break;
    }
    return 0;
}
