#include "io/temporary_files.h"

#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <mutex>
#include <utility>

namespace {

// Everything the signal handler reads is in fixed arrays: it may only make async-signal-safe calls
// and read lock-free atomics.
constexpr int kSlots = 16;
constexpr std::size_t kNameSize = 64;
enum SlotState : int { kFree, kFilling, kListed };

struct Slot {
    std::atomic<int> state{kFree};
    int folder = -1;
    char name[kNameSize] = {};
};
Slot slots[kSlots];

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
struct sigaction previous[std::size(kSignals)];

void removeListedAndGoOn(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    for (Slot& slot : slots) {
        if (slot.state.load(std::memory_order_acquire) == kListed) ::unlinkat(slot.folder, slot.name, 0);
    }
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        if (kSignals[i] != signal) continue;
        const struct sigaction& before = previous[i];
        if (before.sa_flags & SA_SIGINFO) {
            before.sa_sigaction(signal, info, context);
        } else if (before.sa_handler != SIG_DFL) {
            before.sa_handler(signal);
        } else {
            // Blocked while we run: delivered, with its default action, as soon as we return.
            ::sigaction(signal, &before, nullptr);
            ::raise(signal);
        }
    }
    errno = savedErrno;
}

bool isOurs(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) && action.sa_sigaction == removeListedAndGoOn;
}

// Puts our handler in front of whatever handles these signals now, unless that is ours already
// or the signal is ignored. Done at each listing, so a handler installed in between is kept too.
void installHandlers() {
    static std::mutex installing;
    const std::lock_guard lock(installing);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction current {};
        if (::sigaction(kSignals[i], nullptr, &current) != 0 || isOurs(current)) continue;
        if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;
        previous[i] = current;
        struct sigaction handler {};
        handler.sa_sigaction = removeListedAndGoOn;
        handler.sa_flags = SA_SIGINFO | SA_RESTART;
        sigfillset(&handler.sa_mask);
        ::sigaction(kSignals[i], &handler, nullptr);
    }
}

}  // namespace

ListedTemporary::ListedTemporary(int folder, const std::string& name) {
    if (name.size() >= kNameSize) return;
    installHandlers();
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!slots[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acquire)) continue;
        slots[i].folder = folder;
        std::memcpy(slots[i].name, name.c_str(), name.size() + 1);
        slots[i].state.store(kListed, std::memory_order_release);
        slot_ = i;
        return;
    }
}

ListedTemporary::ListedTemporary(ListedTemporary&& other) noexcept : slot_(std::exchange(other.slot_, -1)) {}

ListedTemporary& ListedTemporary::operator=(ListedTemporary&& other) noexcept {
    if (this != &other) {
        unlist();
        slot_ = std::exchange(other.slot_, -1);
    }
    return *this;
}

void ListedTemporary::unlist() {
    if (slot_ < 0) return;
    slots[std::exchange(slot_, -1)].state.store(kFree, std::memory_order_release);
}

SignalsHeldForListing::SignalsHeldForListing() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kSignals) sigaddset(&held, signal);
    ::pthread_sigmask(SIG_BLOCK, &held, &before_);
}

SignalsHeldForListing::~SignalsHeldForListing() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
