// A logout or Ctrl+C (SIGTERM, SIGINT) closes the program as its close button
// does: the link stops, the device's in-use mark goes, the settings stay
// written and the program ends with exit code 0. Once with the application
// object in this process (a marked USB device), once with the program itself
// against the simulated device on 127.0.0.1.
#include "tests/app/ShellTestSupport.h"
#include "tests/link/SessionSeam.h"

#include "link/HidTransport.h"

#include <QDialog>
#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <functional>
#include <memory>

#include <unistd.h>

namespace {

// The HID backend with every handle it opens watched: an exchange with the
// device (a write, or a read that returns) while this copy's mark on it has
// gone is counted. Another copy may take an unmarked device, so this copy
// must have stopped talking to it by then.
class MarkWatchingHid : public IHidBackend {
public:
    MarkWatchingHid(IHidBackend& inner, std::function<bool()> marked)
        : inner_(inner), marked_(std::move(marked)) {}
    std::vector<HidDeviceInfo> Enumerate() override { return inner_.Enumerate(); }
    std::shared_ptr<IHidDevice> Open(const std::string& path, HidOpenError& error) override {
        std::shared_ptr<IHidDevice> device = inner_.Open(path, error);
        return device ? std::make_shared<Handle>(*this, std::move(device)) : nullptr;
    }

    std::atomic<int> whileMarked{0}, afterTheMarkWent{0};

private:
    class Handle : public IHidDevice {
    public:
        Handle(MarkWatchingHid& owner, std::shared_ptr<IHidDevice> device)
            : owner_(owner), device_(std::move(device)) {}
        int Write(const uint8_t* data, size_t length) override {
            owner_.Count();
            return device_->Write(data, length);
        }
        int ReadTimeout(uint8_t* data, size_t length, int ms) override {
            const int n = device_->ReadTimeout(data, length, ms);
            owner_.Count();
            return n;
        }

    private:
        MarkWatchingHid& owner_;
        std::shared_ptr<IHidDevice> device_;
    };

    void Count() {
        if (marked_()) {
            seenMarked_ = true;
            ++whileMarked;
        } else if (seenMarked_) {
            ++afterTheMarkWent;
        }
    }

    IHidBackend& inner_;
    std::function<bool()> marked_;
    std::atomic<bool> seenMarked_{false};
};

class SignalCloseTest : public ShellTest, public ::testing::WithParamInterface<int> {
protected:
    static constexpr const char* kPath = "/dev/hidraw-test";
    bool Marked() { return app.Settings().Read("USB", kPath).has_value(); }
    // A member, so that it outlives the program's end in TearDown.
    MarkWatchingHid watched{hid, [this] { return Marked(); }};
};

TEST_P(SignalCloseTest, ASignalClosesTheProgramAsItsCloseButtonDoes) {
    Watchdog watchdog(30);
    sim::SimDevice device;
    hid.Plug(kPath, &device);
    app.m_LinkEnvironment.hid = &watched;
    // The worker spends its time in exchanges with the device, none in
    // pauses between them: a mark that went while it still talked to the
    // device meets one of them.
    app.m_LinkEnvironment.timings.pacing = 0;
    device.SetReplyDelay(20);
    app.Settings().Write("DspMcu", "Language", "English");
    bool linked = false;
    struct AtQuit {
        bool worker = true;
        bool probe = true;
        bool marked = true;
        bool frameVisible = true;
    } atQuit;
    // The first connection attempt opens the device, marks it as this copy's
    // and starts watching for the network module; then the signal comes,
    // from outside.
    QTimer::singleShot(0, [&] {
        linked = PumpUntil(
            [&] {
                return view && SessionSeam(view->Session()).HasWorker() && Marked() &&
                       SessionSeam(view->Session()).IsProbeTicking() && watched.whileMarked > 2;
            },
            10000);
        kill(getpid(), GetParam());
    });
    const auto quitting = QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [&] {
        if (!view) return;
        atQuit = {SessionSeam(view->Session()).HasWorker(),
                  SessionSeam(view->Session()).IsProbeTicking(), Marked(),
                  app.MainFrame()->isVisible()};
    });
    char name[] = "lumara";
    char* argv[] = {name, nullptr};
    const int exitCode = app.Run(1, argv);
    QObject::disconnect(quitting);

    ASSERT_TRUE(linked);
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(atQuit.worker) << "the link's worker still runs";
    EXPECT_FALSE(atQuit.probe) << "the network module is still watched";
    EXPECT_FALSE(atQuit.marked) << "the device is still marked as in use";
    EXPECT_FALSE(atQuit.frameVisible);
    EXPECT_EQ(watched.afterTheMarkWent.load(), 0)
        << "the device was written or read after this copy's mark on it had gone";
    // The settings as the next start reads them: the language kept, no
    // device left marked.
    const platform::SettingsStore written(app.m_SettingsPath);
    EXPECT_EQ(written.Read("DspMcu", "Language"), "English");
    EXPECT_TRUE(written.ValueNames("USB").empty());
}

// A logout while a dialog waits for the user: its loop ends too, and so
// does the program.
TEST_F(ShellTest, ASignalEndsTheProgramWhileAModalWindowIsOpen) {
    Watchdog watchdog(30);
    app.Settings().Write("DspMcu", "Language", "English");
    int dialogResult = 1;
    bool frameVisible = true;
    QTimer::singleShot(0, [&] {
        QDialog dialog(app.MainFrame());
        QTimer::singleShot(50, [] { kill(getpid(), SIGTERM); });
        dialogResult = dialog.exec();
        frameVisible = app.MainFrame()->isVisible();
    });
    char name[] = "lumara";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(app.Run(1, argv), 0);
    EXPECT_EQ(dialogResult, QDialog::Rejected);
    EXPECT_FALSE(frameVisible);
}

// The program and the simulated device's network module: a logout's SIGTERM
// (SIGINT takes the same way, above).
TEST_F(ShellTest, TheProgramEndsOnSigtermWithExitCodeZeroAndItsSettingsWritten) {
    Watchdog watchdog(60);
    sim::SimDevice device;
    sim::SimTcpServer server(device);
    ASSERT_TRUE(server.Start(0));
    QProcessEnvironment env = OwnProcessEnvironment();
    env.insert(QStringLiteral("LUMARA_DEVICE_ADDRESS"),
               QStringLiteral("127.0.0.1:%1").arg(server.Port()));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(LUMARA_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted());
    // Linked once the device has answered the reads of a new connection.
    const bool linked = PumpUntil([&] { return device.FrameCount() > 12; }, 30000);
    kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_TRUE(linked);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    QSettings written(dir.filePath(QStringLiteral("lumara/lumara.ini")), QSettings::IniFormat);
    EXPECT_FALSE(written.value(QStringLiteral("DspMcu/Language")).toString().isEmpty());
    EXPECT_FALSE(written.value(QStringLiteral("PC_File/File_Path")).toString().isEmpty());
    // Its note's place is in the state folder it was given.
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("xdg-state/lumara"))).exists());
}

INSTANTIATE_TEST_SUITE_P(TermAndInt, SignalCloseTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

} // namespace
