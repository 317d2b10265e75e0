#pragma once
// How long work says how far it has come, and learns whether the user has
// asked it to stop. The work calls Begin for each of its steps and Advance
// as it goes; whoever started it decides how that is shown (a progress
// window, nothing at all). No widgets here: the archive, the import and the
// writers report through it without knowing about windows.

#include <QString>
#include <QtGlobal>

class Progress {
public:
    virtual ~Progress() = default;

    // A new step of the work: its text for the user, the units it counts
    // (bytes, cards; 0 when not known) and whether stopping during it leaves
    // nothing half done. Done units start again from 0.
    virtual void Begin(const QString& step, qint64 total, bool stoppable) = 0;

    // `done` units of the step so far. False once the user has asked to
    // stop during a step that can stop: the work then undoes what it did and
    // ends. Cheap enough to call for every piece of work.
    virtual bool Advance(qint64 done) = 0;

    // True once the user has asked to stop.
    virtual bool Stopped() const = 0;
};

// For work that may be given no progress to report to.
inline void BeginStep(Progress* progress, const QString& step, qint64 total, bool stoppable) {
    if (progress)
        progress->Begin(step, total, stoppable);
}
// False when the work is to stop.
inline bool AdvanceStep(Progress* progress, qint64 done) {
    return !progress || progress->Advance(done);
}
inline bool StopAsked(const Progress* progress) {
    return progress && progress->Stopped();
}
