#pragma once

#include <csignal>
#include <string>

namespace varq {

// Removal of a run's temporary files when it is interrupted (SIGINT, SIGTERM,
// SIGHUP). installInterruptCleanup() sets the handlers once; a temporary file
// is named to the cleanup for as long as it may exist. On a signal the
// handler unlinks every name then registered, and the signal is raised again
// with its default action, so the run ends as interrupted.
//
// The handler does nothing but unlink() and re-raise: the names are copied,
// when registered, into storage that is never overwritten, so the handler only
// reads text that stays valid. Only the main thread takes the signals: every
// thread the programs start begins with them blocked (InterruptsHeld).
void installInterruptCleanup();

// Names `path` for removal on an interrupt; returns a ticket for
// forgetInterruptCleanup, or -1 when the cleanup has no room left (the file
// is then left behind by an interrupt, as before).
int removeOnInterrupt(const std::string& path);
void forgetInterruptCleanup(int ticket);

// Blocks the interrupting signals in the calling thread while it lives, and
// so in every thread started meanwhile; a signal that comes meanwhile is
// taken when it ends. Steps that must not be cut in two (renaming a set of
// files into place) run under it.
class InterruptsHeld {
public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
    sigset_t saved_;
};

}  // namespace varq
