// The note of unfinished work on a disk that holds its syncs (a slow disk, a
// network home folder): the window goes on drawing meanwhile, and the
// transfer the note is for waits until the note is on disk, for a bounded
// time; nothing else of the link waits for that disk.
#include "link/BacklogNote.h"
#include "model/ModelLock.h"
#include "model/OutputChannel.h"
#include "model/UserFiles.h"
#include "tests/app/PresetTestSupport.h"
#include "tests/link/NoteFiles.h"

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <thread>

#include <unistd.h>

namespace {

// Counts the paints of a widget.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* w) { w->installEventFilter(this); }
    std::atomic<int> paints{0};

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

class NoteDiskTest : public PresetTest {
protected:
    void SetUp() override {
        PresetTest::SetUp();
        app.m_LinkEnvironment.noteFolder = dir.filePath(QStringLiteral("state")).toStdString();
    }
    bool NoteOnDisk() const {
        return access(NotePath(app.m_LinkEnvironment.noteFolder, 1).c_str(), F_OK) == 0;
    }
};

// A scene stored while the note's sync is held: the window draws again and
// again, and nothing of the store leaves for the device, until the sync
// is let go; then the device takes the whole store, and the note goes.
TEST_F(NoteDiskTest, TheWindowDrawsWhileTheNoteSyncsAndTheStoreWaitsForIt) {
    Watchdog watchdog(120);
    // However long the drawing takes here, the store waits for its note.
    app.m_LinkEnvironment.timings.noteGateLimit = 100000;
    StartConnected();
    ASSERT_TRUE(Settled());
    PaintCount count(view);
    QTimer redraw;
    QObject::connect(&redraw, &QTimer::timeout, view, [this] { view->update(); });
    redraw.start(10);

    FileSyncHold hold;
    std::atomic<bool> drew{false}, noteWhileHeld{true};
    std::atomic<size_t> framesWhileHeld{0};
    const size_t first = device.FrameCount();
    Mark();
    // Once the note's write waits at its sync: the window draws five more
    // times, or fails to within a while (its thread is inside the sync);
    // then the sync goes on.
    std::thread disk([&] {
        if (Eventually([&] { return hold.Waiting() == 1; }, 20000)) {
            const int before = count.paints.load();
            drew = Eventually([&] { return count.paints.load() >= before + 5; }, 10000);
            framesWhileHeld = WithoutStatus(device.SeenSince(first)).size();
            noteWhileHeld = NoteOnDisk();
        }
        hold.Release();
    });
    user.Name(QStringLiteral("Stage"));
    view->Presets().LoadOrSaveScene(false, 3);
    const bool settled = Settled();
    disk.join();
    ASSERT_TRUE(settled);
    EXPECT_TRUE(drew);
    EXPECT_EQ(framesWhileHeld.load(), 0u);
    EXPECT_FALSE(noteWhileHeld);
    ExpectFramesStartWith(SinceMark(), StoreSceneFrames(3));
    // The note goes once the message of the store's last answered frame is handled.
    EXPECT_TRUE(PumpUntil([&] { return !NoteOnDisk(); }));
}

// A disk that does not answer (the note's sync held to the end): the device
// is still asked for its status; a store's frames wait for their note only
// for the gate's time and then go without it, which is said once; a second
// store waits no longer than the first, unsaid; an edit reaches the device.
// All while the sync is still held.
TEST_F(NoteDiskTest, AHungDiskHoldsATransferOnlyForItsBoundAndNothingElse) {
    Watchdog watchdog(120);
    app.m_LinkEnvironment.timings.noteGateLimit = 500;
    StartConnected();
    ASSERT_TRUE(Settled());
    FileSyncHold hold;
    const auto lateSaid = [&] {
        return std::count_if(boxes.begin(), boxes.end(), [](const CMessageBox::Shown& b) {
            return b.text == QStringLiteral("The note of unfinished work did not reach the disk "
                                            "within 1 s: the transfer goes on without it.");
        });
    };
    Mark();
    user.Name(QStringLiteral("Stage"));
    view->Presets().LoadOrSaveScene(false, 3);
    ASSERT_TRUE(PumpUntil([&] { return hold.Waiting() == 1; }));
    EXPECT_TRUE(StatusReadsAfter(3));
    ASSERT_TRUE(Settled());
    ExpectFramesStartWith(SinceMark(), StoreSceneFrames(3));
    EXPECT_TRUE(PumpUntil([&] { return lateSaid() == 1; }));

    Mark();
    user.Name(QStringLiteral("Second"));
    view->Presets().LoadOrSaveScene(false, 4);
    ASSERT_TRUE(Settled());
    ExpectFramesStartWith(SinceMark(), StoreSceneFrames(4));
    EXPECT_EQ(lateSaid(), 1);

    const size_t beforeEdit = device.FrameCount();
    WithDeviceLock([&] { view->Data()->GetOut(2)->GetFilter(5)->SetGainCode(245); });
    EXPECT_TRUE(PumpUntil([&] {
        return FramesSince(beforeEdit, [](const sim::SeenFrame& f) {
                   return f.command == 0xA1 && f.group == kGroupOutput && f.channel == 2;
               }) > 0;
    }));

    EXPECT_EQ(hold.Waiting(), 1);
    hold.Release();
    EXPECT_TRUE(PumpUntil([&] { return !NoteOnDisk(); }));
}

} // namespace
