#pragma once

// A local HTTP server on 127.0.0.1 that counts the requests it gets, for tests that show that
// nothing is fetched from the network. It answers every request with 404 from a thread of its own,
// so it serves while the test waits inside the office.

#include <QByteArray>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <thread>

namespace qm::test {

class HttpCounter {
public:
    HttpCounter();
    ~HttpCounter();
    HttpCounter(const HttpCounter&) = delete;
    HttpCounter& operator=(const HttpCounter&) = delete;

    bool listening() const { return port_ > 0; }
    // "http://127.0.0.1:<port>"
    QByteArray base() const { return "http://127.0.0.1:" + QByteArray::number(port_); }
    int port() const { return port_; }
    int requests() const { return requests_; }
    // The request lines seen ("GET /a.png HTTP/1.1").
    QStringList lines() const;

private:
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    mutable std::mutex mutex_;
    QStringList lines_;
    std::thread thread_;
};

} // namespace qm::test
