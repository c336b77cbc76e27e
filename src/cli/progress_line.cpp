#include "cli/progress_line.h"

#include <cstdio>
#include <ostream>

ProgressLine::ProgressLine(std::ostream* terminal, ProgressTiming timing) : terminal_(terminal), timing_(timing) {}

bool ProgressLine::due() {
    if (!terminal_) return false;
    const auto now = Clock::now();
    if (now - start_ < timing_.delay || now - lastShown_ < timing_.interval) return false;
    lastShown_ = now;
    return true;
}

void ProgressLine::show(const std::string& text) {
    // Long folder paths are cut from the left so that the line never wraps on a narrow terminal.
    constexpr std::size_t kWidth = 78;
    const std::string line = text.size() > kWidth ? "..." + text.substr(text.size() - (kWidth - 3)) : text;
    *terminal_ << "\r\033[K" << line << std::flush;
    visible_ = true;
}

void ProgressLine::searching(const std::string& folder, std::size_t found) {
    if (!due()) return;
    show(std::to_string(found) + " torrents found, searching " + folder);
}

void ProgressLine::converted(std::size_t done, std::size_t total) {
    if (!due()) return;
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.0f", seconds > 0 ? static_cast<double>(done) / seconds : 0.0);
    show(std::to_string(done) + "/" + std::to_string(total) + " files done, " + rate + " files/s");
}

void ProgressLine::clear() {
    if (!visible_) return;
    *terminal_ << "\r\033[K" << std::flush;
    visible_ = false;
}
