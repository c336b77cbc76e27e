#pragma once

// Temporary files that must not outlive the program: while one is listed, SIGINT, SIGTERM, SIGHUP
// and SIGPIPE (a message written to a closed pipe) first remove it and then take their usual course
// (the default action is raised again; a handler someone installed before is called). A signal that
// is ignored when a file is listed stays ignored.

#include <csignal>
#include <string>

class ListedTemporary {
public:
    ListedTemporary() = default;
    // `folder` must stay open while the file is listed. When every place is taken (more than a
    // few exports at once), the file is simply not listed.
    ListedTemporary(int folder, const std::string& name);
    ListedTemporary(ListedTemporary&& other) noexcept;
    ListedTemporary& operator=(ListedTemporary&& other) noexcept;
    ListedTemporary(const ListedTemporary&) = delete;
    ListedTemporary& operator=(const ListedTemporary&) = delete;
    ~ListedTemporary() { unlist(); }

    // Call once the file is renamed or removed.
    void unlist();

private:
    int slot_ = -1;
};

// Holds those signals back from this thread while it lives: a temporary file made and
// listed under it cannot be left behind by a signal that comes in between.
class SignalsHeldForListing {
public:
    SignalsHeldForListing();
    ~SignalsHeldForListing();
    SignalsHeldForListing(const SignalsHeldForListing&) = delete;
    SignalsHeldForListing& operator=(const SignalsHeldForListing&) = delete;

private:
    sigset_t before_;
};
