#include "app/program_end.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <system_error>

ProgramEnd::~ProgramEnd() {
    {
        const std::lock_guard lock(mutex_);
        ended_ = true;
    }
    calledOff_.notify_all();
    if (deadline_.joinable()) deadline_.join();
}

void ProgramEnd::runCleanup() {
    if (cleanedUp_) return;
    cleanedUp_ = true;
    if (cleanup_) cleanup_();
}

void ProgramEnd::endProgram(int exitCode) {
    startDeadline(exitCode);
    QApplication::closeAllWindows();
    QCoreApplication::exit(exitCode);
}

void ProgramEnd::startDeadline(int exitCode) {
    if (deadline_.joinable()) return;
    try {
        deadline_ = std::thread([this, exitCode] {
            std::unique_lock lock(mutex_);
            if (calledOff_.wait_for(lock, kEndingTime, [this] { return ended_; })) return;
            std::fflush(nullptr);
            // Not exit(): that would run static destructors while other threads may still be using them.
            std::_Exit(exitCode);
        });
    } catch (const std::system_error&) {
        // No thread: the program ends when Qt is done, as it would without the deadline.
    }
}
