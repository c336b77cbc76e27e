#pragma once

// The start-up fetch of the notice text and the banner, on a thread of its own that is never
// joined: the program may end at any moment without waiting for it.

class MainWindow;

// Starts the fetch for the window's notice and banner boxes; whether it started is not reported.
void startNoticeFetch(MainWindow& window);
