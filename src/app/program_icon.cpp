#include "app/program_icon.h"

// Resources in a static library are registered only when asked for by name.
static void registerIconResources() { Q_INIT_RESOURCE(icons); }

QIcon programIcon() {
    registerIconResources();
    return QIcon(QStringLiteral(":/icons/bt2magnet.png"));
}
