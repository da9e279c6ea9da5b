/*
 * Watches udev for hidraw device nodes that are added or removed, and hands each one to the
 * handler as a HotplugEvent on a background thread, so the handler runs off the caller's thread.
 * Start builds the udev context, a netlink monitor filtered to hidraw, and an eventfd, then starts
 * a thread that polls the monitor and the eventfd. Stop writes to the eventfd so the thread
 * returns, joins it, and frees everything through Impl's destructor.
 */
#include "link/UsbLink.h"

#include <cstring>
#include <thread>

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

struct CUdevMonitor::Impl {
    udev* context = nullptr;
    udev_monitor* monitor = nullptr;
    int wakeFd = -1;
    std::thread thread;

    ~Impl() {
        if (monitor) udev_monitor_unref(monitor);
        if (context) udev_unref(context);
        if (wakeFd >= 0) close(wakeFd);
    }
};

CUdevMonitor::CUdevMonitor(Handler handler) : handler_(std::move(handler)) {}

CUdevMonitor::~CUdevMonitor() {
    Stop();
}

bool CUdevMonitor::Start() {
    if (impl_) return true;
    auto impl = std::make_unique<Impl>();
    impl->context = udev_new();
    // On any early false the local unique_ptr frees what was built so far, and impl_ stays empty,
    // so a later Start tries again.
    if (!impl->context) return false;
    impl->monitor = udev_monitor_new_from_netlink(impl->context, "udev");
    if (!impl->monitor) return false;
    if (udev_monitor_filter_add_match_subsystem_devtype(impl->monitor, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(impl->monitor) < 0)
        return false;
    impl->wakeFd = eventfd(0, EFD_CLOEXEC);
    if (impl->wakeFd < 0) return false;
    // The thread reaches the resources only through raw, which stays valid until Stop has joined
    // the thread.
    Impl* raw = impl.get();
    impl->thread = std::thread([this, raw] {
        pollfd fds[2] = {{udev_monitor_get_fd(raw->monitor), POLLIN, 0}, {raw->wakeFd, POLLIN, 0}};
        for (;;) {
            // A failed poll, for example one interrupted by a signal, is simply retried.
            if (poll(fds, 2, -1) < 0) continue;
            // The wake descriptor is checked first, so Stop ends the thread even while a udev
            // event is pending.
            if (fds[1].revents) return;
            if (!(fds[0].revents & POLLIN)) continue;
            udev_device* dev = udev_monitor_receive_device(raw->monitor);
            if (!dev) continue;
            const char* action = udev_device_get_action(dev);
            const char* node = udev_device_get_devnode(dev);
            // Events without an action or a device node are skipped, and actions other than add
            // and remove are ignored.
            if (action && node) {
                if (std::strcmp(action, "add") == 0)
                    Deliver({HotplugEvent::Arrival, node});
                else if (std::strcmp(action, "remove") == 0)
                    Deliver({HotplugEvent::Removal, node});
            }
            udev_device_unref(dev);
        }
    });
    impl_ = std::move(impl);
    return true;
}

void CUdevMonitor::Stop() {
    if (!impl_) return;
    const uint64_t one = 1;
    if (write(impl_->wakeFd, &one, sizeof one) < 0) {
        // The thread then ends at the next udev event at the latest.
    }
    // The join must come before the reset, so Impl never closes descriptors the thread is still
    // polling.
    if (impl_->thread.joinable()) impl_->thread.join();
    impl_.reset();
}

void CUdevMonitor::Deliver(const HotplugEvent& event) {
    if (handler_) handler_(event);
}
