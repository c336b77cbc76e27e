// gui_batch_bench CORPUS [--runs R]
// Times the batch conversion of the desktop window (offscreen, the folder browser answered with
// CORPUS, the clock stopped when the completion box opens) against the command line on the same
// tree, and appends a million rows to a shown link table. bt2magnet is taken from the folder
// this program lives in.

#include "bench_arguments.h"

#include "app/main_window.h"
#include "app/result_table_model.h"
#include "app/secondary_windows.h"
#include "app/shared_state.h"
#include "io/folder_walk.h"
#include "support/modal_answerer.h"

#include <QApplication>
#include <QPushButton>
#include <QTableView>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Wall time of a command with its output thrown away; none when it failed.
std::optional<double> timeCommand(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return std::nullopt;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return secondsSince(start);
}

struct WindowRun {
    double seconds = 0;
    int rows = 0;
};

// One batch through the real window: notice, browser and completion box answered.
WindowRun timeWindowBatch(const QString& corpus) {
    SharedState state;
    state.titleFont = createTitleFont();
    SecondaryWindows windows(state);
    MainWindow window({state, windows, [] {}});
    initMainWindow(window, state);
    window.show();
    QApplication::processEvents();

    ModalAnswerer answerer;
    Clock::time_point start;
    WindowRun run;
    answerer.expect([](QWidget& box) { acceptMessageBox(box); });
    answerer.expect([&start, corpus](QWidget& browser) {
        acceptFileDialog(browser, corpus);
        start = Clock::now();
    });
    answerer.expect([&](QWidget& box) {
        run.seconds = secondsSince(start);
        acceptMessageBox(box);
    });
    window.controls().batchButton->click();
    run.rows = window.controls().linkTable->model()->rowCount();
    return run;
}

// Rows appended one by one to a link table shown in a view, as a batch appends them.
double timeMillionRows() {
    ResultTables tables;
    QTableView view;
    ResultTableModel model(tables.links, linkTableColumns(), nullptr);
    model.setUpView(view);
    view.resize(672, 132);
    view.show();
    QApplication::processEvents();
    const std::string link = "magnet:?xt=urn:btih:" + std::string(40, 'a');
    const auto start = Clock::now();
    for (int i = 0; i < 1'000'000; ++i) {
        const std::string path = "/corpus/folder/" + std::to_string(i) + ".torrent";
        appendConversionRows(tables, path, "name", link);
        if (i % 1000 == 0) QApplication::processEvents();
    }
    QApplication::processEvents();
    return secondsSince(start);
}

}  // namespace

constexpr const char* kUsage =
    "usage: gui_batch_bench CORPUS [--runs R]\n"
    "Times the desktop window's batch conversion of CORPUS (offscreen) against bt2magnet -j 1 on the\n"
    "same tree, best of R runs (default 3), and appends a million rows to a shown link table.\n";

// Counts the torrent files below a folder as the window's batch finds them.
class TorrentCounter final : public FolderVisitor {
public:
    bool shouldStop() override { return false; }
    void enterFolder(const std::string&) override {}
    void torrentFile(const FoundFile&) override { ++count; }
    void unreadableFolder(const std::string&, int) override {}
    std::size_t count = 0;
};

int main(int argc, char** argv) {
    answerHelp(argc, argv, kUsage);
    int runs = 3;
    if (argc != 2 &&
        !(argc == 4 && std::string_view(argv[2]) == "--runs" && parseNumberArgument(argv[3], runs) && runs > 0)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const fs::path corpus = fs::absolute(argv[1]);
    const std::string cli = (fs::path(QCoreApplication::applicationDirPath().toStdString()) / "bt2magnet").string();
    TorrentCounter counter;
    walkFolder(corpus.string(), counter);
    const std::size_t torrents = counter.count;
    if (torrents == 0) {
        std::fprintf(stderr, "gui_batch_bench: no torrents in %s\n", corpus.c_str());
        return 1;
    }

    double bestCli = 1e300;
    double bestWindow = 1e300;
    timeCommand({cli, "-j", "1", corpus.string()});  // warms the page cache
    for (int run = 0; run < runs; ++run) {
        const auto cliSeconds = timeCommand({cli, "-j", "1", corpus.string()});
        if (!cliSeconds) {
            std::fprintf(stderr, "gui_batch_bench: %s failed\n", cli.c_str());
            return 1;
        }
        bestCli = std::min(bestCli, *cliSeconds);
        const WindowRun window = timeWindowBatch(QString::fromStdString(corpus.string()));
        if (static_cast<std::size_t>(window.rows) != torrents) {
            std::fprintf(stderr, "gui_batch_bench: the window converted %d of %zu torrents\n", window.rows, torrents);
            return 1;
        }
        bestWindow = std::min(bestWindow, window.seconds);
    }

    std::printf("Corpus: %zu torrents in %s; best of %d runs\n\n", torrents, corpus.c_str(), runs);
    std::printf("%-44s %8s %11s\n", "", "wall s", "torrents/s");
    const auto line = [torrents](const char* label, double seconds) {
        std::printf("%-44s %8.3f %11.0f\n", label, seconds, static_cast<double>(torrents) / seconds);
    };
    line("bt2magnet -j 1 (command line)", bestCli);
    line("bt2magnet-gui batch (offscreen window)", bestWindow);
    std::printf("\n%-44s %8.3f\n", "1,000,000 rows appended to a shown table", timeMillionRows());
    return 0;
}
