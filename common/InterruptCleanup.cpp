#include "InterruptCleanup.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace varq {

namespace {

constexpr int kSlots = 256;
constexpr size_t kNameStorage = 1 << 16;
const int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

// Names are copied into `names` once and never changed; a slot points at one
// while its file may exist.
char names[kNameStorage];
std::atomic<size_t> namesUsed{0};
std::atomic<const char*> slots[kSlots];
std::atomic<bool> installed{false};

void removeRegisteredFiles(int signalNumber) {
    // the interrupted code may be about to read errno: give it back as it was
    const int savedErrno = errno;
    for (auto& slot : slots) {
        const char* name = slot.load();
        if (name != nullptr) {
            ::unlink(name);
        }
    }
    // ends the run as the signal would have
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signalNumber, &standard, nullptr);
    // (held until the handler returns, then it ends the process)
    ::raise(signalNumber);
    errno = savedErrno;
}

sigset_t interruptSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signalNumber : kInterrupts) {
        sigaddset(&set, signalNumber);
    }
    return set;
}

const char* copyName(const std::string& path) {
    const size_t size = path.size() + 1;
    size_t used = namesUsed.load();
    do {
        if (size > kNameStorage - used) {
            return nullptr;
        }
    } while (!namesUsed.compare_exchange_weak(used, used + size));
    std::memcpy(names + used, path.c_str(), size);
    return names + used;
}

}  // namespace

void installInterruptCleanup() {
    if (installed.exchange(true)) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = removeRegisteredFiles;
    action.sa_mask = interruptSet();
    for (const int signalNumber : kInterrupts) {
        struct sigaction previous {};
        // a signal the caller's shell ignores (nohup) stays ignored
        if (::sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
            ::sigaction(signalNumber, &action, nullptr);
        }
    }
}

int removeOnInterrupt(const std::string& path) {
    const char* name = copyName(path);
    if (name == nullptr) {
        return -1;
    }
    for (int ticket = 0; ticket < kSlots; ++ticket) {
        const char* none = nullptr;
        if (slots[ticket].compare_exchange_strong(none, name)) {
            return ticket;
        }
    }
    return -1;
}

void forgetInterruptCleanup(int ticket) {
    if (ticket >= 0 && ticket < kSlots) {
        slots[ticket].store(nullptr);
    }
}

InterruptsHeld::InterruptsHeld() {
    const sigset_t set = interruptSet();
    ::pthread_sigmask(SIG_BLOCK, &set, &saved_);
}

InterruptsHeld::~InterruptsHeld() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

}  // namespace varq
