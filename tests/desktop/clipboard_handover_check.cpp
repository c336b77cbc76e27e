// On a real X display (see with_openbox.sh), a link copied in the program outlives it: on the way
// out the program hands the clipboard to the display's clipboard manager, whichever way it ends
// (the exit box, or Escape on its only window). A manager that never answers, or no manager at
// all, does not keep it from ending.
//
// The program runs in a child process: this check started again with "--child WAY MARKER
// TORRENT". The clipboard manager is this check's own, on a connection of its own.

#include "support/gui_fixture.h"
#include "support/test_support.h"

#include "app/start_program.h"
#include "app/title_strip.h"
#include "support/modal_answerer.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <xcb/xcb.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using testing_support::TempDir;

namespace {

// A clipboard manager as desktops run one (the freedesktop.org clipboard manager convention): it
// owns the CLIPBOARD_MANAGER selection; asked to SAVE_TARGETS, it fetches the clipboard's text
// from its owner, takes the CLIPBOARD selection itself to go on serving the text, and then tells
// the asker it is done. The silent kind takes the selection and answers nothing.
class ClipboardManager {
public:
    enum class Kind { saves, silent };

    explicit ClipboardManager(Kind kind) : kind_(kind) {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_)) return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
        managerAtom_ = atom("CLIPBOARD_MANAGER");
        clipboardAtom_ = atom("CLIPBOARD");
        saveTargetsAtom_ = atom("SAVE_TARGETS");
        targetsAtom_ = atom("TARGETS");
        utf8Atom_ = atom("UTF8_STRING");
        fetchedAtom_ = atom("CHECK_FETCHED_TEXT");
        xcb_set_selection_owner(connection_, window_, managerAtom_, XCB_CURRENT_TIME);
        owning_ = ownerOf(managerAtom_) == window_;
        if (owning_) thread_ = std::thread([this] { serve(); });
    }
    ~ClipboardManager() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        xcb_disconnect(connection_);
    }
    ClipboardManager(const ClipboardManager&) = delete;
    ClipboardManager& operator=(const ClipboardManager&) = delete;

    // True once it owns CLIPBOARD_MANAGER and serves.
    bool owning() const { return owning_; }
    // How many SAVE_TARGETS requests came in.
    int saveRequests() const {
        const std::lock_guard lock(mutex_);
        return saveRequests_;
    }
    // The text it saved, none when it saved nothing.
    std::optional<std::string> saved() const {
        const std::lock_guard lock(mutex_);
        return saved_;
    }

private:
    xcb_atom_t atom(const char* name) {
        const auto reply = own(xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    xcb_window_t ownerOf(xcb_atom_t selection) {
        const auto reply =
            own(xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection), nullptr));
        return reply ? reply->owner : XCB_NONE;
    }
    template <typename Reply>
    static std::unique_ptr<Reply, void (*)(void*)> own(Reply* reply) {
        return {reply, &std::free};
    }

    void serve() {
        pollfd descriptor{xcb_get_file_descriptor(connection_), POLLIN, 0};
        while (!stop_ && !xcb_connection_has_error(connection_)) {
            while (const auto event = own(xcb_poll_for_event(connection_))) handle(*event);
            xcb_flush(connection_);
            poll(&descriptor, 1, 20);
        }
    }

    void handle(const xcb_generic_event_t& event) {
        switch (event.response_type & 0x7f) {
        case XCB_SELECTION_REQUEST:
            request(reinterpret_cast<const xcb_selection_request_event_t&>(event));
            break;
        case XCB_SELECTION_NOTIFY:
            fetched(reinterpret_cast<const xcb_selection_notify_event_t&>(event));
            break;
        default:
            break;
        }
    }

    void request(const xcb_selection_request_event_t& request) {
        if (request.selection == managerAtom_ && request.target == saveTargetsAtom_) {
            {
                const std::lock_guard lock(mutex_);
                ++saveRequests_;
            }
            if (kind_ == Kind::silent) return;
            asker_ = request;
            xcb_convert_selection(connection_, window_, clipboardAtom_, utf8Atom_, fetchedAtom_, request.time);
            return;
        }
        // The clipboard it took over: its targets and its text.
        xcb_atom_t property = request.property;
        if (request.selection == clipboardAtom_ && request.target == targetsAtom_) {
            const xcb_atom_t targets[] = {targetsAtom_, utf8Atom_};
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32, 2,
                                targets);
        } else if (request.selection == clipboardAtom_ && request.target == utf8Atom_) {
            const std::string text = saved().value_or(std::string());
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property, utf8Atom_, 8,
                                static_cast<std::uint32_t>(text.size()), text.data());
        } else {
            property = XCB_ATOM_NONE;
        }
        notify(request, property);
    }

    void fetched(const xcb_selection_notify_event_t& notice) {
        if (notice.requestor != window_ || notice.selection != clipboardAtom_ || !asker_) return;
        if (notice.property != XCB_ATOM_NONE) {
            const auto reply = own(xcb_get_property_reply(
                connection_, xcb_get_property(connection_, 1, window_, fetchedAtom_, XCB_ATOM_ANY, 0, 1 << 20),
                nullptr));
            if (reply && reply->type == utf8Atom_) {
                const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
                const std::lock_guard lock(mutex_);
                saved_ = std::string(bytes, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
            }
        }
        if (saved()) xcb_set_selection_owner(connection_, window_, clipboardAtom_, XCB_CURRENT_TIME);
        notify(*asker_, saved() ? asker_->property : xcb_atom_t{XCB_ATOM_NONE});
        asker_.reset();
    }

    void notify(const xcb_selection_request_event_t& request, xcb_atom_t property) {
        xcb_selection_notify_event_t answer{};
        answer.response_type = XCB_SELECTION_NOTIFY;
        answer.time = request.time;
        answer.requestor = request.requestor;
        answer.selection = request.selection;
        answer.target = request.target;
        answer.property = property;
        xcb_send_event(connection_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&answer));
    }

    const Kind kind_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = XCB_NONE;
    xcb_atom_t managerAtom_ = XCB_ATOM_NONE;
    xcb_atom_t clipboardAtom_ = XCB_ATOM_NONE;
    xcb_atom_t saveTargetsAtom_ = XCB_ATOM_NONE;
    xcb_atom_t targetsAtom_ = XCB_ATOM_NONE;
    xcb_atom_t utf8Atom_ = XCB_ATOM_NONE;
    xcb_atom_t fetchedAtom_ = XCB_ATOM_NONE;
    bool owning_ = false;
    std::optional<xcb_selection_request_event_t> asker_;  // the SAVE_TARGETS request being served
    mutable std::mutex mutex_;
    int saveRequests_ = 0;
    std::optional<std::string> saved_;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

// CLOCK_MONOTONIC in milliseconds: the same clock in the child and here.
long long monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void mark(const std::string& path, const std::string& line) {
    std::ofstream(path, std::ios::app) << line << '\n' << std::flush;
}

// The child: converts the torrent, copies its link with Ctrl+C in the link table, notes the
// link and the moment, and ends the program the way asked for.
int runChild(char** argv) {
    const std::string way = argv[2];
    const std::string marker = argv[3];
    const QString torrent = QString::fromLocal8Bit(argv[4]);
    StartHooks hooks;
    hooks.started = [way, marker, torrent](MainWindow& window, SecondaryWindows&, ProgramEnd&) {
        QTimer::singleShot(0, &window, [&window, way, marker, torrent] {
            ModalAnswerer answerer;
            answerer.expect([](QWidget& box) { acceptMessageBox(box); });
            window.convertItems({torrent}, ItemsFrom::drop);
            QTableView& links = *window.controls().linkTable;
            links.setFocus();
            links.selectRow(0);
            QTest::keyClick(&links, Qt::Key_C, Qt::ControlModifier);
            std::ofstream(marker + ".copied", std::ios::binary) << QGuiApplication::clipboard()->text().toStdString();
            mark(marker, "ending at " + std::to_string(monotonicMs()));
            if (way == "exit-box")
                QTest::mouseClick(window.controls().strip, Qt::LeftButton, {}, {670, 20});
            else
                QTest::keyClick(&window, Qt::Key_Escape);
        });
    };
    int count = 1;
    return startProgram(count, argv, hooks);
}

struct ChildRun {
    bool finished = false;
    int exitCode = -1;
    std::string copied;       // what the child copied: its link and a line end
    long long endingMs = -1;  // how long the child took from the way out to its end
};

ChildRun runProgram(const QString& way, const TempDir& dir) {
    const QString marker = QString::fromStdString((dir.path() / "marker").string());
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), way, marker, QString::fromStdString((dir.path() / "a.torrent").string())});
    ChildRun run;
    run.finished = child.waitForFinished(60000);
    const long long endedAt = monotonicMs();
    if (!run.finished) {
        child.kill();
        child.waitForFinished();
        return run;
    }
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    if (const std::filesystem::path copied = marker.toStdString() + ".copied"; std::filesystem::exists(copied))
        run.copied = testing_support::readFile(copied);
    std::ifstream in(marker.toStdString());
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("ending at ")) run.endingMs = endedAt - std::stoll(line.substr(10));
    }
    return run;
}

}  // namespace

class ClipboardHandoverCheck : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb")); }

    void waysOut_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("exit box") << "exit-box";
        QTest::newRow("escape") << "escape";
    }

    // A manager that answers keeps the copied link: after the program has gone, the clipboard
    // still gives it.
    void theManagerKeepsTheCopiedLink_data() { waysOut_data(); }
    void theManagerKeepsTheCopiedLink() {
        QFETCH(QString, way);
        TempDir dir;
        dir.write("a.torrent", torrentBytes("甲", 1));
        ClipboardManager manager(ClipboardManager::Kind::saves);
        QVERIFY(manager.owning());
        const ChildRun run = runProgram(way, dir);
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.copied.starts_with("magnet:?xt=urn:btih:"), run.copied.c_str());
        QCOMPARE(manager.saveRequests(), 1);
        QCOMPARE(manager.saved(), std::optional(run.copied));
        QTRY_COMPARE(QGuiApplication::clipboard()->text().toStdString(), run.copied);
        qInfo("%s: ended %lld ms after the way out", QTest::currentDataTag(), run.endingMs);
    }

    // A manager that takes the request and never answers, or none at all: the program still ends,
    // well before the few seconds that Qt itself would wait for an answer.
    void endingWithoutAnAnswer_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("silentManager");
        QTest::newRow("exit box, silent manager") << "exit-box" << true;
        QTest::newRow("escape, silent manager") << "escape" << true;
        QTest::newRow("exit box, no manager") << "exit-box" << false;
        QTest::newRow("escape, no manager") << "escape" << false;
    }
    void endingWithoutAnAnswer() {
        QFETCH(QString, way);
        QFETCH(bool, silentManager);
        TempDir dir;
        dir.write("a.torrent", torrentBytes("甲", 1));
        std::optional<ClipboardManager> manager;
        if (silentManager) {
            manager.emplace(ClipboardManager::Kind::silent);
            QVERIFY(manager->owning());
        }
        const ChildRun run = runProgram(way, dir);
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        QVERIFY(!run.copied.empty());
        if (manager) QCOMPARE(manager->saveRequests(), 1);
        QVERIFY2(run.endingMs >= 0 && run.endingMs < 4000, std::to_string(run.endingMs).c_str());
        qInfo("%s: ended %lld ms after the way out", QTest::currentDataTag(), run.endingMs);
    }
};

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0) return runChild(argv);
    QApplication application(argc, argv);
    ClipboardHandoverCheck check;
    return QTest::qExec(&check, argc, argv);
}

#include "clipboard_handover_check.moc"
