// A logout (SIGTERM), Ctrl+C or the window manager's close while a transfer
// goes to a slow device: the program, as it runs, lets the device answer the
// whole transfer before the link closes, so the device is left with every
// block and its master on, and ends with exit code 0; a device that stops
// answering meanwhile holds the end only until the wait's bound.
#include "tests/app/PresetTestSupport.h"

#include "features/presets/PresetsFeature.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <csignal>
#include <cstring>

#include <unistd.h>

namespace {

// Output 11's first band in a preset block: the transfer's last block.
constexpr size_t kLastBlockBand = kOutputBlockOffset + 11 * kOutputBlockSize + 2;

class CloseDuringTransferTest : public PresetTest {
protected:
    // Runs the program. Once it shows the device's data, prepare runs; then
    // the device's replies slow to delayMs, transfer starts a transfer, and
    // after its first frames SIGTERM comes from outside (atSignal runs just
    // before). The program's exit code.
    int RunAndTerminate(int delayMs, const std::function<void()>& prepare,
                        const std::function<void()>& transfer,
                        const std::function<void()>& atSignal = {}) {
        return RunAndEnd(delayMs, prepare, transfer, atSignal, [] { kill(getpid(), SIGTERM); });
    }
    // The same, ended by end instead of SIGTERM.
    int RunAndEnd(int delayMs, const std::function<void()>& prepare,
                  const std::function<void()>& transfer, const std::function<void()>& atSignal,
                  const std::function<void()>& end) {
        QTimer::singleShot(0, [&] {
            reachedTransfer =
                PumpUntil([&] { return view && DataShown(view) && NamesSentBack(0) >= 2; },
                          20000) &&
                Settled();
            if (reachedTransfer) {
                prepare();
                reachedTransfer = Settled();
            }
            if (reachedTransfer) {
                device.SetReplyDelay(delayMs);
                Mark();
                // Parked meanwhile, so the transfer's frames come first.
                SuspendWorker();
                transfer();
                ResumeWorker();
                // A few writes, then the signal.
                reachedTransfer = PumpUntil([&] { return WithoutStatus(SinceMark()).size() >= 5; });
                signalledMidway = reachedTransfer && !Settled(0);
            }
            if (atSignal) atSignal();
            sinceSignal.start();
            end();
        });
        char name[] = "lumara";
        char* argv[] = {name, nullptr};
        const int exitCode = app.Run(1, argv);
        msToExit = sinceSignal.elapsed();
        // The view went with the program.
        ShellTest::view = view = nullptr;
        return exitCode;
    }

    QString Folder() {
        QDir(dir.path()).mkpath(QStringLiteral("files"));
        return QDir(dir.path()).filePath(QStringLiteral("files"));
    }
    void Command(int id) { view->SendMessage(WM_COMMAND, static_cast<WPARAM>(id), 0); }
    static std::vector<uint8_t> ImageBytes() {
        DeviceLockGuard lock(g_DeviceLock);
        return FileBytes(g_ParamImage);
    }
    // The device took the transfer's frames in order and its master is on.
    void ExpectWholeTransfer(const std::vector<FrameWant>& frames) {
        ExpectFramesStartWith(SinceMark(), frames);
        EXPECT_EQ(device.Record(kRecordMaster)[kMasterOnByte], 1);
    }

    bool reachedTransfer = false;
    bool signalledMidway = false;
    QElapsedTimer sinceSignal;
    qint64 msToExit = -1;
};

// How the program is ended: from outside, or by the window manager's close.
enum class Ending { Sigterm, Sigint, WindowClose };

class EndingDuringTransferTest : public CloseDuringTransferTest,
                                 public ::testing::WithParamInterface<Ending> {
protected:
    void End() {
        switch (GetParam()) {
        case Ending::Sigterm:
            kill(getpid(), SIGTERM);
            break;
        case Ending::Sigint:
            kill(getpid(), SIGINT);
            break;
        case Ending::WindowClose:
            app.MainFrame()->close();
            break;
        }
    }
};

TEST_P(EndingDuringTransferTest, ASinglePresetFileLoadReachesTheDeviceWholeBeforeTheProgramEnds) {
    Watchdog watchdog(60);
    std::vector<uint8_t> file;
    const int exitCode = RunAndEnd(
        30,
        [&] {
            // The current settings go to a file; the device's last block then
            // differs from it, so only a whole load makes them equal.
            chooser.Answer(Folder() + QStringLiteral("/Stage"));
            Command(CPresetsFeature::ID_FILE_SAVE_PRESET);
            file = ImageBytes();
            device.SetImageBytes(kLastBlockBand, {0x11, 0x22});
        },
        [&] {
            chooser.Answer(Folder() + QStringLiteral("/Stage.jssh"));
            Command(CPresetsFeature::ID_FILE_LOAD_PRESET);
        },
        {}, [this] { End(); });
    ASSERT_TRUE(reachedTransfer);
    EXPECT_TRUE(signalledMidway);
    EXPECT_EQ(exitCode, 0);
    ExpectWholeTransfer(StoreCurrentFrames());
    const std::vector<uint8_t> onDevice = FileBytes(device.Image().data());
    ASSERT_EQ(onDevice.size(), file.size());
    EXPECT_TRUE(std::equal(onDevice.begin() + 16, onDevice.end(), file.begin() + 16));
    EXPECT_EQ(FieldToString(device.Image().data(), 16), "Stage");
}

std::string EndingName(const ::testing::TestParamInfo<Ending>& info) {
    const char* const names[] = {"SIGTERM", "SIGINT", "WindowClose"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(EveryEnding, EndingDuringTransferTest,
                         ::testing::Values(Ending::Sigterm, Ending::Sigint, Ending::WindowClose),
                         EndingName);

TEST_F(CloseDuringTransferTest, AWholeDeviceFileLoadReachesTheDeviceWholeBeforeTheProgramEnds) {
    Watchdog watchdog(90);
    std::vector<std::vector<uint8_t>> presets;
    const int exitCode = RunAndTerminate(
        8,
        [&] {
            chooser.Answer(Folder() + QStringLiteral("/car"));
            Command(CPresetsFeature::ID_FILE_SAVE_ALL_PRESETS);
            ASSERT_TRUE(PumpUntil([&] { return view->Count(WM_ALL_PRESETS_READ) > 0; }, 30000));
            ASSERT_TRUE(QFileInfo::exists(Folder() + QStringLiteral("/car.jsah")));
            {
                DeviceLockGuard lock(g_DeviceLock);
                for (int n = 0; n < 6; ++n)
                    presets.push_back(FileBytes(g_PcPresets[n]));
            }
            // The last preset's last block differs on the device.
            device.SetStoredPresetBytes(6, kLastBlockBand, {0x11, 0x22});
        },
        [&] {
            chooser.Answer(Folder() + QStringLiteral("/car.jsah"));
            Command(CPresetsFeature::ID_FILE_LOAD_ALL_PRESETS);
        });
    ASSERT_TRUE(reachedTransfer);
    EXPECT_TRUE(signalledMidway);
    EXPECT_EQ(exitCode, 0);
    ExpectWholeTransfer(StoreAllFrames());
    ASSERT_EQ(presets.size(), 6u);
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(FileBytes(device.StoredPreset(n).data()), presets[static_cast<size_t>(n - 1)])
            << n;
}

TEST_F(CloseDuringTransferTest, AStoredSceneReachesTheDeviceWholeBeforeTheProgramEnds) {
    Watchdog watchdog(60);
    std::vector<uint8_t> image;
    const int exitCode = RunAndTerminate(
        30,
        [&] {
            device.SetStoredPresetBytes(3, kLastBlockBand, {0x11, 0x22});
        },
        [&] {
            user.Name(QStringLiteral("Stage"));
            view->Presets().LoadOrSaveScene(false, 3);
            image = ImageBytes();
        });
    ASSERT_TRUE(reachedTransfer);
    EXPECT_TRUE(signalledMidway);
    EXPECT_EQ(exitCode, 0);
    ExpectWholeTransfer(StoreSceneFrames(3));
    std::vector<uint8_t> stored = FileBytes(device.StoredPreset(3).data());
    EXPECT_EQ(FieldToString(stored.data(), 16), "Stage");
    ASSERT_EQ(stored.size(), image.size());
    EXPECT_TRUE(std::equal(stored.begin() + 16, stored.end(), image.begin() + 16));
}

// The device stops answering as the signal comes. The link itself, and the
// remaining frames with the margin, would wait far longer; the close waits
// no longer than its limit.
TEST_F(CloseDuringTransferTest, ADeviceThatStopsAnsweringHoldsTheEndOnlyUntilTheBound) {
    Watchdog watchdog(90);
    LinkTimings& t = app.m_LinkEnvironment.timings;
    t.netReceiveTimeout = 30000;
    t.netReplyLimit = 30000;
    t.closeWaitMargin = 10000;
    t.closeWaitLimit = 1500;
    const int exitCode = RunAndTerminate(
        8, [] {}, [&] { view->Connection().SendAllPresetsToDevice(); },
        [&] { device.SetSilent(true); });
    ASSERT_TRUE(reachedTransfer);
    EXPECT_TRUE(signalledMidway);
    EXPECT_EQ(exitCode, 0);
    EXPECT_GE(msToExit, t.closeWaitLimit - 100);
    EXPECT_LT(msToExit, t.closeWaitLimit + 2000);
    // The device never had the rest.
    EXPECT_LT(WithoutStatus(SinceMark()).size(), StoreAllFrames().size());
}

} // namespace
