// The delay area of the level and delay page: one distance field per speaker
// position on the car, the position buttons, the units and the link toggles
// of the speaker groups, with the linked step that moves every member of a
// linked group.
// Before any Qt header: Qt's "slots" keyword would take the groups' member name.
#include "pages/leveldelay/LevelDelayDistances.h"

#include "controls/NumEdit.h"
#include "controls/NumSpin.h"
#include "controls/PngButton.h"
#include "controls/SpinBtn.h"
#include "controls/StateButton.h"
#include "controls/core/NumValue.h"
#include "model/EditorState.h"
#include "model/ModelLock.h"
#include "model/OutputChannel.h"
#include "model/PresetModel.h"
#include "model/SpeakerGroups.h"
#include "model/ValueScale.h"
#include "pages/leveldelay/LevelDelayPage.h"
#include "platform/DialogUnits.h"

#include <algorithm>

namespace {

using Page = CLevelDelayPage;
using platform::DluToPixels;
using platform::kArial8;

// The distance field of each speaker type (index = type; -1: none).
constexpr int kFieldOfType[Page::kSpeakerTypes] = {-1, 0, 1, 2,  1,  1,  1, 3, 4, 5,  4,  4, 4,
                                                   8,  9, 9, 10, 11, 11, 6, 7, 7, 12, 13, 14};
// The centre woofer's field and the subwoofers' fields sit below their
// speakers, clear of them.
constexpr QPoint kFieldDlu[Page::kDistanceFields] = {
    {22, 193}, {22, 215}, {22, 236},  {230, 193}, {230, 215}, {230, 236}, {127, 150}, {127, 216},
    {22, 267}, {22, 289}, {230, 267}, {230, 289}, {98, 352},  {158, 352}, {127, 352}};

// Each position button has three pictures with consecutive ids starting at first: normal, hover
// and down. SetUpControls also uses the down picture for all checked states. Several types share a
// layout. For example, types 2, 4, 5 and 6 all use {69, 211} with 7103, so their buttons lie on
// top of each other. Only the buttons of types some output has are shown.
struct PositionLayout {
    QPoint dlu;
    unsigned first; // normal, hover, down
};
// Position buttons of types 1..24.
constexpr PositionLayout kPositions[Page::kSpeakerTypes - 1] = {
    {{69, 190}, 7100},  {{69, 211}, 7103},  {{69, 234}, 7106},  {{69, 211}, 7103},
    {{69, 211}, 7103},  {{69, 211}, 7103},  {{212, 190}, 7110}, {{212, 211}, 7113},
    {{212, 234}, 7116}, {{212, 211}, 7113}, {{212, 211}, 7113}, {{212, 211}, 7113},
    {{69, 264}, 7100},  {{69, 287}, 7106},  {{69, 287}, 7106},  {{212, 264}, 7110},
    {{212, 287}, 7116}, {{212, 287}, 7116}, {{140, 174}, 7120}, {{137, 192}, 7123},
    {{137, 194}, 7123}, {{105, 327}, 585},  {{166, 327}, 588},  {{136, 327}, 582}};

// A toggle finds its group through StateOfType(type). It is shown only for its pairMode, and a
// pairMode of 0 matches any pair mode. pictures is the first of six consecutive ids: three for
// unchecked (normal, hover, down) and three for checked.
struct ToggleLayout {
    int id;
    int type;     // a member type of its group
    int pairMode; // 0: any
    unsigned pictures;
    QPoint dlu;
};
// The rings sit beside the speakers they link, never over them: the left
// ones right of the left speakers (as the right ones sit left of the right
// speakers), the centre one right of the centre speakers, the subwoofers'
// one above the subwoofers.
constexpr ToggleLayout kToggleLayouts[Page::kToggles] = {
    {6800, 1, 4, 7340, {95, 199}},   {6801, 1, 1, 7400, {95, 199}},
    {6802, 1, 2, 7390, {95, 199}},   {6803, 1, 3, 7410, {95, 221}},
    {6804, 7, 4, 7350, {199, 199}},  {6805, 7, 1, 7430, {199, 199}},
    {6806, 7, 2, 7420, {199, 199}},  {6807, 7, 3, 7440, {199, 221}},
    {6808, 13, 0, 7360, {95, 273}},  {6809, 16, 0, 7370, {199, 273}},
    {6810, 19, 0, 7330, {165, 183}}, {6811, 22, 0, 7380, {123, 313}}};

// This is a linear search over the twelve layouts. An unknown id gives null, and OnLinkToggle then
// does nothing.
const ToggleLayout* ToggleLayoutOf(int id) {
    for (const ToggleLayout& t : kToggleLayouts)
        if (t.id == id) return &t;
    return nullptr;
}

// The pair mode of a front group, 0 for the others.
int PairModeOfType(const CSpeakerGroups& groups, int type) {
    // Every other type (0, 6, 12 and 13..24) gives 0. A 0 matches only the toggles whose pairMode
    // is 0.
    if (type >= 1 && type <= 5) return groups.frontLeft.pairMode;
    if (type >= 7 && type <= 11) return groups.frontRight.pairMode;
    return 0;
}

} // namespace

CSpeakerGroups* CLevelDelayDistances::Groups() const {
    // Every caller checks for null, so the area works before the page has data.
    return m_Page.m_Data ? &m_Page.m_Data->SpeakerGroups() : nullptr;
}

int CLevelDelayDistances::DistanceFieldOfType(int type) {
    // A type outside the table is treated like type 0. For example, type 13 gives field 8 and type
    // 22 gives field 12.
    return type >= 0 && type < Page::kSpeakerTypes ? kFieldOfType[type] : -1;
}

// Groups are told apart by the address of their state. The result is the first toggle whose own
// type yields the same state pointer and whose pairMode fits. Suppose types 1 and 3 share a state
// and the front-left pair mode is 2. Then type 3 skips 6800 (mode 4) and 6801 (mode 1) and gives
// 6802.
int CLevelDelayDistances::ToggleOfType(CSpeakerGroups& groups, int type) {
    const int* state = groups.StateOfType(type);
    if (!state) return 0;
    const int pair = PairModeOfType(groups, type);
    for (const ToggleLayout& t : kToggleLayouts)
        if (groups.StateOfType(t.type) == state && (t.pairMode == 0 || t.pairMode == pair))
            return t.id;
    return 0;
}

CNumEdit* CLevelDelayDistances::DistanceFieldOf(int output) const {
    // A spin with no output reports channel -1, which gets null here, so the command paths stop
    // early.
    return output >= 0 && output < kOutputs ? m_Records[static_cast<size_t>(output)].field
                                            : nullptr;
}

CNumSpin* CLevelDelayDistances::DistanceSpinOf(int output) const {
    return output >= 0 && output < kOutputs ? m_Records[static_cast<size_t>(output)].spin : nullptr;
}

// The page is the QObject parent, so this area is destroyed along with the page.
CLevelDelayDistances::CLevelDelayDistances(CLevelDelayPage& page) : QObject(&page), m_Page(page) {
    SetUpControls();
}

void CLevelDelayDistances::SetUpControls() {
    // Fields start hidden and unassigned. AssignDistanceControls shows only those that some
    // output's speaker type uses.
    for (int d = 0; d < Page::kDistanceFields; ++d) {
        auto* field = new CNumEdit(&m_Page);
        m_Page.Register(field, Page::kDistanceField + d);
        field->setGeometry(DluToPixels(QRect(kFieldDlu[d], QSize(44, 10)), kArial8));
        field->setMaxLength(10);
        field->setAlignment(Qt::AlignCenter);
        // The page's eventFilter then turns Tab, Enter and Backtab on this field into steps
        // through the page's field order.
        field->installEventFilter(&m_Page); // the page's key ring
        auto* spin = new CNumSpin(&m_Page);
        m_Page.Register(spin, Page::kDistanceSpin + d);
        spin->SetBuddy(field);
        // The spin holds the stored delay as a raw value from 0 to kMaxDelay. The field only
        // formats that value in the chosen unit.
        spin->SetRange32(0, Page::kMaxDelay);
        spin->SetValueType(2);
        // Each step of this spin also reaches OnDistanceSpinDelta, which repeats the step on the
        // other members of a linked group.
        spin->SetDelayStepHandler(
            [this](int spinId, int delta) { OnDistanceSpinDelta(spinId, delta); });
        spin->hide();
        // The visible step strip gets its own id and drives the hidden spin.
        field->CreateSpinButton(Page::kDistanceStrip + d);
        field->SetSpinTarget(Page::kDistanceStrip + d, spin);
        if (CSpinBtn* strip = field->SpinButton()) strip->SetBitmaps(800, 801, 802, 803);
        field->SetType(numfield::kDelayMs);
        field->SetValue(0);
        field->hide();
    }
    // There is one button per speaker type 1..24, under the id kPositionButton + type - 1.
    // HighlightOutput and AssignDistanceControls depend on that mapping.
    for (int t = 1; t < Page::kSpeakerTypes; ++t) {
        const PositionLayout& p = kPositions[t - 1];
        auto* b = new CPngButton(&m_Page, Page::kPositionButton + t - 1);
        m_Page.Register(b, Page::kPositionButton + t - 1);
        b->SetImages(p.first, p.first + 1, p.first + 2);
        b->SetCheckedImages(p.first + 2, p.first + 2, p.first + 2);
        b->move(DluToPixels(p.dlu, kArial8));
        b->hide();
    }
    // The toggles keep their table ids, which lie in OnCommand's kLinkToggle range.
    // RefreshLinkToggles decides which ones are visible.
    for (const ToggleLayout& t : kToggleLayouts) {
        auto* b = new CPngButton(&m_Page, t.id);
        m_Page.Register(b, t.id);
        b->SetImages(t.pictures, t.pictures + 1, t.pictures + 2);
        b->SetCheckedImages(t.pictures + 3, t.pictures + 4, t.pictures + 5);
        b->move(DluToPixels(t.dlu, kArial8));
        b->hide();
    }
    // The three unit buttons are 12 dialog units apart. Their pictures are set by the page's
    // ApplyLanguage.
    for (int u = 0; u < 3; ++u) {
        auto* b = new CStateButton(&m_Page, Page::IDC_UNIT_MS + u);
        m_Page.Register(b, Page::IDC_UNIT_MS + u);
        b->setGeometry(DluToPixels(QRect(231, 323 + 12 * u, 50, 9), kArial8));
    }
}

void CLevelDelayDistances::AssignDistanceControls(int type, int output) {
    if (output < 0 || output >= kOutputs) return;
    DistanceRecord& rec = m_Records[static_cast<size_t>(output)];
    const int d = DistanceFieldOfType(type);
    // A type with no field, such as 0 (no speaker), empties the record. DistanceFieldOf and
    // DistanceSpinOf then give null for this output.
    if (d < 0) {
        rec = {};
        return;
    }
    // A field shared by two outputs edits the later (higher) one: its
    // spin's output is the last one set.
    rec.field = m_Page.Field(Page::kDistanceField + d);
    rec.spin = m_Page.Spin(Page::kDistanceSpin + d);
    // Here d >= 0, so type is in 1..24 and type - 1 is a valid button index.
    rec.button = m_Page.PngButton(Page::kPositionButton + type - 1);
    rec.field->show();
    rec.button->show();
    rec.spin->SetChannel(output);
}

// The value is read from the field through its spin and clamped. It is written to the output
// channel under the device lock only when it differs. Selecting the output then lights its
// position button.
void CLevelDelayDistances::ApplyDistanceFromField(int output) {
    COutputChannel* out = m_Page.Out(output);
    CNumSpin* spin = DistanceSpinOf(output);
    if (!out || !spin) return;
    const int v = std::clamp(spin->GetBuddyValue(), 0, Page::kMaxDelay);
    WithDeviceLock([&]() REQUIRES(g_DeviceLock) {
        if (out->GetDelay() != v) out->SetDelay(static_cast<int16_t>(v));
    });
    m_Page.SelectOutput(output);
}

void CLevelDelayDistances::OnPositionButton(int id) {
    // All outputs are scanned because outputs with a shared field share one button. Each match
    // selects the output the spin edits and focuses the field, so the last match decides.
    for (int i = 0; i < kOutputs; ++i) {
        const DistanceRecord& rec = m_Records[static_cast<size_t>(i)];
        if (!rec.button || ControlId(rec.button) != id) continue;
        m_Page.SelectOutput(rec.spin->GetChannel());
        rec.field->setFocus(Qt::OtherFocusReason);
    }
}

void CLevelDelayDistances::SetDistanceUnit(int unit) {
    // Kept by the model's editor state, so that a page built again shows it.
    int& shown = m_Page.Editor().distanceUnit;
    // The old unit's button is unchecked first. A unit outside 1..3 then returns with the stored
    // unit unchanged.
    if (shown >= 1 && shown <= 3) m_Page.StateButton(Page::IDC_UNIT_MS + shown - 1)->SetCheck(0);
    if (unit < 1 || unit > 3) return;
    shown = unit;
    m_Page.StateButton(Page::IDC_UNIT_MS + unit - 1)->SetCheck(1);
    // The stored delays stay; only their text changes.
    for (int d = 0; d < Page::kDistanceFields; ++d) {
        CNumEdit* f = m_Page.Field(Page::kDistanceField + d);
        // Each field's raw value is read before its type changes and written back after it. For
        // example, a field holding 100 keeps 100 and only shows it in the new unit.
        const int v = f->GetValue();
        // Units 1, 2 and 3 become field types 0, 1 and 2.
        f->SetType(unit - 1);
        f->SetValue(v);
    }
}

void CLevelDelayDistances::OnUnitButton(int unit) {
    // A click on ms while ms is already shown and checked does nothing. Any other click re-applies
    // its unit and clears the selection.
    if (unit == 1 && DistanceUnit() == 1 && m_Page.StateButton(Page::IDC_UNIT_MS)->GetCheck())
        return;
    SetDistanceUnit(unit);
    m_Page.SelectOutput(-1);
}

// A toggle is visible only when its group exists (state non-null and not negative) and its pair
// mode fits. It is checked when the state is 1. This method only locks fields and never unlocks
// them; Refresh makes every field writable before calling it.
void CLevelDelayDistances::RefreshLinkToggles() {
    CSpeakerGroups* groups = Groups();
    for (const ToggleLayout& t : kToggleLayouts) {
        CPngButton* b = m_Page.PngButton(t.id);
        const int* state = groups ? groups->StateOfType(t.type) : nullptr;
        const bool mine =
            t.pairMode == 0 || (groups && t.pairMode == PairModeOfType(*groups, t.type));
        const bool shown = state && *state >= 0 && mine;
        b->setVisible(shown);
        b->SetCheck(shown && *state == 1 ? 1 : 0);
        if (shown && *state == 1) LockGroupFields(t.type, true);
    }
}

void CLevelDelayDistances::LockGroupFields(int type, bool lock) {
    CSpeakerGroups* groups = Groups();
    // members has kOutputs slots, and a negative slot is empty. Members without a distance field
    // are skipped.
    const int* members = groups ? groups->SlotsOfType(type) : nullptr;
    if (!members) return;
    for (int k = 0; k < kOutputs; ++k) {
        if (members[k] < 0) continue;
        // A locked field only steps: its strip covers it.
        if (CNumEdit* f = DistanceFieldOf(members[k])) f->SetReadOnly(lock);
    }
}

void CLevelDelayDistances::OnLinkToggle(int id) {
    const ToggleLayout* layout = ToggleLayoutOf(id);
    CSpeakerGroups* groups = Groups();
    if (!layout || !groups) return;
    int* state = groups->StateOfType(layout->type);
    if (!state || *state < 0) return;
    *state = *state != 0 ? 0 : 1;
    LockGroupFields(layout->type, *state == 1);
    // The check goes to the toggle that ToggleOfType picks for the group's current pair mode.
    if (const int shown = ToggleOfType(*groups, layout->type))
        m_Page.PngButton(shown)->SetCheck(*state);
    m_Page.SelectOutput(-1);
}

// Only a distance spin bound to a valid output counts, and only when that output's group is linked
// (state 1). For example, if outputs 2 and 5 are linked, a step of +1 on output 2's spin steps
// output 5 by +1 in output 5's own unit. Output 2 itself is left to its spin.
void CLevelDelayDistances::OnDistanceSpinDelta(int spinId, int delta) {
    CNumSpin* spin =
        spinId >= Page::kDistanceSpin && spinId < Page::kDistanceSpin + Page::kDistanceFields
            ? m_Page.Spin(spinId)
            : nullptr;
    if (!spin) return;
    const int o = spin->GetChannel();
    if (o < 0 || o >= kOutputs) return;
    const int type = m_Page.TypeOf(o);
    CSpeakerGroups* groups = Groups();
    const int* state = groups ? groups->StateOfType(type) : nullptr;
    const int* members = groups ? groups->SlotsOfType(type) : nullptr;
    if (!state || !members || *state != 1) return;
    for (int k = 0; k < kOutputs; ++k)
        if (members[k] >= 0 && members[k] != o) StepLinkedDistance(members[k], delta);
}

void CLevelDelayDistances::StepLinkedDistance(int p, int delta) {
    CNumSpin* spin = DistanceSpinOf(p);
    COutputChannel* out = m_Page.Out(p);
    if (!spin || !out) return;
    int v = spin->GetBuddyValue();
    // The step is applied in the member's own field unit. Centimetres and inches go through their
    // step helpers, and any other type adds delta to the raw value.
    switch (spin->GetBuddyType()) {
    case numfield::kDelayCm:
        v = StepDelayCentimetres(v, delta);
        break;
    case numfield::kDelayInch:
        v = StepDelayInches(v, delta);
        break;
    default:
        v += delta;
        break;
    }
    v = std::clamp(v, 0, Page::kMaxDelay);
    // The spin is updated only when the device value really changed, so an unchanged clamped value
    // leaves the field alone.
    if (WithDeviceLock([&]() REQUIRES(g_DeviceLock) {
            if (out->GetDelay() == v) return false;
            out->SetDelay(static_cast<int16_t>(v));
            return true;
        }))
        spin->SetValueChecked(v);
}

void CLevelDelayDistances::Refresh() {
    // Every field is first hidden, made writable and unassigned, and every position button is
    // hidden and unchecked. Then each output claims its controls again.
    for (int d = 0; d < Page::kDistanceFields; ++d) {
        m_Page.Field(Page::kDistanceField + d)->hide();
        m_Page.Field(Page::kDistanceField + d)->SetReadOnly(false);
        m_Page.Spin(Page::kDistanceSpin + d)->SetChannel(-1);
    }
    for (int t = 1; t < Page::kSpeakerTypes; ++t) {
        m_Page.PngButton(Page::kPositionButton + t - 1)->hide();
        m_Page.PngButton(Page::kPositionButton + t - 1)->SetCheck(0);
    }
    // Outputs go in ascending order, so a shared field ends up bound to the higher output.
    for (int i = 0; i < kOutputs; ++i) {
        AssignDistanceControls(m_Page.TypeOf(i), i);
        COutputChannel* out = m_Page.Out(i);
        const DistanceRecord& rec = m_Records[static_cast<size_t>(i)];
        if (out && rec.spin)
            m_Page.Offer(rec.spin, WithDeviceLock([out]() REQUIRES(g_DeviceLock) {
                             return static_cast<int>(out->GetDelay());
                         }));
    }
    // The toggles are refreshed before the unit is applied. The toggles re-lock linked fields, and
    // SetDistanceUnit reformats every field's text in the stored unit.
    RefreshLinkToggles();
    SetDistanceUnit(DistanceUnit());
}

bool CLevelDelayDistances::OnCommand(int id) {
    const auto in = [id](int base, int count) { return id >= base && id < base + count; };
    // A field's command is routed to its spin by the same offset d, so both read the output from
    // the spin's channel.
    if (in(Page::kDistanceField, Page::kDistanceFields))
        ApplyDistanceFromField(
            m_Page.Spin(Page::kDistanceSpin + id - Page::kDistanceField)->GetChannel());
    else if (in(Page::kDistanceSpin, Page::kDistanceFields))
        ApplyDistanceFromField(m_Page.Spin(id)->GetChannel());
    else if (in(Page::kPositionButton, Page::kSpeakerTypes - 1))
        OnPositionButton(id);
    else if (in(Page::IDC_UNIT_MS, 3))
        OnUnitButton(id - Page::IDC_UNIT_MS + 1);
    else if (in(Page::kLinkToggle, Page::kToggles))
        OnLinkToggle(id);
    else
        return false;
    // Every matched range counts as handled, even when the handler returns early.
    return true;
}

int CLevelDelayDistances::DistanceUnit() const {
    // The value lives in the editor state and may lie outside 1..3. SetDistanceUnit then checks no
    // unit button.
    return m_Page.Editor().distanceUnit;
}
