// window_bench
// How long the desktop windows are held by their worst inputs, offscreen: the decryption window
// reading, decrypting and showing 64 MiB files of several shapes, and the main window while its
// notice fetch gets a scan-bomb JPEG as its banner. A window is held while its message loop does
// not run: each figure is the longest gap between the ticks of a 5 ms timer, from the click (or
// the window's start) until the text is shown (or the fetch has ended), beside the wall time and
// the peak memory above what the process held before.

#include "bench_arguments.h"

#include "app/background_fetch.h"
#include "app/banner_box.h"
#include "app/decryption_window.h"
#include "linkfile/rc4.h"
#include "notice/notice_banner_checks.h"
#include "support/gui_fixture.h"
#include "support/loopback_server.h"
#include "support/modal_answerer.h"
#include "support/scan_bomb.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

namespace {

const std::string kPassword = "bench";

// The process's resident memory now and at its peak since the last reset, in MiB.
long statusMiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string name;
    long kib = 0;
    while (status >> name) {
        if (name == field) {
            status >> kib;
            return kib / 1024;
        }
        status.ignore(1 << 16, '\n');
    }
    return -1;
}
void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct Held {
    double wallSeconds = 0;
    double longestGapSeconds = 0;
    long peakAboveMiB = 0;
};

// Runs `start`, then the message loop until `done` holds, with a 5 ms timer ticking throughout.
Held measureHeld(const std::function<void()>& start, const std::function<bool()>& done) {
    QApplication::processEvents();
    const long before = statusMiB("VmRSS:");
    resetPeakMemory();
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    timer.start(5);
    clock.start();
    sinceTick.start();
    start();
    while (!done()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QApplication::processEvents();
    longestGap = std::max(longestGap, sinceTick.elapsed());
    return {static_cast<double>(clock.nsecsElapsed()) / 1e9, static_cast<double>(longestGap) / 1e3,
            statusMiB("VmHWM:") - before};
}

void printHeld(const char* label, const Held& held) {
    std::printf("%-52s %8.3f %10.3f %12ld\n", label, held.wallSeconds, held.longestGapSeconds, held.peakAboveMiB);
}

// `plain` repeated to `size` bytes, encrypted with kPassword, written to `path`.
void writeCipherFile(const QString& path, const std::string& plain, std::size_t size) {
    std::string text;
    text.reserve(size);
    while (text.size() + plain.size() <= size) text += plain;
    text.append(plain, 0, size - text.size());
    Rc4Stream(kPassword).apply(text.data(), text.size());
    std::ofstream(path.toStdString(), std::ios::binary) << text;
}

// Chooses the file in a decryption window, types the password and decrypts, as a user would.
void benchDecryption(const char* label, const QString& path) {
    std::string cipherFileBytes;
    DecryptionWindow window(cipherFileBytes);
    window.show();
    QApplication::processEvents();
    const DecryptionWindow::Controls controls = window.controls();
    ModalAnswerer answerer;
    answerer.expect([&path](QWidget& dialog) { acceptFileDialog(dialog, path); });
    const Held held = measureHeld(
        [&] {
            controls.chooseButton->click();
            controls.passwordEdit->setText(QString::fromStdString(kPassword));
            controls.decryptButton->click();
        },
        [&] { return !window.decrypting(); });
    printHeld(label, held);
}

// What Qt's JPEG decoder alone takes for these bytes, without the scan check.
double unguardedDecodeSeconds(const std::string& bytes) {
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setAllocationLimit(kBannerPictureMemoryMb);
    QElapsedTimer clock;
    clock.start();
    reader.read();
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

void benchBanner() {
    // The size of the bomb seen in the wild: 157,682 scans.
    const int extraScans = 157'672;
    const std::string bomb = scanBomb(extraScans);
    const JpegOutline outline = jpegOutline(bomb);
    std::printf("Scan-bomb JPEG: %zu bytes, %zu scans of %llu blocks\n", bomb.size(), outline.scans,
                static_cast<unsigned long long>(outline.blocksPerScan));

    QElapsedTimer clock;
    clock.start();
    const bool refused = decodeBannerPicture(bomb).isNull();
    std::printf("%-52s %8.3f  (%s)\n", "decodeBannerPicture on it (scan count, refusal)",
                static_cast<double>(clock.nsecsElapsed()) / 1e9, refused ? "refused" : "DECODED");
    const int sampleScans = 300;
    const double sample = unguardedDecodeSeconds(scanBomb(sampleScans));
    std::printf("%-52s %8.3f  (%d scans; all of them: about %.0f s)\n", "Qt's decoder alone on a part of it", sample,
                sampleScans + 10, sample / (sampleScans + 10) * static_cast<double>(outline.scans));

    notice_testing::LoopbackServer server;
    server.serve("/bomb.jpg", notice_testing::ScriptedResponse::page(bomb));
    server.serve("/raze1.html",
                 notice_testing::ScriptedResponse::page(server.url("/bomb.jpg") + "\r\nhttp://example.com/"));
    qputenv("BT2MAGNET_NOTICE_HOST", QByteArray::fromStdString(server.hostAndPort()));
    std::unique_ptr<TestProgram> program;
    const NoticeReceiver* receiver = nullptr;
    std::printf("\n%-52s %8s %10s %12s\n", "", "wall s", "held s", "peak MiB");
    const Held held = measureHeld(
        [&] {
            program = std::make_unique<TestProgram>();
            receiver = program->window().findChild<NoticeReceiver*>();
        },
        [&] { return receiver->fetchEnded(); });
    printHeld("main window: start, fetch, scan-bomb banner", held);
    if (program->controls().banner->holdsPicture()) std::puts("window_bench: the scan bomb was shown");
}

}  // namespace

constexpr const char* kUsage =
    "usage: window_bench\n"
    "Measures how long the decryption window is held by 64 MiB files of several shapes and the main\n"
    "window by a scan-bomb JPEG banner (offscreen): wall time, the longest gap of a 5 ms timer, and the\n"
    "peak memory above the process's before.\n";

int main(int argc, char** argv) {
    answerHelp(argc, argv, kUsage);
    if (argc != 1) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fputs("window_bench: no temporary folder\n", stderr);
        return 1;
    }

    benchBanner();

    std::printf("\nDecryption window, 64 MiB files (the limit), choose, password, 开始解密:\n");
    std::printf("%-52s %8s %10s %12s\n", "", "wall s", "held s", "peak MiB");
    const std::size_t limit = std::size_t{64} << 20;
    const std::string link = "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567";
    struct Shape {
        const char* label;
        std::string plain;
    };
    const Shape shapes[] = {
        {"one line of 64 MiB (ASCII)", link},
        {"one line of 64 MiB (two-byte GB18030)", "\xB4\xC5\xC1\xA6"},  // 磁力
        {"64 MiB of CR LF (33 million empty lines)", "\r\n"},
        {"64 MiB of [name]link lines (0.8 million)", "[\xB5\xE7\xD3\xB0 name]" + link + "\r\n"},
    };
    for (const Shape& shape : shapes) {
        const QString path = folder.filePath(QStringLiteral("links.txt"));
        writeCipherFile(path, shape.plain, limit);
        benchDecryption(shape.label, path);
    }
    return 0;
}
