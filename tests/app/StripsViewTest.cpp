// What the main view does with its strips, level bar and top bar without a
// device: the current output, levels spread over a link group, speaker types
// chosen on a strip, pasted equalisers, the mix-source warning, the L/R link
// with its question, and the top bar's texts.
#include "app/ShellMessages.h"
#include "controls/ButtonRadio.h"
#include "controls/LinkIndicator.h"
#include "features/outputs/LeftRightLinkDialog.h"
#include "features/outputs/MasterStrip.h"
#include "features/outputs/OutputStrip.h"
#include "model/LinkKeys.h"
#include "model/ModelLock.h"
#include "model/PresetModel.h"
#include "model/SpeakerTypes.h"
#include "pages/output/PositionButtons.h"
#include "platform/Fonts.h"
#include "tests/app/ShellTestSupport.h"
#include "tests/app/ViewSeam.h"
#include "tests/link/MasterReply.h"
#include "tests/link/SessionSeam.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

class StripsViewTest : public ShellTest {
protected:
    void TearDown() override {
        CLeftRightLinkDialog::SetResponder(nullptr);
        ShellTest::TearDown();
        InitParamModel();
    }
    COutputStrip* StripOf(int i) { return dynamic_cast<COutputStrip*>(view->StripRow().Strip(i)); }
    // A type chosen in output i's popup, handled once the choice has run its course.
    void ChooseType(int i, int type) {
        StripOf(i)->OnSpeakerTypeCommand(4100 + type);
        QCoreApplication::sendPostedEvents();
    }
    COutputChannel* Out(int i) { return view->Data()->GetOut(i); }
    CSpeakerTypes& TypeTable() { return view->Data()->SpeakerTypes(); }
    int CurrentOutput() const { return view->Data()->Editor().currentOutput; }
    void SetTypes(const std::vector<int>& types) {
        TypeTable().Reset();
        for (int i = 0; i < 12; ++i)
            TypeTable().SetOutputByte(i, i < int(types.size()) ? types[i] : 0);
        TypeTable().Recompute();
    }
    // Answers the L/R link question with a direction (-1: Cancel).
    void AnswerLinkQuestion(int direction) {
        CLeftRightLinkDialog::SetResponder([this, direction](CLeftRightLinkDialog& d) {
            ++questions;
            if (direction < 0) return CLeftRightLinkDialog::IDCANCEL;
            (direction ? d.RightToLeft() : d.LeftToRight())->click();
            return CLeftRightLinkDialog::IDOK;
        });
    }
    void Press(int id) { view->SendMessage(WM_COMMAND, static_cast<WPARAM>(id), 0); }
    // The master record as the device's reply brings it, its volume word
    // (and switch) given: a load through its owner, which sends nothing.
    void LoadMaster(int word, int on = -1) {
        MasterRecord master = g_DeviceRecords.Master();
        PutU16(master.data(), static_cast<uint16_t>(word));
        if (on >= 0) master[kMasterOnByte] = static_cast<uint8_t>(on);
        TakeMasterAsTheDeviceReplies(master);
    }

    int questions = 0;
};

// ---------------------------------------------------------------------------
// The current output
// ---------------------------------------------------------------------------

TEST_F(StripsViewTest, SelectingAnOutputMovesTheMarksAndKeepsItsGroupSelected) {
    Start();
    SetLinkKey(5, 0); // outputs 0 and 5 are linked
    auto selected = [this] {
        std::vector<int> on;
        for (int i = 0; i < 12; ++i)
            if (view->StripRow().Strip(i)->IsCaptionChecked() &&
                view->StripRow().Strip(i)->IsSelected())
                on.push_back(i);
        return on;
    };
    // A click on a strip's caption, handled once the click has run its course.
    auto clickCaption = [this](int output) {
        StripOf(output)->CaptionButton()->click();
        QCoreApplication::sendPostedEvents();
    };
    clickCaption(5);
    EXPECT_EQ(CurrentOutput(), 5);
    EXPECT_THAT(selected(), ::testing::ElementsAre(0, 5));
    // The current output again: nothing.
    clickCaption(5);
    EXPECT_EQ(CurrentOutput(), 5);
    EXPECT_THAT(selected(), ::testing::ElementsAre(0, 5));
    view->Outputs().RequestOutput(3); // the mix page's request
    EXPECT_EQ(CurrentOutput(), 5);
    EXPECT_TRUE(PumpUntil([this] { return CurrentOutput() == 3; }));
    EXPECT_THAT(selected(), ::testing::ElementsAre(3));
    // The position button of output 3's type (18, rear right full range) is checked.
    EXPECT_EQ(view->Outputs().PositionButtons()->Button(18)->GetCheck(), 1);
    EXPECT_EQ(view->Outputs().PositionButtons()->Button(6)->GetCheck(), 0);
    // A click on a strip's caption goes the same way.
    StripOf(1)->CaptionButton()->click();
    ASSERT_TRUE(PumpUntil([this] { return CurrentOutput() == 1; }));
}

// ---------------------------------------------------------------------------
// Levels
// ---------------------------------------------------------------------------

TEST_F(StripsViewTest, ALevelSpreadsOverTheLinkGroupWithinItsRange) {
    struct Case {
        const char* what;
        int gains[3]; // outputs 2, 5 and 7, linked
        int level;    // for output 2
        int want[3];
    };
    const Case cases[] = {
        {"up 30", {300, 400, 100}, 330, {330, 430, 130}},
        {"up 30 stops at 600", {300, 590, 100}, 330, {330, 600, 130}},
        {"down 50 stops at 0", {300, 400, 10}, 250, {250, 350, 0}},
        {"the same level moves nothing", {300, 590, 10}, 300, {300, 590, 10}},
        {"all the way up", {0, 300, 600}, 600, {600, 600, 600}},
    };
    Start();
    const int outputs[3] = {2, 5, 7};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int k = 0; k < 3; ++k) {
            Out(outputs[k])->SetGain(static_cast<int16_t>(c.gains[k]));
            Out(outputs[k])->SetOutputOn(0);
        }
        ASSERT_TRUE(view->ShownPages().RefreshAllPages()); // the page shows the levels
        SetLinkKey(5, 2);
        SetLinkKey(7, 2);
        view->Outputs().OnOutputLevel(2, c.level);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(Out(outputs[k])->GetGain(), c.want[k]) << outputs[k];
            EXPECT_EQ(view->StripRow().Strip(outputs[k])->m_LevelValue, c.want[k]) << outputs[k];
        }
        // Only the output itself is switched on, and only by a change.
        EXPECT_EQ(Out(2)->GetOutputOn(), c.level != c.gains[0] ? 1 : 0);
        EXPECT_EQ(Out(5)->GetOutputOn(), 0);
        // An output outside the group stays.
        EXPECT_EQ(Out(3)->GetGain(), 600);
    }
}

TEST_F(StripsViewTest, TheMasterStripsMinusAndPlusStopAtTheirBounds) {
    Start();
    auto* strip = dynamic_cast<CMasterStrip*>(view->StripRow().LevelBar());
    ASSERT_NE(strip, nullptr);
    struct Case {
        int from;
        bool plus;
        int word;
    };
    const Case cases[] = {{66, true, 66}, {65, true, 66}, {0, false, 0}, {1, false, 0}};
    for (const Case& c : cases) {
        LoadMaster(c.from, 0); // muted: a volume change switches the master on
        view->StripRow().RefreshMasterControls();
        EXPECT_TRUE(strip->IsMuteChecked());
        view->Timers().Fire(CConnectionFeature::kEditGuardTimer);
        ASSERT_FALSE(view->Connection().StatusWaits());
        (c.plus ? strip->PlusButton() : strip->MinusButton())->click();
        QCoreApplication::sendPostedEvents(); // the strip's report reaches the view
        EXPECT_EQ(g_DeviceRecords.MasterVolume(), c.word);
        EXPECT_EQ(strip->GetValue(), c.word);
        EXPECT_TRUE(view->Connection().StatusWaits());
        // Not connected: nothing waits to be sent.
        EXPECT_FALSE(view->Data()->Requests().IsMasterAsked());
        if (c.word != c.from) {
            EXPECT_EQ(g_DeviceRecords.MasterOn(), 1);
            EXPECT_FALSE(strip->IsMuteChecked());
        }
    }
    EXPECT_EQ(strip->Field()->text(), QStringLiteral("OFF"));
}

// The strip's report carries its volume: a status report that shows the
// device's volume again before the report is handled loses nothing.
TEST_F(StripsViewTest, TheMasterRecordTakesTheVolumeTheStripReported) {
    Start();
    auto* strip = dynamic_cast<CMasterStrip*>(view->StripRow().LevelBar());
    ASSERT_NE(strip, nullptr);
    LoadMaster(30);
    view->StripRow().RefreshMasterControls();
    strip->PlusButton()->click();
    EXPECT_EQ(strip->GetValue(), 31);
    view->StripRow().RefreshMasterControls(); // the device's 30, before the report
    EXPECT_EQ(strip->GetValue(), 30);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(g_DeviceRecords.MasterVolume(), 31);
}

TEST_F(StripsViewTest, AMasterWordOutsideItsRangeShowsAsZeroDecibels) {
    Start();
    for (int word : {67, 600, -1, -32768, 32767}) {
        SCOPED_TRACE(word);
        LoadMaster(word);
        boxes.clear();
        ASSERT_TRUE(view->ShownPages().RefreshAllPages());
        EXPECT_EQ(g_DeviceRecords.MasterVolume(), 60);
        EXPECT_EQ(view->StripRow().LevelBar()->GetValue(), 60);
        // Shown straight away: the strip asks nothing.
        EXPECT_TRUE(boxes.empty());
        // The status reports' refresh of the master shows 60 too.
        LoadMaster(word);
        view->StripRow().RefreshMasterControls();
        EXPECT_EQ(view->StripRow().LevelBar()->GetValue(), 60);
        EXPECT_TRUE(boxes.empty());
    }
}

// ---------------------------------------------------------------------------
// Speaker types
// ---------------------------------------------------------------------------

TEST_F(StripsViewTest, AChosenTypeChangesTheTablesTheMapTheStripAndTheCrossover) {
    Start(); // types the popups offer from the start-up map
    struct Case {
        int output;
        int type;
        const char* caption;
        int highPass, lowPass;
        int mixFirst;
    };
    const Case cases[] = {
        {4, 20, "C-Woofer", 70, 320, 0},
        {9, 0, "NULL", 20, 20000, 1}, // the right subwoofer goes
        {5, 19, "C-Tweeter", 3400, 20000, 0},
        {4, 0, "NULL", 20, 20000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        ChooseType(c.output, c.type);
        EXPECT_EQ(TypeTable().OutputByte(c.output), c.type);
        EXPECT_EQ(g_DeviceRecords.OutputType(c.output), c.type); // the map the device is sent
        EXPECT_EQ(g_MixItemsFirst.load(), c.mixFirst);
        EXPECT_EQ(StripOf(c.output)->SpeakerTypeText().toStdString(), c.caption);
        EXPECT_EQ(Out(c.output)->GetSpeakerType(), c.type);
        EXPECT_EQ(Out(c.output)->GetHighPass()->GetFreq(), c.highPass);
        EXPECT_EQ(Out(c.output)->GetLowPass()->GetFreq(), c.lowPass);
        if (c.type) {
            EXPECT_EQ(TypeTable().State(c.type), kTypeHeld);
            EXPECT_TRUE(view->Outputs().PositionButtons()->Button(c.type)->isVisibleTo(
                view->Outputs().PositionButtons()));
            EXPECT_EQ(view->Outputs().PositionButtons()->Button(c.type)->GetUserData(), c.output);
        }
    }
    // The table is what a fresh computation from the types gives.
    const CSpeakerTypes::States now = TypeTable().AllStates();
    const OutputTypeBytes bytes = TypeTable().OutputBytes();
    SetTypes({bytes.begin(), bytes.end()});
    EXPECT_EQ(TypeTable().AllStates(), now);
    // The released right subwoofer's button is gone.
    EXPECT_FALSE(view->Outputs().PositionButtons()->Button(23)->isVisibleTo(
        view->Outputs().PositionButtons()));
}

TEST_F(StripsViewTest, TypeBytesAbove24FromTheDeviceCountAsNoTypeButStayInTheMap) {
    Start();
    {
        DeviceLockGuard lock(g_DeviceLock);
        const uint8_t map6[8] = {40, 6, 40, 0, 255, 0, 0, 0};
        g_DeviceRecords.StoreRecord(kRecordOutputMapA, map6, sizeof map6);
        std::vector<uint8_t> map7 = g_DeviceRecords.Record(kRecordOutputMapB);
        std::fill(map7.begin(), map7.begin() + 4, 0);
        g_DeviceRecords.StoreRecord(kRecordOutputMapB, map7.data(), map7.size());
    }
    view->Outputs().ApplyMapFromDevice(0);
    // Two equal bytes above 24 are no duplicates: nothing is cleared or sent.
    EXPECT_EQ(g_DeviceRecords.OutputType(0), 40);
    EXPECT_EQ(g_DeviceRecords.OutputType(2), 40);
    EXPECT_EQ(g_DeviceRecords.OutputType(4), 255);
    EXPECT_EQ(TypeTable().OutputByte(0), 40);
    EXPECT_EQ(TypeTable().OutputType(0), 0);
    EXPECT_EQ(TypeTable().State(0), kTypeHeld); // some output has no type
    EXPECT_EQ(TypeTable().OutputSide(0), -1);
    EXPECT_FALSE(TypeTable().HasPairs());
    SetTypes({40});
    EXPECT_FALSE(TypeTable().AnyOutputTyped());
    // The strip shows no type; no position button stands for it.
    view->StripRow().Strip(0)->UpdateCaption();
    EXPECT_EQ(StripOf(0)->SpeakerTypeText(), QStringLiteral("NULL"));
    view->Outputs().PositionButtons()->ShowPositionButtons();
    for (int t = 1; t <= 24; ++t)
        EXPECT_FALSE(view->Outputs().PositionButtons()->Button(t)->isVisibleTo(
            view->Outputs().PositionButtons()));
    // The user's choice replaces the byte.
    ChooseType(0, 2);
    EXPECT_EQ(g_DeviceRecords.OutputType(0), 2);
}

// ---------------------------------------------------------------------------
// Equalisers
// ---------------------------------------------------------------------------

TEST_F(StripsViewTest, APasteOntoATweeterKeepsItsCrossoverUsable) {
    Start();
    SetTypes({0, 0, 0, 0, 1, 3}); // output 4 a tweeter, output 5 a woofer
    // Output 0: a high-pass at 10 Hz switched off, a low-pass at 15 Hz, band 3 at +5 dB.
    const uint8_t crossover[8] = {10, 0, 1, 8, 15, 0, 1, 1};
    {
        DeviceLockGuard lock(g_DeviceLock);
        Out(0)->LoadCrossover(crossover);
        Out(0)->GetFilter(3)->SetGainCode(250);
    }
    struct Case {
        int to;
        int highPass, highSlope, lowPass;
    };
    const Case cases[] = {{4, 20, 1, 20000}, {5, 10, 8, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        view->Outputs().PasteOutputEq(0, c.to);
        EXPECT_EQ(Out(c.to)->GetHighPass()->GetFreq(), c.highPass);
        EXPECT_EQ(Out(c.to)->GetHighPass()->GetSlope(), c.highSlope);
        EXPECT_EQ(Out(c.to)->GetLowPass()->GetFreq(), c.lowPass);
        EXPECT_EQ(Out(c.to)->GetFilter(3)->GetGainCode(), 250);
    }
}

// ---------------------------------------------------------------------------
// Sources
// ---------------------------------------------------------------------------

TEST_F(StripsViewTest, TheMixSourceAvailabilityTable) {
    // Rows: input source 0..6; columns: mix source 0..6 (1: not available).
    const int table[7][7] = {
        {1, 0, 1, 0, 1, 1, 1}, {0, 1, 0, 1, 0, 0, 1}, {1, 0, 1, 0, 1, 1, 1}, {0, 1, 0, 1, 0, 0, 1},
        {1, 0, 1, 0, 1, 1, 1}, {1, 0, 1, 0, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0},
    };
    for (int s = 0; s < 7; ++s)
        for (int m = 0; m < 7; ++m)
            EXPECT_EQ(CSourcesFeature::MixSourceUnavailable(s, m), table[s][m]) << s << "," << m;
    // Codes above 6 count as 6.
    EXPECT_EQ(CSourcesFeature::MixSourceUnavailable(0, 255), 1);
    EXPECT_EQ(CSourcesFeature::MixSourceUnavailable(200, 0), 0);

    Start();
    struct Case {
        int input, mix;
        bool linked; // the link to the device is up
        bool synced; // the link's data is complete (not while a recall runs)
        bool unavailable, shown, struck, red; // unavailable: the table's rule
    };
    const Case cases[] = {
        {0, 0, true, true, true, true, true, true},      // optical with optical
        {0, 3, true, true, false, false, false, false},  // optical with AUX
        {1, 6, true, true, true, false, false, true},    // unavailable, but "OFF" shows no warning
        {6, 0, true, true, false, false, false, false},  // no input source
        {0, 0, true, false, true, true, true, true},     // a recall under way: still the device's
        {0, 0, false, false, true, false, false, false}, // no device: nothing tells of one
        {0, 0, false, true, true, false, false, false},  // a link just lost, still synced
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.input << "," << c.mix << "," << c.linked << "," << c.synced);
        {
            DeviceLockGuard lock(g_DeviceLock);
            g_DeviceRecords.SetActiveSource(static_cast<uint8_t>(c.input));
            g_DeviceRecords.SetSecondSource(static_cast<uint8_t>(c.mix));
        }
        Seam(*view).SetConnected(c.linked);
        g_DeviceSynced = c.synced ? 1 : 0;
        view->Sources().UpdateMixSourceWarning();
        EXPECT_EQ(CSourcesFeature::MixSourceUnavailable(c.input, c.mix), c.unavailable ? 1 : 0);
        EXPECT_EQ(view->TopBar().StateButton(CTopBar::IDC_MIX_WARNING)->isVisibleTo(view), c.shown);
        const CDropListButton::Shown look = view->TopBar().MixSourceList()->Current();
        EXPECT_EQ(look.font == CDropListButton::FontKind::StruckOut, c.struck);
        EXPECT_EQ(look.textColor == QColor(255, 0, 0), c.red);
    }
    Seam(*view).SetConnected(false);
}

// The warning shows whole and leaves every other control of the window,
// the preset name above all, uncovered.
TEST_F(StripsViewTest, TheMixSourceWarningCoversNoOtherControl) {
    Start();
    {
        DeviceLockGuard lock(g_DeviceLock);
        g_DeviceRecords.SetActiveSource(0);
        g_DeviceRecords.SetSecondSource(0);
    }
    Seam(*view).SetConnected(true); // as with the device's data
    view->Sources().UpdateMixSourceWarning();
    QWidget* badge = view->TopBar().StateButton(CTopBar::IDC_MIX_WARNING);
    ASSERT_TRUE(badge->isVisibleTo(view));
    EXPECT_TRUE(view->rect().contains(badge->geometry()));
    int others = 0;
    for (QWidget* w : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w == badge || !w->isVisibleTo(view)) continue;
        ++others;
        EXPECT_FALSE(badge->geometry().intersects(w->geometry())) << w->objectName().toStdString();
    }
    EXPECT_GT(others, 20);
    Seam(*view).SetConnected(false);
}

// ---------------------------------------------------------------------------
// The left/right link
// ---------------------------------------------------------------------------

TEST_F(StripsViewTest, WithoutLeftRightPairsTheLinkSaysSoAndStaysOff) {
    Start();
    struct Case {
        int language;
        const char* text;
        const char* caption;
    };
    const Case cases[] = {{0, "No link L&R output !", "Prompting"},
                          {1, "没有左右通道可以联调!", "提示"}};
    for (const Case& c : cases) {
        SetTypes({19, 24}); // centre and mono subwoofer only
        g_LanguageFlag = c.language;
        boxes.clear();
        AnswerLinkQuestion(0);
        Press(CTopBar::IDC_LR_LINK);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text.toStdString(), c.text);
        EXPECT_EQ(boxes[0].caption.toStdString(), c.caption);
        EXPECT_EQ(boxes[0].autoCloseMs, 0);
        EXPECT_EQ(questions, 0);
        EXPECT_EQ(view->Data()->LinkSwitches().lrLinkOn, 0);
        EXPECT_EQ(view->Data()->LinkSwitches().active, 0);
        EXPECT_EQ(view->TopBar().StateButton(CTopBar::IDC_LR_LINK)->GetCheck(), 0);
    }
}

TEST_F(StripsViewTest, TheLeftRightLinkCopiesEachPairInTheChosenDirection) {
    // Start-up types: 6 and 12 on outputs 0 and 1, 15 and 18 on 2 and 3,
    // 22 and 23 on 8 and 9.
    Start();
    struct Case {
        int direction;
        int source, target; // of the pair on outputs 0 and 1
    };
    const Case cases[] = {{0, 0, 1}, {1, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        {
            DeviceLockGuard lock(g_DeviceLock);
            Out(0)->GetFilter(0)->SetGainCode(150);
            Out(1)->GetFilter(0)->SetGainCode(260);
            Out(2)->GetFilter(5)->SetGainCode(230);
        }
        const int sourceGain = Out(c.source)->GetFilter(0)->GetGainCode();
        AnswerLinkQuestion(c.direction);
        Press(CTopBar::IDC_LR_LINK);
        EXPECT_EQ(Out(c.target)->GetFilter(0)->GetGainCode(), sourceGain);
        EXPECT_EQ(Out(c.source)->GetFilter(0)->GetGainCode(), sourceGain);
        EXPECT_EQ(LinkKeyOf(c.target), c.source);
        EXPECT_EQ(LinkKeyOf(c.source), c.source);
        // The other pairs too.
        EXPECT_EQ(LinkKeyOf(c.direction ? 2 : 3), c.direction ? 3 : 2);
        EXPECT_EQ(LinkKeyOf(c.direction ? 8 : 9), c.direction ? 9 : 8);
        EXPECT_EQ(view->Data()->LinkSwitches().lrLinkOn, 1);
        EXPECT_EQ(view->Data()->LinkSwitches().active, 1);
        EXPECT_EQ(ParamImage()[kOutputBlockOffset + kOutLockMarkByte], 1);
        EXPECT_EQ(view->TopBar().StateButton(CTopBar::IDC_LR_LINK)->GetCheck(), 1);
        for (int i = 0; i < 12; ++i)
            EXPECT_FALSE(view->StripRow().Strip(i)->IsSpeakerTypeEnabled()) << i;
        // The current output 0 and its partner are selected.
        EXPECT_TRUE(view->StripRow().Strip(1)->IsSelected());

        // Off again: every key its own, the type buttons back, the byte 0.
        Press(CTopBar::IDC_LR_LINK);
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(LinkKeyOf(i), i);
            EXPECT_TRUE(view->StripRow().Strip(i)->IsSpeakerTypeEnabled()) << i;
            EXPECT_EQ(view->StripRow().Strip(i)->IsSelected(), i == CurrentOutput()) << i;
        }
        EXPECT_EQ(view->Data()->LinkSwitches().lrLinkOn, 0);
        EXPECT_EQ(view->Data()->LinkSwitches().active, 0);
        EXPECT_EQ(ParamImage()[kOutputBlockOffset + kOutLockMarkByte], 0);
        EXPECT_EQ(view->TopBar().StateButton(CTopBar::IDC_LR_LINK)->GetCheck(), 0);
    }
    EXPECT_EQ(questions, 2);
}

// While the link is on, no strip's speaker-type button looks usable, the
// pointer passing, pressing and leaving changes nothing, and no popup opens.
TEST_F(StripsViewTest, WhileTheLinkIsOnTheTypeButtonsLookDisabledWhateverThePointerDoes) {
    Start();
    QWidget* window = view->window();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    AnswerLinkQuestion(0);
    Press(CTopBar::IDC_LR_LINK);
    ASSERT_EQ(view->Data()->LinkSwitches().lrLinkOn, 1);
    int popups = 0;
    COutputStrip::SetPopupChooser([&](QMenu&, const QPoint&) {
        ++popups;
        return 0;
    });
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        CStateButton* b = StripOf(i)->SpeakerTypeButton();
        ASSERT_FALSE(b->isEnabled());
        const QImage disabled = b->grab().toImage();
        // The face at the left edge, clear of the caption, is not the enabled one.
        b->setEnabled(true);
        const QImage enabled = b->grab().toImage();
        b->setEnabled(false);
        const QPoint edge(3, disabled.height() / 2);
        EXPECT_NE(disabled.pixel(edge), enabled.pixel(edge))
            << (StripOf(i)->IsSelected() ? "selected" : "not selected") << ": looks usable";

        const QPoint centre = b->mapTo(window, b->rect().center());
        QTest::mouseMove(window, centre - QPoint(30, 0));
        QTest::mouseMove(window, centre);
        QTest::mousePress(window, Qt::LeftButton, {}, centre);
        EXPECT_TRUE(b->grab().toImage() == disabled) << "pressed";
        QTest::mouseRelease(window, Qt::LeftButton, {}, centre);
        QTest::mouseMove(window, centre + QPoint(2, 1));
        EXPECT_TRUE(b->grab().toImage() == disabled) << "pointer over it";
        QTest::mouseMove(window, QPoint(5, 5));
        EXPECT_TRUE(b->grab().toImage() == disabled) << "pointer gone";
    }
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(popups, 0);
    COutputStrip::SetPopupChooser(nullptr);
}

TEST_F(StripsViewTest, CancellingTheLinkQuestionChangesNothing) {
    Start();
    const int gain1 = Out(1)->GetFilter(0)->GetGainCode();
    AnswerLinkQuestion(-1);
    Press(CTopBar::IDC_LR_LINK);
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(view->Data()->LinkSwitches().lrLinkOn, 0);
    EXPECT_EQ(view->Data()->LinkSwitches().active, 0);
    EXPECT_EQ(ParamImage()[kOutputBlockOffset + kOutLockMarkByte], 0);
    EXPECT_EQ(Out(1)->GetFilter(0)->GetGainCode(), gain1);
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(view->StripRow().Strip(i)->IsSpeakerTypeEnabled());
}

// ---------------------------------------------------------------------------
// The system records and the device lock
// ---------------------------------------------------------------------------

TEST_F(StripsViewTest, WritesOfTheSystemRecordsWaitForTheDeviceLock) {
    Start();
    struct Case {
        const char* what;
        std::function<uint8_t()> byte; // read under the lock
        std::function<void()> act;
    };
    const auto master = [](int byte) {
        return [byte] { return g_DeviceRecords.Master()[static_cast<size_t>(byte)]; };
    };
    const auto record = [](SystemRecord record, int byte) {
        return [record, byte] { return g_DeviceRecords.Record(record)[static_cast<size_t>(byte)]; };
    };
    auto* levelBar = dynamic_cast<CMasterStrip*>(view->StripRow().LevelBar());
    const Case cases[] = {
        {"a load's master word out of range", master(0),
         [this] { view->ShownPages().RefreshAllPages(); }},
        {"the master strip's volume", master(0),
         [levelBar] {
             // The volume the strip reports, as it reaches the user's master.
             levelBar->SetValue(30);
             levelBar->PostValue();
             QCoreApplication::sendPostedEvents(levelBar, QEvent::MetaCall);
         }},
        {"the master mute", master(kMasterOnByte), [levelBar] { levelBar->OnOnOffButton(); }},
        {"the input source", record(kRecordSources, kSourceActiveByte),
         [this] { view->Sources().OnInputSourceChoice(0); }},
        {"the mix source", record(kRecordSourceSetup, kSecondSourceByte),
         [this] { view->Sources().OnMixSourceChoice(3); }},
        {"the bridge switch", record(kRecordSourceSetup, kBridgeModeByte),
         [this] { view->Sources().OnBridgeModeButton(); }},
        {"a speaker type", record(kRecordOutputMapA, 4),
         [this] { view->Outputs().OnSpeakerTypeChosen(4, 19); }},
        {"a mode page", record(kRecordPageTable, kModeCurrentPageByte),
         [this] { view->TopBar().OnModePageButton(2); }},
    };
    LoadMaster(200); // as a load may leave it
    // No other thread takes the lock meanwhile: the module's probe rests.
    SessionOf(*view).Finder().StopWatchingModule(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint8_t before = WithDeviceLock([&] { return c.byte(); });
        std::atomic<bool> locked{false};
        std::atomic<bool> acted{false};
        uint8_t seenWhileLocked = 0;
        // The link worker's part: it holds the lock until this thread waits
        // for it (or has acted without it), and reads the byte just before it
        // lets go.
        std::thread worker([&] {
            DeviceLockGuard lock(g_DeviceLock);
            locked = true;
            EXPECT_TRUE(Eventually([&] { return g_DeviceLock.Waiting() > 0 || acted.load(); }));
            seenWhileLocked = c.byte();
        });
        while (!locked)
            std::this_thread::yield();
        c.act();
        acted = true;
        worker.join();
        EXPECT_EQ(seenWhileLocked, before);
        EXPECT_NE(WithDeviceLock([&] { return c.byte(); }), before);
    }
}

// Once the screen's signal has been handled.
TEST_F(StripsViewTest, ANewWorkAreaOfTheDesktopPutsTheTitleBack) {
    Start();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    view->window()->setWindowTitle(QStringLiteral("other"));
    emit screen->availableGeometryChanged(screen->availableGeometry());
    EXPECT_EQ(view->window()->windowTitle(), QStringLiteral("other"));
    QApplication::processEvents();
    EXPECT_EQ(view->window()->windowTitle(), QString::fromUtf8(g_ProductTitle));
}

// ---------------------------------------------------------------------------
// The top bar
// ---------------------------------------------------------------------------

TEST_F(StripsViewTest, ThePresetNameAndTheStatusShowWholeInsideTheTopBar) {
    Start();
    const QRect levelBar = view->StripRow().LevelBar()->geometry();
    QWidget* name = view->TopBar().StateButton(CTopBar::IDC_PRESET_NAME);
    CLinkStateText* status = view->TopBar().LinkStatus();
    const QFont nameFont = platform::ArialFont(20, 400);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics statusMetrics(status->font());
    for (QWidget* w : {name, static_cast<QWidget*>(status)}) {
        SCOPED_TRACE(w->objectName().toStdString());
        // In the top row, clear of the level bar, the strips and the other buttons.
        EXPECT_LE(w->geometry().bottom(), levelBar.top() - 1);
        EXPECT_GE(w->geometry().top(), 0);
        EXPECT_FALSE(w->geometry().intersects(levelBar));
        for (QWidget* other : view->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (other == w || !other->isVisibleTo(view) || other == view->TopBar().PageArea())
                continue;
            EXPECT_FALSE(w->geometry().intersects(other->geometry()))
                << other->objectName().toStdString();
        }
    }
    // The names the program shows and one of the longest a user gives fit
    // after the indent; the font fits the height.
    for (const char* text :
         {"Preset 1", "Preset 6", "Custom", "自定义", "Living Room 12", "前门左右声道设置"}) {
        EXPECT_LE(nameMetrics.horizontalAdvance(QString::fromUtf8(text)) + 8, name->width())
            << text;
    }
    EXPECT_LE(nameMetrics.height(), name->height());
    for (const char* text :
         {"Connected device", "Not connected devices", "已连接设备", "未连接设备"}) {
        EXPECT_LE(statusMetrics.horizontalAdvance(QString::fromUtf8(text)), status->width() - 20)
            << text;
    }
    EXPECT_LE(statusMetrics.height(), status->height());
}

} // namespace
