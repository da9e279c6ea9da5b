#include "tools/sim/SimServer.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sim {

// ---------------------------------------------------------------------------
// TCP
// ---------------------------------------------------------------------------

SimTcpServer::SimTcpServer(SimDevice& device) : device_(device) {}

SimTcpServer::~SimTcpServer() {
    Stop();
}

namespace {

// A port on 127.0.0.1 no one listens on now (0: none found).
uint16_t FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
    close(fd);
    return ok ? ntohs(addr.sin_port) : 0;
}

} // namespace

bool SimTcpServer::Start(uint16_t port) {
    if (listenFd_ >= 0) return true;
    // Bound by its number even when any free port will do: a socket bound
    // to port 0 gives its port up when it stops listening (a refusal).
    const bool anyPort = port == 0;
    int fd = -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK); // loopback only, never a real network
    for (int attempt = 0; attempt < (anyPort ? 8 : 1) && fd < 0; ++attempt) {
        addr.sin_port = htons(anyPort ? FreePort() : port);
        if (addr.sin_port == 0) continue;
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        const int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) {
            close(fd);
            fd = -1;
        }
    }
    if (fd < 0) return false;
    wakeFd_ = eventfd(0, EFD_CLOEXEC);
    listenChangedFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0 || listenChangedFd_ < 0) {
        if (wakeFd_ >= 0) close(wakeFd_);
        if (listenChangedFd_ >= 0) close(listenChangedFd_);
        wakeFd_ = listenChangedFd_ = -1;
        close(fd);
        return false;
    }
    listenFd_ = fd;
    listening_ = true;
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Run(); });
    return true;
}

void SimTcpServer::Stop() {
    if (listenFd_ < 0) return;
    const uint64_t one = 1;
    if (write(wakeFd_, &one, sizeof one) < 0) {
    }
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> lock(refuseMutex_);
    close(listenFd_);
    close(wakeFd_);
    close(listenChangedFd_);
    listenFd_ = wakeFd_ = listenChangedFd_ = -1;
}

void SimTcpServer::RefuseConnections(int connections, Refusal how) {
    std::lock_guard<std::mutex> lock(refuseMutex_);
    refuseLeft_ = std::max(0, connections);
    refuseHow_ = how;
}

void SimTcpServer::Pinged() {
    std::lock_guard<std::mutex> lock(refuseMutex_);
    if (listenFd_ < 0) return;
    if (refuseLeft_ > 0 && refuseHow_ == Refusal::Reset) {
        --refuseLeft_;
        ++refused_;
        Listen(false);
    } else {
        Listen(true);
    }
}

bool SimTcpServer::TakeCloseRefusal() {
    std::lock_guard<std::mutex> lock(refuseMutex_);
    if (refuseLeft_ == 0 || refuseHow_ != Refusal::Close) return false;
    --refuseLeft_;
    ++refused_;
    return true;
}

void SimTcpServer::Listen(bool on) {
    if (listening_.load() == on) return;
    if (on) {
        if (listen(listenFd_, 4) != 0) return;
        listening_ = true;
        // Wakes the server's thread, which waits without the socket while
        // it does not listen.
        const uint64_t one = 1;
        if (write(listenChangedFd_, &one, sizeof one) < 0) {
        }
    } else {
        // On Linux a listening socket shut for reading stops listening and
        // keeps its port; a connection then meets a reset, as at a closed port.
        listening_ = false;
        shutdown(listenFd_, SHUT_RD);
    }
}

void SimTcpServer::Run() {
    // Named, so that a measurement of the program's own threads can leave it out.
    pthread_setname_np(pthread_self(), kThreadName);
    for (;;) {
        // A socket that stopped listening is left out: it would wake the wait at once.
        pollfd fds[3] = {{listening_.load() ? listenFd_ : -1, POLLIN, 0},
                         {wakeFd_, POLLIN, 0},
                         {listenChangedFd_, POLLIN, 0}};
        if (poll(fds, 3, -1) < 0) continue;
        if (fds[1].revents) return;
        if (fds[2].revents) {
            uint64_t count = 0;
            if (read(listenChangedFd_, &count, sizeof count) < 0) {
            }
        }
        if (!(fds[0].revents & POLLIN)) continue;
        const int client = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        if (TakeCloseRefusal()) {
            close(client);
            continue;
        }
        const int one = 1;
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ++connections_;
        Serve(client);
        close(client);
        if (fds[1].revents) return;
    }
}

void SimTcpServer::Serve(int client) {
    uint8_t buf[2048];
    for (;;) {
        pollfd fds[2] = {{client, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) return;
        const ssize_t n = recv(client, buf, sizeof buf, 0);
        if (n <= 0) return;
        const std::vector<uint8_t> answer = device_.Receive(buf, static_cast<size_t>(n));
        if (device_.TakeDropRequest()) return;
        switch (device_.TakeConnectionEnd()) {
        case ConnectionEnd::Close:
            // FIN now, whatever the program sends afterwards.
            shutdown(client, SHUT_WR);
            return;
        case ConnectionEnd::Reset: {
            // Closing with a zero linger time sends RST instead of FIN.
            const linger abort{1, 0};
            setsockopt(client, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            return;
        }
        case ConnectionEnd::None:
            break;
        }
        if (!answer.empty() && !WaitUnlessStopped(device_.ReplyDelay())) return;
        const size_t piece = pieceSize_.load() ? pieceSize_.load() : answer.size();
        for (size_t at = 0; at < answer.size(); at += piece) {
            const size_t k = std::min(piece, answer.size() - at);
            if (send(client, answer.data() + at, k, MSG_NOSIGNAL) < 0) return;
            if (piece < answer.size()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // A device that restarts closes its end once it has answered.
        if (device_.TakeCloseAfterAnswer()) return;
        if (device_.TakeRestart()) {
            // Restarting, it takes no connection for a moment.
            shutdown(client, SHUT_RDWR);
            WaitUnlessStopped(device_.RestartMs());
            return;
        }
    }
}

bool SimTcpServer::WaitUnlessStopped(int ms) {
    if (ms <= 0) return true;
    pollfd stop{wakeFd_, POLLIN, 0};
    // A signal that cuts the wait short only lets the answer go a little early.
    return poll(&stop, 1, ms) <= 0;
}

// ---------------------------------------------------------------------------
// HID
// ---------------------------------------------------------------------------

SimHidDevice::SimHidDevice(SimDevice& device, std::shared_ptr<std::atomic<bool>> present)
    : device_(device), present_(std::move(present)) {}

int SimHidDevice::Write(const uint8_t* data, size_t length) {
    // As hidraw: one output report, the report id 0 first.
    if (!present_->load() || failed_.load() || length != 65 || data[0] != 0) return -1;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (gone_) {
            failed_ = true;
            return -1;
        }
    }
    ++writes_;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        unansweredReads_ = 0;
    }
    const std::vector<uint8_t> answer = device_.Receive(data + 1, 64);
    device_.TakeCloseAfterAnswer(); // the program closes a restarted device itself
    device_.TakeConnectionEnd();    // no connection to end: the step just goes unanswered
    // Restarting after its factory reset, the device leaves the bus once its
    // answer is out: this handle fails then.
    const bool restart = device_.TakeRestart();
    if (device_.TakeDropRequest()) {
        // The device falls off the bus: this handle fails from now on.
        failed_ = true;
        arrived_.notify_all();
        return -1;
    }
    if (answer.empty()) return static_cast<int>(length);
    const auto due =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(device_.ReplyDelay());
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (size_t at = 0; at < answer.size(); at += 64) {
            Report report{{}, due};
            std::copy_n(answer.begin() + static_cast<long>(at),
                        std::min<size_t>(64, answer.size() - at), report.bytes.begin());
            reports_.push_back(report);
        }
        if (restart) gone_ = true;
    }
    arrived_.notify_all();
    return static_cast<int>(length);
}

int SimHidDevice::ReadTimeout(uint8_t* data, size_t length, int ms) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, ms));
    std::unique_lock<std::mutex> lock(mutex_);
    bool counted = false;
    for (;;) {
        if (!present_->load() || failed_.load()) return -1;
        if (gone_ && reports_.empty()) {
            failed_ = true;
            return -1;
        }
        const auto now = std::chrono::steady_clock::now();
        if (!reports_.empty() && reports_.front().due <= now) break;
        if (!counted) {
            ++unansweredReads_;
            counted = true;
        }
        if (now >= deadline) return 0;
        // Until the next report is due, or the time is up, or something arrives.
        arrived_.wait_until(lock,
                            reports_.empty() ? deadline : std::min(deadline, reports_.front().due));
    }
    const size_t n = std::min<size_t>(length, 64);
    std::copy_n(reports_.front().bytes.begin(), n, data);
    reports_.pop_front();
    return static_cast<int>(n);
}

int SimHidDevice::UnansweredReads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return unansweredReads_;
}

void SimHidBackend::Plug(const std::string& path, SimDevice* device, uint16_t vendor,
                         uint16_t product, uint16_t release) {
    std::lock_guard<std::mutex> lock(mutex_);
    Entry e;
    e.info = {path, vendor, product, release, {}};
    e.device = device;
    e.present = std::make_shared<std::atomic<bool>>(true);
    entries_.push_back(std::move(e));
}

void SimHidBackend::SetSerial(const std::string& path, const std::string& serial) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Entry& e : entries_)
        if (e.info.path == path) e.info.serial = serial;
}

void SimHidBackend::Unplug(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->info.path != path) continue;
        it->present->store(false);
        entries_.erase(it);
        return;
    }
}

void SimHidBackend::DenyPermission(const std::string& path, bool deny) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Entry& e : entries_)
        if (e.info.path == path) e.denied = deny;
}

std::shared_ptr<SimHidDevice> SimHidBackend::LastOpened(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Entry& e : entries_)
        if (e.info.path == path) return e.opened;
    return nullptr;
}

int SimHidBackend::Opens(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Entry& e : entries_)
        if (e.info.path == path) return e.opens;
    return 0;
}

std::vector<HidDeviceInfo> SimHidBackend::Enumerate() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<HidDeviceInfo> out;
    for (const Entry& e : entries_)
        out.push_back(e.info);
    return out;
}

std::shared_ptr<IHidDevice> SimHidBackend::Open(const std::string& path, HidOpenError& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Entry& e : entries_) {
        if (e.info.path != path) continue;
        if (e.denied || !e.device) {
            error = e.denied ? HidOpenError::Permission : HidOpenError::Other;
            return nullptr;
        }
        error = HidOpenError::None;
        e.opened = std::make_shared<SimHidDevice>(*e.device, e.present);
        ++e.opens;
        return e.opened;
    }
    error = HidOpenError::NotFound;
    return nullptr;
}

} // namespace sim
