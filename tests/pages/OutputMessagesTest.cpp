// The output page's messages: the graph's notices with and without its
// released flag, the sliders, the EQ-mode and EQ-reset questions, the
// joint-debug result with its frames, paste, the band focus request, the
// page button and the hidden high-pass frequency list.
#include "controls/ControlTimer.h"
#include "tests/pages/OutputPageTestSupport.h"

#include <QMouseEvent>

namespace {

using namespace pagetest;

// Counts the graph's notices the page receives.
class NoticeCountingPage : public COutputPage {
public:
    // Replaces the graph's band handler after the base setup, so each notice from the graph is
    // counted and then handled by ApplyGraphBand as usual; the handler's second argument is
    // ignored.
    void SetChannelArray(CPresetModel* data) override {
        COutputPage::SetChannelArray(data);
        Graph()->SetBandHandler([this](int band, int) {
            ++notices;
            ApplyGraphBand(band);
        });
    }
    // Reset by the test just before each release, so it counts only the notices that one release
    // produces.
    int notices = 0;
};

// ---------------------------------------------------------------------------
// The graph
// ---------------------------------------------------------------------------

TEST_F(OutputPageTest, EveryGraphCodeWithAndWithoutTheReleasedFlag) {
    // While this object lives, the graph's notice timer advances only when the test calls Fire(),
    // so the number of ticks is exact.
    ControlTimer::ManualTime manual; // the graph's 200 ms timer ticks by hand
    // A page of its own, built the same way as the fixture's, so the counting handler is in place
    // before the graph can send anything.
    NoticeCountingPage counting;
    counting.resize(1275, 607);
    counting.SetHosts(&host, &host, &host, &host);
    counting.SetChannelArray(data.get());
    counting.RefreshAll();
    counting.show();
    counting.activateWindow();
    // The focus checks below need an active window; without one QApplication::focusWidget() stays
    // null.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&counting));
    CEqGraph* graph = counting.Graph();
    // Turns the focused widget into its control id, so it can be compared with the page's field
    // ids.
    const auto focused = [] { return ControlId(QApplication::focusWidget()); };

    // Codes 0 to 30 are the bands, 31 the high-pass and 32 the low-pass; the field each code
    // should reach is worked out just below.
    for (int code = 0; code <= 32; ++code) {
        SCOPED_TRACE(code);
        const int field = code == 31   ? COutputPage::IDC_HPF_FREQ
                          : code == 32 ? COutputPage::IDC_LPF_FREQ
                                       : COutputPage::kBandGain + code;
        // Without the flag: the page takes the values, the focus stays.
        counting.FocusField(COutputPage::IDC_LEVEL);
        // Only bands have a gain: code 5, for example, gets 215, which the field should show as
        // its value, so each band's check uses a different number.
        if (code < 31) WithDeviceLock([&] { Band(0, code).SetGainCode(210 + code); });
        // A direct call stands for a notice without the released flag: the values and the
        // highlight move, but the focus must stay on the level field.
        counting.ApplyGraphBand(code);
        EXPECT_EQ(focused(), COutputPage::IDC_LEVEL);
        EXPECT_EQ(counting.Bands().HighlightedField(), counting.Controls().Field(field));
        if (code < 31) {
            EXPECT_EQ(counting.Controls().Field(field)->GetValue(), 210 + code);
        }
        // A release: exactly one more notice, which moves the focus to the field.
        graph->Redraw(code);
        QTest::mouseRelease(graph, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        ASSERT_TRUE(graph->IsReleased());
        // Four ticks, yet exactly one notice: the flag is spent by the first one, and
        // processEvents lets any queued focus change run before the checks.
        counting.notices = 0;
        for (int tick = 0; tick < 4; ++tick) {
            graph->NotifyTimer().Fire();
            QApplication::processEvents();
        }
        EXPECT_EQ(counting.notices, 1);
        // The notice clears the flag, so a later notice without a release would leave the focus
        // alone again.
        EXPECT_FALSE(graph->IsReleased());
        EXPECT_EQ(focused(), field);
    }
    // Codes outside 0..32 do nothing.
    counting.FocusField(COutputPage::IDC_LEVEL);
    // 33 is one past the low-pass code; the focus staying put shows that the call returns without
    // moving anything.
    counting.ApplyGraphBand(33);
    EXPECT_EQ(focused(), COutputPage::IDC_LEVEL);
}

TEST_F(OutputPageTest, TheCrossoverOnTheGraphSpreadsToTheLinkedOutputs) {
    // Output 4 gets key 0, the same key as output 0, while outputs 5 and 6 keep their own keys.
    g_LinkKey[4] = 0;
    WithDeviceLock([&] {
        Out(0).GetHighPass()->SetFreq(250, 1);
        Out(0).GetLowPass()->SetFreq(3000, 1);
    });
    // Codes 31 and 32 read output 0's crossover from the model and copy it to every output with
    // the same key.
    page->ApplyGraphBand(31);
    page->ApplyGraphBand(32);
    EXPECT_EQ(Out(4).GetHighPass()->GetFreq(), 250);
    EXPECT_EQ(Out(4).GetLowPass()->GetFreq(), 3000);
    EXPECT_EQ(Text(COutputPage::IDC_HPF_FREQ), "250Hz");
    EXPECT_EQ(Text(COutputPage::IDC_LPF_FREQ), "3000Hz");
    // The last code applied, 32, is the band left selected on the graph.
    EXPECT_EQ(page->Graph()->GetSelectedBand(), 32);
    // The unlinked outputs are untouched: outputs 5 and 6 still agree with each other.
    EXPECT_EQ(Out(5).GetHighPass()->GetFreq(), data->GetOut(6)->GetHighPass()->GetFreq());
}

// ---------------------------------------------------------------------------
// Sliders
// ---------------------------------------------------------------------------

TEST_F(OutputPageTest, TheLevelSliderMovingAndMovedPostsTheLevelToTheView) {
    // Shown and active so the focus check after the slider moves has a focused widget to read.
    page->show();
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    page->Controls().Slider(COutputPage::IDC_LEVEL_SLIDER)->SetPos(450);
    // Both messages carry the slider's position; each one posts a level entry to the view, in
    // order.
    platform::SendMessage(page.get(), WM_SLIDER_MOVING, COutputPage::IDC_LEVEL_SLIDER, 450);
    page->Controls().Slider(COutputPage::IDC_LEVEL_SLIDER)->SetPos(600);
    platform::SendMessage(page.get(), WM_SLIDER_MOVED, COutputPage::IDC_LEVEL_SLIDER, 600);
    EXPECT_EQ(Handed(), (std::vector<std::string>{"level 0 450", "level 0 600"}));
    // Level codes are tenths of a dB above -60 dB: 600 is 0.0 dB and 450 would be -15.0 dB.
    EXPECT_EQ(Text(COutputPage::IDC_LEVEL), "0.0dB");
    EXPECT_EQ(ControlId(QApplication::focusWidget()), COutputPage::IDC_LEVEL);
    // The page marks index 0 of the host's modified flags.
    EXPECT_EQ(host.modified[0], 1);
    // The field: the slider follows and the view hears of it.
    Type(COutputPage::IDC_LEVEL, "-20.0");
    // Typing -20.0 dB gives 600 - 200 = 400 on the slider, and the view is told of the same code.
    EXPECT_EQ(page->Controls().Slider(COutputPage::IDC_LEVEL_SLIDER)->GetPos(), 400);
    EXPECT_EQ(Handed().back(), "level 0 400");
}

// ---------------------------------------------------------------------------
// EQ mode and EQ reset
// ---------------------------------------------------------------------------

TEST_F(OutputPageTest, TheEqModeQuestionAnsweredBothWays) {
    // Every box answers Cancel, which the page takes as No.
    Boxes boxes(CMessageBox::Action::Cancel);
    Command(COutputPage::IDC_EQ_MODE);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Whether the P.EQ Mode convert to G.EQ Mode?"));
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Prompting"));
    // Declined: the mode button, the model's mode and the reset count are all unchanged.
    EXPECT_EQ(page->Controls().PictureButton(COutputPage::IDC_EQ_MODE)->GetCheck(), 0);
    EXPECT_EQ(Out(0).GetEqMode(), 0);
    EXPECT_EQ(host.Count("reset eq"), 0);

    boxes.AnswerYes();
    Command(COutputPage::IDC_EQ_MODE);
    EXPECT_EQ(page->Controls().PictureButton(COutputPage::IDC_EQ_MODE)->GetCheck(), 1);
    EXPECT_EQ(Out(0).GetEqMode(), 1);
    // Graphic mode (1) disables the band frequency fields, since only gains are edited there.
    EXPECT_FALSE(page->Controls().Field(COutputPage::kBandFreq + 3)->isEnabled());
    // The accepted switch asks the host to reset the EQ for its new mode, not for a plain reset.
    EXPECT_EQ(host.Count("reset eq for its mode"), 1);

    // Language flag 1 gives the Chinese texts, and from graphic mode the question asks for the
    // reverse conversion.
    g_LanguageFlag = 1;
    boxes.AnswerNo();
    Command(COutputPage::IDC_EQ_MODE);
    EXPECT_EQ(boxes.shown.back().text, Utf8Text("是否把图示均衡模式转换为参量均衡模式?"));
    EXPECT_EQ(boxes.shown.back().caption, Utf8Text("提示"));
    // No keeps graphic mode.
    EXPECT_EQ(Out(0).GetEqMode(), 1);
    boxes.AnswerYes();
    Command(COutputPage::IDC_EQ_MODE);
    EXPECT_EQ(Out(0).GetEqMode(), 0);
    // Back in parametric mode the frequency fields are enabled again; the mode reset has now been
    // asked for twice.
    EXPECT_TRUE(page->Controls().Field(COutputPage::kBandFreq + 3)->isEnabled());
    EXPECT_EQ(host.Count("reset eq for its mode"), 2);
}

TEST_F(OutputPageTest, TheEqResetQuestionAnsweredBothWays) {
    Boxes boxes(CMessageBox::Action::Cancel);
    // The reset question alone, answered Cancel: nothing reaches the host.
    Command(COutputPage::IDC_EQ_RESET);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Whether the reset All EQ?"));
    EXPECT_EQ(host.Count("reset eq"), 0);
    boxes.AnswerYes();
    Command(COutputPage::IDC_EQ_RESET);
    EXPECT_EQ(host.Count("reset eq"), 1);
    // Yes asks for a plain EQ reset and never for the mode's reset.
    EXPECT_EQ(host.Count("reset eq for its mode"), 0);
}

// ---------------------------------------------------------------------------
// Joint-debug result
// ---------------------------------------------------------------------------

// Records, at each step of the joint-debug result, whether the lock was held.
class BracketPage : public COutputPage {
public:
    // Records, before calling the page's own code, whether the page's lock was held at this step.
    void MuteMaskOutputs(int output, bool begin) override {
        steps.push_back(std::string(begin ? "mute" : "unmute") + (LockFree() ? "" : " (locked)"));
        COutputPage::MuteMaskOutputs(output, begin);
    }
    // The same record for the copy to the linked outputs, between the mute and the unmute.
    void CopyToLinkedOutputs(int output) override {
        steps.push_back(std::string("copy") + (LockFree() ? "" : " (locked)"));
        COutputPage::CopyToLinkedOutputs(output);
    }
    std::vector<std::string> steps;
};

TEST_F(OutputPageTest, TheJointDebugResultQueuesItsFramesInOrderUnderTheLock) {
    // Connects the session, so the frames the page queues can be read back with Queued.
    Connect();
    BracketPage bracket;
    bracket.SetHosts(&host, &host, &host, &host);
    bracket.SetChannelArray(data.get());
    WithDeviceLock([&] {
        // Output 2 starts switched off; the restoring frame must put back that off state, not
        // switch it on.
        Out(2).SetOutputOn(0);
        // A gain code on output 0's band 7 that must arrive in output 2's copied block and model.
        Band(0, 7).SetGainCode(280);
    });
    // Mask 0b101 holds outputs 0 and 2, set on both panels that the result concerns.
    bracket.Panel(0).mask = 0b101;
    bracket.Panel(2).mask = 0b101;
    bracket.OnJointDebugResult(0);
    // One lock from the first off frame to the last restoring frame.
    EXPECT_EQ(bracket.steps,
              (std::vector<std::string>{"mute (locked)", "copy (locked)", "unmute (locked)"}));
    // The host's calls mirror the steps: two off frames, the copy from 0 to 2, then two restoring
    // frames, all while the lock is held.
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"queue (locked)", "queue (locked)", "copy 0 2 (locked)",
                                        "queue (locked)", "queue (locked)"}));

    const std::vector<Frame> frames = Queued(*session);
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_TRUE(IsBasicFrame(frames[0], 0, 0));
    EXPECT_TRUE(IsBasicFrame(frames[1], 2, 0));
    EXPECT_EQ(frames[2].channel, 2);
    EXPECT_EQ(frames[2].payload.size(), static_cast<size_t>(kOutputBlockSize));
    // Band 7's word begins at byte 7 × 8 + 2 = 58 of the block; the expectation pairs gain code
    // 280 with the word 680.
    EXPECT_EQ(GetU16(&frames[2].payload[7 * 8 + 2]), 280 + 400); // output 0's band 7, copied
    EXPECT_TRUE(IsBasicFrame(frames[3], 0, 1));
    // Output 0 is switched back on (1); output 2 goes back to 0, the state it had before the mute.
    EXPECT_TRUE(IsBasicFrame(frames[4], 2, 0)); // its own on flag back: it was off

    EXPECT_EQ(g_LinkKey[0], MaskLinkKey(0b101));
    EXPECT_EQ(g_LinkKey[2], MaskLinkKey(0b101));
    // Output 1, outside the mask, is given the key of a mask with only its own bit.
    EXPECT_EQ(g_LinkKey[1], MaskLinkKey(0b10));
    EXPECT_EQ(data->LinkSwitches().active, 1);
    EXPECT_EQ(Band(2, 7).GetGainCode(), 280);
    // Both outputs' dirty marks are cleared, since their frames are already queued.
    EXPECT_FALSE(Out(0).IsBasicDirty());
    EXPECT_FALSE(Out(2).IsBasicDirty());
}

TEST_F(OutputPageTest, TheJointDebugResultWhileNotSynchronisedSendsNoOnOffFrames) {
    Connect();
    // Not synchronised: the on/off frames are skipped, but the copy and the link keys still
    // happen.
    g_DeviceSynced = 0;
    page->Panel(1).mask = 0b110;
    page->Panel(2).mask = 0b110;
    page->OnJointDebugResult(1);
    const std::vector<Frame> frames = Queued(*session);
    // Only the block copied to output 2 is queued.
    ASSERT_EQ(frames.size(), 1u); // the copy's block alone
    EXPECT_EQ(frames[0].channel, 2);
    EXPECT_EQ(g_LinkKey[1], MaskLinkKey(0b110));
}

// ---------------------------------------------------------------------------
// Paste, band focus, page button, high-pass list
// ---------------------------------------------------------------------------

TEST_F(OutputPageTest, PasteBandFocusPageButtonAndTheHighPassList) {
    // Shown and active, so the focus moves made by FocusBand can be read back.
    page->show();
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    // The paste only forwards the two arguments to the host.
    page->PasteEq(3, 0);
    EXPECT_EQ(host.Count("paste 3 0"), 1);

    // Band 12 focuses its gain field and highlights its label.
    page->Bands().FocusBand(12);
    EXPECT_EQ(ControlId(QApplication::focusWidget()), COutputPage::kBandGain + 12);
    EXPECT_EQ(page->Bands().HighlightedLabel(), page->Bands().Label(12));
    // Code 32 focuses the low-pass field, which has no band label, so nothing stays highlighted.
    page->Bands().FocusBand(32);
    EXPECT_EQ(ControlId(QApplication::focusWidget()), COutputPage::IDC_LPF_FREQ);
    EXPECT_EQ(page->Bands().HighlightedLabel(), nullptr);
    // Code 40 is past every band and crossover code, so the focus stays on the low-pass field.
    page->Bands().FocusBand(40);
    EXPECT_EQ(ControlId(QApplication::focusWidget()), COutputPage::IDC_LPF_FREQ);

    Command(COutputPage::IDC_PAGE_BUTTON);
    // The raw list is still empty while Handed() has the page entry, so the page posts the request
    // rather than making the call at once.
    EXPECT_TRUE(handed.empty()); // queued
    ASSERT_FALSE(Handed().empty());
    EXPECT_EQ(Handed().back(), "page 2");

    // The third-octave list: 1 kHz, but never above the low-pass.
    g_LinkKey[6] = 0;
    WithDeviceLock([&] { Out(0).GetLowPass()->SetFreq(800, 0); });
    page->Controls().List(COutputPage::IDC_HPF_LIST)->SetCurSel(17);
    // Entry 17 of the list would be 1 kHz, but the high-pass is held to the low-pass's 800 Hz, on
    // output 0 and on its link.
    platform::SendMessage(page.get(), WM_DROP_CHOICE, COutputPage::kListHpfFreq, 17);
    EXPECT_EQ(Out(0).GetHighPass()->GetFreq(), 800);
    EXPECT_EQ(Out(6).GetHighPass()->GetFreq(), 800);
    page->Controls().List(COutputPage::IDC_HPF_LIST)->SetCurSel(7);
    platform::SendMessage(page.get(), WM_DROP_CHOICE, COutputPage::kListHpfFreq, 7);
    // Entry 7 is 100 Hz, below the low-pass, so it is taken as listed and band 31, the high-pass,
    // is selected on the graph.
    EXPECT_EQ(Out(0).GetHighPass()->GetFreq(), 100);
    EXPECT_EQ(page->Graph()->GetSelectedBand(), 31);
}

} // namespace
