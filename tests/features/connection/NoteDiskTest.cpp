// The note of unfinished work on a disk that holds its syncs (a slow disk, a
// network home folder): the window goes on drawing meanwhile, and the
// transfer the note is for waits until the note is on disk, or, asked past
// the gate's time, until the user lets it go without; nothing else of the
// link waits for that disk, and the close button ends the program as ever.
#include "app/TopBar.h"
#include "controls/FontStatic.h"
#include "controls/StateButton.h"
#include "link/BacklogNote.h"
#include "model/ModelLock.h"
#include "model/OutputChannel.h"
#include "model/UserFiles.h"
#include "tests/app/PresetTestSupport.h"
#include "tests/link/NoteFiles.h"
#include "tests/link/SessionSeam.h"
#include "tests/link/SimFrames.h"
#include "tests/model/FileFaults.h"

#include <QApplication>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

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

// A window's place on the screen, in words.
QString Place(const QRect& r) {
    return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

class NoteDiskTest : public PresetTest {
protected:
    void SetUp() override {
        PresetTest::SetUp();
        app.m_LinkEnvironment.noteFolder = dir.filePath(QStringLiteral("state")).toStdString();
    }
    bool NoteOnDisk() const {
        return access(NotePath(app.m_LinkEnvironment.noteFolder, 1).c_str(), F_OK) == 0;
    }
    // Connected and settled, a transfer's gate late after half a second.
    void StartWithAShortGate() {
        app.m_LinkEnvironment.timings.noteGateLimit = 500;
        StartConnected();
        ASSERT_TRUE(Settled());
    }
};

// A scene stored while the note's sync is held: the window draws again and
// again, and nothing of the store leaves for the device, until the sync
// is let go; then the device takes the whole store, and the note goes.
TEST_F(NoteDiskTest, TheWindowDrawsWhileTheNoteSyncsAndTheStoreWaitsForIt) {
    Watchdog watchdog("the window's thread waited for the held disk");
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
        const Waited held = Eventually([&] { return hold.Waiting() == 1; });
        EXPECT_TRUE(held);
        if (held) {
            const int before = count.paints.load();
            drew = Eventually([&] { return count.paints.load() >= before + 5; });
            framesWhileHeld = WithoutStatus(device.SeenSince(first)).size();
            noteWhileHeld = NoteOnDisk();
        }
        hold.Release();
    });
    user.Name(QStringLiteral("Stage"));
    view->Presets().LoadOrSaveScene(false, 3);
    const Waited settled = Settled();
    disk.join();
    ASSERT_TRUE(settled);
    EXPECT_TRUE(drew);
    EXPECT_EQ(framesWhileHeld.load(), 0u);
    EXPECT_FALSE(noteWhileHeld);
    ExpectFramesStartWith(SinceMark(), StoreSceneFrames(3));
    // The note goes once the message of the store's last answered frame is handled.
    EXPECT_TRUE(PumpUntil([&] { return !NoteOnDisk(); }));
}

// A disk that does not answer (the note's sync held): the device is still
// asked for its status, and a store's frames wait for their note. Past the
// gate's time the transfer window says it waits for the disk and the window
// asks, in its language, whether the store goes on without its note; nothing
// of the store has left then. YES lets it go at once; NO, Esc and the box's
// close keep it waiting (the worker stepping, the window saying so, the
// question not asked again) until the disk takes the note, which lets it go.
struct DiskWaitAnswer {
    const char* name;
    CMessageBox::Action action;
    int chinese;
};
void PrintTo(const DiskWaitAnswer& c, std::ostream* os) {
    *os << c.name;
}
std::string DiskWaitAnswerName(const ::testing::TestParamInfo<DiskWaitAnswer>& info) {
    return info.param.name;
}

class HungDiskQuestionTest : public NoteDiskTest,
                             public ::testing::WithParamInterface<DiskWaitAnswer> {};

TEST_P(HungDiskQuestionTest, TheStoreWaitsForTheUsersWordOrForTheDisk) {
    Watchdog watchdog("the window's thread waited for the held disk");
    const DiskWaitAnswer& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartWithAShortGate());
    g_LanguageFlag = c.chinese;
    FileSyncHold hold;
    std::vector<CMessageBox::Shown> asked;
    size_t framesWhenAsked = 99;
    QString headingWhenAsked;
    answer = [&](const CMessageBox::Shown& box) {
        if (box.buttons.size() != 2) return CMessageBox::Action::Ok;
        asked.push_back(box);
        framesWhenAsked = WithoutStatus(SinceMark()).size();
        headingWhenAsked = Transfer()->IsShown() ? Transfer()->Text()->Text() : QString();
        return c.action;
    };
    Mark();
    user.Name(QStringLiteral("Stage"));
    view->Presets().LoadOrSaveScene(false, 3);
    ASSERT_TRUE(PumpUntil([&] { return !asked.empty(); }));
    EXPECT_EQ(framesWhenAsked, 0u) << "frames of the store left before the answer";
    EXPECT_EQ(headingWhenAsked, CTransferWindow::WaitingHeading());
    EXPECT_EQ(Text(asked[0].text),
              c.chinese ? "未完成传输的记录在 1 秒内没有写入磁盘，传输正在等待它。\n"
                          "是否不等记录，继续传输？\n"
                          "（是：传输继续，如果现在中断，下次启动时将不知道它；否：等待磁盘）"
                        : "The note of unfinished work has not reached the disk within 1 s, and "
                          "the transfer waits for it.\nGo on without it?\n(YES: the transfer "
                          "goes on, and if it is cut now the next start will not know of it; NO: "
                          "it waits for the disk)");
    EXPECT_EQ(asked[0].buttons, c.chinese
                                    ? QStringList({QStringLiteral("是"), QStringLiteral("否")})
                                    : QStringList({QStringLiteral("YES"), QStringLiteral("NO")}));
    if (c.action != CMessageBox::Action::Ok) {
        // Still waiting: the worker steps, nothing of the store leaves.
        EXPECT_TRUE(StatusReadsAfter(3));
        EXPECT_EQ(WithoutStatus(SinceMark()).size(), 0u);
        EXPECT_TRUE(Transfer()->IsShown());
        EXPECT_TRUE(Transfer()->InDiskWait());
        EXPECT_EQ(Transfer()->Text()->Text(), CTransferWindow::WaitingHeading());
        EXPECT_FALSE(NoteOnDisk());
        hold.Release();
    }
    ASSERT_TRUE(Settled());
    ExpectFramesStartWith(SinceMark(), StoreSceneFrames(3));
    EXPECT_FALSE(Transfer()->InDiskWait());
    EXPECT_EQ(asked.size(), 1u);
    // The note goes once the message of the store's last answered frame is handled.
    EXPECT_TRUE(PumpUntil([&] { return !NoteOnDisk(); }));
    hold.Release();
}

INSTANTIATE_TEST_SUITE_P(Answers, HungDiskQuestionTest,
                         ::testing::Values(DiskWaitAnswer{"Yes", CMessageBox::Action::Ok, 0},
                                           DiskWaitAnswer{"YesInChinese", CMessageBox::Action::Ok,
                                                          1},
                                           DiskWaitAnswer{"No", CMessageBox::Action::Cancel, 0},
                                           DiskWaitAnswer{"Escape", CMessageBox::Action::Escape, 1},
                                           DiskWaitAnswer{"Close", CMessageBox::Action::Close, 0}),
                         DiskWaitAnswerName);

// A store clicked in the scene picker while the disk holds its note: until
// the device takes the store's first frame, the picker's memory and the
// top bar's name show what the device has, while the question is open and
// after NO (the store still waiting); they show the stored name once the
// store goes: at YES, or once the disk takes the note after NO.
class StoreNamesWhileWaitingTest : public NoteDiskTest,
                                   public ::testing::WithParamInterface<DiskWaitAnswer> {};

TEST_P(StoreNamesWhileWaitingTest, TheNamesShowOnceTheDeviceTakesTheStore) {
    Watchdog watchdog("the store or the program's end never returned");
    const DiskWaitAnswer& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartWithAShortGate());
    FileSyncHold hold;
    CStateButton* nameButton = view->TopBar().StateButton(CTopBar::IDC_PRESET_NAME);
    // What the window shows: the picker's memory 3, the name field and button.
    struct Shown {
        std::string memory, field, button;
        bool operator==(const Shown& o) const {
            return memory == o.memory && field == o.field && button == o.button;
        }
    };
    QPointer<CScenePickerDialog> picker;
    const auto shown = [&] {
        return Shown{picker ? Text(picker->SceneButton(3)->text()) : std::string("no picker"),
                     Text(view->TopBar().PresetNameEdit()->text()), Text(nameButton->text())};
    };
    std::optional<Shown> device, whenAsked, afterTheAnswer, onceGone;
    size_t framesWhenAsked = 99, framesAfterTheAnswer = 99;
    answer = [&](const CMessageBox::Shown& box) {
        if (box.buttons.size() != 2) return CMessageBox::Action::Ok;
        whenAsked = shown();
        framesWhenAsked = WithoutStatus(SinceMark()).size();
        return c.action;
    };
    user.Then<CScenePickerDialog>([&](CScenePickerDialog& p) {
        picker = &p;
        device = shown();
        p.SceneButton(3)->click();
        if (!PumpUntil([&] { return whenAsked.has_value(); })) return;
        if (c.action != CMessageBox::Action::Ok) {
            // Still waiting: the worker steps, nothing of the store leaves.
            if (!StatusReadsAfter(3)) return;
            afterTheAnswer = shown();
            framesAfterTheAnswer = WithoutStatus(SinceMark()).size();
            hold.Release();
        }
        const size_t store = StoreSceneFrames(3).size();
        if (PumpUntil([&] {
                return WithoutStatus(SinceMark()).size() >= store && !g_TransferRunning.load() &&
                       Seam(*view).QueuedCount() == 0;
            }))
            onceGone = shown();
        p.CloseButton()->click();
    });
    user.Name(QStringLiteral("Stage"));
    Mark();
    view->TopBar().StateButton(CTopBar::IDC_SCENE_STORE)->click();
    ASSERT_TRUE(user.steps.empty());
    ASSERT_TRUE(device && whenAsked);
    EXPECT_NE(device->memory, "Stage");
    EXPECT_NE(device->field, "Stage");
    EXPECT_EQ(framesWhenAsked, 0u);
    EXPECT_EQ(*whenAsked, *device) << whenAsked->memory << " | " << whenAsked->field;
    if (c.action != CMessageBox::Action::Ok) {
        ASSERT_TRUE(afterTheAnswer);
        EXPECT_EQ(framesAfterTheAnswer, 0u);
        EXPECT_EQ(*afterTheAnswer, *device) << afterTheAnswer->memory;
    }
    ASSERT_TRUE(onceGone);
    EXPECT_EQ(*onceGone, (Shown{"Stage", "Stage", "Stage"}))
        << onceGone->memory << " | " << onceGone->field << " | " << onceGone->button;
    ExpectFramesStartWith(SinceMark(), StoreSceneFrames(3));
    hold.Release();
}

INSTANTIATE_TEST_SUITE_P(Answers, StoreNamesWhileWaitingTest,
                         ::testing::Values(DiskWaitAnswer{"Yes", CMessageBox::Action::Ok, 0},
                                           DiskWaitAnswer{"No", CMessageBox::Action::Cancel, 0}),
                         DiskWaitAnswerName);

// The question opens beside the transfer window it is about, which stays
// readable whole (its heading and the line below its bar that says what
// waits), in either language; the rest of the window waits for both, the
// question being no modal window that would hold the program's close. NO
// keeps the store waiting until the disk takes its note.
class DiskQuestionPlaceTest : public NoteDiskTest, public ::testing::WithParamInterface<int> {};

TEST_P(DiskQuestionPlaceTest, TheQuestionStandsBesideTheWindowItIsAbout) {
    Watchdog watchdog("the window's thread waited for the held disk");
    ASSERT_NO_FATAL_FAILURE(StartWithAShortGate());
    g_LanguageFlag = GetParam();
    FileSyncHold hold;
    // The question as the user sees it: no responder answers it.
    const CMessageBox::Responder responder = CMessageBox::SetResponder({});
    struct Seen {
        QString text, heading;
        QStringList buttons;
        QRect question, transfer;
        bool modal = true, viewEnabled = true;
    };
    std::optional<Seen> seen;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = dynamic_cast<CMessageBox*>(w);
            if (!box || !box->isVisible() || seen) continue;
            seen.emplace();
            seen->text = box->Text();
            seen->heading = Transfer()->IsShown() ? Transfer()->Text()->Text() : QString();
            seen->question = box->frameGeometry();
            seen->transfer = Transfer()->frameGeometry();
            seen->modal = QGuiApplication::modalWindow() != nullptr;
            seen->viewEnabled = view->isEnabled();
            QPushButton* no = nullptr;
            for (QPushButton* b : box->findChildren<QPushButton*>()) {
                if (b->isHidden()) continue;
                seen->buttons << b->text();
                if (b->text() == QStringLiteral("NO") || b->text() == QStringLiteral("否")) no = b;
            }
            if (no) no->click();
        }
    });
    look.start(5);
    Mark();
    user.Name(QStringLiteral("Stage"));
    view->Presets().LoadOrSaveScene(false, 3);
    const Waited asked = PumpUntil([&] { return seen.has_value(); });
    look.stop();
    CMessageBox::SetResponder(responder);
    ASSERT_TRUE(asked);
    EXPECT_TRUE(Text(seen->text)
                    .rfind(GetParam() ? "未完成传输的记录在 1 秒内没有写入磁盘"
                                      : "The note of unfinished work has not reached "
                                        "the disk within 1 s",
                           0) == 0)
        << Text(seen->text);
    EXPECT_EQ(seen->buttons, GetParam()
                                 ? QStringList({QStringLiteral("是"), QStringLiteral("否")})
                                 : QStringList({QStringLiteral("YES"), QStringLiteral("NO")}));
    EXPECT_EQ(seen->heading, CTransferWindow::WaitingHeading());
    EXPECT_FALSE(seen->question.intersects(seen->transfer))
        << "the question (" << Text(Place(seen->question)) << ") covers the transfer window ("
        << Text(Place(seen->transfer)) << ")";
    EXPECT_FALSE(seen->modal) << "the question is a modal window";
    EXPECT_FALSE(seen->viewEnabled);
    // NO: still waiting, nothing of the store gone; then the disk takes the note.
    EXPECT_TRUE(Transfer()->InDiskWait());
    EXPECT_EQ(WithoutStatus(SinceMark()).size(), 0u);
    hold.Release();
    ASSERT_TRUE(Settled());
    ExpectFramesStartWith(SinceMark(), StoreSceneFrames(3));
    g_LanguageFlag = 0;
}

INSTANTIATE_TEST_SUITE_P(EnglishAndChinese, DiskQuestionPlaceTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param ? "Chinese" : "English");
                         });

// A YES with the disk still hung lets the store go without its note; a
// second store waits for its own note again and is asked about again; an
// edit reaches the device all the while.
TEST_F(NoteDiskTest, EachTransferIsAskedAboutAndEditsGoMeanwhile) {
    Watchdog watchdog("the window's thread waited for the held disk");
    ASSERT_NO_FATAL_FAILURE(StartWithAShortGate());
    FileSyncHold hold;
    int questions = 0;
    answer = [&](const CMessageBox::Shown& box) {
        questions += box.buttons.size() == 2 ? 1 : 0;
        return CMessageBox::Action::Ok;
    };
    for (int n : {3, 4}) {
        SCOPED_TRACE(n);
        Mark();
        user.Name(QStringLiteral("Stage %1").arg(n));
        view->Presets().LoadOrSaveScene(false, n);
        ASSERT_TRUE(Settled());
        ExpectFramesStartWith(SinceMark(), StoreSceneFrames(n));
        EXPECT_EQ(questions, n - 2);
    }
    const size_t beforeEdit = device.FrameCount();
    WithDeviceLock([&] { view->Data()->GetOut(2)->GetFilter(5)->SetGainCode(245); });
    EXPECT_TRUE(PumpUntil([&] {
        return FramesSince(beforeEdit, [](const sim::SeenFrame& f) {
                   return f.command == 0xA1 && f.group == kGroupOutput && f.channel == 2;
               }) > 0;
    }));
    EXPECT_GE(hold.Waiting(), 1);
    hold.Release();
    EXPECT_TRUE(PumpUntil([&] { return !NoteOnDisk(); }));
}

// The disk takes the note while the question is open: the store goes at
// once, the transfer window no longer says it waits, and the question closes
// unanswered (an answer that comes after it is not taken).
TEST_F(NoteDiskTest, TheNoteReachingTheDiskClosesTheQuestion) {
    Watchdog watchdog("the window's thread waited for the held disk");
    ASSERT_NO_FATAL_FAILURE(StartWithAShortGate());
    FileSyncHold hold;
    bool withdrawn = false;
    int questions = 0;
    Mark();
    answer = [&](const CMessageBox::Shown& box) {
        if (box.buttons.size() != 2) return CMessageBox::Action::Ok;
        ++questions;
        hold.Release();
        EXPECT_TRUE(PumpUntil([&] {
            for (QWidget* w : QApplication::allWidgets())
                if (auto* b = dynamic_cast<CMessageBox*>(w))
                    withdrawn = withdrawn || b->IsWithdrawn();
            return withdrawn && !WithoutStatus(SinceMark()).empty();
        }));
        EXPECT_FALSE(Transfer()->InDiskWait());
        return CMessageBox::Action::Ok;
    };
    user.Name(QStringLiteral("Stage"));
    view->Presets().LoadOrSaveScene(false, 3);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(withdrawn);
    ExpectFramesStartWith(SinceMark(), StoreSceneFrames(3));
}

// The close button while a store waits for the disk (NO answered): the
// program ends as during any transfer, its wait bounded (here short), and
// asks nothing more; nothing of the store has reached the device. The note
// of the store, on disk once the disk answers within the end's bound, makes
// the next start ask about it. Nothing of the store reached the device: it
// holds what it held as the store began, which the first question says (it
// may be that device or another unit with the same data, which nothing it
// reports tells apart), asking whether it is the device the step was cut
// on. This device: then the step's own question, whose NO leaves the device
// as it was; as no frame of the store could have changed any device,
// nothing is held for one that shows it: the note goes.
TEST_F(NoteDiskTest, TheCloseButtonEndsAStoreThatWaitsForTheDisk) {
    Watchdog watchdog("the close button's end waited for the held disk");
    app.m_LinkEnvironment.timings.closeWaitLimit = 300;
    ASSERT_NO_FATAL_FAILURE(StartWithAShortGate());
    const sim::DeviceMemory start = device.Memory();
    auto hold = std::make_unique<FileSyncHold>();
    int questions = 0;
    answer = [&](const CMessageBox::Shown& box) {
        questions += box.buttons.size() == 2 ? 1 : 0;
        return box.buttons.size() == 2 ? CMessageBox::Action::Cancel : CMessageBox::Action::Ok;
    };
    Mark();
    user.Name(QStringLiteral("Stage"));
    view->Presets().LoadOrSaveScene(false, 3);
    ASSERT_TRUE(PumpUntil([&] { return questions == 1; }));
    ASSERT_TRUE(StatusReadsAfter(3));
    // The disk answers once the end waits for its note (the store's and the end's at their syncs).
    std::thread disk([&] {
        EXPECT_TRUE(Eventually([&] { return hold->Waiting() >= 2; }));
        hold->Release();
    });
    view->OnCloseButton();
    disk.join();
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(Seam(*view).HasWorker());
    EXPECT_EQ(WithoutStatus(SinceMark()).size(), 0u) << "frames of the store left";
    EXPECT_EQ(MemoryDifference(device.Memory(), start), "");
    ASSERT_TRUE(NoteOnDisk());

    Restart();
    hold.reset();
    boxes.clear();
    // "This device" (the first button) to which unit it is, NO to the step.
    answer = [](const CMessageBox::Shown& box) {
        return box.buttons.size() == 2 ? CMessageBox::Action::Cancel : CMessageBox::Action::Ok;
    };
    Start();
    ASSERT_TRUE(PumpUntil([&] { return DataShown(view); }));
    ASSERT_TRUE(Settled());
    ASSERT_EQ(boxes.size(), 2u);
    const std::vector<std::string> texts = BoxTexts();
    for (const std::string& text : texts)
        EXPECT_EQ(text.rfind("Storing memory 3 (Stage) was cut short.\n", 0), 0u) << text;
    EXPECT_EQ(boxes[0].buttons.size(), 3);
    EXPECT_NE(texts[0].find(": its master is on; it holds what the device the step was cut on "
                            "held as the step began, and nothing of the step.\nUnits of this "
                            "kind cannot be told apart by what they report.\nIs this the device "
                            "the step was cut on?\n"),
              std::string::npos)
        << texts[0];
    EXPECT_EQ(boxes[1].buttons.size(), 2);
    EXPECT_NE(texts[1].find("\nSend it to the device again?\n"), std::string::npos) << texts[1];
    EXPECT_EQ(MemoryDifference(device.Memory(), start), "");
    EXPECT_TRUE(PumpUntil([&] { return !NoteOnDisk(); }));
}

} // namespace
