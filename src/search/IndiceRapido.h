#pragma once
// What the quick search looks in: every card of the archive read once, when
// its window opens, as its list line and its searchable text folded
// (Ricerca::Rapida::FoldCard), kept in list order. A keystroke then looks at
// those texts only, on several threads, or only at the cards the previous
// keystroke listed when the typed text narrows it, and lists the cards in
// order without sorting again.
//
// The archive is not locked between keystrokes: each one first asks the file
// whether it changed (its length, its times of change, the file itself) and,
// if so, reads it again whole, and takes in the cards that are new, changed
// or erased since (each card's bytes are kept as a 64-bit digest), so that
// nothing another copy of the program saved meanwhile is missed.

#include "search/Ricerca.h"

#include <QString>

#include <cstddef>
#include <memory>

class Progress;

namespace Ricerca {

class IndiceRapido {
public:
    explicit IndiceRapido(QString path);
    ~IndiceRapido();
    IndiceRapido(const IndiceRapido&) = delete;
    IndiceRapido& operator=(const IndiceRapido&) = delete;

    // Brings the index up to the archive as it is now (the first time, reads
    // it whole), on several threads, `progress` told of the cards read; does
    // nothing when the file is as it was last time. False when the archive
    // could not be read, or `progress` was asked to stop: the index is then
    // as it was.
    bool Refresh(Progress* progress = nullptr);

    // The lines of the cards `rapida` lists, in the order of the lists (as
    // Elenca sorts them), taken from the index as it is (Refresh first).
    // The list keeps the index's memory alive.
    Elenco Find(const Rapida& rapida);

    // Cards in the index (those not erased).
    qsizetype Cards() const;
    // Bytes the index takes.
    std::size_t MemoryUsed() const;

private:
    struct Data;
    QString path_;
    std::shared_ptr<Data> data_;
};

} // namespace Ricerca
