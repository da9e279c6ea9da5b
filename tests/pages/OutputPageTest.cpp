// The output page offscreen with the program's own model: the refresh of
// every field kind in both languages, band and crossover edits with their
// marks and copies to same-key outputs, bypass-all with its frames, the
// focus rings, the curve bar, the graph's and the sliders' notices, and
// stored values outside the fields' ranges.
#include "controls/StateButton.h"
#include "controls/core/NumValue.h"
#include "model/ValueScale.h"
#include "pages/output/CurveToggleStrip.h"
#include "tests/pages/OutputPageTestSupport.h"

#include <QKeyEvent>

namespace {

using namespace pagetest;

// Counts the page's refreshes.
class CountingPage : public COutputPage {
public:
    // Counts each refresh before running the page's own, so tests can check that a step refreshes
    // exactly once.
    void RefreshChannel() override {
        ++refreshes;
        COutputPage::RefreshChannel();
    }
    int refreshes = 0;
};

// Builds the expected text from UTF-8 bytes, so the degree sign and the Chinese texts compare
// equal to what the page shows.
QString Utf8Text(const char* s) {
    return QString::fromUtf8(s);
}

// ---------------------------------------------------------------------------
// Refresh
// ---------------------------------------------------------------------------

TEST_F(OutputPageTest, ARefreshShowsEveryFieldKindOfTheOutputInBothLanguages) {
    WithDeviceLock([&] {
        COutputChannel& o = Out(2);
        // Band 5 of output 2 gets a frequency, a Q code and gain code 235; with 200 meaning 0 dB
        // and 10 codes per dB, it should show 3.5.
        Band(2, 5).SetFreq(1234, 0);
        Band(2, 5).SetBandwidthCode(40);
        Band(2, 5).SetGainCode(235);
        // Code 200 is exactly 0 dB: the band is flat without its bypass flag.
        Band(2, 7).SetGainCode(200);
        // A boosted band that is also bypassed: it must show 0.0 dB while its stored gain stays
        // 260.
        Band(2, 9).SetGainCode(260);
        Band(2, 9).SetBypass(1);
        // The top band in its phase setting: frequency 100 stands for (100 - 20) × 2 = 160
        // degrees.
        Band(2, 30).SetKind(FilterKind::Special);
        Band(2, 30).SetFreq(100, 0);
        o.GetHighPass()->SetFreq(80, 0);
        o.GetHighPass()->SetSlope(3, 0);
        // The high-pass has slope 3 (24 dB/Oct) with a family, and the low-pass slope 0 (6
        // dB/Oct), which has none.
        o.GetHighPass()->SetFamily(2, 0);
        o.GetLowPass()->SetFreq(5000, 0);
        o.GetLowPass()->SetSlope(0, 0);
        o.GetLowPass()->SetFamily(1, 0);
        // Level 450 is -15.0 dB, delay 96 is 2 ms, and the output is switched off.
        o.SetGain(450);
        o.SetDelay(96);
        o.SetPolarity(1);
        o.SetOutputOn(0);
        // Output 4 at level code 0, which the level field shows as the language's off text.
        Out(4).SetGain(0);
    });
    // One row per language: its flag and the texts the lists and fields should show in it.
    struct Language {
        int flag;
        const char* family;
        const char* unit;
        const char* off;
    };
    for (const Language& l :
         {Language{0, "Butter-W", "Ms", "OFF"}, Language{1, "巴特沃斯", "毫秒", "关闭"}}) {
        SCOPED_TRACE(l.flag);
        g_LanguageFlag = l.flag;
        Editor().delayUnit = 0;
        // The lists are refilled so their texts follow the language just set.
        page->FillFilterLists();
        // SelectOutput refreshes only on a change of output, so when output 2 is already current
        // the page is refreshed directly.
        if (Editor().currentOutput != 2)
            page->SelectOutput(2);
        else
            page->RefreshChannel();
        EXPECT_EQ(Text(COutputPage::kBandFreq + 5), "1234");
        EXPECT_EQ(Text(COutputPage::kBandQ + 5), QText(40));
        EXPECT_EQ(Text(COutputPage::kBandGain + 5), "3.5");
        EXPECT_EQ(page->Controls().Slider(COutputPage::kBandSlider + 5)->GetValue(), 235);
        EXPECT_EQ(page->Controls().PictureButton(COutputPage::kBandBypass + 5)->GetCheck(), 0);
        EXPECT_EQ(page->Controls().PictureButton(COutputPage::kBandBypass + 7)->GetCheck(),
                  1); // flat counts as bypassed
        EXPECT_EQ(page->Controls().PictureButton(COutputPage::kBandBypass + 9)->GetCheck(), 1);
        // The bypassed band shows 0.0 dB and its slider sits at 200, although the model keeps 260.
        EXPECT_EQ(Text(COutputPage::kBandGain + 9), "0.0");
        EXPECT_EQ(page->Controls().Slider(COutputPage::kBandSlider + 9)->GetValue(), 200);
        // The phase band shows the top frequency; the phase field its degrees.
        EXPECT_EQ(Text(COutputPage::kBandFreq + 30), "20000");
        EXPECT_EQ(Text(COutputPage::IDC_PHASE), Utf8Text("160°"));
        EXPECT_EQ(Text(COutputPage::IDC_HPF_FREQ), "80Hz");
        // Slope index 3 is shown as 24 dB/Oct, and the family list stays visible for it.
        EXPECT_EQ(page->Controls().List(COutputPage::IDC_HPF_SLOPE)->text(), "24dB/Oct");
        EXPECT_EQ(page->Controls().List(COutputPage::IDC_HPF_FAMILY)->text(), Utf8Text(l.family));
        EXPECT_FALSE(page->Controls().List(COutputPage::IDC_HPF_FAMILY)->isHidden());
        EXPECT_EQ(Text(COutputPage::IDC_LPF_FREQ), "5000Hz");
        EXPECT_EQ(page->Controls().List(COutputPage::IDC_LPF_SLOPE)->text(), "6dB/Oct");
        EXPECT_TRUE(page->Controls()
                        .List(COutputPage::IDC_LPF_FAMILY)
                        ->isHidden()); // 6 dB/Oct has no family
        EXPECT_EQ(Text(COutputPage::IDC_LEVEL), "-15.0dB");
        // The level slider's position is the level code itself.
        EXPECT_EQ(page->Controls().Slider(COutputPage::IDC_LEVEL_SLIDER)->GetPos(), 450);
        EXPECT_EQ(Text(COutputPage::IDC_DELAY), "2.000");
        EXPECT_EQ(page->Controls().List(COutputPage::IDC_DELAY_UNIT)->text(), Utf8Text(l.unit));
        EXPECT_EQ(page->Controls().StateButton(COutputPage::IDC_POLARITY)->GetCheck(), 1);
        EXPECT_EQ(page->Controls().StateButton(COutputPage::IDC_MUTE)->GetCheck(),
                  1); // checked while off
        EXPECT_EQ(page->Graph()->GetOutputIndex(), 2);

        // Unit 1 is centimetres: 2 ms at 346 m/s is 0.692 m, so the field shows 69.
        Editor().delayUnit = 1;
        page->RefreshChannel();
        EXPECT_EQ(Text(COutputPage::IDC_DELAY), "69"); // 2 ms at 346 m/s
        page->SelectOutput(4);
        // Level code 0 shows the off text instead of a dB value.
        EXPECT_EQ(Text(COutputPage::IDC_LEVEL), Utf8Text(l.off));
        // Output 4's top band is ordinary, so it shows its 20 kHz and the phase field shows 0
        // degrees.
        EXPECT_EQ(Text(COutputPage::kBandFreq + 30), "20000"); // an ordinary top band
        EXPECT_EQ(Text(COutputPage::IDC_PHASE), Utf8Text("0°"));
        page->SelectOutput(2);
    }
}

// A counting page of its own, so its refreshes can be counted from zero.
TEST_F(OutputPageTest, SelectingAnyOutputRefreshesThePageExactlyOnce) {
    CountingPage counting;
    counting.resize(1275, 607);
    counting.SetHosts(&host, &host, &host, &host);
    counting.SetChannelArray(data.get());
    WithDeviceLock([&] {
        for (int n = 0; n < 12; ++n)
            Out(n).SetGain(static_cast<int16_t>(100 + 10 * n));
    });
    for (int n = 0; n < 12; ++n) {
        // The current output is moved to another one first, so the selection is a real change; n =
        // 11 starts from output 0.
        Editor().currentOutput = (n + 1) % 12;
        counting.refreshes = 0;
        counting.SelectOutput(n);
        EXPECT_EQ(counting.refreshes, 1) << n;
        EXPECT_EQ(Editor().currentOutput, n);
        EXPECT_EQ(counting.Controls().Field(COutputPage::IDC_LEVEL)->GetValue(), 100 + 10 * n);
        // Selecting the output that is already current refreshes nothing.
        counting.SelectOutput(n); // the current output: nothing
        EXPECT_EQ(counting.refreshes, 1) << n;
    }
}

TEST_F(OutputPageTest, AStoredSpeakerTypeAbove24ActsAsNoneAndStaysStored) {
    for (uint8_t type : {uint8_t(25), uint8_t(30), uint8_t(255)}) {
        // Types 25, 30 and 255 are all above the last known type 24.
        data->SpeakerTypes().SetOutputByte(0, type);
        data->SpeakerTypes().SetOutputByte(3, 7); // front right tweeter
        // The page reads a type above 24 as 0, none.
        EXPECT_EQ(page->PageSpeakerType(0), 0);
        // A full refresh with the odd byte still succeeds.
        ASSERT_EQ(page->RefreshAll(), 1);
        // Switching away and back redraws the position layer for output 0.
        page->SelectOutput(3);
        page->SelectOutput(0);
        // Every visible position button from 1 to 24 must carry a non-zero type, so none takes the
        // unknown byte.
        for (int t = 1; t <= 24; ++t)
            if (!page->PositionLayer()->Button(t)->isHidden()) {
                EXPECT_NE(page->PositionLayer()->Button(t)->GetUserData(), 0) << t;
            }
        EXPECT_FALSE(page->PositionLayer()->Button(7)->isHidden());
        // The stored byte is left as it was: reading it as none never writes it back.
        EXPECT_EQ(data->SpeakerTypes().OutputByte(0), type);
    }
}

// ---------------------------------------------------------------------------
// Stored values outside the fields' ranges
// ---------------------------------------------------------------------------

TEST_F(OutputPageTest, AValueOutOfRangeAsksOnceShowsTheRestAndNeverLoops) {
    Boxes boxes(CMessageBox::Action::Cancel); // No
    WithDeviceLock([&] {
        // Gain code 380 is +18 dB, above the field's +12; code 20 is -18 dB, below its -12.
        Band(0, 3).SetGainCode(380);  // +18 dB: beyond the field's +12
        Band(0, 4).SetFreq(25000, 0); // above 20 kHz
        Band(0, 6).SetGainCode(20);   // -18 dB
        // 777 Hz is an ordinary value, there to show the fields after a damaged one are still
        // filled.
        Band(0, 10).SetFreq(777, 0);
        Out(0).SetGain(300);
        // The limiter's release word, set low, must not be taken for a damaged phase frequency.
        Out(0).MixDynamics().SetReleaseTime(10); // the limiter's release, 60 ms
    });
    page->RefreshChannel();
    // One question for all the damaged values together.
    EXPECT_EQ(boxes.Count(kDataException), 1);
    // Damaged values are shown at the ends of their ranges: 12.0, 20000 and -12.0.
    EXPECT_EQ(Text(COutputPage::kBandGain + 3), "12.0");
    EXPECT_EQ(Text(COutputPage::kBandFreq + 4), "20000");
    EXPECT_EQ(Text(COutputPage::kBandGain + 6), "-12.0");
    EXPECT_EQ(Text(COutputPage::kBandFreq + 10), "777");
    // Level code 300 is (300 - 600) / 10 = -30.0 dB.
    EXPECT_EQ(Text(COutputPage::IDC_LEVEL), "-30.0dB");
    // Answered No: the device is not asked again.
    EXPECT_EQ(host.resyncs, 0);
    // The same data again (another refresh, another load): no question.
    page->RefreshChannel();
    // Neither another refresh nor a full reload of the same data asks again.
    page->RefreshAll();
    EXPECT_EQ(boxes.Count(kDataException), 1);

    // A new damaged value is asked about once; Yes asks the device again,
    // once, and the page still shows every field.
    boxes.AnswerYes();
    // A new damaged value, +19 dB, which has not been asked about yet.
    WithDeviceLock([&] { Band(0, 8).SetGainCode(390); });
    // The checked refresh returns false when it asks and the answer is Yes; the device is asked
    // again once.
    EXPECT_FALSE(page->RefreshChannelChecked());
    EXPECT_EQ(boxes.Count(kDataException), 2);
    EXPECT_EQ(host.resyncs, 1);
    EXPECT_EQ(Text(COutputPage::kBandFreq + 10), "777");
    // The new damaged gain is shown at +12, and the rest of the page is still filled.
    EXPECT_EQ(Text(COutputPage::kBandGain + 8), "12.0");
    // The device sends the same bytes back: shown, not asked, not read again.
    EXPECT_TRUE(page->RefreshChannelChecked());
    EXPECT_EQ(boxes.Count(kDataException), 2);
    EXPECT_EQ(host.resyncs, 1);
}

TEST_F(OutputPageTest, TheLimiterReleaseWordIsNeverCheckedAsAPhaseFrequency) {
    Boxes boxes(CMessageBox::Action::Ok);
    // Low, medium and very large release words, including 30000, far above any frequency.
    for (int16_t release : {int16_t(0), int16_t(10), int16_t(19), int16_t(30000)}) {
        WithDeviceLock([&] { Out(5).MixDynamics().SetReleaseTime(release); });
        page->SelectOutput(5);
        // Both the refresh of the selected output and the full reload read output 5.
        page->RefreshAll();
        page->SelectOutput(0);
    }
    EXPECT_EQ(boxes.Count(kDataException), 0);
    EXPECT_EQ(host.resyncs, 0);
    // The word is left as stored.
    EXPECT_EQ(Out(5).MixDynamics().GetReleaseTime(), 30000);
}

// ---------------------------------------------------------------------------
// Band editing
// ---------------------------------------------------------------------------

TEST_F(OutputPageTest, BandEditsChangeTheModelAndMarkOnlyWhileSynchronised) {
    // Run once unsynchronised and once synchronised; a different band for each run keeps the
    // second run's checks apart from the first.
    for (int synced : {0, 1}) {
        SCOPED_TRACE(synced);
        g_DeviceSynced = synced;
        WithDeviceLock([&] { data->ClearChangeFlags(); });
        const int band = 5 + synced;
        // 4.5 dB becomes code 200 + 45 = 245, and the change mark is set only while synchronised.
        Type(COutputPage::kBandGain + band, "4.5");
        EXPECT_EQ(Band(0, band).GetGainCode(), 245);
        EXPECT_EQ(Band(0, band).IsChanged(), synced);
        EXPECT_EQ(page->Controls().PictureButton(COutputPage::kBandBypass + band)->GetCheck(), 0);
        EXPECT_EQ(page->Controls().Slider(COutputPage::kBandSlider + band)->GetValue(), 245);

        WithDeviceLock([&] { data->ClearChangeFlags(); });
        Type(COutputPage::kBandFreq + band, "1500");
        EXPECT_EQ(Band(0, band).GetFreq(), 1500);
        EXPECT_EQ(Band(0, band).IsChanged(), synced);

        WithDeviceLock([&] { data->ClearChangeFlags(); });
        // The Q spin steps the bandwidth code by one through the same worker as the Q field.
        const int q = Band(0, band).GetBandwidthCode();
        page->Controls()
            .Spin(COutputPage::kBandQSpin + band)
            ->ArrowStep(1, false); // the spin shares the worker
        EXPECT_EQ(Band(0, band).GetBandwidthCode(), q + 1);
        EXPECT_EQ(Band(0, band).IsChanged(), synced);

        // The lamp bypasses the band and keeps its gain.
        WithDeviceLock([&] { data->ClearChangeFlags(); });
        // The lamp sets the band bypassed, and the field shows 0.0 dB while the model keeps 245.
        Command(COutputPage::kBandBypass + band);
        EXPECT_TRUE(Band(0, band).IsBypassedOrFlat());
        EXPECT_EQ(Band(0, band).IsChanged(), synced);
        EXPECT_EQ(Text(COutputPage::kBandGain + band), "0.0");
        // A second click restores the shown gain and moves the slider back to 245.
        Command(COutputPage::kBandBypass + band);
        EXPECT_EQ(Text(COutputPage::kBandGain + band), "4.5");
        EXPECT_EQ(page->Controls().Slider(COutputPage::kBandSlider + band)->GetValue(), 245);

        // Exactly 0 dB lights the lamp.
        Type(COutputPage::kBandGain + band, "0");
        EXPECT_EQ(page->Controls().PictureButton(COutputPage::kBandBypass + band)->GetCheck(), 1);
        EXPECT_EQ(page->Graph()->GetSelectedBand(), band);
        EXPECT_EQ(page->Bands().HighlightedLabel(), page->Bands().Label(band));
        EXPECT_EQ(page->Bands().HighlightedField(),
                  page->Controls().Field(COutputPage::kBandGain + band));
        // The edit marks index 0 of the host's modified flags.
        EXPECT_EQ(host.modified[0], 1);
    }
}

TEST_F(OutputPageTest, TheTopBandLeavesItsPhaseSettingOnAFrequencyOrQEdit) {
    // Puts an output's top band into its phase setting, 100 with the phase bandwidth.
    auto makePhase = [&](int n) {
        WithDeviceLock([&] {
            Band(n, 30).SetKind(FilterKind::Special);
            Band(n, 30).SetFreq(100, 0);
            Band(n, 30).SetBandwidthCode(COutputPage::kPhaseBandwidth);
        });
    };
    // Output 1 shares output 0's key, so the top band's changes must reach it.
    g_LinkKey[1] = 0;
    makePhase(0);
    makePhase(1);
    page->RefreshChannel();
    // The refresh reads the stored phase, 100, from the top band.
    EXPECT_EQ(page->Levels().PhaseValue(), 100);
    // The top frequency again changes nothing.
    Type(COutputPage::kBandFreq + 30, "20000");
    EXPECT_EQ(Band(0, 30).GetKind(), FilterKind::Special);
    // Another frequency: an ordinary band there, the phase at 0 degrees.
    Type(COutputPage::kBandFreq + 30, "12000");
    EXPECT_EQ(Band(0, 30).GetKind(), FilterKind::Peaking);
    EXPECT_EQ(Band(0, 30).GetFreq(), 12000);
    EXPECT_EQ(Band(1, 30).GetKind(), FilterKind::Peaking);
    EXPECT_EQ(Text(COutputPage::IDC_PHASE), Utf8Text("0°"));
    // A Q edit of a phase band: an ordinary band at 20 kHz with that Q, here and linked.
    makePhase(0);
    makePhase(1);
    page->RefreshChannel();
    // A Q edit also leaves the phase setting, but the frequency becomes the top 20 kHz, with the
    // typed Q.
    Type(COutputPage::kBandQ + 30, "1.0");
    for (int n : {0, 1}) {
        EXPECT_EQ(Band(n, 30).GetKind(), FilterKind::Peaking) << n;
        EXPECT_EQ(Band(n, 30).GetFreq(), 20000) << n;
        EXPECT_EQ(Band(n, 30).GetBandwidthCode(), Band(0, 30).GetBandwidthCode()) << n;
    }
}

TEST_F(OutputPageTest, EditsReachTheOutputsWithTheSameLinkKeyAndNoOther) {
    // Synchronised, with outputs 1 and 3 sharing output 0's key and output 2 keeping its own.
    g_DeviceSynced = 1;
    g_LinkKey[1] = 0;
    g_LinkKey[3] = 0;
    WithDeviceLock([&] {
        // A frequency on output 1 that must stay, showing that only the value edited is copied.
        Band(1, 5).SetFreq(900, 0);
        // Band 8 has a gain on all four outputs, so the bypass below has a gain to keep.
        for (int n : {0, 1, 2, 3})
            Band(n, 8).SetGainCode(230);
        // Output 0's own low-pass is at 20 kHz, so 5 kHz typed into the high-pass is taken
        // unchanged.
        Out(0).GetLowPass()->SetFreq(20000, 0);
        // Output 3's low-pass at 2 kHz would stop a high-pass of 5 kHz typed on output 3 itself.
        Out(3).GetLowPass()->SetFreq(2000, 0);
    });
    // Output 2's values before the edits, to show that none of the edits reached it.
    const int freq2 = Band(2, 6).GetFreq();
    const int hpf2 = Out(2).GetHighPass()->GetFreq();
    const int slope2 = Out(2).GetLowPass()->GetSlope();
    page->RefreshChannel();
    Type(COutputPage::kBandGain + 5, "4.5");
    Type(COutputPage::kBandFreq + 6, "2000");
    Type(COutputPage::kBandQ + 7, "1.0");
    Command(COutputPage::kBandBypass + 8);
    Type(COutputPage::IDC_HPF_FREQ, "5000");
    // The low-pass slope and the high-pass family are chosen through the list's drop message, as a
    // user's choice would arrive.
    page->Controls().List(COutputPage::IDC_LPF_SLOPE)->SetCurSel(4);
    platform::SendMessage(page.get(), WM_DROP_CHOICE, COutputPage::kListLpfSlope, 4);
    page->Controls().List(COutputPage::IDC_HPF_FAMILY)->SetCurSel(1);
    platform::SendMessage(page.get(), WM_DROP_CHOICE, COutputPage::kListHpfFamily, 1);
    for (int n : {1, 3}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Band(n, 5).GetGainCode(), 245);
        EXPECT_EQ(Band(n, 6).GetFreq(), 2000);
        EXPECT_EQ(Band(n, 7).GetBandwidthCode(), Band(0, 7).GetBandwidthCode());
        EXPECT_TRUE(Band(n, 8).IsBypassedOrFlat());
        // Above output 3's own low-pass: a linked output takes the value as it is.
        EXPECT_EQ(Out(n).GetHighPass()->GetFreq(), 5000);
        EXPECT_EQ(Out(n).GetLowPass()->GetSlope(), 4);
        EXPECT_EQ(Out(n).GetHighPass()->GetFamily(), 1);
        EXPECT_TRUE(Band(n, 5).IsChanged());
    }
    EXPECT_TRUE(Band(0, 8).IsBypassedOrFlat());
    EXPECT_EQ(Band(1, 5).GetFreq(), 900); // only the edited value is copied
    // Output 2's band 5 keeps the fixture's flat code, 200.
    EXPECT_EQ(Band(2, 5).GetGainCode(), 200);
    EXPECT_EQ(Band(2, 6).GetFreq(), freq2);
    EXPECT_FALSE(Band(2, 8).IsBypassedOrFlat());
    EXPECT_EQ(Out(2).GetHighPass()->GetFreq(), hpf2);
    EXPECT_EQ(Out(2).GetLowPass()->GetSlope(), slope2);

    // Unlinked again: the edit stays on the current output.
    g_LinkKey[1] = 1;
    g_LinkKey[3] = 3;
    Type(COutputPage::kBandGain + 5, "-3.0");
    // -3.0 dB is 200 - 30 = 170 on output 0; output 1 keeps the earlier 245.
    EXPECT_EQ(Band(0, 5).GetGainCode(), 170);
    EXPECT_EQ(Band(1, 5).GetGainCode(), 245);
}

TEST_F(OutputPageTest, AGraphDragSpreadsTheBandButABypassedBandKeepsTheLinkedGains) {
    g_DeviceSynced = 1;
    // Output 1 shares output 0's key.
    g_LinkKey[1] = 0;
    WithDeviceLock([&] {
        // Output 1's gains, set differently from output 0's, show what is copied and what is not.
        Band(1, 4).SetGainCode(260);
        Band(1, 6).SetGainCode(260);
        // Output 0's band 4 has a gain of 230 but is bypassed, so it draws as 0 dB.
        Band(0, 4).SetGainCode(230);
        Band(0, 4).SetBypass(1);
        // What a drag of band 4 (bypassed) and band 6 does in the model.
        Band(0, 4).SetFreq(2000, 1);
        Band(0, 4).SetBandwidthCode(80);
        Band(0, 6).SetFreq(3000, 1);
        Band(0, 6).SetGainCode(250);
    });
    // The bypassed band passes its frequency and Q to the link, but output 1 keeps its own gain.
    page->ApplyGraphBand(4);
    EXPECT_EQ(Band(1, 4).GetFreq(), 2000);
    EXPECT_EQ(Band(1, 4).GetBandwidthCode(), 80);
    EXPECT_EQ(Band(1, 4).GetGainCode(), 260); // not the 0 dB it draws with
    EXPECT_EQ(Text(COutputPage::kBandFreq + 4), "2000");
    // Output 0's field shows the bypassed band at 0.0 dB with its lamp lit.
    EXPECT_EQ(Text(COutputPage::kBandGain + 4), "0.0");
    EXPECT_EQ(page->Controls().PictureButton(COutputPage::kBandBypass + 4)->GetCheck(), 1);
    // An ordinary band passes its gain as well: code 250 is +5.0 dB.
    page->ApplyGraphBand(6);
    EXPECT_EQ(Band(1, 6).GetFreq(), 3000);
    EXPECT_EQ(Band(1, 6).GetGainCode(), 250);
    EXPECT_EQ(Text(COutputPage::kBandGain + 6), "5.0");
    EXPECT_EQ(page->Controls().Slider(COutputPage::kBandSlider + 6)->GetValue(), 250);
    EXPECT_EQ(page->Bands().HighlightedField(), page->Controls().Field(COutputPage::kBandGain + 6));
}

TEST_F(OutputPageTest, ABandSliderMovesTheGainOfTheBandAndItsLinks) {
    // Output 2 shares output 0's key.
    g_LinkKey[2] = 0;
    page->Controls().Slider(COutputPage::kBandSlider + 12)->SetValue(290);
    // The model follows the slider's value, 290 (+9.0 dB), not the message's argument, here and on
    // the linked output.
    platform::SendMessage(page.get(), WM_SLIDER_MOVING, COutputPage::kBandSlider + 12, 30);
    EXPECT_EQ(Band(0, 12).GetGainCode(), 290);
    EXPECT_EQ(Band(2, 12).GetGainCode(), 290);
    EXPECT_EQ(Text(COutputPage::kBandGain + 12), "9.0");
    EXPECT_EQ(page->Graph()->GetSelectedBand(), 12);
    page->Controls().Slider(COutputPage::kBandSlider + 12)->SetValue(200);
    // Code 200 is 0 dB, so the lamp lights on release.
    platform::SendMessage(page.get(), WM_SLIDER_MOVED, COutputPage::kBandSlider + 12, 120);
    EXPECT_EQ(Band(0, 12).GetGainCode(), 200);
    EXPECT_EQ(page->Controls().PictureButton(COutputPage::kBandBypass + 12)->GetCheck(), 1);
    EXPECT_EQ(page->Bands().HighlightedField(),
              page->Controls().Field(COutputPage::kBandGain + 12));
}

// ---------------------------------------------------------------------------
// Bypass all
// ---------------------------------------------------------------------------

TEST_F(OutputPageTest, BypassAllQueuesItsFramesInOnePieceUnderTheLock) {
    // Connected, so the frames can be read; Ok answers the question with yes.
    Connect();
    Boxes boxes(CMessageBox::Action::Ok);
    // Output 1 shares output 0's key, so both outputs are bypassed together.
    g_LinkKey[1] = 0;
    WithDeviceLock([&] {
        // Gains on band 5 of both outputs, so the button starts as bypass, not restore.
        Band(0, 5).SetGainCode(230);
        Band(1, 5).SetGainCode(260);
    });
    page->RefreshChannel();
    ASSERT_EQ(page->Controls().PictureButton(COutputPage::IDC_ALL_BYPASS)->GetCheck(), 0);
    Command(COutputPage::IDC_ALL_BYPASS);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Whether ByPass All EQ?"));
    // One block call for each output, both while the lock is held.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"block 0 (locked)", "block 1 (locked)"}));
    // Each output of the group once: its block between its off and on frames.
    const std::vector<Frame> frames = Queued(*session);
    ASSERT_EQ(frames.size(), 6u);
    for (int channel = 0; channel < 2; ++channel) {
        EXPECT_TRUE(IsBasicFrame(frames[3 * channel], channel, 0)) << channel;
        EXPECT_EQ(frames[1 + 3 * channel].payload.size(), static_cast<size_t>(kOutputBlockSize))
            << channel;
        EXPECT_EQ(frames[1 + 3 * channel].channel, channel) << channel;
        EXPECT_TRUE(IsBasicFrame(frames[2 + 3 * channel], channel, 1)) << channel;
    }
    // Band 5 of both outputs goes out flat, and keeps its gain.
    EXPECT_EQ(GetU16(&frames[1].payload[5 * 8 + 2]), 600);
    EXPECT_EQ(GetU16(&frames[4].payload[5 * 8 + 2]), 600);
    EXPECT_EQ(page->Controls().PictureButton(COutputPage::IDC_ALL_BYPASS)->GetCheck(), 1);
    // The field shows 0.0 dB while the stored gains stay as they were.
    EXPECT_EQ(Text(COutputPage::kBandGain + 5), "0.0");
    EXPECT_NEAR(Band(1, 5).GetGain(), 6.0, 1e-9);

    // Restoring: the question, then the gains come back.
    Command(COutputPage::IDC_ALL_BYPASS);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, QStringLiteral("Whether Restore All EQ?"));
    EXPECT_EQ(Band(0, 5).GetGainCode(), 230);
    EXPECT_EQ(Band(1, 5).GetGainCode(), 260);
    EXPECT_EQ(Text(COutputPage::kBandGain + 5), "3.0");
}

TEST_F(OutputPageTest, BypassAllAnsweredNoOrWithNothingToRestoreChangesNothing) {
    Connect();
    // Cancel answers every question with No.
    Boxes boxes(CMessageBox::Action::Cancel);
    // Every band flat: the button shows "restore", and a click has nothing to do.
    ASSERT_EQ(page->Controls().PictureButton(COutputPage::IDC_ALL_BYPASS)->GetCheck(), 1);
    // Nothing to restore: no question, no change and no frame.
    Command(COutputPage::IDC_ALL_BYPASS);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(page->Controls().PictureButton(COutputPage::IDC_ALL_BYPASS)->GetCheck(), 1);
    EXPECT_TRUE(Queued(*session).empty());

    // One band with a gain, then the refresh, makes the button show bypass.
    WithDeviceLock([&] { Band(0, 5).SetGainCode(230); });
    page->RefreshChannel();
    // The question is asked and answered No: the gain, the button and the queue are unchanged.
    Command(COutputPage::IDC_ALL_BYPASS);
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(page->Controls().PictureButton(COutputPage::IDC_ALL_BYPASS)->GetCheck(), 0);
    EXPECT_EQ(Band(0, 5).GetGainCode(), 230);
    EXPECT_FALSE(Band(0, 5).IsBypassedOrFlat());
    EXPECT_TRUE(Queued(*session).empty());
}

// ---------------------------------------------------------------------------
// Crossover
// ---------------------------------------------------------------------------

TEST_F(OutputPageTest, TheCrossoverFrequenciesMeetButNeverCross) {
    // One typed value per case: the crossover before, the field typed into, the text, and the
    // expected frequencies and field text.
    struct Case {
        int hpf, lpf; // before
        int field;    // typed into
        const char* text;
        int wantHpf, wantLpf;
        const char* shown;
    };
    // A high-pass typed above the low-pass stops at it; a low-pass typed below the high-pass stops
    // at it; equal values are allowed; a value between them is taken as typed.
    const Case cases[] = {
        {100, 2000, COutputPage::IDC_HPF_FREQ, "5000", 2000, 2000, "2000Hz"},
        {300, 20000, COutputPage::IDC_LPF_FREQ, "100", 300, 300, "300Hz"},
        {100, 2000, COutputPage::IDC_HPF_FREQ, "2000", 2000, 2000, "2000Hz"},
        {100, 2000, COutputPage::IDC_LPF_FREQ, "1500", 100, 1500, "1500Hz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WithDeviceLock([&] {
            Out(0).GetHighPass()->SetFreq(c.hpf, 0);
            Out(0).GetLowPass()->SetFreq(c.lpf, 0);
        });
        page->RefreshChannel();
        Type(c.field, QString::fromLatin1(c.text));
        EXPECT_EQ(Out(0).GetHighPass()->GetFreq(), c.wantHpf);
        EXPECT_EQ(Out(0).GetLowPass()->GetFreq(), c.wantLpf);
        EXPECT_EQ(Text(c.field), QString::fromLatin1(c.shown));
        // The edited crossover is selected on the graph: 31 for the high-pass, 32 for the
        // low-pass.
        EXPECT_EQ(page->Graph()->GetSelectedBand(), c.field == COutputPage::IDC_HPF_FREQ ? 31 : 32);
    }
}

TEST_F(OutputPageTest, TheSlopeShowsOrHidesTheFamilyAndActsOnTheCurrentOutput) {
    // Sets the list's selection, then sends its drop notice, as a user's choice would arrive.
    auto choose = [&](int id, int notify, int index) {
        page->Controls().List(id)->SetCurSel(index);
        platform::SendMessage(page.get(), WM_DROP_CHOICE, static_cast<WPARAM>(notify), index);
    };
    // Slope 0 has no family, so the family list is hidden; the last slope, kCrossoverSlopeOff,
    // shows it again.
    choose(COutputPage::IDC_HPF_SLOPE, COutputPage::kListHpfSlope, 0);
    EXPECT_EQ(Out(0).GetHighPass()->GetSlope(), 0);
    EXPECT_TRUE(page->Controls().List(COutputPage::IDC_HPF_FAMILY)->isHidden());
    choose(COutputPage::IDC_HPF_SLOPE, COutputPage::kListHpfSlope, kCrossoverSlopeOff);
    EXPECT_EQ(Out(0).GetHighPass()->GetSlope(), kCrossoverSlopeOff);
    EXPECT_FALSE(page->Controls().List(COutputPage::IDC_HPF_FAMILY)->isHidden());
    choose(COutputPage::IDC_LPF_SLOPE, COutputPage::kListLpfSlope, 0);
    EXPECT_TRUE(page->Controls().List(COutputPage::IDC_LPF_FAMILY)->isHidden());

    // The slope already set: nothing shown or hidden, but redrawn and marked edited.
    host.modified[0] = 0;
    page->Graph()->Redraw(-1);
    page->Controls().List(COutputPage::IDC_LPF_FAMILY)->show();
    // The slope is already 0: the family list is left as it is, but band 32 is selected and the
    // output marked edited.
    choose(COutputPage::IDC_LPF_SLOPE, COutputPage::kListLpfSlope, 0);
    EXPECT_FALSE(page->Controls().List(COutputPage::IDC_LPF_FAMILY)->isHidden());
    EXPECT_EQ(page->Graph()->GetSelectedBand(), 32);
    EXPECT_EQ(host.modified[0], 1);

    // Another output became current without the page being refreshed: the
    // handler edits that one.
    const int before = Out(0).GetHighPass()->GetSlope();
    // The current output changes without a refresh; the handlers read the current output when they
    // run, so they edit output 3.
    Editor().currentOutput = 3;
    choose(COutputPage::IDC_HPF_SLOPE, COutputPage::kListHpfSlope, 5);
    EXPECT_EQ(Out(3).GetHighPass()->GetSlope(), 5);
    EXPECT_EQ(Out(0).GetHighPass()->GetSlope(), before);
    // The family choice also goes to output 3.
    choose(COutputPage::IDC_LPF_FAMILY, COutputPage::kListLpfFamily, 2);
    EXPECT_EQ(Out(3).GetLowPass()->GetFamily(), 2);
}

TEST_F(OutputPageTest, ATweetersHighPassNeverGoesBelow20Hz) {
    // Type 1 makes output 0 a front left tweeter.
    data->SpeakerTypes().SetOutputByte(0, 1); // front left tweeter
    WithDeviceLock([&] { Out(0).GetHighPass()->SetFreq(2000, 0); });
    page->RefreshChannel();
    // 5 Hz is raised to 20 Hz, and the field shows the value that was stored.
    Type(COutputPage::IDC_HPF_FREQ, "5");
    EXPECT_EQ(Out(0).GetHighPass()->GetFreq(), 20);
    EXPECT_EQ(Text(COutputPage::IDC_HPF_FREQ), "20Hz");
    // The spin cannot step below 20 Hz either.
    page->Controls().Spin(COutputPage::IDC_HPF_SPIN)->ArrowStep(-1, false);
    EXPECT_GE(Out(0).GetHighPass()->GetFreq(), 20);
}

TEST_F(OutputPageTest, StoredFamilyAndSlopeOutsideTheirListsShowTheEnds) {
    WithDeviceLock([&] {
        // Values outside the lists: family 7, slope 12, and family -1.
        Out(0).GetHighPass()->SetFamily(7, 0);
        Out(0).GetHighPass()->SetSlope(12, 0);
        Out(0).GetLowPass()->SetFamily(-1, 0);
    });
    page->RefreshChannel();
    // Each is shown at the nearest end: family 7 at index 2, slope 12 at the last slope, family -1
    // at index 0.
    EXPECT_EQ(page->Controls().List(COutputPage::IDC_HPF_FAMILY)->GetCurSel(), 2);
    EXPECT_EQ(page->Controls().List(COutputPage::IDC_HPF_SLOPE)->GetCurSel(), kCrossoverSlopeOff);
    EXPECT_EQ(page->Controls().List(COutputPage::IDC_LPF_FAMILY)->GetCurSel(), 0);
}

TEST_F(OutputPageTest, TheCrossoverRefreshAfterASpeakerTypeChange) {
    // A tweeter's speaker type gives output 0 another crossover.
    WithDeviceLock([&] { Out(0).SetSpeakerType(1); }); // a tweeter's crossover
    // Band 12 is selected first, to show that the crossover refresh clears the selection.
    page->Graph()->Redraw(12);
    // The fields, lists and family visibility are read back from the model, whatever the speaker
    // type set.
    page->RefreshCrossover();
    EXPECT_EQ(page->Controls().Field(COutputPage::IDC_HPF_FREQ)->GetValue(),
              Out(0).GetHighPass()->GetFreq());
    EXPECT_EQ(page->Controls().Field(COutputPage::IDC_LPF_FREQ)->GetValue(),
              Out(0).GetLowPass()->GetFreq());
    EXPECT_EQ(page->Controls().List(COutputPage::IDC_HPF_SLOPE)->GetCurSel(),
              Out(0).GetHighPass()->GetSlope());
    EXPECT_EQ(page->Controls().List(COutputPage::IDC_LPF_FAMILY)->GetCurSel(),
              Out(0).GetLowPass()->GetFamily());
    EXPECT_EQ(page->Controls().List(COutputPage::IDC_HPF_FAMILY)->isHidden(),
              Out(0).GetHighPass()->GetSlope() == 0);
    // The slope list holds kCrossoverSlopeOff + 1 entries, so that value is its last index.
    EXPECT_EQ(page->Controls().List(COutputPage::IDC_HPF_SLOPE)->GetCount(),
              kCrossoverSlopeOff + 1);
    EXPECT_EQ(page->Graph()->GetSelectedBand(), -1);
}

TEST_F(OutputPageTest, InGraphicModeTheBandsOutsideTheCrossoverGetTheOtherThumb) {
    WithDeviceLock([&] {
        // Graphic mode, with a crossover from 100 Hz to 5 kHz.
        Out(0).SetEqMode(1);
        Out(0).GetHighPass()->SetFreq(100, 0);
        Out(0).GetLowPass()->SetFreq(5000, 0);
    });
    page->RefreshChannel();
    EXPECT_FALSE(
        page->Controls().Field(COutputPage::kBandFreq)->isEnabled()); // graphic mode: gains only
    // Band 10 lies inside the crossover; its slider's picture is the one the inside bands should
    // share.
    const QImage inside = page->Controls().Slider(COutputPage::kBandSlider + 10)->grab().toImage();
    // Each band outside the crossover must look different from the inside picture.
    for (int band : {0, 3, 6, 25, 30}) // 20..80 Hz and 6.3..20 kHz
        EXPECT_NE(page->Controls().Slider(COutputPage::kBandSlider + band)->grab().toImage(),
                  inside)
            << band;
    for (int band : {7, 15, 24}) // 100 Hz .. 5 kHz
        EXPECT_EQ(page->Controls().Slider(COutputPage::kBandSlider + band)->grab().toImage(),
                  inside)
            << band;
    // Back in parametric mode, band 0's slider looks like the inside ones again.
    WithDeviceLock([&] { Out(0).SetEqMode(0); });
    page->RefreshChannel();
    EXPECT_EQ(page->Controls().Slider(COutputPage::kBandSlider)->grab().toImage(), inside);
}

// ---------------------------------------------------------------------------
// Curve bar
// ---------------------------------------------------------------------------

TEST_F(OutputPageTest, TheCurveBarTogglesTheCurvesAndReloadsForAnotherOutput) {
    CountingPage counting;
    counting.SetHosts(&host, &host, &host, &host);
    counting.SetChannelArray(data.get());
    // The bar belongs to the counting page, so its refreshes can be counted.
    CCurveToggleStrip* bar = counting.CurveBar();
    // Output 0 is current: its curve is switched on without a refresh.
    bar->OnCurveButton(0); // the current output
    EXPECT_EQ(Editor().showCurve[0], 1);
    EXPECT_EQ(bar->Button(0)->GetCheck(), 1);
    EXPECT_EQ(counting.refreshes, 0);
    // A command for output 3's button switches that curve and refreshes once.
    platform::SendMessage(bar, WM_COMMAND, CommandWParam(2820, 0), 0); // output 3's button
    EXPECT_EQ(Editor().showCurve[3], 1);
    EXPECT_EQ(counting.refreshes, 1);
    // The same command again switches output 3's curve off and refreshes a second time.
    platform::SendMessage(bar, WM_COMMAND, CommandWParam(2820, 0), 0);
    EXPECT_EQ(Editor().showCurve[3], 0);
    EXPECT_EQ(bar->Button(3)->GetCheck(), 0);
    EXPECT_EQ(counting.refreshes, 2);
}

// ---------------------------------------------------------------------------
// Focus order
// ---------------------------------------------------------------------------

class OutputFocusTest : public OutputPageTest {
protected:
    void SetUp() override {
        OutputPageTest::SetUp();
        // Shown and active before each test, so the focus can be read.
        page->show();
        page->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    }
    // Sets only the mode button; the focus walk reads the button, not the model.
    void SetMode(int graphic) {
        page->Controls().PictureButton(COutputPage::IDC_EQ_MODE)->SetCheck(graphic);
    }
    int Focused() const { return ControlId(QApplication::focusWidget()); }
    // The key in the focused field, as the view's key filter hands it over.
    void Key(int key) {
        // Passed to the page's key filter, then queued focus changes are run.
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        page->PreTranslateKey(QApplication::focusWidget(), &e);
        QApplication::processEvents();
    }
    // Walks with a key from the first id; the ids reached, the master field as kMasterField.
    std::vector<int> Walk(int from, int key, size_t steps) {
        // Starts from the field, records each field reached, and counts a rise in the host's
        // master focus as leaving for the master field, which ends the walk.
        page->FocusField(from);
        std::vector<int> seen{Focused()};
        for (size_t i = 0; i < steps; ++i) {
            const int before = host.masterFocus;
            Key(key);
            seen.push_back(host.masterFocus > before ? COutputPage::kMasterField : Focused());
            if (seen.back() == COutputPage::kMasterField) break;
        }
        return seen;
    }
    static std::vector<int> Row(int base) {
        // The band fields of one row, band 0 to the last band.
        std::vector<int> ids;
        for (int b = 0; b < COutputPage::kBandCount; ++b)
            ids.push_back(base + b);
        return ids;
    }
};

TEST_F(OutputFocusTest, BothRingsForwardsAndBackwards) {
    using D = COutputPage;
    for (int graphic : {1, 0}) {
        SCOPED_TRACE(graphic);
        SetMode(graphic);
        // The ring: high-pass, low-pass, level, then the band rows (gains only in graphic mode, or
        // frequency, Q and gain rows in parametric mode), the delay, and the master field.
        std::vector<int> ring{D::IDC_HPF_FREQ, D::IDC_LPF_FREQ, D::IDC_LEVEL};
        for (int base : graphic ? std::vector<int>{D::kBandGain}
                                : std::vector<int>{D::kBandFreq, D::kBandQ, D::kBandGain})
            for (int id : Row(base))
                ring.push_back(id);
        ring.push_back(D::IDC_DELAY);
        ring.push_back(D::kMasterField);
        EXPECT_EQ(Walk(D::IDC_HPF_FREQ, Qt::Key_Right, ring.size()), ring);
        // Backwards from the delay: the same fields in reverse, then the master field after the
        // high-pass.
        std::vector<int> back(ring.rbegin() + 1, ring.rend());
        back.push_back(D::kMasterField);
        EXPECT_EQ(Walk(D::IDC_DELAY, Qt::Key_Left, back.size()), back);
        // Tab and Enter (graphic mode) walk like Right.
        page->FocusField(D::kBandGain + 3);
        Key(Qt::Key_Tab);
        EXPECT_EQ(Focused(), D::kBandGain + 4);
    }
}

TEST_F(OutputFocusTest, TheBandOfTheNewFieldIsSelectedOnTheWay) {
    using D = COutputPage;
    SetMode(0);
    // Right from the last frequency field goes to band 0's Q field and selects band 0.
    page->FocusField(D::kBandFreq + 30);
    Key(Qt::Key_Right);
    EXPECT_EQ(Focused(), D::kBandQ);
    EXPECT_EQ(page->Graph()->GetSelectedBand(), 0);
    EXPECT_EQ(page->Bands().HighlightedLabel(), page->Bands().Label(0));
    // Right from the last gain field leaves the bands for the delay.
    page->FocusField(D::kBandGain + 30);
    Key(Qt::Key_Right);
    EXPECT_EQ(Focused(), D::IDC_DELAY);
    // Left from the high-pass field: no band stays selected.
    page->FocusField(D::IDC_HPF_FREQ);
    // Left from the high-pass leaves the page's fields and selects no band.
    Key(Qt::Key_Left);
    EXPECT_EQ(page->Graph()->GetSelectedBand(), -1);
    EXPECT_EQ(page->Bands().HighlightedLabel(), nullptr);
}

TEST_F(OutputFocusTest, EnterWalksDownAColumnThenToTheNextBand) {
    using D = COutputPage;
    SetMode(0);
    // Each step: the field Enter is pressed in, the field expected next, and the band expected
    // selected, or -2 for no check.
    const struct {
        int from, to, band;
    } steps[] = {{D::kBandFreq + 7, D::kBandQ + 7, 7},
                 {D::kBandQ + 7, D::kBandGain + 7, 7},
                 {D::kBandGain + 7, D::kBandFreq + 8, 8},
                 {D::kBandGain + 30, D::IDC_DELAY, -2},
                 {D::IDC_DELAY, D::IDC_DELAY, -2}};
    for (const auto& s : steps) {
        page->FocusField(s.from);
        Key(Qt::Key_Return);
        EXPECT_EQ(Focused(), s.to) << s.from;
        if (s.band >= 0) {
            EXPECT_EQ(page->Graph()->GetSelectedBand(), s.band) << s.from;
        }
    }
}

TEST_F(OutputFocusTest, TheViewsTabStartsAtTheFirstBandField) {
    using D = COutputPage;
    for (int graphic : {1, 0}) {
        SetMode(graphic);
        // No band selected and the page itself focused, as before the view's Tab.
        page->ClearBandSelection();
        page->setFocus();
        page->FocusFirstBand();
        QApplication::processEvents();
        // Graphic mode starts at band 0's gain and selects band 0; parametric mode starts at band
        // 0's frequency and selects no band.
        EXPECT_EQ(Focused(), graphic ? D::kBandGain : D::kBandFreq);
        EXPECT_EQ(page->Graph()->GetSelectedBand(), graphic ? 0 : -1);
        // With a field focused the view's Tab does nothing more.
        page->FocusFirstBand();
        QApplication::processEvents();
        EXPECT_EQ(Focused(), graphic ? D::kBandGain : D::kBandFreq);
    }
}

TEST_F(OutputFocusTest, ThePhaseFieldsKeepTheFocusAndSelectNoBand) {
    using D = COutputPage;
    for (int graphic : {1, 0}) {
        SetMode(graphic);
        for (int id : {D::IDC_PHASE, D::IDC_PHASE_FREQ}) {
            page->ClearBandSelection();
            // The phase fields are shown first, so they can take the focus.
            page->Controls().Control(id)->show();
            // None of the keys moves the focus out of a phase field, and none selects or
            // highlights a band.
            for (int key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Return}) {
                page->FocusField(id);
                Key(key);
                EXPECT_EQ(Focused(), id) << id << " " << key;
                EXPECT_EQ(page->Graph()->GetSelectedBand(), -1) << id << " " << key;
                EXPECT_EQ(page->Bands().HighlightedLabel(), nullptr) << id << " " << key;
            }
        }
        // The phase-frequency field is hidden again after each mode.
        page->Controls().Control(D::IDC_PHASE_FREQ)->hide();
    }
}

} // namespace
