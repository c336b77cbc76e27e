#include "cli/progress_line.h"

#include "cli/terminal_text.h"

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
    std::string line = text;
    if (text.size() > kWidth) {
        // Never in the middle of a character: a stray continuation byte could read as a control.
        std::size_t cut = text.size() - (kWidth - 3);
        while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) ++cut;
        line = "..." + text.substr(cut);
    }
    *terminal_ << "\r\033[K" << line << std::flush;
    visible_ = true;
}

void ProgressLine::searching(const std::string& folder, std::size_t found) {
    if (!due()) return;
    show(std::to_string(found) + " torrents found, searching " + escapedForTerminal(folder));
}

void ProgressLine::converted(std::size_t done) {
    if (!due()) return;
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.0f", seconds > 0 ? static_cast<double>(done) / seconds : 0.0);
    show(std::to_string(done) + " files done, " + rate + " files/s");
}

void ProgressLine::clear() {
    if (!visible_) return;
    *terminal_ << "\r\033[K" << std::flush;
    visible_ = false;
}
