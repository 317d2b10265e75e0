#pragma once
// The countries that use the IBAN, with the length of their IBANs and the
// layout of the account part (BBAN) after the country code and the two check
// digits, as the IBAN Registry of ISO 13616 publishes them: "4!a10!n" reads
// four letters, then ten digits; "c" stands for a letter or a digit.

#include <QStringView>

#include <span>

struct IbanPaese {
    const char* code; // ISO 3166 country code
    int length;       // the whole IBAN, country code and check digits included
    const char* bban; // the account part's layout
    const char* name; // the registry's English name, for the tests and the guide
};

// The registry's country with this code; nothing for a code not in it.
const IbanPaese* IbanPaeseDi(QStringView code);

// Every country of the registry, sorted by code.
std::span<const IbanPaese> IbanPaesi();

// Whether `bban` (capitals) is laid out as `layout` says.
bool BbanConforme(QStringView bban, const char* layout);
