// A logout (SIGTERM), Ctrl+C or the window manager's close while a transfer
// goes to a slow device: the program, as it runs, lets the device answer the
// whole transfer before the link closes, so the device is left with every
// block and its master on, and ends with exit code 0; a device that stops
// answering meanwhile holds the end only until the wait's bound.
#include "tests/features/connection/CloseTestSupport.h"

#include "controls/GradientProgressCtrl.h"
#include "controls/NumEdit.h"
#include "pages/output/OutputControls.h"
#include "pages/output/OutputPage.h"

#include <QFocusEvent>
#include <QThread>

namespace {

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

// ---------------------------------------------------------------------------
// A typed frequency still stepping towards its value when the program closes
// ---------------------------------------------------------------------------

// 20000 typed into band 1's frequency (20 Hz): the device takes it in octave
// steps. A close of any kind 50 ms later waits until the device holds the
// typed value, not one of the steps.
TEST_P(EndingDuringTransferTest, ATypedFrequencyStillSteppingArrivesWholeBeforeTheProgramEnds) {
    Watchdog watchdog(60);
    constexpr size_t kBand1Freq = kOutputBlockOffset;
    const int exitCode = RunAndEnd(
        30, [] {},
        [&] {
            ASSERT_EQ(GetU16(device.Image().data() + kBand1Freq), 20);
            view->Outputs().SelectOutput(0);
            CNumEdit* field = view->OutputPage()->Controls().Field(COutputPage::kBandFreq);
            ASSERT_NE(field, nullptr);
            field->setText(QStringLiteral("20000"));
            field->SetModified(true);
            QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
            QApplication::sendEvent(field, &out);
        },
        [] { QThread::msleep(50); }, [this] { End(); });
    ASSERT_TRUE(reachedTransfer);
    EXPECT_TRUE(signalledMidway);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(GetU16(device.Image().data() + kBand1Freq), 20000);
}

// ---------------------------------------------------------------------------
// A whole-device load, judged by the device's whole memory against the same
// load run to its end
// ---------------------------------------------------------------------------

// The close lets the device take the whole load, the current preset's name
// it ends with included: the same memory as the load run to its end. The
// transfer window stays up meanwhile, its bar moving.
TEST_F(WholeDeviceLoadTest, ClosedWithinTheBoundItLeavesTheDeviceAsTheWholeLoadDoes) {
    Watchdog watchdog(120);
    ASSERT_NO_FATAL_FAILURE(MakeFileAndReference());
    std::vector<int> positions; // the bar while the close waits
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (view && Transfer() && Transfer()->IsShown())
            positions.push_back(Transfer()->Progress()->GetPos());
    });
    const int exitCode = RunAndTerminate(
        8, [] {}, [&] { Load(); }, [&] { watch.start(100); });
    ASSERT_TRUE(reachedTransfer);
    EXPECT_TRUE(signalledMidway);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(MemoryDifference(device.Memory(), reference), "");
    EXPECT_FALSE(NoteKept());
    ASSERT_GE(positions.size(), 3u);
    EXPECT_LT(positions.front(), positions.back());
}

// A second signal while the close waits ends the program at once: the
// device has not had the rest, which the note keeps for the next start.
TEST_F(WholeDeviceLoadTest, ASecondSignalEndsTheWaitAtOnce) {
    Watchdog watchdog(120);
    ASSERT_NO_FATAL_FAILURE(MakeFileAndReference());
    QElapsedTimer sinceSecond;
    const int exitCode = RunAndEnd(
        20, [] {}, [&] { Load(); }, {},
        [&] {
            kill(getpid(), SIGTERM);
            QTimer::singleShot(300, [&] {
                sinceSecond.start();
                kill(getpid(), SIGINT);
            });
        });
    ASSERT_TRUE(reachedTransfer);
    EXPECT_EQ(exitCode, 0);
    ASSERT_TRUE(sinceSecond.isValid());
    EXPECT_LT(sinceSecond.elapsed(), 1500);
    EXPECT_NE(MemoryDifference(device.Memory(), reference), "");
    EXPECT_TRUE(NoteKept());
}

// The network module drops the connection while the close waits: the wait
// ends at once, without the reconnect a running program would try (after
// the program's own pause), and the note keeps the rest, which the next
// start sends again.
TEST_F(WholeDeviceLoadTest, ALinkThatFailsWhileTheCloseWaitsEndsItAtOnce) {
    Watchdog watchdog(120);
    ASSERT_NO_FATAL_FAILURE(MakeFileAndReference());
    LinkTimings& t = app.m_LinkEnvironment.timings;
    t.netReconnectSleep = LinkTimings().netReconnectSleep;
    bool dropWhileClosing = false;
    int connectionsAtDrop = -1;
    QElapsedTimer sinceDrop;
    const int exitCode = RunAndEnd(
        20, [] {}, [&] { Load(); }, {},
        [&] {
            kill(getpid(), SIGTERM);
            // Runs while the close waits (it draws meanwhile).
            QTimer::singleShot(100, [&] {
                dropWhileClosing = view && view->Session().CloseWait().IsClosing();
                connectionsAtDrop = server.Connections();
                sinceDrop.start();
                device.DropConnectionNext();
            });
        });
    ASSERT_TRUE(reachedTransfer);
    EXPECT_EQ(exitCode, 0);
    ASSERT_TRUE(sinceDrop.isValid());
    const qint64 msFromDrop = sinceDrop.elapsed();
    EXPECT_TRUE(dropWhileClosing);
    EXPECT_EQ(server.Connections(), connectionsAtDrop) << "no reconnect during the close";
    EXPECT_LT(msFromDrop, 1500);
    ASSERT_NE(MemoryDifference(device.Memory(), reference), "");
    EXPECT_TRUE(NoteKept());
    const bool muted = device.Record(kRecordMaster)[kMasterOnByte] == 0;

    ASSERT_NO_FATAL_FAILURE(StartAgain(true));
    ExpectAnsweredAsItSays(true, muted);
}

// A link too slow for the close's bound: the program ends with the load cut
// short and keeps its note; the next start shows the file's data, and its
// first connection asks about the load.
class UnfinishedLoadTest : public WholeDeviceLoadTest,
                           public ::testing::WithParamInterface<bool> {};

TEST_P(UnfinishedLoadTest, AtACloseTooSlowForTheBoundTheNextStartAsks) {
    Watchdog watchdog(120);
    ASSERT_NO_FATAL_FAILURE(MakeFileAndReference());
    app.m_LinkEnvironment.timings.closeWaitLimit = 300;
    const int exitCode = RunAndTerminate(
        20, [] {}, [&] { Load(); });
    ASSERT_TRUE(reachedTransfer);
    EXPECT_EQ(exitCode, 0);
    EXPECT_LT(msToExit, 3000);
    ASSERT_NE(MemoryDifference(device.Memory(), reference), "");
    EXPECT_TRUE(NoteKept());
    const bool muted = device.Record(kRecordMaster)[kMasterOnByte] == 0;
    app.m_LinkEnvironment.timings.closeWaitLimit = 20000;

    ASSERT_NO_FATAL_FAILURE(StartAgain(GetParam()));
    ExpectAnsweredAsItSays(GetParam(), muted);
}

// Killed mid-load (as a power loss would end it): the note written when the
// load began is all the next start has.
TEST_P(UnfinishedLoadTest, AfterAKillMidLoadTheNextStartAsks) {
    Watchdog watchdog(120);
    ASSERT_NO_FATAL_FAILURE(MakeFileAndReference());
    ASSERT_NO_FATAL_FAILURE(KillMidLoad());
    EXPECT_EQ(device.Record(kRecordMaster)[kMasterOnByte], 0); // muted by the load
    ASSERT_TRUE(NoteKept());

    ASSERT_NO_FATAL_FAILURE(StartAgain(GetParam()));
    ExpectAnsweredAsItSays(GetParam(), true);
}

INSTANTIATE_TEST_SUITE_P(YesAndNo, UnfinishedLoadTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Yes" : "No");
                         });

} // namespace
