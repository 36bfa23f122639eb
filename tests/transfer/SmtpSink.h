// A tiny SMTP server for tests: listens on 127.0.0.1 on a free port, takes messages one
// connection at a time, refuses the recipients it is told to refuse, and stops by itself when
// the test ends or after thirty seconds, whichever comes first.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace zuna::test {

class SmtpSink {
public:
    struct Message {
        std::string from, to, data;  // data: the message as received, dot-stuffing undone
    };

    explicit SmtpSink(std::set<std::string> refused = {}) : refused_(std::move(refused)) {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        // Port 0 lets the kernel pick a free port, which getsockname reads back below. The backlog
        // of 4 lets a few clients wait while one session is served. A failure throws before any
        // thread exists, so there is nothing to join.
        if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 4) != 0)
            throw std::runtime_error("SMTP sink: cannot listen on 127.0.0.1");
        socklen_t n = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &n);
        // sin_port is in network byte order; ntohs turns it into the number a client connects to.
        port_ = ntohs(a.sin_port);
        // This is started only after listen_ and port_ are set, because serve() reads listen_ on
        // the new thread.
        thread_ = std::thread([this] { serve(); });
    }
    // serve and readLine check stop_ again each time a 50 ms poll times out, so join returns soon
    // after the flag is set.
    ~SmtpSink() {
        stop_ = true;
        // Joining before closing listen_ keeps the serving thread from polling a descriptor that
        // is already closed.
        thread_.join();
        ::close(listen_);
    }
    int port() const { return port_; }
    // This counts every accepted connection, even one that sent nothing, so a test can assert zero
    // to show that no client connected.
    int connections() const { return connections_; }
    // Returns a copy taken under the lock, so the caller can inspect it while the serving thread
    // keeps appending.
    std::vector<Message> messages() {
        std::lock_guard<std::mutex> g(m_);
        return messages_;
    }

private:
    // Clients are served one at a time; a second client waits in the backlog until the current
    // session returns. The deadline is computed once and passed into each session, so a session
    // cut off mid-exchange ends together with the accept loop.
    void serve() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!stop_ && std::chrono::steady_clock::now() < deadline) {
            pollfd p{listen_, POLLIN, 0};
            // Polling instead of a blocking accept lets the loop notice stop_ and the deadline.
            // Timeouts and poll errors both just loop.
            if (::poll(&p, 1, 50) <= 0) continue;
            int c = ::accept(listen_, nullptr, nullptr);
            if (c < 0) continue;
            // The count goes up before the session, so a client that disconnects at once is still
            // counted.
            ++connections_;
            session(c, deadline);
            ::close(c);
        }
    }
    // MSG_NOSIGNAL keeps a client that has already closed from raising SIGPIPE in the test
    // process. A short or failed send returns false.
    bool send(int c, const std::string& s) { return ::send(c, s.data(), s.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(s.size()); }
    // One line without its CR LF; false when the client went away or time is up.
    bool readLine(int c, std::string& buf, std::string& line, std::chrono::steady_clock::time_point deadline) {
        // Bytes after the first CR LF stay in buf, so several commands arriving in one packet are
        // served in turn without another recv.
        for (;;) {
            size_t e = buf.find("\r\n");
            if (e != std::string::npos) {
                line = buf.substr(0, e);
                buf.erase(0, e + 2);
                return true;
            }
            if (std::chrono::steady_clock::now() > deadline) return false;
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) {
                if (stop_) return false;
                continue;
            }
            char tmp[4096];
            ssize_t n = ::recv(c, tmp, sizeof tmp, 0);
            // recv gives 0 when the client closed and a negative value on error; both end the
            // session.
            if (n <= 0) return false;
            buf.append(tmp, static_cast<size_t>(n));
        }
    }
    // Commands are matched on this upper-cased copy, while angle() reads the original line so the
    // address keeps its case.
    static std::string upper(std::string s) {
        for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return s;
    }
    // For example, "RCPT TO:<a@b>" gives "a@b". Without both brackets the whole line comes back,
    // e.g. "RCPT TO:a@b" unchanged.
    static std::string angle(const std::string& s) {
        size_t a = s.find('<'), b = s.find('>');
        return a == std::string::npos || b == std::string::npos ? s : s.substr(a + 1, b - a - 1);
    }
    void session(int c, std::chrono::steady_clock::time_point deadline) {
        std::string buf, line;
        Message msg;
        send(c, "220 sink ESMTP\r\n");
        while (readLine(c, buf, line, deadline)) {
            std::string u = upper(line);
            // rfind(prefix, 0) == 0 works as a starts-with test.
            if (u.rfind("EHLO", 0) == 0 || u.rfind("HELO", 0) == 0) {
                send(c, "250 sink\r\n");
            } else if (u.rfind("MAIL FROM:", 0) == 0) {
                // A new MAIL FROM starts a fresh message, dropping the recipient and data of an
                // earlier transaction on the same connection.
                msg = {};
                msg.from = angle(line);
                send(c, "250 OK\r\n");
            } else if (u.rfind("RCPT TO:", 0) == 0) {
                std::string to = angle(line);
                // The address is compared exactly after the brackets are stripped. A refused
                // recipient leaves msg.to as it was.
                if (refused_.count(to)) {
                    send(c, "550 5.1.1 No such mailbox here\r\n");
                } else {
                    // Only one recipient is kept; a later accepted RCPT TO replaces it.
                    msg.to = to;
                    send(c, "250 OK\r\n");
                }
            } else if (u == "DATA") {
                send(c, "354 Go ahead\r\n");
                while (readLine(c, buf, line, deadline)) {
                    if (line == ".") break;
                    // A line the client dot-stuffed loses its first dot, e.g. "..x" becomes ".x";
                    // a lone "." was caught above.
                    if (!line.empty() && line[0] == '.') line.erase(0, 1);
                    msg.data += line + "\r\n";
                }
                {
                    // The message is stored before the 250 reply goes out, so when the client sees
                    // that reply, messages() already holds it.
                    std::lock_guard<std::mutex> g(m_);
                    messages_.push_back(msg);
                }
                send(c, "250 OK queued\r\n");
            } else if (u == "QUIT") {
                send(c, "221 Bye\r\n");
                // Returning lets serve() close the socket and accept the next client.
                return;
            } else if (u == "RSET" || u == "NOOP") {
                send(c, "250 OK\r\n");
            } else {
                send(c, "502 Not implemented\r\n");
            }
        }
    }

    std::set<std::string> refused_;
    int listen_ = -1;
    int port_ = 0;
    // Written by the destructor on the test thread and read by the serving thread, hence atomic.
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    // Guards messages_ only.
    std::mutex m_;
    std::vector<Message> messages_;
    std::thread thread_;
};

}  // namespace zuna::test
