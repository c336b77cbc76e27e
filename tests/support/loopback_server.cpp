/*
 * Runs a single-threaded HTTP responder on the loopback interface. The constructor binds an
 * OS-chosen port and starts run(), which accepts one connection at a time. answer() reads the
 * request head, records it, and looks up the response scripted for its path under mutex_, since
 * serve() and requests() may run on the test's thread. Every wait goes through pollSlice in 20 ms
 * slices and checks stopping_, so the destructor's join returns quickly even mid-response.
 */
#include "support/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

namespace notice_testing {

namespace {

using Clock = std::chrono::steady_clock;

// Every wait is cut into slices so that stopping never waits long.
constexpr int kSliceMilliseconds = 20;
// No connection is served longer than this, whatever the client does.
constexpr std::chrono::seconds kConnectionDeadline{20};
// Limits on how much request text is buffered and on the size of each chunk sent.
constexpr std::size_t kMaxRequestBytes = 64 * 1024;
constexpr std::size_t kChunkBytes = 64 * 1024;

// >0 ready, 0 nothing yet, <0 failed.
int pollSlice(int fd, short events) {
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, kSliceMilliseconds);
    // An interrupted poll counts as "nothing yet", so the caller just loops and rechecks stopping_
    // and its deadline.
    return ready < 0 && errno == EINTR ? 0 : ready;
}

// Takes the text between the first two spaces: "GET /a?x=1 HTTP/1.1" gives "/a?x=1", so a query
// string is part of the key. A line with fewer than two spaces gives "", which gets the 404.
std::string requestPath(const std::string& request) {
    const std::size_t first = request.find(' ');
    const std::size_t second = first == std::string::npos ? first : request.find(' ', first + 1);
    return second == std::string::npos ? std::string() : request.substr(first + 1, second - first - 1);
}

// Size in lowercase hex, then CRLF, the data and CRLF: 10 bytes give "a\r\n…\r\n". Empty data
// gives "0\r\n\r\n", the terminating chunk.
std::string chunk(std::string_view data) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    return size + std::string(data) + "\r\n";
}

// Content-Length or Transfer-Encoding is added here from the framing, so scripted headers must not
// carry them. CloseDelimited adds neither, and the body then ends with the shutdown in answer().
std::string head(const ScriptedResponse& response) {
    std::string text = response.statusLine + "\r\n";
    for (const std::string& header : response.headers) {
        text += header + "\r\n";
    }
    if (response.framing == ScriptedResponse::Framing::ContentLength) {
        text += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    } else if (response.framing == ScriptedResponse::Framing::Chunked) {
        text += "Transfer-Encoding: chunked\r\n";
    }
    return text + "\r\n";
}

// A 100 KiB chunked body becomes a 65536-byte chunk, a 36864-byte chunk and the terminator.
std::string framedBody(const ScriptedResponse& response) {
    if (response.framing != ScriptedResponse::Framing::Chunked) {
        return response.body;
    }
    std::string text;
    for (std::size_t at = 0; at < response.body.size(); at += kChunkBytes) {
        text += chunk(std::string_view(response.body).substr(at, kChunkBytes));
    }
    return text + chunk({});
}

}  // namespace

ScriptedResponse ScriptedResponse::page(std::string body, Framing framing) {
    ScriptedResponse response;
    response.framing = framing;
    // Chunked framing is an HTTP/1.1 feature; clients ignore it in a 1.0 answer.
    if (framing == Framing::Chunked) {
        response.statusLine = "HTTP/1.1 200 OK";
    }
    response.body = std::move(body);
    return response;
}

// Keeps page()'s Content-Length framing and replaces only the status line.
ScriptedResponse ScriptedResponse::status(std::string statusLine, std::string body) {
    ScriptedResponse response = page(std::move(body));
    response.statusLine = std::move(statusLine);
    return response;
}

ScriptedResponse ScriptedResponse::redirect(std::string location) {
    ScriptedResponse response = status("HTTP/1.0 302 Found", "moved");
    response.headers.push_back("Location: " + location);
    return response;
}

ScriptedResponse ScriptedResponse::stall(std::chrono::milliseconds stallFor, std::string body) {
    ScriptedResponse response = page(std::move(body));
    response.mode = Mode::Stall;
    response.stallFor = stallFor;
    return response;
}

ScriptedResponse ScriptedResponse::endlessChunked() {
    ScriptedResponse response = page({}, Framing::Chunked);
    response.mode = Mode::EndlessChunked;
    return response;
}

// Port 0 lets the OS choose; getsockname then reads back the port actually bound. setenv changes
// the environment of the whole test process.
LoopbackServer::LoopbackServer() {
    // A proxy from the environment must not take the test's requests away from the loopback.
    ::setenv("no_proxy", "127.0.0.1", 1);
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // Every test that uses the server depends on it: stop here, loudly.
        std::fprintf(stderr, "loopback server: %s\n", std::strerror(errno));
        std::abort();
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
}

// The listener is closed only after the join, so the thread never polls a closed descriptor.
LoopbackServer::~LoopbackServer() {
    stopping_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    if (listener_ >= 0) {
        ::close(listener_);
    }
}

// A later call for the same path replaces the earlier response; calls are safe while the server
// thread runs.
void LoopbackServer::serve(const std::string& path, ScriptedResponse response) {
    const std::lock_guard lock(mutex_);
    responses_[path] = std::move(response);
}

std::string LoopbackServer::hostAndPort() const { return "127.0.0.1:" + std::to_string(port_); }

std::string LoopbackServer::url(const std::string& path) const { return "http://" + hostAndPort() + path; }

// Returns a copy taken under the lock, not a view of the live vector.
std::vector<std::string> LoopbackServer::requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

// Connections are served strictly one after another, so a stalling response delays every later
// client until it ends.
void LoopbackServer::run() {
    while (!stopping_) {
        if (pollSlice(listener_, POLLIN) <= 0) {
            continue;
        }
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) {
            answer(connection);
            ::close(connection);
        }
    }
}

// Reads until the blank line that ends the head; any request body is not waited for. One 20-second
// deadline covers reading and all sending. A request that never completes its head is neither
// recorded nor answered.
void LoopbackServer::answer(int connection) {
    const auto deadline = Clock::now() + kConnectionDeadline;
    std::string request;
    while (request.find("\r\n\r\n") == std::string::npos) {
        if (stopping_ || Clock::now() > deadline || request.size() > kMaxRequestBytes) {
            return;
        }
        const int ready = pollSlice(connection, POLLIN);
        if (ready < 0) {
            return;
        }
        if (ready > 0) {
            char buffer[4096];
            const ssize_t received = ::recv(connection, buffer, sizeof buffer, 0);
            if (received <= 0) {
                return;
            }
            request.append(buffer, static_cast<std::size_t>(received));
        }
    }

    ScriptedResponse response = ScriptedResponse::status("HTTP/1.0 404 Not Found", "no such page");
    {
        const std::lock_guard lock(mutex_);
        requests_.push_back(request);
        if (const auto found = responses_.find(requestPath(request)); found != responses_.end()) {
            // The response is copied while the lock is held, so a concurrent serve() cannot change
            // it mid-send.
            response = found->second;
        }
    }

    const bool stall = response.mode == ScriptedResponse::Mode::Stall;
    // If the client hangs up during the stall, nothing at all is sent.
    if (stall && !waitWhileConnected(connection, Clock::now() + response.stallFor)) {
        return;
    }
    if (!sendAll(connection, head(response), deadline)) {
        return;
    }
    if (response.mode == ScriptedResponse::Mode::EndlessChunked) {
        const std::string piece = chunk(std::string(kChunkBytes, 'x'));
        // 64 MiB in 64 KiB chunks is 1024 chunks, followed by a proper terminator.
        for (std::size_t sent = 0; sent < kEndlessStreamBytes; sent += kChunkBytes) {
            if (!sendAll(connection, piece, deadline)) {
                return;
            }
        }
        sendAll(connection, chunk({}), deadline);
    } else {
        sendAll(connection, framedBody(response), deadline);
    }
    ::shutdown(connection, SHUT_WR);
}

// MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE. MSG_DONTWAIT keeps a full
// send buffer from blocking past a stop request or the deadline.
bool LoopbackServer::sendAll(int connection, const std::string& bytes, Clock::time_point deadline) const {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        if (stopping_ || Clock::now() > deadline) {
            return false;
        }
        const int ready = pollSlice(connection, POLLOUT);
        if (ready < 0) {
            return false;
        }
        if (ready == 0) {
            continue;
        }
        const ssize_t written =
            ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                continue;
            }
            return false;
        }
        sent += static_cast<std::size_t>(written);
    }
    return true;
}

// Returns true only when `until` passes with the client still connected. A peeked read of 0 bytes
// (end of stream) or an error means it has gone.
bool LoopbackServer::waitWhileConnected(int connection, Clock::time_point until) const {
    while (Clock::now() < until) {
        if (stopping_) {
            return false;
        }
        const int ready = pollSlice(connection, POLLIN);
        if (ready < 0) {
            return false;
        }
        // The request has been read whole, so anything readable now is the client hanging up.
        char byte;
        if (ready > 0 && ::recv(connection, &byte, 1, MSG_PEEK) <= 0) {
            return false;
        }
    }
    return true;
}

// The server binds a port, answers nothing and is destroyed on return, which closes the listener
// and frees that port.
std::string closedLoopbackHost() {
    const LoopbackServer gone;
    return gone.hostAndPort();
}

}  // namespace notice_testing
