/*
 * Keeps one status line on a terminal, redrawn in place by a carriage return and
 * erase-to-end-of-line. searching and converted store the latest state under mutex_ and draw at
 * once when due; otherwise they set pending_ and wake a drawer thread, which sleeps until both the
 * delay since start_ and the interval since the last draw have passed. erased returns the held
 * lock with the line cleared, so other output is not mixed into it. stop comes last: it ends and
 * joins the thread, then clears the line.
 */
#include "cli/progress_line.h"

#include "cli/terminal_text.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <system_error>

ProgressLine::ProgressLine(std::ostream* terminal, ProgressTiming timing) : terminal_(terminal), timing_(timing) {
    if (!terminal_) return;
    try {
        drawer_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // Without a thread for it, the line is drawn only as the work goes on.
    }
}

// Both must hold: with a delay of 500 ms and an interval of 100 ms, nothing shows before 500 ms,
// then at most one draw each 100 ms.
bool ProgressLine::due(Clock::time_point now) const {
    return now - start_ >= timing_.delay && now - lastShown_ >= timing_.interval;
}

void ProgressLine::searching(const std::string& folder, std::size_t found) {
    if (!terminal_) return;
    const std::lock_guard lock(mutex_);
    converting_ = false;
    folder_ = folder;
    found_ = found;
    changed();
}

void ProgressLine::converted(std::size_t done) {
    if (!terminal_) return;
    const std::lock_guard lock(mutex_);
    converting_ = true;
    done_ = done;
    changed();
}

// Runs with mutex_ held. pending_ spares the drawer a notify per update, and it draws whatever
// state is newest when its time comes.
void ProgressLine::changed() {
    if (stopped_) return;
    if (const auto now = Clock::now(); due(now)) {
        draw(now);
    } else if (!pending_) {
        pending_ = true;
        wake_.notify_one();
    }
}

void ProgressLine::draw(Clock::time_point now) {
    std::string text;
    if (converting_) {
        const double seconds = std::chrono::duration<double>(now - start_).count();
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.0f", seconds > 0 ? static_cast<double>(done_) / seconds : 0.0);
        text = std::to_string(done_) + " files done, " + rate + " files/s";
    } else {
        text = std::to_string(found_) + " torrents found, searching " + escapedForTerminal(folder_);
    }
    // Long folder paths are cut from the left so that the line never wraps on a narrow terminal.
    constexpr std::size_t kWidth = 78;
    // For a 100-byte text, cut starts at 25 and moves past any continuation bytes, leaving "..."
    // plus at most 75 bytes.
    if (text.size() > kWidth) {
        // Never in the middle of a character: a stray continuation byte could read as a control.
        std::size_t cut = text.size() - (kWidth - 3);
        while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) ++cut;
        text = "..." + text.substr(cut);
    }
    *terminal_ << "\r\033[K" << text << std::flush;
    visible_ = true;
    pending_ = false;
    lastShown_ = now;
}

void ProgressLine::erase() {
    if (!visible_) return;
    *terminal_ << "\r\033[K" << std::flush;
    visible_ = false;
    // It comes back once the interval is up.
    if (!stopped_) {
        pending_ = true;
        wake_.notify_one();
    }
}

// While the caller holds this lock the drawer cannot redraw, so the caller's own writes land on a
// clean line.
std::unique_lock<std::mutex> ProgressLine::erased() {
    std::unique_lock lock(mutex_);
    erase();
    return lock;
}

void ProgressLine::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        wake_.notify_one();
    }
    // Joined outside the lock, since run needs mutex_ to see stopped_ and return.
    if (drawer_.joinable()) drawer_.join();
    const std::lock_guard lock(mutex_);
    erase();
}

void ProgressLine::run() {
    std::unique_lock lock(mutex_);
    while (!stopped_) {
        if (!pending_) {
            wake_.wait(lock);
            continue;
        }
        // The earliest moment due would pass. The wait can end early or spuriously, so the loop
        // checks again.
        const Clock::time_point at = std::max(start_ + timing_.delay, lastShown_ + timing_.interval);
        if (Clock::now() < at) {
            wake_.wait_until(lock, at);
            continue;
        }
        draw(Clock::now());
    }
}
