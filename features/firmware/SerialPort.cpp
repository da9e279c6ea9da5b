/*
 * Lists the serial ports and runs a serial transport whose QSerialPort lives only on a monitor
 * thread. Open starts that thread, which opens and configures the port, then reports success or
 * failure through fields guarded by mutex_ and changed_; Open blocks until that answer arrives.
 * The thread then waits for StartMonitor or a shutdown. After that it loops: it honours
 * suspension, writes the command engine's head frame on request, sends pending text, feeds the
 * received bytes to the engine, and writes the head again when no reply comes in time. Close and
 * the destructor set shutdown_ and join the thread.
 */
#include "features/firmware/SerialPort.h"

#include "controls/MessageBox.h"
#include "link/CommandEngine.h"
#include "link/SendData.h"
#include "model/Globals.h"
#include "model/Notify.h"
#include "model/Packet.h"

#include <QSerialPort>
#include <QSerialPortInfo>

#include <algorithm>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// Given to the port as its read buffer size.
constexpr int kQueueSize = 10000;      // input and output queues of the port
constexpr int kWriteTimeout = 1000;    // one frame's bytes leave the port
constexpr LPARAM kSerialLinkLost = 3;  // lParam of the serial link's WM_LINK_LOST
constexpr int kFirmwareEnterStep = 54; // the device restarts after it

// An unknown letter sets ok to false and returns NoParity, which Monitor then refuses as a bad
// line setting.
QSerialPort::Parity ParityOf(char letter, bool& ok) {
    ok = true;
    switch (letter) {
    case 'N':
    case 'n':
        return QSerialPort::NoParity;
    case 'E':
    case 'e':
        return QSerialPort::EvenParity;
    case 'O':
    case 'o':
        return QSerialPort::OddParity;
    case 'M':
    case 'm':
        return QSerialPort::MarkParity;
    case 'S':
    case 's':
        return QSerialPort::SpaceParity;
    default:
        ok = false;
        return QSerialPort::NoParity;
    }
}

// "USB" matches in any case, "ACM" only in capitals; for example "ttyUSB0" and "ttyACM0" both
// count.
bool IsUsbName(const QString& text) {
    return text.contains(QStringLiteral("USB"), Qt::CaseInsensitive) ||
           text.contains(QStringLiteral("ACM"));
}

} // namespace

// ---------------------------------------------------------------------------
// Listing
// ---------------------------------------------------------------------------

void NormaliseSerialPortRecord(SerialPortInfo& record) {
    if (record.displayName.empty()) record.displayName = record.portName;
    // A trailing " (…)" is cut off a description taken from the display name: "COM3 (USB Serial)"
    // becomes "COM3". A name that starts with " (" (at is 0), or one that does not end in ')', is
    // kept whole.
    if (record.description.empty()) {
        record.description = record.displayName;
        const size_t at = record.description.find(" (");
        if (at != std::string::npos && at > 0 && record.description.back() == ')')
            record.description.erase(at);
    }
}

void ListSerialPorts(std::vector<SerialPortInfo>& list, bool testOpenable) {
    list.clear();
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        // With testOpenable, each port is opened briefly, and a port that will not open is left
        // out of the list.
        if (testOpenable) {
            QSerialPort port(info);
            if (!port.open(QIODevice::ReadWrite)) continue;
            port.close();
        }
        SerialPortInfo r;
        r.devicePath = info.systemLocation().toStdString();
        r.portName = info.portName().toStdString();
        r.usb = info.hasVendorIdentifier() || IsUsbName(info.portName());
        r.description = info.description().toStdString();
        NormaliseSerialPortRecord(r);
        list.push_back(std::move(r));
    }
}

// ---------------------------------------------------------------------------
// The transport
// ---------------------------------------------------------------------------

CSerialPort::CSerialPort(IViewNotify& view, const SerialTimings& timings)
    : view_(view), timings_(timings) {}

CSerialPort::~CSerialPort() {
    Close();
}

bool CSerialPort::Open(void*, const std::string& portName, int baud, char parity, int dataBits,
                       int stopBits, unsigned eventMask, int bufferSize) {
    // Any earlier monitor thread is joined before the shared state is reset, so no old thread sees
    // the new flags.
    StopMonitorThread();
    open_ = false;
    failed_ = false;
    portName_ = portName;
    eventMask_ = eventMask;
    bufferSize_ = bufferSize;
    // A negative bufferSize gives an empty buffer, so WriteText then sends nothing.
    buffer_.assign(static_cast<size_t>(std::max(0, bufferSize)), 0);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        started_ = shutdown_ = suspended_ = writeRequested_ = false;
        pendingText_.clear();
        openDone_ = false;
        openFailure_.clear();
        openSystemText_.clear();
    }
    thread_ = std::thread(
        [this, s = Settings{portName, baud, parity, dataBits, stopBits}] { Monitor(s); });
    std::string failure, systemText;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Monitor sets openDone_ on each path that ends before the started_ wait, so this wait
        // always gets an answer.
        changed_.wait(lock, [this] { return openDone_; });
        failure = openFailure_;
        systemText = openSystemText_;
    }
    if (!failure.empty()) {
        StopMonitorThread();
        // A port that cannot be opened or queued is only a failed open.
        if (failure != "open" && failure != "queues") ReportError(failure, systemText);
        return false;
    }
    open_ = true;
    return true;
}

bool CSerialPort::StartMonitor() {
    // Only after a successful Open; this releases the thread's wait for started_ or shutdown_.
    if (!open_.load()) return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        started_ = true;
    }
    changed_.notify_all();
    return true;
}

void CSerialPort::ResumeMonitor() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        suspended_ = false;
    }
    changed_.notify_all();
}

void CSerialPort::SuspendMonitor() {
    // No notify is needed: the thread waits only for suspension to end. It sees the new flag at
    // the top of its next pass, which may be one read slice later.
    std::lock_guard<std::mutex> lock(mutex_);
    suspended_ = true;
}

bool CSerialPort::Close() {
    StopMonitorThread();
    open_ = false;
    return true;
}

// shutdown_ stays set until the next Open resets it. The join can take up to one read slice while
// the thread is inside waitForReadyRead.
void CSerialPort::StopMonitorThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        shutdown_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void CSerialPort::RequestWrite() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        writeRequested_ = true;
    }
    changed_.notify_all();
}

void CSerialPort::WriteText(const std::string& text) {
    // Text longer than buffer_ is cut to its size; with bufferSize 64, a 100-byte text sends its
    // first 64 bytes. A second call before the thread takes the text replaces it.
    if (!open_.load()) return;
    const size_t n = std::min(text.size(), buffer_.size());
    std::copy_n(text.begin(), n, buffer_.begin());
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pendingText_.assign(text, 0, n);
    }
    changed_.notify_all();
}

void CSerialPort::ReportError(const std::string& operation, const std::string& systemText) {
    const std::string text = "WARNING:  " + operation + " failed with the following error:\n" +
                             systemText + "\nPort: " + portName_;
    ShowMessageBox(nullptr, text, "Application Error", MB_OK, g_LanguageFlag.load(), 0);
}

void CSerialPort::ReportLinkLost() {
    failed_ = true;
    // failed_ marks the transport; the view gets WM_LINK_LOST with lParam 3.
    view_.Post(WM_LINK_LOST, 0, kSerialLinkLost);
}

// True when the full time passed, false when a shutdown cut the sleep short.
bool CSerialPort::SleepUnlessShutdown(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return !changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return shutdown_; });
}

void CSerialPort::Monitor(Settings s) {
    QSerialPort port;
    port.setPortName(QString::fromStdString(s.name));
    // Records the failure's name with the port's error string and wakes Open; it returns true only
    // for the empty name, that is, success.
    auto answer = [&](const char* failure) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            openDone_ = true;
            openFailure_ = failure;
            openSystemText_ = port.errorString().toStdString();
        }
        changed_.notify_all();
        return failure[0] == 0;
    };
    if (!port.open(QIODevice::ReadWrite)) {
        answer("open");
        return;
    }
    bool parityOk = false;
    const QSerialPort::Parity parity = ParityOf(s.parity, parityOk);
    // Data bits must be 5 to 8 and stop bits 1 or 2, or the port is refused before any setting is
    // made.
    const bool lineOk =
        parityOk && s.dataBits >= 5 && s.dataBits <= 8 && (s.stopBits == 1 || s.stopBits == 2);
    if (!lineOk) {
        answer("BuildCommDCB()");
        return;
    }
    if (!port.setBaudRate(s.baud) || !port.setParity(parity) ||
        !port.setDataBits(static_cast<QSerialPort::DataBits>(s.dataBits)) ||
        !port.setStopBits(s.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) ||
        !port.setFlowControl(QSerialPort::NoFlowControl)) {
        answer("SetCommState()");
        return;
    }
    // RTS on, where the line has one (a pseudo-terminal has none).
    port.setRequestToSend(true);
    port.setReadBufferSize(kQueueSize);
    // Drops whatever the port held before the first exchange.
    port.clear();
    answer("");

    {
        std::unique_lock<std::mutex> lock(mutex_);
        // A shutdown before StartMonitor returns here; the port closes as it goes out of scope.
        changed_.wait(lock, [this] { return started_ || shutdown_; });
        if (shutdown_) return;
    }
    monitoring_ = true;
    // Bytes that arrived between opening and starting are discarded.
    port.clear();
    bool awaiting = false;
    Clock::time_point deadline;

    // Writes the engine's head whole; false when there is none.
    auto writeHead = [&]() -> bool {
        // The frame is copied under g_DeviceLock, so the port write and the sleep that follows run
        // without holding it. The retry count goes up on each write, and the reply deadline
        // depends on the mode: firmware, then notify, then plain.
        std::vector<uint8_t> frame;
        int code = 0, notify = 0;
        {
            DeviceLockGuard lock(g_DeviceLock);
            CSendData* head = command_ ? command_->GetHead() : nullptr;
            if (!head || !head->GetData()) return false;
            frame.assign(head->GetData(), head->GetData() + head->GetLength());
            code = head->GetCommand();
            notify = head->IsNotifyDone() || head->IsNotifySent();
            head->SetRetry(head->GetRetry() + 1);
        }
        port.write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size()));
        port.waitForBytesWritten(kWriteTimeout);
        const int wait = g_StateFlags[kFlagFirmwareMode].load() ? timings_.firmwareReplyWait
                         : notify                               ? timings_.notifyReplyWait
                                                                : timings_.replyWait;
        deadline = Clock::now() + std::chrono::milliseconds(wait);
        // After command 54 the device restarts, so the longer afterEnter pause is used.
        SleepUnlessShutdown(code == kFirmwareEnterStep ? timings_.afterEnter : timings_.afterWrite);
        return true;
    };

    for (;;) {
        bool write = false;
        std::string text;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return !suspended_ || shutdown_; });
            if (shutdown_) break;
            // exchange consumes the request: several RequestWrite calls before one pass give a
            // single head write.
            write = std::exchange(writeRequested_, false);
            text.swap(pendingText_);
        }
        if (write && writeHead()) awaiting = true;
        if (!text.empty()) {
            port.write(text.data(), static_cast<qint64>(text.size()));
            port.waitForBytesWritten(kWriteTimeout);
        }
        // Waits at most timings_.slice for input; this also paces the loop when the line is idle.
        if (port.bytesAvailable() > 0 || port.waitForReadyRead(timings_.slice)) {
            const QByteArray bytes = port.readAll();
            for (char c : bytes) {
                // Without an engine, the rest of the bytes are dropped.
                if (!command_) break;
                const int fed = command_->FeedSerialByte(static_cast<uint8_t>(c));
                if (fed == kFeedDone) awaiting = false;
                // Asked for again: the rewound head goes out at once.
                if (fed == kFeedRepeat && awaiting) awaiting = writeHead();
            }
        }
        // On a timeout: a retry count of 0 means the engine's head changed meanwhile. A count of
        // kMaxWrites or more ends the wait and reports the link lost. Otherwise the engine's
        // receive state is reset and the head is written again.
        if (awaiting && Clock::now() > deadline) {
            int writes = 0;
            {
                DeviceLockGuard lock(g_DeviceLock);
                CSendData* head = command_ ? command_->GetHead() : nullptr;
                writes = head ? head->GetRetry() : 0;
            }
            if (writes == 0) {
                awaiting = false; // the head was taken meanwhile
            } else if (writes >= kMaxWrites) {
                awaiting = false;
                ReportLinkLost();
            } else {
                command_->ResetReceive();
                awaiting = writeHead();
            }
        }
    }
    // The port is closed on the thread that opened it before monitoring_ drops.
    port.close();
    monitoring_ = false;
}
