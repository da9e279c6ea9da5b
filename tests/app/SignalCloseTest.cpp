// A logout or Ctrl+C (SIGTERM, SIGINT) closes the program as its close button
// does: the link stops, the device's in-use mark goes, the settings stay
// written and the program ends with exit code 0. Once with the application
// object in this process (a marked USB device), once with the program itself
// against the simulated device on 127.0.0.1.
#include "link/HidTransport.h"
#include "tests/app/ShellTestSupport.h"
#include "tests/app/ViewSeam.h"
#include "tests/link/SessionSeam.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTimer>

#include <atomic>
#include <bitset>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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
    Watchdog watchdog("the program did not end on the signal");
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
        linked = PumpUntil([&] {
            return view && Seam(*view).HasWorker() && Marked() && Seam(*view).IsProbeTicking() &&
                   watched.whileMarked > 2;
        });
        kill(getpid(), GetParam());
    });
    const auto quitting = QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [&] {
        if (!view) return;
        atQuit = {Seam(*view).HasWorker(), Seam(*view).IsProbeTicking(), Marked(),
                  app.MainFrame()->isVisible()};
    });
    char name[] = "lumara";
    char* argv[] = {name, nullptr};
    int exitCode = -1;
    RunEventsOfAWait([&] {
        exitCode = app.Run(1, argv);
        QObject::disconnect(quitting);
    });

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
    Watchdog watchdog("the program did not end on the signal while a modal window was open");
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

// The program itself in a process of its own, in env, at the simulated
// device's network module on port.
void StartProgram(QProcess& program, QProcessEnvironment env, int port,
                  QProcess::ProcessChannelMode channels) {
    env.insert(QStringLiteral("LUMARA_DEVICE_ADDRESS"), QStringLiteral("127.0.0.1:%1").arg(port));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(channels);
    program.start(QStringLiteral(LUMARA_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(kEventWaitMs));
}

// The program and the simulated device's network module: a logout's SIGTERM
// (SIGINT takes the same way, above), at a first start in either language.
// The settings the program leaves keep the language it started in (the
// locale's) and the documents folder it found as the folder of every kind of
// file.
TEST_F(ShellTest, TheProgramEndsOnSigtermWithExitCodeZeroAndItsSettingsWritten) {
    const struct {
        const char* locale;
        const char* language;
    } cases[] = {{"C.UTF-8", "English"}, {"zh_CN.UTF-8", "Chinese"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        sim::SimDevice device;
        sim::SimTcpServer server(device);
        ASSERT_TRUE(server.Start(0));
        // Folders of its own, with a documents folder that is not the home
        // folder's usual one, named as the desktop names it.
        const QString config = dir.filePath(QString::fromLatin1(c.language));
        const QString documents = config + QStringLiteral("/Own documents");
        ASSERT_TRUE(QDir().mkpath(documents));
        QFile userDirs(config + QStringLiteral("/user-dirs.dirs"));
        ASSERT_TRUE(userDirs.open(QIODevice::WriteOnly));
        userDirs.write(("XDG_DOCUMENTS_DIR=\"" + documents + "\"\n").toUtf8());
        userDirs.close();
        QProcessEnvironment env = OwnProcessEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("XDG_STATE_HOME"), config + QStringLiteral("/xdg-state"));
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
            env.insert(QString::fromLatin1(name), QString::fromLatin1(c.locale));
        env.remove(QStringLiteral("LANGUAGE"));
        QProcess program;
        ASSERT_NO_FATAL_FAILURE(
            StartProgram(program, env, server.Port(), QProcess::ForwardedChannels));
        // Linked once the device has taken the reads of the current preset's
        // twelve output blocks, the last a new connection makes.
        const auto outputBlocksRead = [&] {
            std::bitset<12> read;
            for (const sim::SeenFrame& f : device.Seen())
                if (f.command == 0xA2 && f.slot == 0 && f.group == 4 && f.channel < 12)
                    read.set(f.channel);
            return read.all();
        };
        const Waited linked = PumpUntil(outputBlocksRead);
        kill(static_cast<pid_t>(program.processId()), SIGTERM);
        ASSERT_TRUE(Finished(program));
        EXPECT_TRUE(linked);
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        // The settings as the next start reads them.
        QSettings settings(config + QStringLiteral("/lumara/lumara.ini"), QSettings::IniFormat);
        const auto written = [&](const char* name) {
            return settings.value(QString::fromLatin1(name)).toString().toStdString();
        };
        EXPECT_EQ(written("DspMcu/Language"), c.language);
        for (const char* folder :
             {"PC_File/File_Path", "PC_File/AllFile_Path", "PC_File/Map_Path", "PC_File/Hex"})
            EXPECT_EQ(written(folder), documents.toStdString()) << folder;
        // Its note's place is in the state folder it was given.
        EXPECT_TRUE(QDir(config + QStringLiteral("/xdg-state/lumara")).exists());
    }
}

// Without a home folder (nor the XDG folders) the start says on stderr that
// it keeps no settings file and no note: each in a sentence of its own, as
// the window's messages are, capital first and ended with a full stop.
TEST_F(ShellTest, WithoutAHomeTheStartSaysSoInWholeSentencesOnStderr) {
    sim::SimDevice device;
    sim::SimTcpServer server(device);
    ASSERT_TRUE(server.Start(0));
    QProcessEnvironment env = OwnProcessEnvironment();
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    QProcess program;
    ASSERT_NO_FATAL_FAILURE(StartProgram(program, env, server.Port(), QProcess::SeparateChannels));
    QString err;
    const Waited said = PumpUntil([&] {
        err += QString::fromUtf8(program.readAllStandardError());
        return err.contains(QStringLiteral("program's state"));
    });
    kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(Finished(program));
    err += QString::fromUtf8(program.readAllStandardError());
    EXPECT_TRUE(said);
    EXPECT_EQ(program.exitCode(), 0);
    std::vector<std::string> lines;
    for (const QString& line : err.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("lumara: "))) lines.push_back(line.toStdString());
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "lumara: There is no folder for the settings (neither XDG_CONFIG_HOME "
                         "nor HOME is set); the settings are kept only until the program ends.",
                         "lumara: There is no folder for the program's state (neither "
                         "XDG_STATE_HOME nor HOME names one): no note of unfinished work can be "
                         "kept."}));
}

INSTANTIATE_TEST_SUITE_P(TermAndInt, SignalCloseTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

} // namespace
