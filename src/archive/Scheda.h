#pragma once
// One customer card as stored in the archive: 36 length-prefixed single-byte
// text fields, back to back, 3372 bytes in all. A slot of width w is w + 1
// bytes: the length L (0..w), then the text in its first L bytes; the bytes
// after the text are not part of the value.

#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstddef>
#include <type_traits>

enum class Campo : int {
    Cliente, DataNasc, ComuneNasc, ProvNasc, Sesso, Recapito, IndirizzoRes, ProvRes,
    ComuneRes, CapRes, Estremi, TelCasa, TelUff, TelCel, Fax, Email, CodFisc, Carta,
    ScadeCarta, PartitaIva, Iban, Documento, Occupazione, Civile, Titoli, Prodotti, Zona,
    Questioni, Note, Ricontatta, File01, File02, File03, Desc01, Desc02, Desc03,
};

struct CampoDef {
    const char* name;
    int offset;
    int width; // maximum length in bytes; the slot is width + 1 bytes
};

inline constexpr int CampiCount = 36;

inline constexpr std::array<CampoDef, CampiCount> CampiScheda = {{
    {"Cliente", 0, 50},        {"DataNasc", 51, 30},     {"ComuneNasc", 82, 50},
    {"ProvNasc", 133, 2},      {"Sesso", 136, 1},        {"Recapito", 138, 50},
    {"IndirizzoRes", 189, 50}, {"ProvRes", 240, 2},      {"ComuneRes", 243, 50},
    {"CapRes", 294, 5},        {"Estremi", 300, 250},    {"TelCasa", 551, 30},
    {"TelUff", 582, 30},       {"TelCel", 613, 30},      {"Fax", 644, 30},
    {"Email", 675, 50},        {"CodFisc", 726, 16},     {"Carta", 743, 30},
    {"ScadeCarta", 774, 30},   {"PartitaIva", 805, 11},  {"Iban", 817, 27},
    {"Documento", 845, 120},   {"Occupazione", 966, 50}, {"Civile", 1017, 50},
    {"Titoli", 1068, 120},     {"Prodotti", 1189, 120},  {"Zona", 1310, 50},
    {"Questioni", 1361, 250},  {"Note", 1612, 250},      {"Ricontatta", 1863, 2},
    {"File01", 1866, 250},     {"File02", 2117, 250},    {"File03", 2368, 250},
    {"Desc01", 2619, 250},     {"Desc02", 2870, 250},    {"Desc03", 3121, 250},
}};

inline constexpr int SchedaSize = 3372;

constexpr bool CampiContigui() {
    int next = 0;
    for (const CampoDef& f : CampiScheda) {
        if (f.offset != next)
            return false;
        next = f.offset + f.width + 1;
    }
    return next == SchedaSize;
}
static_assert(CampiContigui(), "the slots must lie back to back and fill the record");

inline constexpr const CampoDef& Def(Campo c) { return CampiScheda[static_cast<int>(c)]; }

struct TScheda {
    std::array<unsigned char, SchedaSize> bytes{};
};
static_assert(sizeof(TScheda) == 3372, "a card is exactly 3372 bytes");
// A card may also be read where its bytes already lie (a mapped archive, a
// read buffer), at any address.
static_assert(alignof(TScheda) == 1 && std::is_trivially_copyable_v<TScheda> &&
              std::is_standard_layout_v<TScheda>);

// Stores text into a slot: trimmed (codes <= 32 at both ends), at most 255
// characters, in Windows-1252 with "?" for what it cannot hold, cut to the
// slot's width. The bytes after the text are left as they were.
void PutField(TScheda& scheda, Campo campo, QStringView text);

// The slot's text, decoded and trimmed. A damaged length byte (above the
// width) reads as the whole width: no reader goes past its slot.
QString GetField(const TScheda& scheda, Campo campo);

// The stored bytes of a slot (damaged lengths clamped as in GetField).
QByteArrayView FieldBytes(const TScheda& scheda, Campo campo);

// An erased card: its record emptied in place, so that every other card keeps
// its number. A card is only ever stored with a name, so a record without one
// is an erased slot (or a blank one another tool left). No list, export or
// navigation shows it.
bool IsErased(const TScheda& scheda);

// Bytes of code 32 or below removed at both ends. In Windows-1252 these are
// exactly the characters the text rules trim, so a slot's bytes trimmed are
// its GetField text, still in the code page.
QByteArrayView TrimmedBytes(QByteArrayView bytes);
inline QByteArrayView TrimmedField(const TScheda& scheda, Campo campo) {
    return TrimmedBytes(FieldBytes(scheda, campo));
}

// The re-contact flag.
inline const QString FlagSi = QStringLiteral("S\u00ec");
inline const QString FlagNo = QStringLiteral("No");
void PutFlag(TScheda& scheda, bool ricontatta);
// True for "Sì", false for "No", and neither for any other content.
enum class Flag { Si, No, Neither };
Flag GetFlag(const TScheda& scheda);
