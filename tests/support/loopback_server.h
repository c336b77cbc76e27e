#pragma once

// A scripted HTTP server on 127.0.0.1 for the notice tests, GoogleTest and Qt Test alike: a port
// chosen by the OS, one thread answering connections one after another, a response per path,
// every request recorded.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace notice_testing {

struct ScriptedResponse {
    enum class Mode {
        Normal,
        // Says nothing for `stallFor`, then answers normally: a client without a low-speed
        // time-out gets the body instead of an empty result.
        Stall,
        // A chunked body that goes on until the client hangs up; after kEndlessStreamBytes it
        // ends properly, so a client without a body cap gets a complete body.
        EndlessChunked,
    };
    enum class Framing { ContentLength, Chunked, CloseDelimited };

    Mode mode = Mode::Normal;
    Framing framing = Framing::ContentLength;
    std::string statusLine = "HTTP/1.0 200 OK";
    std::vector<std::string> headers;  // "Name: value"
    std::string body;
    std::chrono::milliseconds stallFor{0};

    static ScriptedResponse page(std::string body, Framing framing = Framing::ContentLength);
    static ScriptedResponse status(std::string statusLine, std::string body);
    static ScriptedResponse redirect(std::string location);
    static ScriptedResponse stall(std::chrono::milliseconds stallFor, std::string body);
    static ScriptedResponse endlessChunked();
};

inline constexpr std::size_t kEndlessStreamBytes = 64 * 1024 * 1024;

class LoopbackServer {
public:
    LoopbackServer();   // listening when it returns; aborts the test program when it cannot
    ~LoopbackServer();  // stops within a fraction of a second, even mid-response
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Paths without a response get "404 Not Found".
    void serve(const std::string& path, ScriptedResponse response);

    std::string hostAndPort() const;                 // "127.0.0.1:<port>"
    std::string url(const std::string& path) const;  // "http://127.0.0.1:<port>" + path
    std::vector<std::string> requests() const;       // raw request texts, in order of arrival

private:
    void run();
    void answer(int connection);
    bool sendAll(int connection, const std::string& bytes, std::chrono::steady_clock::time_point deadline) const;
    bool waitWhileConnected(int connection, std::chrono::steady_clock::time_point until) const;

    int listener_ = -1;
    unsigned port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::map<std::string, ScriptedResponse> responses_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// "127.0.0.1:<port>" of a server that was there and is gone: connections to it are refused.
std::string closedLoopbackHost();

}  // namespace notice_testing
