// The master-volume strip: its field, slider, minus and plus at their bounds,
// its volume and its mute button on the master record (both through the
// session's user's own master, its one way to the master), and the keys that
// lead on to the output page.
#include "features/outputs/MasterStrip.h"
#include "tests/controls/SkinTestSupport.h"
#include "tests/link/MasterDoors.h"
#include "tests/pages/PageTestSupport.h"

#include <QKeyEvent>

namespace {

// The test's host, whose user's master also keeps the levels it was given.
class StripHost : public FakeHost {
public:
    using FakeHost::FakeHost;
    bool SetUserMasterLevel(int level) override {
        levels.push_back(level);
        return FakeHost::SetUserMasterLevel(level);
    }
    std::vector<int> levels;
};

class MasterStripTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_LanguageFlag = 0;
        MasterOn(1);
        strip = new CMasterStrip(&parent);
        strip->SetView(&host);
        strip->SetOutputs(&host, &host);
        strip->SetBackgroundBitmap(1153);
        strip->SetSliderChannelBitmap(357, 357, CBitmapSlider::kColorAtPoint);
        strip->SetSliderThumbBitmap(358, 282, CBitmapSlider::kColorAtPoint);
        strip->SetSliderRange(0, 66, true);
        strip->setGeometry(830, 29, 438, 31);
        parent.Clear();
    }
    void TearDown() override { MasterOn(1); }
    // The master's switch as the device's reply brings it.
    static void MasterOn(uint8_t on) {
        ChangeMasterAsTheDeviceReplies([on](MasterRecord& m) { m[kMasterOnByte] = on; });
    }

    // The volumes the user's master was given since the last call, once the
    // queued calls have run.
    std::vector<int> TakeVolumes() {
        QCoreApplication::sendPostedEvents();
        std::vector<int> out;
        out.swap(host.levels);
        return out;
    }
    // The calls the host heard of but the master's asks and the edit guard,
    // which every volume and click brings.
    std::vector<std::string> OtherCalls() const {
        std::vector<std::string> other;
        for (const std::string& call : host.calls)
            if (call != "MasterAsked" && call != "StartEditGuardTimer") other.push_back(call);
        return other;
    }

    skintest::Parent parent;
    StripHost host{&parent};
    CMasterStrip* strip = nullptr;
};

TEST_F(MasterStripTest, TheFieldShowsDecibelsAndOffAtTheBottom) {
    struct Case {
        int value;
        const char* en;
        const char* cn;
    };
    const Case cases[] = {
        {60, "0dB", "0dB"}, {66, "6dB", "6dB"}, {0, "OFF", "关闭"}, {1, "-59dB", "-59dB"}};
    for (const Case& c : cases) {
        for (int cn : {0, 1}) {
            g_LanguageFlag = cn;
            strip->SetValue(c.value);
            EXPECT_EQ(strip->Field()->text().toStdString(), cn ? c.cn : c.en);
            EXPECT_EQ(strip->GetValue(), c.value);
            EXPECT_EQ(strip->Slider()->GetPos(), c.value);
        }
    }
    g_LanguageFlag = 0;
}

TEST_F(MasterStripTest, MinusAndPlusStepWithinTheRangeAndAlwaysReport) {
    struct Case {
        int from;
        int button;
        int to;
    };
    const Case cases[] = {
        {66, CMasterStrip::IDC_PLUS, 66},  {65, CMasterStrip::IDC_PLUS, 66},
        {0, CMasterStrip::IDC_MINUS, 0},   {1, CMasterStrip::IDC_MINUS, 0},
        {60, CMasterStrip::IDC_MINUS, 59},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " button " << c.button);
        strip->SetValue(c.from);
        TakeVolumes();
        (c.button == CMasterStrip::IDC_PLUS ? strip->PlusButton() : strip->MinusButton())->click();
        EXPECT_EQ(strip->GetValue(), c.to);
        EXPECT_EQ(strip->Slider()->GetPos(), c.to);
        EXPECT_TRUE(host.levels.empty()); // queued behind the click
        EXPECT_EQ(TakeVolumes(), std::vector<int>{c.to});
    }
    strip->SetValue(0);
    EXPECT_EQ(strip->Field()->text(), QStringLiteral("OFF"));
    EXPECT_TRUE(OtherCalls().empty()); // nothing refused, no data asked of the view
}

// Each click turns the master's sound off or on in the record the device is
// sent, and the button shows it: a crossed-out loudspeaker while muted.
TEST_F(MasterStripTest, TheMuteButtonTogglesTheMastersOnByteAndShowsIt) {
    strip->SetMuteCheck(false);
    ASSERT_EQ(skintest::IconsShown(strip->MuteButton()), std::set<std::string>{"speaker"});
    const uint8_t expected[] = {0, 1, 0};
    for (uint8_t on : expected) {
        SCOPED_TRACE(on ? "sound on" : "muted");
        strip->MuteButton()->click();
        EXPECT_EQ(g_DeviceRecords.Master()[kMasterOnByte], on);
        EXPECT_EQ(strip->IsMuteChecked(), on == 0);
        EXPECT_EQ(strip->MuteButton()->GetCheck(), on == 0 ? 1 : 0);
        EXPECT_EQ(skintest::IconsShown(strip->MuteButton()),
                  std::set<std::string>{on ? "speaker" : "speaker-off"});
    }
    // The mute reports no volume.
    EXPECT_TRUE(TakeVolumes().empty());
}

// A volume the strip reports is a level the user set, through the user's
// own master: the device's reports wait, the record takes it, a muted master
// goes on and the mute button shows it; the same level again changes and
// asks nothing.
TEST_F(MasterStripTest, AReportedVolumeIsTheUsersLevelAndSwitchesAMutedMasterOn) {
    MasterOn(0);
    strip->SetMuteCheck(true);
    strip->SetValue(40);
    host.calls.clear();
    strip->PostValue();
    EXPECT_EQ(TakeVolumes(), std::vector<int>{40});
    EXPECT_EQ(host.calls, (std::vector<std::string>{"StartEditGuardTimer", "MasterAsked"}));
    EXPECT_EQ(g_DeviceRecords.MasterVolume(), 40);
    EXPECT_EQ(g_DeviceRecords.MasterOn(), 1);
    EXPECT_FALSE(strip->IsMuteChecked());
    host.calls.clear();
    strip->SetMuteCheck(true); // shown muted, the record on
    strip->PostValue();
    EXPECT_EQ(TakeVolumes(), std::vector<int>{40});
    EXPECT_EQ(host.calls, std::vector<std::string>{"StartEditGuardTimer"});
    EXPECT_TRUE(strip->IsMuteChecked());
}

TEST_F(MasterStripTest, TheSliderReportsWhileMovingAndWhenItStops) {
    strip->SetValue(60);
    strip->Slider()->SetPos(30);
    strip->SendMessage(WM_SLIDER_MOVING, CMasterStrip::IDC_SLIDER, 30);
    strip->Slider()->SetPos(20);
    strip->SendMessage(WM_SLIDER_MOVED, CMasterStrip::IDC_SLIDER, 20);
    strip->SendMessage(WM_SLIDER_MOVED, 1234, 5); // another slider: nothing
    EXPECT_EQ(TakeVolumes(), (std::vector<int>{30, 20}));
    EXPECT_EQ(strip->GetValue(), 20);
    // A choice in the hidden unit list goes nowhere: nothing reaches the parent.
    strip->SendMessage(WM_DROP_CHOICE, CMasterStrip::IDC_LIST, 2);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(parent.received.empty());
}

TEST_F(MasterStripTest, ArrowKeysInTheFieldLeadOnToTheOutputPage) {
    struct Case {
        int key;
        const char* field;
    };
    const Case cases[] = {{Qt::Key_Right, "FocusField 1004"},
                          {Qt::Key_Return, "FocusField 1004"},
                          {Qt::Key_Tab, "FocusField 1004"},
                          {Qt::Key_Left, "FocusField 2817"}};
    for (const Case& c : cases) {
        host.output.calls.clear();
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        QApplication::sendEvent(strip->Field(), &press);
        EXPECT_TRUE(host.output.calls.empty()) << c.key; // after the field had the key
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(host.output.calls, std::vector<std::string>{c.field}) << c.key;
    }
}

TEST_F(MasterStripTest, TheControlsFitTheStripAndDoNotOverlap) {
    const QRect strip(0, 0, 438, 31);
    const std::vector<QWidget*> shown = {this->strip->Field(), this->strip->MinusButton(),
                                         this->strip->Slider(), this->strip->PlusButton(),
                                         this->strip->MuteButton()};
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_TRUE(strip.contains(shown[i]->geometry())) << i;
        for (size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry())) << i << " " << j;
    }
    // The field sits in the dark frame of the background picture.
    EXPECT_TRUE(QRect(82, 6, 46, 20).contains(this->strip->Field()->geometry()));
    EXPECT_FALSE(this->strip->Spin()->isVisibleTo(this->strip));
    EXPECT_FALSE(this->strip->UnitList()->isVisibleTo(this->strip));
}

} // namespace
