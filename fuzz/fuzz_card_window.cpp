// A record of arbitrary bytes shown on the card window, as navigation shows
// whatever the archive holds: showing it must not fail, and gathering it back
// must give a record whose every slot is well formed, with the hidden
// attachment labels and the flag carried over as stored.

#include "FuzzSupport.h"

#include "card/TfrmClienti.h"

#include <QApplication>

#include <cstdlib>

namespace {
QApplication* app = nullptr;
TfrmClienti* window = nullptr;

const Campo Attachments[] = {Campo::File01, Campo::File02, Campo::File03,
                             Campo::Desc01, Campo::Desc02, Campo::Desc03};
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    app = new QApplication(*argc, *argv);
    window = new TfrmClienti;
    window->show();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TScheda s = Fuzz::RecordFrom(data, size);
    const bool before = window->Ricontatta();
    window->ShowScheda(s, 1 + int(size % 100000));
    FUZZ_CHECK(window->Posizione() == QString::number(1 + int(size % 100000)));
    QApplication::processEvents();

    TScheda g;
    window->GatherScheda(g);
    for (int i = 0; i < CampiCount; ++i) {
        const CampoDef& def = Def(Campo(i));
        FUZZ_CHECK(g.bytes[def.offset] <= def.width);
        FUZZ_CHECK(Fuzz::IsTrimmed(GetField(g, Campo(i))));
    }
    for (Campo c : Attachments)
        FUZZ_CHECK(GetField(g, c) == GetField(s, c));
    switch (GetFlag(s)) {
    case Flag::Si:
        FUZZ_CHECK(GetFlag(g) == Flag::Si);
        break;
    case Flag::No:
        FUZZ_CHECK(GetFlag(g) == Flag::No);
        break;
    case Flag::Neither:
        FUZZ_CHECK(window->Ricontatta() == before);
        break;
    }
    return 0;
}
