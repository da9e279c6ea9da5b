// The strips' link buttons and link-group menu with the output page and the
// program's model: what a click shows (the picture, the captions, the
// current output), the copy it makes under the lock, byte 287 and the
// dynamics item; the joint-debug dialog's lists, questions, undo and OK; and
// the pair and group-number dialogs.
#include "controls/ButtonRadio.h"
#include "controls/ModalDialog.h"
#include "controls/StateButton.h"
#include "controls/StaticControls.h"
#include "features/outputs/JoinGroupDialog.h"
#include "features/outputs/JointGroupList.h"
#include "features/outputs/JointGroupsDialog.h"
#include "features/outputs/OutputStrip.h"
#include "features/outputs/PairLinkDialog.h"
#include "model/JointDebug.h"
#include "tests/pages/OutputPageTestSupport.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>

namespace {

using namespace pagetest;

// The recording host with a row of twelve strips and the page behind them.
class StripHost : public RecordingHost {
public:
    // Returns null for any index outside 0 to 11, so a caller asking past the twelve strips gets
    // no strip instead of reading beyond the array.
    CStripBase* OutputStrip(int output) override {
        return output >= 0 && output < 12 ? strips[output] : nullptr;
    }
    IOutputPageView* OutputPageWindow() override { return page; }
    // Needs model set beforehand, as SetUp does. It writes the chosen output into the editor and
    // then makes that strip the only one with a checked caption and selection. CheckedCaptions
    // relies on this, for example after a double click on output 3.
    void SelectOutput(int output) override {
        RecordingHost::SelectOutput(output);
        model->Editor().currentOutput = output;
        for (int i = 0; i < 12; ++i) {
            strips[i]->SetCaptionChecked(i == output);
            strips[i]->SetSelected(i == output);
        }
    }
    // Counts repaint requests without drawing anything.
    void RepaintStrips() override { ++repaints; }
    // Records the output only when the key passed matches g_LinkKey for that output, and adds " ?"
    // otherwise. An expected call list such as "sync 2 (locked)" therefore also proves the key
    // agreed.
    void SyncLinkGroupStrips(int output, int key) override {
        Record("sync " + std::to_string(output) + (key == g_LinkKey[output] ? "" : " ?"));
    }
    // These pointers do not own the strips. The fixture's strips vector owns them, and SetUp fills
    // these twelve slots.
    COutputStrip* strips[12] = {};
    CPresetModel* model = nullptr;
    int repaints = 0;
};

class JointLinkTest : public OutputPageTest {
protected:
    // Builds twelve strips wired to the model and to stripHost. Each panel gets a one-bit mask, so
    // every output starts alone. The page and the strips' popup menus are then redirected to this
    // fixture.
    void SetUp() override {
        OutputPageTest::SetUp();
        // Reset before the strips are built, so that they start with English texts and pictures.
        g_LanguageFlag = 0;
        for (int i = 0; i < 12; ++i) {
            COutputStrip* s = strips.emplace_back(std::make_unique<COutputStrip>(nullptr)).get();
            s->m_OutputIndex = i;
            s->m_Data = data.get();
            s->m_Output = data->GetOut(i);
            s->m_Outputs = &stripHost;
            s->m_Transfers = &stripHost;
            s->SetLanguage(0);
            // Draws the starting picture from the output's current key, which is the unlinked
            // picture at this point.
            s->ShowLinkGroup(g_LinkKey[i]);
            stripHost.strips[i] = s;
            // One bit per output, for example 0b1000 for output 3: each output is its own joint
            // group until a test calls SetMasks.
            page->Panel(i).mask = 1 << i;
        }
        stripHost.page = page.get();
        stripHost.model = data.get();
        // The page talks to stripHost during these tests. TearDown points it back to host before
        // the strips are cleared.
        page->SetHosts(&stripHost, &stripHost, &stripHost, &stripHost);
        // The previous chooser is kept so TearDown can restore it. This chooser never shows the
        // menu. It records each action's text and enabled state, then returns menuChoice as the
        // picked command.
        previous = COutputStrip::SetPopupChooser([this](QMenu& menu, const QPoint&) {
            menuItems.clear();
            for (QAction* a : menu.actions())
                menuItems.push_back({a->text().toStdString(), a->isEnabled()});
            return menuChoice;
        });
    }
    // Restores the chooser and clears the modal script, so a later test never replays this test's
    // dialog script. The base TearDown runs last, after the strips are gone.
    void TearDown() override {
        COutputStrip::SetPopupChooser(previous);
        ctl::SetModalScript({});
        page->SetHosts(&host, &host, &host, &host);
        strips.clear();
        g_LanguageFlag = 0;
        OutputPageTest::TearDown();
    }
    // The strips' host sends through the session too.
    void ConnectStrips() {
        // Opens the session first, then gives stripHost the same session. Frames queued by
        // strip-side copies then show up in Queued(*session).
        Connect();
        stripHost.session = session.get();
    }
    COutputStrip& Strip(int i) { return *strips[static_cast<size_t>(i)]; }
    // Any nonzero check state counts as checked.
    bool Checked(int i) { return Strip(i).LinkButton()->GetCheck() != 0; }
    // The bitmap id of the button's current state. The click table shows 1019 when unlinked, and
    // 1028, 1029 and 1030 for groups 1, 2 and 3 in English.
    unsigned Picture(int i) { return Strip(i).LinkButton()->Current().bitmap; }
    // Collects indices in ascending order, so expectations can compare against sorted vectors.
    std::vector<int> CheckedCaptions() {
        std::vector<int> out;
        for (int i = 0; i < 12; ++i)
            if (Strip(i).IsCaptionChecked()) out.push_back(i);
        return out;
    }
    // Runs the next modal dialog with a script that plays the user.
    template <typename Dialog> void Script(std::function<void(Dialog&)> play) {
        // The dynamic_cast checks that the dialog actually shown is the expected type. ASSERT_NE
        // returns only from this lambda, so play is skipped for a wrong type and the failure is
        // reported.
        ctl::SetModalScript([play](QDialog& d) {
            auto* dialog = dynamic_cast<Dialog*>(&d);
            ASSERT_NE(dialog, nullptr);
            play(*dialog);
        });
    }

    StripHost stripHost;
    std::vector<std::unique_ptr<COutputStrip>> strips;
    COutputStrip::PopupChooser previous;
    struct Item {
        std::string text;
        bool enabled;
        // Menu items compare by both text and enabled state, so an expected list checks what is
        // offered and what is greyed.
        bool operator==(const Item& o) const { return text == o.text && enabled == o.enabled; }
    };
    std::vector<Item> menuItems;
    // Returned by the popup chooser. Tests set it to a command before opening the menu.
    int menuChoice = -1;
};

// ---------------------------------------------------------------------------
// The link button
// ---------------------------------------------------------------------------

TEST_F(JointLinkTest, ASingleClickOpensAGroupWithoutChangingTheCurrentOutput) {
    // Clears the dirty flag first, so the later check proves the click itself marked the dynamics.
    Out(2).MixDynamics().SetDynamicsDirty(0);
    Strip(2).OnLinkClick(COutputStrip::kLinkSingle);
    EXPECT_TRUE(Checked(2));
    // A single click is remembered as 1; the double-click test expects 2.
    EXPECT_EQ(Strip(2).LastLinkClick(), 1);
    EXPECT_EQ(g_LinkKey[2], GroupLinkKey(1));
    EXPECT_EQ(OutputBlock(2)[kOutLinkGroupByte], 1);
    EXPECT_EQ(Out(2).MixDynamics().IsDynamicsDirty(), 1);
    EXPECT_EQ(Picture(2), 1028u); // group 1, English
    // Output 0 stays current and nothing is copied, because the group was empty when opened.
    EXPECT_EQ(Editor().currentOutput, 0);
    EXPECT_EQ(stripHost.Count("copy"), 0);

    // In Chinese the same group shows its Chinese picture.
    g_LanguageFlag = 1;
    // Switching pictures needs the flag, the strip's language and a fresh ShowLinkGroup, in that
    // order.
    Strip(2).SetLanguage(1);
    Strip(2).ShowLinkGroup(g_LinkKey[2]);
    EXPECT_EQ(Picture(2), 1020u);
}

// The clicks of a sequence with the button's check state and picture and
// the device byte after each (English pictures: 1019 unlinked, 1028 + g).
TEST_F(JointLinkTest, PicturesAndDeviceBytesAlongAClickSequence) {
    struct Step {
        int output;
        int kind;
        bool checked;
        unsigned picture; // when checked
        uint8_t device;   // byte 287
    };
    using S = COutputStrip;
    // Trace: 2 opens group 1; 5 joins it, leaves and rejoins; a double click on 6 opens group 2; a
    // double click on 5 moves it to new group 3. A right click on 2 empties group 1, so 1 reuses
    // number 1. The unchecked 3 ignores its right click. Each group ends with one member.
    const Step steps[] = {
        {2, S::kLinkSingle, true, 1028, 1}, // opens group 1
        {5, S::kLinkSingle, true, 1028, 1}, // joins the open group
        {5, S::kLinkSingle, false, 0, 0},   // leaves, may rejoin
        {5, S::kLinkSingle, true, 1028, 1}, // rejoins
        {6, S::kLinkDouble, true, 1029, 2}, // opens group 2, current
        {5, S::kLinkDouble, true, 1030, 3}, // leaves group 1 for a new group 3
        {2, S::kLinkRight, false, 0, 0},    // group 1 is empty now
        {1, S::kLinkDouble, true, 1028, 1}, // and its number is taken again
        {3, S::kLinkRight, false, 0, 0},    // unchecked: nothing happens
    };
    for (size_t n = 0; n < std::size(steps); ++n) {
        const Step& s = steps[n];
        // Failures report the 1-based step number.
        SCOPED_TRACE(n + 1);
        Strip(s.output).OnLinkClick(s.kind);
        EXPECT_EQ(Checked(s.output), s.checked);
        // Unchecked rows carry picture 0 in the table, but the expected picture is 1019.
        EXPECT_EQ(Picture(s.output), s.checked ? s.picture : 1019u);
        EXPECT_EQ(OutputBlock(s.output)[kOutLinkGroupByte], s.device);
    }
    EXPECT_EQ(data->LinkGroups().count[0], 1);
    EXPECT_EQ(data->LinkGroups().count[1], 1);
    EXPECT_EQ(data->LinkGroups().count[2], 1);
}

// Cut to the view's 99 x 47 pixels a strip shows its link button at the
// right end of the caption row; at its template's size where the template
// puts it.
TEST_F(JointLinkTest, TheLinkButtonStaysWithinTheStripsVisiblePart) {
    COutputStrip& s = Strip(0);
    s.show();
    // Shrinks the strip to the visible 99 by 47 part and checks the button is inside it, level
    // with the caption button and clear of the speaker-type button.
    s.resize(99, 47);
    const QRect button = s.LinkButton()->geometry();
    EXPECT_TRUE(QRect(0, 0, 99, 47).contains(button)) << button.x() << "," << button.y();
    EXPECT_EQ(button.top(), s.CaptionButton()->y());
    EXPECT_FALSE(button.intersects(s.SpeakerTypeButton()->geometry()));
    // The template size and button position are in dialog units for Arial 7, converted to pixels
    // the same way the page converts them.
    const QSize full = platform::DluToPixels(QSize(98, 173), platform::kArial7);
    s.resize(full);
    EXPECT_EQ(s.LinkButton()->pos(), platform::DluToPixels(QPoint(39, 116), platform::kArial7));
}

TEST_F(JointLinkTest, JoiningCopiesFromTheMemberUnderTheLockAndLeavingSendsZero) {
    // Connected, so the copy actually queues frames to inspect.
    ConnectStrips();
    Strip(2).OnLinkClick(COutputStrip::kLinkSingle);
    stripHost.calls.clear();
    Strip(5).OnLinkClick(COutputStrip::kLinkSingle);
    // Order matters: the frame queued first, the copy from member 2 into 5, another frame, then
    // the group sync, all under the device lock.
    EXPECT_EQ(stripHost.calls, (std::vector<std::string>{"queue (locked)", "copy 2 5 (locked)",
                                                         "queue (locked)", "sync 2 (locked)"}));
    EXPECT_EQ(g_LinkKey[5], g_LinkKey[2]);
    EXPECT_EQ(OutputBlock(5)[kOutLinkGroupByte], 1);
    EXPECT_EQ(Picture(5), 1028u);
    // The off frame of the source's outputs, its copy, the restoring frame.
    const std::vector<Frame> frames = Queued(*session);
    ASSERT_GE(frames.size(), 2u);
    // The first and last frames are compared with IsBasicFrame for output 2, with values 0 and 1.
    EXPECT_TRUE(IsBasicFrame(frames.front(), 2, 0));
    EXPECT_TRUE(IsBasicFrame(frames.back(), 2, 1));

    // Leaving: unchecked, byte 287 back to 0, linked with nobody.
    Strip(5).OnLinkClick(COutputStrip::kLinkSingle);
    EXPECT_FALSE(Checked(5));
    EXPECT_EQ(OutputBlock(5)[kOutLinkGroupByte], 0);
    EXPECT_EQ(Picture(5), 1019u);
    // After leaving, output 5 shares its key with no other output.
    for (int i = 0; i < 12; ++i)
        if (i != 5) {
            EXPECT_NE(g_LinkKey[i], g_LinkKey[5]) << i;
        }
    // Unedited, a second click rejoins through output 2.
    stripHost.calls.clear();
    Strip(5).OnLinkClick(COutputStrip::kLinkSingle);
    EXPECT_TRUE(Checked(5));
    EXPECT_EQ(stripHost.Count("copy 2 5"), 1);
}

TEST_F(JointLinkTest, ADoubleClickMakesTheOutputCurrentWithTheOnlyCheckedCaption) {
    // Checks two other captions first, so the test shows that the double click clears them.
    Strip(0).SetCaptionChecked(true);
    Strip(4).SetCaptionChecked(true);
    Strip(3).OnLinkClick(COutputStrip::kLinkDouble);
    EXPECT_EQ(Strip(3).LastLinkClick(), 2);
    EXPECT_EQ(Editor().currentOutput, 3);
    EXPECT_EQ(CheckedCaptions(), std::vector<int>{3});
    EXPECT_TRUE(Checked(3));
    EXPECT_EQ(g_LinkKey[3], GroupLinkKey(1));
    // The current output's group takes the next single click's output.
    Strip(7).OnLinkClick(COutputStrip::kLinkSingle);
    EXPECT_EQ(stripHost.Count("copy 3 7"), 1);
    EXPECT_EQ(g_LinkKey[7], GroupLinkKey(1));
    // A right click on a checked non-current output unchecks only its caption.
    Strip(7).SetCaptionChecked(true);
    Strip(7).OnLinkClick(COutputStrip::kLinkRight);
    EXPECT_FALSE(Checked(7));
    EXPECT_EQ(CheckedCaptions(), std::vector<int>{3});
    // A right click on an unchecked button changes nothing.
    const uint8_t before = OutputBlock(7)[kOutLinkGroupByte];
    Out(7).MixDynamics().SetDynamicsDirty(0);
    Strip(7).OnLinkClick(COutputStrip::kLinkRight);
    EXPECT_EQ(Out(7).MixDynamics().IsDynamicsDirty(), 0);
    EXPECT_EQ(OutputBlock(7)[kOutLinkGroupByte], before);
}

TEST_F(JointLinkTest, AllTwelveGroupsTakenTellsTheUserAndChangesNothing) {
    Boxes boxes;
    // Marks every group number as in use, so neither click can open a group.
    for (int& used : data->LinkGroups().inUse)
        used = 1;
    Strip(4).OnLinkClick(COutputStrip::kLinkSingle);
    Strip(4).OnLinkClick(COutputStrip::kLinkDouble);
    EXPECT_FALSE(Checked(4));
    // The key keeps the output's own index, 4, which is its unlinked value.
    EXPECT_EQ(g_LinkKey[4], 4);
    EXPECT_EQ(Editor().currentOutput, 0);
    // One message box for each of the two clicks. Output 0 stays current, so the double click
    // selected nothing.
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text,
              QStringLiteral("All 12 link groups are in use. Please release a group first."));
}

TEST_F(JointLinkTest, TheLinkButtonReportsItsClicksToTheStrip) {
    // A right click reports on its release; a double click without the
    // single click first.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // Real Qt mouse events: a right press and release that report only on release.
        QMouseEvent right(type, QPointF(2, 2), QPointF(2, 2), Qt::RightButton, Qt::RightButton,
                          Qt::NoModifier);
        QApplication::sendEvent(Strip(1).LinkButton(), &right);
    }
    QApplication::processEvents();
    // The right click leaves the last click at its starting 0.
    EXPECT_EQ(Strip(1).LastLinkClick(), 0); // a right click leaves the last click
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    // The double-click event alone yields kind 2, links the output and makes it current.
    QApplication::sendEvent(Strip(1).LinkButton(), &dbl);
    QApplication::processEvents();
    EXPECT_EQ(Strip(1).LastLinkClick(), 2);
    EXPECT_TRUE(Checked(1));
    EXPECT_EQ(Editor().currentOutput, 1);
}

// ---------------------------------------------------------------------------
// The link-group menu and the joint-debug dialog
// ---------------------------------------------------------------------------

void SetMasks(COutputPage& page, std::initializer_list<std::initializer_list<int>> groups) {
    // Each group's members are ORed into one mask, and every member gets it. For example, {1, 2,
    // 3} gives 0b1110 to panels 1, 2 and 3; unlisted panels keep their masks.
    for (const auto& g : groups) {
        int m = 0;
        for (int o : g)
            m |= 1 << o;
        for (int o : g)
            page.Panel(o).mask = m;
    }
}

TEST_F(JointLinkTest, TheMenuOffersLeaveAndDissolveOnlyToALinkedOutput) {
    // Output 2 is alone, so Leave and Dissolve are greyed.
    Strip(2).OpenLinkGroupMenu(QPoint());
    const std::vector<Item> alone = {{"New joint debug group", true},
                                     {"Join a joint debug group", true},
                                     {"Leave the joint debug group", false},
                                     {"Dissolve the joint debug group", false}};
    EXPECT_EQ(menuItems, alone);
    // Once output 2 shares a mask, Leave becomes enabled; the Chinese texts are checked too.
    SetMasks(*page, {{1, 2, 3}});
    g_LanguageFlag = 1;
    Strip(2).OpenLinkGroupMenu(QPoint());
    ASSERT_EQ(menuItems.size(), 4u);
    EXPECT_EQ(menuItems[0].text, "生成新联调组");
    EXPECT_EQ(menuItems[3].text, "撤销联调组");
    EXPECT_TRUE(menuItems[2].enabled);
    // Outputs 9 to 12 have no masks: no menu.
    menuItems.clear();
    Strip(9).OpenLinkGroupMenu(QPoint());
    EXPECT_TRUE(menuItems.empty());
}

TEST_F(JointLinkTest, LeaveAndDissolveWriteMasksAndMaskKeys) {
    SetMasks(*page, {{1, 2, 3}, {5, 6}});
    Editor().currentOutput = 1;
    for (int i : {1, 2, 3})
        Strip(i).SetCaptionChecked(true);
    menuChoice = COutputStrip::kCmdLeaveJointGroup;
    // Leaving {1, 2, 3} from 2 gives 2 the mask 1 << 2, and gives 1 and 3 bits 1 and 3 (0b1010).
    // Each key becomes MaskLinkKey of the new mask.
    Strip(2).OpenLinkGroupMenu(QPoint());
    EXPECT_EQ(page->Panel(2).mask, 1 << 2);
    EXPECT_EQ(page->Panel(1).mask, 0b1010);
    EXPECT_EQ(page->Panel(3).mask, 0b1010);
    EXPECT_EQ(g_LinkKey[2], MaskLinkKey(1 << 2));
    EXPECT_EQ(g_LinkKey[1], MaskLinkKey(0b1010));
    EXPECT_EQ(g_LinkKey[3], g_LinkKey[1]);
    // Output 2 was not current: only its caption goes.
    EXPECT_EQ(CheckedCaptions(), (std::vector<int>{1, 3}));

    menuChoice = COutputStrip::kCmdDissolveJointGroup;
    // Dissolving from 6 splits {5, 6} into two single-output masks with different keys.
    Strip(6).OpenLinkGroupMenu(QPoint());
    EXPECT_EQ(page->Panel(5).mask, 1 << 5);
    EXPECT_EQ(page->Panel(6).mask, 1 << 6);
    EXPECT_NE(g_LinkKey[5], g_LinkKey[6]);
    // A mask key never equals an output's own index.
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j)
            if (i != j) {
                EXPECT_NE(g_LinkKey[i], OutputLinkKey(j));
            }
}

using Row = CJointGroupsDialog::Row;
// Reduces rows to (group id, output) pairs and drops names, so expectations compare membership
// only.
std::vector<std::pair<int, int>> IdsAndOutputs(const std::vector<Row>& rows) {
    std::vector<std::pair<int, int>> out;
    for (const Row& r : rows)
        out.emplace_back(r.id, r.output);
    return out;
}
using Pairs = std::vector<std::pair<int, int>>;

TEST_F(JointLinkTest, TheDialogOpensWithItsTextsAndListsInBothModes) {
    // With groups {0, 4} and {6, 7}, new-group mode shows only output 3 in the right list as group
    // 1, with a single Add button.
    SetMasks(*page, {{0, 4}, {6, 7}});
    // Set inside the script, proving the dialog actually ran.
    bool ran = false;
    Script<CJointGroupsDialog>([&](CJointGroupsDialog& d) {
        ran = true;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Joint Debug Settings"));
        EXPECT_EQ(d.LeftHeading()->text(), QStringLiteral("Operable channel:"));
        EXPECT_EQ(d.RightHeading()->text(), QStringLiteral("joint debug relations:"));
        EXPECT_EQ(d.LeftList()->horizontalHeaderItem(1)->text(), QStringLiteral("Channel Name:"));
        EXPECT_EQ(IdsAndOutputs(d.RightRows()), (Pairs{{1, 3}}));
        EXPECT_EQ(d.LeftRows().front().name, QStringLiteral("Channel1"));
        EXPECT_EQ(d.LeftList()->item(0, 1)->text(), QStringLiteral("Channel1"));
        EXPECT_FALSE(d.Button(CJointGroupsDialog::IDC_ADD)->isHidden());
        for (int id : {CJointGroupsDialog::IDC_ADD_GROUP1, CJointGroupsDialog::IDC_ADD_GROUP2})
            EXPECT_TRUE(d.Button(id)->isHidden());
    });
    Strip(3).OnLinkGroupCommand(COutputStrip::kCmdNewJointGroup);
    EXPECT_TRUE(ran);

    ran = false;
    g_LanguageFlag = 1;
    // Join mode swaps the lists: output 3 on the left, existing groups numbered 1 and 2 on the
    // right in output order. It shows one add button per existing group, so the button for group 3
    // stays hidden.
    Script<CJointGroupsDialog>([&](CJointGroupsDialog& d) {
        ran = true;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("联调设置"));
        EXPECT_EQ(d.LeftHeading()->text(), QStringLiteral("可操作通道:"));
        EXPECT_EQ(IdsAndOutputs(d.LeftRows()), (Pairs{{1, 3}}));
        EXPECT_EQ(IdsAndOutputs(d.RightRows()), (Pairs{{1, 0}, {1, 4}, {2, 6}, {2, 7}}));
        EXPECT_EQ(d.RightRows().front().name, QStringLiteral("通道1"));
        EXPECT_TRUE(d.Button(CJointGroupsDialog::IDC_ADD)->isHidden());
        EXPECT_FALSE(d.Button(CJointGroupsDialog::IDC_ADD_GROUP1)->isHidden());
        EXPECT_FALSE(d.Button(CJointGroupsDialog::IDC_ADD_GROUP2)->isHidden());
        EXPECT_TRUE(d.Button(CJointGroupsDialog::IDC_ADD_GROUP3)->isHidden());
        EXPECT_FALSE(d.Button(CJointGroupsDialog::IDC_UNDO)->isHidden());
    });
    Strip(3).OnLinkGroupCommand(COutputStrip::kCmdJoinJointGroup);
    EXPECT_TRUE(ran);
}

TEST_F(JointLinkTest, AddingALinkedOutputAsksAboutItsPartners) {
    const QString question =
        QStringLiteral("Channel2 and channel5 channel7  joint debugging, whether to add "
                       "unselected joint debugging item?");
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        // Reset each round, because the previous round's OK rewrote the masks.
        for (int i = 0; i < 8; ++i)
            page->Panel(i).mask = 1 << i;
        // Output 1 shares a group with 4 and 6, so adding it asks about them.
        SetMasks(*page, {{1, 4, 6}});
        Boxes boxes(yes ? CMessageBox::Action::Ok : CMessageBox::Action::Cancel);
        Script<CJointGroupsDialog>([&](CJointGroupsDialog& d) {
            d.SelectOutputs(false, {1});
            d.OnAdd();
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0].text, question);
            // OK brings partners 4 and 6 across with output 1; Cancel moves only output 1.
            const Pairs moved = yes ? Pairs{{1, 3}, {1, 1}, {1, 4}, {1, 6}} : Pairs{{1, 3}, {1, 1}};
            EXPECT_EQ(IdsAndOutputs(d.RightRows()), moved);
            EXPECT_EQ(d.LeftRows().front().id, 1);
            EXPECT_TRUE(d.m_Changed);
            d.Button(CJointGroupsDialog::IDOK)->click();
        });
        Strip(3).OnLinkGroupCommand(COutputStrip::kCmdNewJointGroup);
        // Yes gives bits 1, 3, 4 and 6 (0b1011010 = 90); no gives bits 1 and 3 (0b1010).
        const int group = yes ? 0b1011010 : 0b1010;
        for (int o : {1, 3})
            EXPECT_EQ(page->Panel(o).mask, group) << o;
        // Answered no: the partners left outside keep each other only.
        if (!yes) {
            // The partners left out keep bits 4 and 6 (0b1010000).
            EXPECT_EQ(page->Panel(4).mask, 0b1010000);
            EXPECT_EQ(page->Panel(6).mask, 0b1010000);
        }
        // The result goes to the page: the keys become the masks.
        QApplication::processEvents();
        EXPECT_EQ(g_LinkKey[3], MaskLinkKey(group));
        EXPECT_EQ(g_LinkKey[1], MaskLinkKey(group));
    }
}

TEST_F(JointLinkTest, UndoRestoresTheOpeningListsAndOnlyAfterAChange) {
    SetMasks(*page, {{0, 4}});
    Script<CJointGroupsDialog>([&](CJointGroupsDialog& d) {
        const auto left = d.LeftRows(), right = d.RightRows();
        // Undo before any change leaves the lists untouched.
        d.OnUndo(); // nothing changed: nothing happens
        EXPECT_EQ(d.LeftRows(), left);
        d.SelectOutputs(false, {2, 5});
        d.OnAdd();
        EXPECT_NE(d.RightRows(), right);
        // After adding 2 and 5, Undo restores both opening lists and clears m_Changed.
        d.Button(CJointGroupsDialog::IDC_UNDO)->click();
        EXPECT_EQ(d.LeftRows(), left);
        EXPECT_EQ(d.RightRows(), right);
        EXPECT_FALSE(d.m_Changed);
    });
    Strip(0).OnLinkGroupCommand(COutputStrip::kCmdNewJointGroup);
    // Closed without OK: the masks stay.
    EXPECT_EQ(page->Panel(0).mask, 0b10001);
    EXPECT_EQ(page->Panel(2).mask, 1 << 2);
}

TEST_F(JointLinkTest, JoinModeOkJoinsTheChosenGroupAndPostsItsFirstMember) {
    ConnectStrips();
    SetMasks(*page, {{0, 1}, {5, 6}});
    // Marks output 5's settings, so the later copy into output 3 can be seen.
    Band(5, 3).SetGainCode(300);
    Script<CJointGroupsDialog>([&](CJointGroupsDialog& d) {
        // With no group chosen, OK closes as accepted and output 3 stays alone.
        d.OnOk(); // no ">>n" yet: OK only closes
        EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    Strip(3).OnLinkGroupCommand(COutputStrip::kCmdJoinJointGroup);
    EXPECT_EQ(page->Panel(3).mask, 1 << 3);

    Script<CJointGroupsDialog>([&](CJointGroupsDialog& d) {
        d.SelectOutputs(false, {3});
        // Output 3 joins group 2 alongside 5 and 6.
        d.Button(CJointGroupsDialog::IDC_ADD_GROUP2)->click();
        EXPECT_EQ(IdsAndOutputs(d.RightRows()), (Pairs{{1, 0}, {1, 1}, {2, 3}, {2, 5}, {2, 6}}));
        d.Button(CJointGroupsDialog::IDOK)->click();
    });
    Strip(3).OnLinkGroupCommand(COutputStrip::kCmdJoinJointGroup);
    // Bits 3, 5 and 6 give 0b1101000 (104); group {0, 1} keeps 0b11.
    for (int o : {3, 5, 6})
        EXPECT_EQ(page->Panel(o).mask, 0b1101000) << o;
    EXPECT_EQ(page->Panel(0).mask, 0b11);
    // After events run, output 5, the group's first member, has copied gain code 300 into output
    // 3.
    QApplication::processEvents();
    // Output 5's settings reached output 3.
    EXPECT_EQ(Band(3, 3).GetGainCode(), 300);
    EXPECT_EQ(g_LinkKey[3], g_LinkKey[5]);
}

TEST_F(JointLinkTest, NewGroupOkWithoutAChangeLeavesTheOutputAlone) {
    SetMasks(*page, {{2, 6}});
    Script<CJointGroupsDialog>(
        [&](CJointGroupsDialog& d) { d.Button(CJointGroupsDialog::IDOK)->click(); });
    Strip(4).OnLinkGroupCommand(COutputStrip::kCmdNewJointGroup);
    EXPECT_EQ(page->Panel(4).mask, 1 << 4);
    EXPECT_EQ(page->Panel(2).mask, 0b1000100);
}

// ---------------------------------------------------------------------------
// The pair and group-number dialogs, the mouse-less list
// ---------------------------------------------------------------------------

TEST(PairDialogTest, TextsPerPairAndTheChoice) {
    // Pairs 0 to 2 name their channels; 3 and -1 fall back to the generic texts. Trailing spaces
    // are compared exactly.
    struct Case {
        int pair;
        const char* first;
        const char* second;
        const char* caption;
    };
    // The dialog has one set of texts: Chinese shows them as English does.
    const Case cases[] = {
        {0, "CH1 be applied?", "CH2 be applied? ", "Linking of CH1 and CH2 channel"},
        {1, "CH3 be applied? ", "CH4 be applied? ", "Linking of CH3 and CH4 channel"},
        {2, "CH5 be applied? ", "CH6 be applied? ", "Linking of CH5 and CH6 channel"},
        {3, "First channel be applied?", "Second channel be applied?", "Link"},
        {-1, "First channel be applied?", "Second channel be applied?", "Link"},
    };
    for (const int language : {0, 1})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "pair " << c.pair << " language " << language);
            g_LanguageFlag = language;
            CPairLinkDialog d;
            d.m_Pair = c.pair;
            d.InitDialog();
            EXPECT_EQ(d.First()->text(), QString::fromUtf8(c.first));
            EXPECT_EQ(d.Second()->text(), QString::fromUtf8(c.second));
            EXPECT_EQ(d.windowTitle(), QString::fromUtf8(c.caption));
            EXPECT_EQ(d.Question()->text(),
                      QStringLiteral("Which channel data should be applied? "));
            EXPECT_EQ(d.OkButton()->text(), QStringLiteral("OK"));
            EXPECT_EQ(d.CancelButton()->text(), QStringLiteral("Cancel"));
            // After InitDialog, the first radio button starts checked in every case.
            EXPECT_TRUE(d.First()->isChecked());
        }
    g_LanguageFlag = 0;
    // Without InitDialog the question label is empty.
    EXPECT_EQ(CPairLinkDialog().Question()->text(), QString());

    // A click of a radio button is taken at once; OK keeps it, Cancel too.
    for (const bool ok : {true, false}) {
        CPairLinkDialog d;
        d.m_Pair = 1;
        ctl::SetModalScript([&](QDialog&) {
            // The choice is stored on click, before OK or Cancel, and both keep it.
            d.Second()->click();
            EXPECT_EQ(d.m_Choice, 1);
            (ok ? d.OkButton() : d.CancelButton())->click();
        });
        EXPECT_EQ(d.DoModal(), ok ? CPairLinkDialog::IDOK : CPairLinkDialog::IDCANCEL);
        EXPECT_EQ(d.m_Choice, 1);
        ctl::SetModalScript({});
    }
}

TEST(GroupNumberDialogTest, ButtonsFromTheFlagsAndTheResult) {
    for (const int language : {0, 1}) {
        g_LanguageFlag = language;
        CJoinGroupDialog d;
        // Index 1 disables button 2. InitDialog resets the preset result 3 to 0.
        d.m_Enabled[1] = 0;
        d.m_Result = 3;
        d.InitDialog();
        EXPECT_EQ(d.m_Result, 0);
        EXPECT_EQ(d.windowTitle(),
                  language ? QStringLiteral("加入联调组") : QStringLiteral("Join Group"));
        EXPECT_EQ(d.Prompt()->text(),
                  language ? QStringLiteral("请选择要加入的联调组:")
                           : QStringLiteral("Please select the group you want to join:"));
        for (int n = 1; n <= 4; ++n) {
            EXPECT_EQ(d.GroupButton(n)->text(), QString::number(n));
            EXPECT_EQ(d.GroupButton(n)->isEnabled(), n != 2) << n;
        }
    }
    g_LanguageFlag = 0;
    for (int n = 1; n <= 4; ++n) {
        CJoinGroupDialog d;
        // Clicking group button n closes the dialog as OK with m_Result n.
        ctl::SetModalScript([&](QDialog&) { d.GroupButton(n)->click(); });
        EXPECT_EQ(d.DoModal(), CJoinGroupDialog::IDOK);
        EXPECT_EQ(d.m_Result, n);
    }
    // Closed without a choice: 0.
    CJoinGroupDialog d;
    // A script that clicks nothing ends in Cancel with result 0.
    ctl::SetModalScript([](QDialog&) {});
    EXPECT_EQ(d.DoModal(), CJoinGroupDialog::IDCANCEL);
    EXPECT_EQ(d.m_Result, 0);
    ctl::SetModalScript({});
}

TEST(JointGroupListTest, TheMouseSelectsNothing) {
    // Three rows and two columns, with items only in column 0.
    CJointGroupList list(3, 2);
    list.resize(200, 120);
    for (int r = 0; r < 3; ++r)
        list.setItem(r, 0, new QTableWidgetItem(QString::number(r)));
    const QPoint at = list.visualItemRect(list.item(1, 0)).center();
    // A press and a double click on row 1's center must not select it or make it current.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonDblClick}) {
        QMouseEvent e(type, at, list.viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &e);
    }
    EXPECT_TRUE(list.selectedItems().isEmpty());
    EXPECT_EQ(list.currentRow(), -1);
    // The caller may still select.
    list.selectRow(2);
    // Selecting from code still works: one item, because only column 0 holds items.
    EXPECT_EQ(list.selectedItems().size(), 1);
}

} // namespace
