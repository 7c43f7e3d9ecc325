/*
 * Accepts loopback connections one at a time on a worker thread, counts each, keeps the first line
 * it sent and replies with a fixed 404. The count is atomic and the lines are guarded by a mutex,
 * so a test can read both while the thread runs.
 */
#include "support/HttpCounter.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qm::test {

HttpCounter::HttpCounter()
{
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // Port 0 in the address lets the kernel pick a free one, which getsockname reads back. On
    // failure port_ stays 0 and no thread starts.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 64) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] {
        for (;;) {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0 || stop_) {
                if (c >= 0)
                    ::close(c);
                break;
            }
            ++requests_;
            // A silent client would otherwise block the only thread; after two seconds its line is
            // recorded as empty.
            timeval tv{2, 0};
            ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            char buf[4096];
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                lines_ << QString::fromLatin1(QByteArray(buf, n > 0 ? int(n) : 0).split('\n').value(0)).trimmed();
            }
            static const char reply[] = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            (void)::send(c, reply, sizeof reply - 1, MSG_NOSIGNAL);
            ::close(c);
        }
    });
}

HttpCounter::~HttpCounter()
{
    // Set before the shutdown that wakes accept, so the loop ends instead of serving again.
    stop_ = true;
    if (fd_ >= 0) {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
    }
    if (thread_.joinable())
        thread_.join();
}

QStringList HttpCounter::lines() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

} // namespace qm::test
