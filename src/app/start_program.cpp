#include "app/start_program.h"

#include "app/chinese_desktop.h"
#include "app/main_window.h"
#include "app/program_icon.h"
#include "app/program_end.h"
#include "app/secondary_windows.h"
#include "app/shared_state.h"

#include <QApplication>

int startProgram(int& argc, char** argv, const StartHooks& hooks) {
    QApplication application(argc, argv);
    const auto translator = setUpChineseDesktop();
    QApplication::setWindowIcon(programIcon());
    // The help and decryption windows have no owner and keep the program running on their own.
    QApplication::setQuitOnLastWindowClosed(true);

    SharedState state;
    state.titleFont = createTitleFont();
    ProgramEnd end;
    end.registerCleanup([&state, &hooks] {
        if (hooks.cleaningUp) hooks.cleaningUp(state);
        releaseSharedState(state);
    });

    SecondaryWindows windows(state);
    MainWindow window({state, windows, [&end] { end.endProgram(0); }});
    initMainWindow(window, state);
    window.show();
    if (hooks.started) hooks.started(window, windows, end);

    QApplication::exec();
    end.runCleanup();
    return 0;
}
