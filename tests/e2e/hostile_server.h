// A news server of a few lines on 127.0.0.1, in a thread of the test, that
// answers as the test scripts it: slowly, without end, or with more than it
// was asked for. It takes one connection after another (up to the number
// given), and keeps every byte the client sent.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

// A listening socket on 127.0.0.1 that nothing accepts from yet, and its
// address as HOST:PORT.
struct listener {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    std::string server;
    listener() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd, 8) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        server = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    }
    ~listener() { close(fd); }
};

// What the server sends: each piece in turn, `pause` after each; with
// `endless`, the last piece again and again until the client goes.
struct answer {
    std::vector<std::string> pieces;
    std::chrono::milliseconds pause{0};
    bool endless = false;
};

inline answer at_once(std::string text) { return {{std::move(text)}}; }

// `text` a byte at a time.
inline answer trickled(const std::string& text, std::chrono::milliseconds pause) {
    answer a{{}, pause};
    for (char c : text) a.pieces.emplace_back(1, c);
    return a;
}

class hostile_server {
public:
    // `reply` answers each command line (its line end taken off) and, after
    // an answer that begins with "340", the article the client sends then,
    // as it came (up to and with the closing ".").
    using script = std::function<answer(const std::string& said)>;

    hostile_server(answer greeting, script reply, int connections = 1)
        : greeting_(std::move(greeting)), reply_(std::move(reply)) {
        thread_ = std::thread([this, connections] {
            for (int n = 0; n < connections; ++n) {
                pollfd wait{listening_.fd, POLLIN, 0};
                while (!stopping_ && poll(&wait, 1, 100) == 0) {
                }
                if (stopping_) return;
                const int connection = accept(listening_.fd, nullptr, nullptr);
                if (connection < 0) return;
                serve(connection);
                close(connection);
            }
        });
    }
    ~hostile_server() {
        stopping_ = true;
        thread_.join();
    }

    const std::string& server() const { return listening_.server; }
    // Every byte the client has sent, over every connection.
    std::string received() const {
        std::lock_guard<std::mutex> hold(lock_);
        return received_;
    }

private:
    // Sends the answer; false once the client has gone.
    static bool send_answer(int connection, const answer& a) {
        if (a.pieces.empty()) return true;
        for (std::size_t i = 0;; ++i) {
            const std::string& piece = a.pieces[std::min(i, a.pieces.size() - 1)];
            if (i >= a.pieces.size() && !a.endless) return true;
            if (send(connection, piece.data(), piece.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(piece.size()))
                return false;
            if (a.pause.count() > 0) std::this_thread::sleep_for(a.pause);
        }
    }

    // The next line from the client, its line end included; empty once it
    // has gone.
    std::string next_line(int connection, std::string& pending) {
        for (;;) {
            if (const std::size_t end = pending.find('\n'); end != std::string::npos) {
                std::string line = pending.substr(0, end + 1);
                pending.erase(0, end + 1);
                return line;
            }
            char chunk[4096];
            const ssize_t got = recv(connection, chunk, sizeof chunk, 0);
            if (got <= 0) return {};
            std::lock_guard<std::mutex> hold(lock_);
            received_.append(chunk, static_cast<std::size_t>(got));
            pending.append(chunk, static_cast<std::size_t>(got));
        }
    }

    void serve(int connection) {
        if (!send_answer(connection, greeting_)) return;
        std::string pending;
        for (std::string line; !(line = next_line(connection, pending)).empty();) {
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            answer a = reply_(line);
            if (!a.pieces.empty() && a.pieces.front().starts_with("340")) {
                if (!send_answer(connection, a)) return;
                std::string article;
                for (std::string part; (part = next_line(connection, pending)) != ".\r\n";) {
                    if (part.empty()) return;
                    article += part;
                }
                a = reply_(article + ".\r\n");
            }
            if (!send_answer(connection, a)) return;
        }
    }

    answer greeting_;
    script reply_;
    listener listening_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex lock_;
    std::string received_;
    std::thread thread_; // last: it starts once the rest is made
};

}  // namespace e2e
