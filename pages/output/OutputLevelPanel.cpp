// The output page's level, delay and phase controls (see the header).

// Before any Qt header: Qt's "slots" keyword would take the groups' member name.
#include "pages/output/OutputLevelPanel.h"

#include "controls/BitmapSlider.h"
#include "controls/ControlTimer.h"
#include "controls/DropListButton.h"
#include "controls/EqGraph.h"
#include "controls/NumEdit.h"
#include "controls/NumSpin.h"
#include "controls/StateButton.h"
#include "controls/core/NumValue.h"
#include "model/DeviceLock.h"
#include "model/DeviceRecords.h"
#include "model/EditorState.h"
#include "model/Filter.h"
#include "model/FilterResponse.h"
#include "model/LinkedEdits.h"
#include "model/OutputChannel.h"
#include "model/OutputMixDynamics.h"
#include "model/PresetModel.h"
#include "model/SpeakerGroups.h"
#include "model/SpeakerTypes.h"
#include "model/ValueScale.h"
#include "pages/output/DelayUnitStrip.h"
#include "pages/output/OutputBandPanel.h"
#include "pages/output/OutputControls.h"
#include "platform/DialogUnits.h"

#include <algorithm>

namespace {

using P = COutputPage;

// The level field grows this far past its template rectangle on either side,
// into the empty panel between the panel's edge and the mute button: in its
// 45 pixels "-59.9dB" did not fit, so the field scrolled to the text's end
// and hid the sign. Its centre, and so the place of every text, stays.
constexpr int kLevelGrowPx = 4;

} // namespace

// The panel owns the phase timer, and the timer's callback is OnPhaseTimer.
COutputLevelPanel::COutputLevelPanel(IOutputPanelHost& page)
    : m_Page(page), m_PhaseTimer(std::make_unique<ControlTimer>([this] { OnPhaseTimer(); })) {}

// Defaulted in this file, where the ControlTimer header is included, so the owned timer can be
// destroyed here.
COutputLevelPanel::~COutputLevelPanel() = default;

// ---------------------------------------------------------------------------
// The controls
// ---------------------------------------------------------------------------

void COutputLevelPanel::Create() {
    using platform::DluToPixels;
    using platform::kArial7;
    // Phase field with its spin: 20..200, shown as 0..360 degrees.
    CNumEdit* phase = m_Page.Controls().NewField(P::IDC_PHASE, QRect(141, 209, 36, 12));
    CNumSpin* phaseSpin = m_Page.Controls().NewSpin(P::IDC_PHASE_SPIN, phase);
    // The spin's codes 20..200 match the field's offset of 20, so the field and the spin use the
    // same code range.
    phaseSpin->SetRange32(20, 200);
    phase->SetScale(1.0);
    phase->SetOffset(20.0);
    phase->SetType(numfield::kPhase);
    // The phase starts at the off value until Refresh shows the top band's phase.
    phaseSpin->SetValueChecked(P::kPhaseOff);

    // Polarity button (pictures by language).
    auto* polarity = new CStateButton(&m_Page.PageWidget(), P::IDC_POLARITY);
    // Registration under its id lets Controls() find the button by that id later. Its position is
    // given in dialog units and converted to pixels for the Arial 7 font.
    m_Page.Controls().Register(polarity, P::IDC_POLARITY);
    polarity->move(DluToPixels(QPoint(95, 208), kArial7));

    // Level field, spin and slider: 0..600, shown in dB with "OFF" at 0.
    CNumEdit* level = m_Page.Controls().NewField(P::IDC_LEVEL, QRect(12, 209, 36, 12));
    level->setGeometry(level->geometry().adjusted(-kLevelGrowPx, 0, kLevelGrowPx, 0));
    auto* levelSlider = new CBitmapSlider(&m_Page.PageWidget());
    m_Page.Controls().Register(levelSlider, P::IDC_LEVEL_SLIDER);
    level->SetScale(0.1);
    level->SetOffset(60.0);
    level->SetType(numfield::kThreshold);
    // The field and the slider are set as each other's buddy, so each can follow the other.
    level->SetBuddySpin(levelSlider);
    CNumSpin* levelSpin = m_Page.Controls().NewSpin(P::IDC_LEVEL_SPIN, level);
    levelSpin->SetRange32(0, 600);
    levelSlider->SetBitmapChannel(281);
    levelSlider->SetBitmapThumb(358, 280, true);
    // The slider's range matches the level spin's 0..600 range.
    levelSlider->SetRange(0, 600);
    levelSlider->SetMargin(1, 6, 1, 5);
    levelSlider->SetVertical(false);
    levelSlider->SetBuddyEdit(level);
    levelSlider->move(DluToPixels(QPoint(14, 224), kArial7));

    // Delay field and spin: 0..720 steps of 1/48 ms, shown in the page's unit.
    CNumEdit* delay = m_Page.Controls().NewField(P::IDC_DELAY, QRect(39, 174, 50, 12));
    delay->SetType(numfield::kDelayMs);
    CNumSpin* delaySpin = m_Page.Controls().NewSpin(P::IDC_DELAY_SPIN, delay);
    // The delay code ranges over 0..720. The field's type decides only how a code is shown, not
    // what is stored.
    delaySpin->SetRange32(0, 720);
    // One arrow step moves the shown delay by one shown unit, whatever the unit.
    delaySpin->SetValueType(2);
    delaySpin->SetValueChecked(0);

    auto* mute = new CStateButton(&m_Page.PageWidget(), P::IDC_MUTE);
    m_Page.Controls().Register(mute, P::IDC_MUTE);
    mute->move(DluToPixels(QPoint(54, 208), kArial7));
    mute->SetBitmaps(526, 530, 528, 528, 528, 526);

    CDropListButton* unit =
        m_Page.Controls().NewList(P::IDC_DELAY_UNIT, P::kListDelayUnit, QPoint(124, 173), 870, 872);
    // The unit list's move notification is switched on here.
    unit->EnableMoveNotify(true);
}

void COutputLevelPanel::CreateDelaySelector() {
    // The page's drop list offers the same choice, so it stays hidden.
    m_DelaySelector = new CDelayUnitStrip(&m_Page.PageWidget());
    m_DelaySelector->setGeometry(13, 241, 130, 211);
    m_DelaySelector->hide();
    // The strip starts with milliseconds selected. Its choices arrive at OnDelayUnitChoice, which
    // takes the units as 1..3.
    m_DelaySelector->SetMsSelected(true);
    m_DelaySelector->SetUnitHandler([this](int unit) { OnDelayUnitChoice(unit); });
}

void COutputLevelPanel::ApplyLanguage() {
    // The strip's units are set again with its current selection, so its texts change language
    // while its choice stays.
    if (m_DelaySelector)
        m_DelaySelector->SetUnits(m_DelaySelector->IsMsSelected(), m_DelaySelector->IsCmSelected(),
                                  m_DelaySelector->IsInchSelected());
}

void COutputLevelPanel::Refresh(OutputRefreshCheck& check, COutputChannel& out) {
    m_Level = out.GetGain();
    // OfferStored puts the stored gain on the spin under the refresh's range check. The slider
    // gets the gain clamped to its 0..600 range, so an out-of-range gain pins it at one end.
    m_Page.OfferStored(check, m_Page.Controls().Spin(P::IDC_LEVEL_SPIN), m_Level);
    m_Page.Controls().Slider(P::IDC_LEVEL_SLIDER)->SetPos(std::clamp(m_Level, 0, 600));

    // A stored unit outside 0..2 is shown as the nearest end: below 0 as milliseconds, above 2 as
    // inches.
    const int unit = std::clamp<int>(m_Page.Data()->Editor().delayUnit, 0, 2);
    COutputControls::SelectListEntry(m_Page.Controls().List(P::IDC_DELAY_UNIT), unit);
    m_Delay = out.GetDelay();
    CNumEdit* delay = m_Page.Controls().Field(P::IDC_DELAY);
    delay->SetValue(m_Delay);
    m_Page.OfferStored(check, m_Page.Controls().Spin(P::IDC_DELAY_SPIN), m_Delay);
    // The field gets the delay code first and then the page's display unit.
    delay->SetType(unit);

    m_Polarity = out.GetPolarity();
    m_Page.Controls().StateButton(P::IDC_POLARITY)->SetCheck(m_Polarity);
    CBitmapSlider* polarityPicture = m_Page.Controls().Slider(P::IDC_POLARITY_PICTURE);
    polarityPicture->SetBitmapThumb(0);
    // The polarity picture is reset to thumb 0 and then given the picture for the current
    // polarity.
    polarityPicture->SetBitmapThumb(m_Polarity ? 1179 : 1178);
    // The mute button is checked while the output is off.
    m_Page.Controls().StateButton(P::IDC_MUTE)->SetCheck(out.GetOutputOn() ? 0 : 1);

    CFilter* top = out.GetFilter(P::kBandCount - 1);
    // The phase lives in the top band. Only a Special-kind top band carries it; a missing or
    // ordinary top band shows the phase as off.
    m_PhaseValue =
        top && top->GetKind() == FilterKind::Special ? top->GetDisplayFreq() : P::kPhaseOff;
    m_Page.Controls().Field(P::IDC_PHASE)->SetValue(m_PhaseValue);
    m_Page.OfferStored(check, m_Page.Controls().Spin(P::IDC_PHASE_SPIN), m_PhaseValue);

    // The phase frequency shares its word with the limiter's release time,
    // which the system page sets in milliseconds: shown, never checked.
    CNumSpin* phaseFreq = m_Page.Controls().Spin(P::IDC_PHASE_FREQ_SPIN);
    int lo = 0, hi = 0;
    phaseFreq->GetRange32(lo, hi);
    // The release time is clamped to the spin's own range before it is shown, so a millisecond
    // value outside that range shows at the nearest end.
    phaseFreq->SetValueChecked(std::clamp<int>(out.MixDynamics().GetReleaseTime(), lo, hi));
}

// ---------------------------------------------------------------------------
// The commands of the panel's controls
// ---------------------------------------------------------------------------

void COutputLevelPanel::OnCommand(int id) {
    // A field and its spin share one handler. Where the handler needs to know which one fired, it
    // gets a flag saying whether the spin did.
    switch (id) {
    case P::IDC_LEVEL:
    case P::IDC_LEVEL_SPIN:
        return OnGainField();
    case P::IDC_LEVEL2:
    case P::IDC_LEVEL2_SPIN:
        return OnLevelField();
    case P::IDC_MUTE:
        return OnMuteButton();
    case P::IDC_POLARITY:
        return OnPolarityButton();
    case P::IDC_PHASE:
    case P::IDC_PHASE_SPIN:
        return OnPhase(id == P::IDC_PHASE_SPIN);
    case P::IDC_PHASE_FREQ:
    case P::IDC_PHASE_FREQ_SPIN:
        return OnPhaseFreq(id == P::IDC_PHASE_FREQ_SPIN);
    case P::IDC_DELAY:
        return OnDelayField();
    case P::IDC_DELAY_SPIN:
        return OnDelaySpin();
    case P::IDC_DELAY_MS:
    case P::IDC_DELAY_MS_SPIN:
        return OnDelayTriplet(0);
    case P::IDC_DELAY_CM:
    case P::IDC_DELAY_CM_SPIN:
        return OnDelayTriplet(1);
    case P::IDC_DELAY_INCH:
    case P::IDC_DELAY_INCH_SPIN:
        return OnDelayTriplet(2);
    default:
        return;
    }
}

// ---------------------------------------------------------------------------
// Level and mute
// ---------------------------------------------------------------------------

void COutputLevelPanel::OnGainField() {
    // The level is read through the spin's buddy value, so both the typed field and the spin arrow
    // give one value. The slider and the spin are then set to that value.
    const int v = m_Page.Controls().Spin(P::IDC_LEVEL_SPIN)->GetBuddyValue();
    m_Page.Controls().Slider(P::IDC_LEVEL_SLIDER)->SetPos(v);
    m_Page.Controls().Spin(P::IDC_LEVEL_SPIN)->SetValueChecked(v);
    m_Level = v;
    // The view stores it, switches the output on and moves the link group alike.
    m_Page.QueueLevel(m_Page.CurrentOutput(), v);
    if (m_Page.Edits()) m_Page.Edits()->SetChannelModified(m_Page.CurrentOutput());
}

void COutputLevelPanel::OnSlider(int id, bool ended) {
    COutputChannel* out = m_Page.CurrentOut();
    // With no current output the slider event changes nothing, not even the modified mark.
    if (!out) return;
    if (id == P::IDC_LEVEL_SLIDER) {
        const int v = m_Page.Controls().Slider(P::IDC_LEVEL_SLIDER)->GetPos();
        // A value the spin refuses stops here, before the focus move and the queued level.
        if (!m_Page.Offer(m_Page.Controls().Spin(P::IDC_LEVEL_SPIN), v)) return;
        m_Page.Controls().Field(P::IDC_LEVEL)->setFocus(Qt::OtherFocusReason);
        m_Level = v;
        m_Page.QueueLevel(m_Page.CurrentOutput(), v);
    } else if (id == P::IDC_LEVEL2_SLIDER) {
        // The second level slider writes the gain under the device lock before offering it to its
        // spin. A refused value returns before the output is switched on and before the modified
        // mark.
        const int v = m_Page.Controls().Slider(P::IDC_LEVEL2_SLIDER)->GetValue();
        if (v != out->GetGain()) {
            {
                DeviceLockGuard lock(g_DeviceLock);
                out->SetGain(static_cast<int16_t>(v));
            }
            if (!m_Page.Offer(m_Page.Controls().Spin(P::IDC_LEVEL2_SPIN), v)) return;
            DeviceLockGuard lock(g_DeviceLock);
            if (!out->GetOutputOn()) out->SetOutputOn(1);
        }
        // The field takes the focus only when the drag ends, not on each move.
        if (ended) m_Page.Controls().Field(P::IDC_LEVEL2)->setFocus(Qt::OtherFocusReason);
    }
    if (m_Page.Edits()) m_Page.Edits()->SetChannelModified(m_Page.CurrentOutput());
}

void COutputLevelPanel::OnLevelField() {
    COutputChannel* out = m_Page.CurrentOut();
    if (!out) return;
    const int v = m_Page.Controls().Spin(P::IDC_LEVEL2_SPIN)->GetBuddyValue();
    // An unchanged level writes nothing and leaves the slider alone.
    if (v == out->GetGain()) return;
    {
        DeviceLockGuard lock(g_DeviceLock);
        out->SetGain(static_cast<int16_t>(v));
        // Setting a level also switches a switched-off output back on, inside the same lock hold.
        if (!out->GetOutputOn()) out->SetOutputOn(1);
    }
    m_Page.Controls().Slider(P::IDC_LEVEL2_SLIDER)->SetValue(v);
}

void COutputLevelPanel::OnMuteButton() {
    // Checked while the output is off: the click asks for the other state.
    CStateButton* mute = m_Page.Controls().StateButton(P::IDC_MUTE);
    // The prior check state is the new on-state. For example, a checked button (output off) gives
    // before = 1, so the button is unchecked and QueueOutputOn receives 1.
    const int before = mute->GetCheck() ? 1 : 0;
    mute->SetCheck(before ? 0 : 1);
    m_Page.QueueOutputOn(m_Page.CurrentOutput(), before);
}

void COutputLevelPanel::OnPolarityButton() {
    COutputChannel* out = m_Page.CurrentOut();
    if (!out) return;
    // The new polarity is the opposite of the model's polarity, not the button's state.
    const int p = out->GetPolarity() ? 0 : 1;
    CBitmapSlider* picture = m_Page.Controls().Slider(P::IDC_POLARITY_PICTURE);
    picture->SetBitmapThumb(0);
    picture->SetBitmapThumb(p ? 1179 : 1178);
    m_Page.Controls().StateButton(P::IDC_POLARITY)->SetCheck(p);
    m_Polarity = p;
    // The lock covers only the model write; the controls above are updated without it.
    DeviceLockGuard lock(g_DeviceLock);
    out->SetPolarity(static_cast<uint8_t>(p));
}

// ---------------------------------------------------------------------------
// Phase: kept in the top band of the output
// ---------------------------------------------------------------------------

void COutputLevelPanel::OnPhase(bool fromSpin) {
    COutputChannel* out = m_Page.CurrentOut();
    if (!out) return;
    const int v = fromSpin ? m_Page.Controls().Spin(P::IDC_PHASE_SPIN)->GetBuddyValue()
                           : m_Page.Controls().Field(P::IDC_PHASE)->GetValue();
    // An unchanged phase writes nothing and does not restart the timer.
    if (v == m_PhaseValue) return;
    m_PhaseValue = v;
    // When the value came from the field, the spin is aligned to it. When it came from the spin,
    // the spin already holds it.
    if (!fromSpin) m_Page.Controls().Spin(P::IDC_PHASE_SPIN)->SetValueChecked(v);
    {
        DeviceLockGuard lock(g_DeviceLock);
        ApplyPhaseToTopBand(*out, v);
        // The current output and each linked output get the same phase within one lock hold.
        for (COutputChannel* linked : m_Page.LinkedOutputs())
            ApplyPhaseToTopBand(*linked, v);
    }
    // The graph and the top band's fields are refreshed only when the timer fires.
    m_PhaseTimer->Start(P::kPhaseRedisplayMs);
}

void COutputLevelPanel::OnPhaseTimer() {
    // The timer is stopped first, so each start gives one refresh.
    m_PhaseTimer->Stop();
    m_Page.Graph()->Redraw(-1);
    COutputChannel* out = m_Page.CurrentOut();
    if (!out) return;
    const CFilter* top = out->GetFilter(P::kBandCount - 1);
    // While a phase is set, the top band's fields show 20000 and the phase bandwidth instead of
    // the band's own frequency and bandwidth code.
    const bool phase =
        top->GetKind() == FilterKind::Special && top->GetDisplayFreq() != P::kPhaseOff;
    m_Page.Bands().FreqSpin(P::kBandCount - 1)->SetValueChecked(phase ? 20000 : top->GetFreq());
    m_Page.Bands()
        .QSpin(P::kBandCount - 1)
        ->SetValueChecked(phase ? P::kPhaseBandwidth : top->GetBandwidthCode());
}

// Resets only the panel's value and controls to the off value; the model is not written.
void COutputLevelPanel::ShowPhaseOff() {
    m_PhaseValue = P::kPhaseOff;
    m_Page.Controls().Field(P::IDC_PHASE)->SetValue(P::kPhaseOff);
    m_Page.Controls().Spin(P::IDC_PHASE_SPIN)->SetValueChecked(P::kPhaseOff);
}

void COutputLevelPanel::OnPhaseFreq(bool fromSpin) {
    // The word is the limiter's release time (the system page writes it in
    // milliseconds): the field shows a value and never writes the word.
    const int v = fromSpin ? m_Page.Controls().Spin(P::IDC_PHASE_FREQ_SPIN)->GetBuddyValue()
                           : m_Page.Controls().Field(P::IDC_PHASE_FREQ)->GetValue();
    // Only the spin is updated from the typed or stepped value.
    m_Page.Controls().Spin(P::IDC_PHASE_FREQ_SPIN)->SetValueChecked(v);
}

// ---------------------------------------------------------------------------
// Delay
// ---------------------------------------------------------------------------

void COutputLevelPanel::OnDelayField() {
    COutputChannel* out = m_Page.CurrentOut();
    if (!out) return;
    const int v = m_Page.Controls().Field(P::IDC_DELAY)->GetValue();
    if (v == out->GetDelay()) return;
    // An unchanged delay, or one the spin refuses, leaves the model untouched.
    if (!m_Page.Offer(m_Page.Controls().Spin(P::IDC_DELAY_SPIN), v)) return;
    m_Delay = v;
    DeviceLockGuard lock(g_DeviceLock);
    out->SetDelay(static_cast<int16_t>(v));
}

void COutputLevelPanel::OnDelaySpin() {
    COutputChannel* out = m_Page.CurrentOut();
    if (!out) return;
    // The spin path writes the delay without the Offer check that the typed field uses.
    const int v = m_Page.Controls().Spin(P::IDC_DELAY_SPIN)->GetBuddyValue();
    if (v == out->GetDelay()) return;
    m_Delay = v;
    DeviceLockGuard lock(g_DeviceLock);
    out->SetDelay(static_cast<int16_t>(v));
}

void COutputLevelPanel::OnDelayUnitList(int unit) {
    // Units outside 0..2 are ignored. The chosen unit is kept in the editor state, where Refresh
    // reads it again.
    if (unit < 0 || unit > 2) return;
    // Only the display changes: the delay code stays.
    m_Page.Controls().Field(P::IDC_DELAY)->SetType(unit, QString());
    m_Page.Data()->Editor().delayUnit = unit;
}

void COutputLevelPanel::OnDelayUnitChoice(int unit) {
    // The strip numbers its units 1..3 and the field 0..2, so strip unit 2 (centimetres) becomes
    // field type 1. The editor state is not changed here.
    if (unit >= 1 && unit <= 3) m_Page.Controls().Field(P::IDC_DELAY)->SetType(unit - 1, QString());
}

void COutputLevelPanel::OnDelayTriplet(int unit) {
    COutputChannel* out = m_Page.CurrentOut();
    if (!out) return;
    static constexpr int kSpins[3] = {P::IDC_DELAY_MS_SPIN, P::IDC_DELAY_CM_SPIN,
                                      P::IDC_DELAY_INCH_SPIN};
    // The value comes from the edited unit's spin, and the other two spins are offered it. For
    // example, unit 1 offers the millisecond and inch spins. Any refusal stops before the model is
    // written.
    const int v = m_Page.Controls().Spin(kSpins[unit])->GetBuddyValue();
    for (int other = 0; other < 3; ++other)
        if (other != unit && !m_Page.Offer(m_Page.Controls().Spin(kSpins[other]), v)) return;
    if (v == out->GetDelay()) return;
    DeviceLockGuard lock(g_DeviceLock);
    out->SetDelay(static_cast<int16_t>(v));
}

void COutputLevelPanel::OnLinkedSpinDelta(int spinId, int step) {
    CPresetModel* data = m_Page.Data();
    if (!data) return;
    // Linked delay steps apply only when the group of the current output's speaker type exists and
    // its state is kGroupLinked.
    const int type = data->SpeakerTypes().OutputType(m_Page.CurrentOutput());
    const int* state = data->SpeakerGroups().StateOfType(type);
    const int* members = data->SpeakerGroups().SlotsOfType(type);
    if (!state || !members || *state != kGroupLinked) return;
    // The group has 12 member slots. Entries outside 0..11 and the current output itself are
    // skipped.
    for (int i = 0; i < 12; ++i) {
        const int o = members[i];
        if (o >= 0 && o < 12 && o != m_Page.CurrentOutput()) StepLinkedDelay(o, step, spinId);
    }
}

void COutputLevelPanel::StepLinkedDelay(int output, int step, int spinId) {
    COutputChannel* out = m_Page.Data() ? m_Page.Data()->GetOut(output) : nullptr;
    if (!out) return;
    const int d = out->GetDelay();
    int next = d;
    // A millisecond spin step changes the code by step. Centimetre and inch steps go through their
    // own helpers. Any other spin id leaves next equal to d, so nothing is written.
    switch (spinId) {
    case P::IDC_DELAY_MS_SPIN:
        next = d + step;
        break;
    case P::IDC_DELAY_CM_SPIN:
        next = StepDelayCentimetres(d, step);
        break;
    case P::IDC_DELAY_INCH_SPIN:
        next = StepDelayInches(d, step);
        break;
    default:
        break;
    }
    // The result is kept within 0..kDelayMaxSteps. For example, d = 0 with step -1 gives -1, which
    // clamps to 0, equals d, and writes nothing.
    next = std::clamp(next, 0, kDelayMaxSteps);
    if (next == d) return;
    DeviceLockGuard lock(g_DeviceLock);
    out->SetDelay(static_cast<int16_t>(next));
}

void COutputLevelPanel::LoadDelayFromModeTable() {
    COutputChannel* out = m_Page.CurrentOut();
    if (!out) return;
    int word = 0;
    {
        DeviceLockGuard lock(g_DeviceLock);
        // The mode page index is capped at 3 before the word is read under the lock.
        const int page = std::min<int>(g_DeviceRecords.CurrentModePage(), 3);
        word = g_DeviceRecords.ModePageWord(page, m_Page.CurrentOutput());
    }
    // The word is offered to the millisecond, centimetre and inch spins in turn, and a refusal
    // skips the rest. The model's delay is not written here.
    for (int id : {P::IDC_DELAY_MS_SPIN, P::IDC_DELAY_CM_SPIN, P::IDC_DELAY_INCH_SPIN})
        if (!m_Page.Offer(m_Page.Controls().Spin(id), word)) return;
}

// ---------------------------------------------------------------------------
// The lock of the delay fields
// ---------------------------------------------------------------------------

void COutputLevelPanel::UpdateDelayFieldsLock() {
    // The lock mark is never shown, so the fields stay editable.
    const bool locked = m_Page.Controls().Control(P::IDC_DELAY_LOCK_MARK)->isVisible();
    // All three delay fields take the lock state read from the lock mark's visibility.
    for (int id : {P::IDC_DELAY_CM, P::IDC_DELAY_MS, P::IDC_DELAY_INCH})
        m_Page.Controls().Field(id)->SetLocked(locked);
}
