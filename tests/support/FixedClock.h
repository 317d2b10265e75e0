#pragma once
// The safety copies' clock standing still where the test puts it, while one
// lives: the day's copy and the rotation then see a day of the test's
// choosing.

#include "archive/SafetyCopies.h"

#include <QDateTime>

class FixedClock {
public:
    explicit FixedClock(QDateTime at) : at_(std::move(at)) {
        SafetyCopies::SetClock([this] { return at_; });
    }
    ~FixedClock() { SafetyCopies::SetClock({}); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;

    void set(const QDateTime& at) { at_ = at; }
    void nextDay() { at_ = at_.addDays(1); }

private:
    QDateTime at_;
};
