#include "app/start_program.h"

#include "app/chinese_desktop.h"
#include "app/main_window.h"
#include "app/program_arguments.h"
#include "app/program_end.h"
#include "app/program_icon.h"
#include "app/secondary_windows.h"
#include "app/shared_state.h"

#include <QApplication>
#include <QFile>
#include <QStringList>
#include <QTimer>

#include <cstdio>

int startProgram(int argc, char** argv, const StartHooks& hooks) {
    // Before the application, which would want a display for answers that need none.
    const ProgramArguments arguments = parseProgramArguments(argc, argv);
    if (arguments.action != ProgramArguments::Action::run) return answerWithoutWindow(arguments, stdout, stderr);
    // Before the application: its deadline watches the application's end.
    ProgramEnd end;
    // The application sees no argument: Qt would take some paths for its own options.
    int applicationArgc = 1;
    QApplication application(applicationArgc, argv);
    // Ties the windows to the menu entry: the class of X11's WM_CLASS (the entry's StartupWMClass,
    // whatever name started the program) and Wayland's application id (the entry's own name).
    QApplication::setApplicationName(QStringLiteral("bt2magnet-gui"));
    QApplication::setDesktopFileName(QStringLiteral("io.github.bt2magnet"));
    const auto translator = setUpChineseDesktop();
    QApplication::setWindowIcon(programIcon());
    // The help and decryption windows have no owner and keep the program running on their own.
    QApplication::setQuitOnLastWindowClosed(true);

    SharedState state;
    state.titleFont = createTitleFont();
    end.registerCleanup([&state, &hooks] {
        if (hooks.cleaningUp) hooks.cleaningUp(state);
        releaseSharedState(state);
    });

    SecondaryWindows windows(state);
    MainWindow window({state, windows, [&end] { end.endProgram(0); }});
    initMainWindow(window, state);
    window.show();
    // Paths on the command line (a file manager's "open with") convert as a drop does, once the
    // window is up.
    if (!arguments.paths.empty()) {
        QStringList paths;
        for (const std::string& path : arguments.paths) paths << QFile::decodeName(path.c_str());
        QTimer::singleShot(0, &window, [&window, paths] { window.convertItems(paths, ItemsFrom::commandLine); });
    }
    if (hooks.started) hooks.started(window, windows, end);

    QApplication::exec();
    end.startDeadline(0);
    end.runCleanup();
    return 0;
}
