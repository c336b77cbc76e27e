#include "app/background_fetch.h"

// The notice and banner boxes are filled in by a later change; until then nothing is fetched.
void startNoticeFetch(MainWindow&) {}
