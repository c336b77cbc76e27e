#pragma once

#include <QIcon>

// The program's 32 × 32 icon, from the resources compiled into the library.
QIcon programIcon();
