// The output page's level, mute, polarity, phase and delay controls, the
// delay unit and the delay step that spreads over a linked speaker-type
// group. The level and the mute go through the main view, which changes the
// outputs of the link group.

// Before any Qt header: Qt's "slots" keyword would take the groups' member name.
#include "model/SpeakerGroups.h"

#include "pages/output/OutputPage.h"

#include "pages/output/OutputBandPanel.h"
#include "pages/output/OutputCrossoverPanel.h"

#include "controls/BitButton.h"
#include "controls/BitmapSlider.h"
#include "controls/DropListButton.h"
#include "controls/ControlTimer.h"
#include "controls/EqGraph.h"
#include "controls/NumEdit.h"
#include "controls/NumSpin.h"
#include "model/DataDefine.h"
#include "model/Filter.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "model/ModelLock.h"
#include "model/ValueScale.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// The commands of the controls of this file and the page's other buttons
// ---------------------------------------------------------------------------

void COutputPage::OnPageCommand(int id, int code) {
    // With code 1 only the third-octave list and the delay-unit list are served, and the method
    // returns before the switch. The ids below therefore act only on other codes, so a list's
    // notice never reaches a button or field handler.
    if (code == 1) {
        if (id == IDC_HPF_LIST) m_CrossoverPanel->OnThirdOctaveList();
        // The list's current selection is passed as the unit. OnDelayUnitList ignores anything
        // outside 0..2, so a selection of -1 (nothing chosen) changes nothing.
        if (id == IDC_DELAY_UNIT) OnDelayUnitList(List(IDC_DELAY_UNIT)->GetCurSel());
        return;
    }
    // Each field and its spin share one handler. The three hidden delay fields map to units 0
    // (ms), 1 (cm) and 2 (inch) of OnDelayTriplet. Any other id falls to the default and does
    // nothing.
    switch (id) {
    case IDC_EQ_MODE:
        return m_BandPanel->OnEqModeButton();
    case IDC_EQ_RESET:
        return m_BandPanel->OnEqResetButton();
    case IDC_PAGE_BUTTON:
        return OnPageSwitchButton();
    case IDC_LEVEL:
    case IDC_LEVEL_SPIN:
        return OnGainField();
    case IDC_LEVEL2:
    case IDC_LEVEL2_SPIN:
        return OnLevelField();
    case IDC_MUTE:
        return OnMuteButton();
    case IDC_POLARITY:
        return OnPolarityButton();
    case IDC_PHASE:
        return OnPhaseField();
    case IDC_PHASE_SPIN:
        return OnPhaseSpin();
    case IDC_PHASE_FREQ:
        return OnPhaseFreqField();
    case IDC_PHASE_FREQ_SPIN:
        return OnPhaseFreqSpin();
    case IDC_DELAY:
        return OnDelayField();
    case IDC_DELAY_SPIN:
        return OnDelaySpin();
    case IDC_DELAY_MS:
    case IDC_DELAY_MS_SPIN:
        return OnDelayTriplet(0);
    case IDC_DELAY_CM:
    case IDC_DELAY_CM_SPIN:
        return OnDelayTriplet(1);
    case IDC_DELAY_INCH:
    case IDC_DELAY_INCH_SPIN:
        return OnDelayTriplet(2);
    default:
        break;
    }
}

// The same routing is chosen by list id, but the chosen index comes with the notice instead of
// being read back from the list.
void COutputPage::OnPageListChoice(int listId, int index) {
    if (listId == kListHpfFreq) m_CrossoverPanel->OnThirdOctaveList();
    if (listId == kListDelayUnit) OnDelayUnitList(index);
}

// ---------------------------------------------------------------------------
// Level and mute
// ---------------------------------------------------------------------------

void COutputPage::OnGainField() {
    // The spin's buddy value is taken as the entered level. The slider and the spin are then set
    // to it, so the field, spin and slider agree before the view is told.
    const int v = Spin(IDC_LEVEL_SPIN)->GetBuddyValue();
    Slider(IDC_LEVEL_SLIDER)->SetPos(v);
    Spin(IDC_LEVEL_SPIN)->SetValueChecked(v);
    m_Level = v;
    // The view stores it, switches the output on and moves the link group alike.
    if (m_View) {
        // The output index travels in WPARAM and the level in LPARAM. g_CurrentOutput is read at
        // posting time, so the message names the output shown when the field changed.
        m_View->PostViewMessage(WM_PAGE_OUTPUT_LEVEL, static_cast<WPARAM>(g_CurrentOutput), v);
        m_View->SetChannelModified(g_CurrentOutput);
    }
}

void COutputPage::OnLevelSlider(int id, bool ended) {
    CKTV_OutData* out = CurrentOut();
    if (!out) return;
    // The first slider follows the gain field's path through the view. The second slider writes
    // the model directly.
    if (id == IDC_LEVEL_SLIDER) {
        const int v = Slider(IDC_LEVEL_SLIDER)->GetPos();
        // If the spin refuses the slider's value, the method returns before focus, m_Level and the
        // view message. It also skips the modified mark at the end.
        if (!Offer(Spin(IDC_LEVEL_SPIN), v)) return;
        Field(IDC_LEVEL)->setFocus(Qt::OtherFocusReason);
        m_Level = v;
        if (m_View)
            m_View->PostViewMessage(WM_PAGE_OUTPUT_LEVEL, static_cast<WPARAM>(g_CurrentOutput), v);
    } else if (id == IDC_LEVEL2_SLIDER) {
        // The gain is written on the current output only, under the device lock, and not through
        // the view. The link group is therefore not moved by this slider.
        const int v = Slider(IDC_LEVEL2_SLIDER)->GetValue();
        // An unchanged value skips the write and the switch-on, but still moves focus on release
        // and marks the channel modified.
        if (v != out->GetGain()) {
            {
                DeviceLockGuard lock(g_DeviceLock);
                out->SetGain(static_cast<int16_t>(v));
            }
            // The gain is already stored at this point. A refusal here keeps it but returns
            // without switching the output on or marking it modified.
            if (!Offer(Spin(IDC_LEVEL2_SPIN), v)) return;
            // The first guard ended at the closing brace, so Offer runs without the device lock.
            // The lock is taken again for the switch-on.
            DeviceLockGuard lock(g_DeviceLock);
            if (!out->GetOutputOn()) out->SetOutputOn(1);
        }
        // Focus moves to the field only when the drag ends (ended true), not on every move notice.
        if (ended) Field(IDC_LEVEL2)->setFocus(Qt::OtherFocusReason);
    }
    if (m_View) m_View->SetChannelModified(g_CurrentOutput);
}

void COutputPage::OnLevelField() {
    CKTV_OutData* out = CurrentOut();
    if (!out) return;
    const int v = Spin(IDC_LEVEL2_SPIN)->GetBuddyValue();
    // An equal value returns at once, so the slider is not touched and an output that is off stays
    // off.
    if (v == out->GetGain()) return;
    {
        DeviceLockGuard lock(g_DeviceLock);
        out->SetGain(static_cast<int16_t>(v));
        // Any gain change switches an off output on, as the second slider does. Both happen under
        // one lock hold.
        if (!out->GetOutputOn()) out->SetOutputOn(1);
    }
    // The slider follows only after the lock is released.
    Slider(IDC_LEVEL2_SLIDER)->SetValue(v);
}

void COutputPage::OnMuteButton() {
    // Checked while the output is off: the click asks for the other state.
    CBitButton* mute = BitButton(IDC_MUTE);
    // Example: output off, button checked, so before is 1. The check is cleared and 1 is posted as
    // the on state, switching the output on. When unchecked, 0 is posted and the output goes off.
    const int before = mute->GetCheck() ? 1 : 0;
    mute->SetCheck(before ? 0 : 1);
    if (m_View)
        m_View->PostViewMessage(WM_PAGE_OUTPUT_ON, static_cast<WPARAM>(g_CurrentOutput), before);
}

// A missing model or an unknown output index does nothing. The flag is written only when it
// differs from the stored one.
void COutputPage::SetChannelOn(int output, int on) {
    CKTV_OutData* out = m_Data ? m_Data->GetOut(output) : nullptr;
    if (!out) return;
    DeviceLockGuard lock(g_DeviceLock);
    if (out->GetOutputOn() != on) out->SetOutputOn(static_cast<uint8_t>(on));
}

void COutputPage::SetChannelPolarity(int output, int polarity) {
    CKTV_OutData* out = m_Data ? m_Data->GetOut(output) : nullptr;
    if (!out) return;
    DeviceLockGuard lock(g_DeviceLock);
    if (out->GetPolarity() != polarity) out->SetPolarity(static_cast<uint8_t>(polarity));
}

void COutputPage::ShowMuteCheck(bool checked) {
    BitButton(IDC_MUTE)->SetCheck(checked ? 1 : 0);
}

void COutputPage::OnPolarityButton() {
    CKTV_OutData* out = CurrentOut();
    if (!out) return;
    // p is the opposite of the stored polarity: 0 becomes 1, and any nonzero value becomes 0.
    const int p = out->GetPolarity() ? 0 : 1;
    CBitmapSlider* picture = Slider(IDC_POLARITY_PICTURE);
    // The thumb is set to 0 before the picture for p, which is one of two thumb pictures chosen by
    // p.
    picture->SetBitmapThumb(0);
    picture->SetBitmapThumb(p ? 1179 : 1178);
    BitButton(IDC_POLARITY)->SetCheck(p);
    m_Polarity = p;
    // The lock is held only for the model write. The picture, the check and m_Polarity change
    // outside it.
    DeviceLockGuard lock(g_DeviceLock);
    out->SetPolarity(static_cast<uint8_t>(p));
}

// ---------------------------------------------------------------------------
// Phase: kept in the top band of the output
// ---------------------------------------------------------------------------

void COutputPage::OnPhase(bool fromSpin) {
    CKTV_OutData* out = CurrentOut();
    if (!out) return;
    const int v = fromSpin ? Spin(IDC_PHASE_SPIN)->GetBuddyValue() : Field(IDC_PHASE)->GetValue();
    // m_PhaseValue starts at kPhaseOff. A value equal to the last one shown writes nothing and
    // does not start the timer.
    if (v == m_PhaseValue) return;
    m_PhaseValue = v;
    // From the field, the spin is brought into line. From the spin, the spin already holds the
    // value.
    if (!fromSpin) Spin(IDC_PHASE_SPIN)->SetValueChecked(v);
    {
        DeviceLockGuard lock(g_DeviceLock);
        // The current output and every output from LinkedOutputs get the same phase within one
        // lock hold.
        ApplyPhaseToTopBand(*out, v);
        for (CKTV_OutData* linked : LinkedOutputs())
            ApplyPhaseToTopBand(*linked, v);
    }
    // After kPhaseRedisplayMs the timer calls OnPhaseTimer, which shows the top band's fields
    // again.
    m_PhaseTimer->Start(kPhaseRedisplayMs);
}

void COutputPage::OnPhaseTimer() {
    // Stopping first makes each Start lead to one redisplay.
    m_PhaseTimer->Stop();
    m_Graph->Redraw(-1);
    CKTV_OutData* out = CurrentOut();
    if (!out) return;
    const CFilter* top = out->GetFilter(kBandCount - 1);
    // The top band counts as a phase band only when it is a Special filter whose shown frequency
    // is not kPhaseOff. Then the frequency spin shows 20000 and the Q spin shows kPhaseBandwidth
    // instead of the band's own values.
    const bool phase = top->GetKind() == FilterKind::Special && top->GetDisplayFreq() != kPhaseOff;
    m_BandPanel->FreqSpin(kBandCount - 1)->SetValueChecked(phase ? 20000 : top->GetFreq());
    m_BandPanel->QSpin(kBandCount - 1)
        ->SetValueChecked(phase ? kPhaseBandwidth : top->GetBandwidthCode());
}

void COutputPage::OnPhaseFreq(bool fromSpin) {
    // The word is the limiter's release time (the system page writes it in
    // milliseconds): the field shows a value and never writes the word.
    const int v =
        fromSpin ? Spin(IDC_PHASE_FREQ_SPIN)->GetBuddyValue() : Field(IDC_PHASE_FREQ)->GetValue();
    // Whichever side changed, the spin is set to v; the model is not written.
    Spin(IDC_PHASE_FREQ_SPIN)->SetValueChecked(v);
}

// ---------------------------------------------------------------------------
// Delay
// ---------------------------------------------------------------------------

void COutputPage::OnDelayField() {
    CKTV_OutData* out = CurrentOut();
    if (!out) return;
    const int v = Field(IDC_DELAY)->GetValue();
    if (v == out->GetDelay()) return;
    // If the spin refuses the value, both the model and m_Delay keep their old delay.
    if (!Offer(Spin(IDC_DELAY_SPIN), v)) return;
    m_Delay = v;
    DeviceLockGuard lock(g_DeviceLock);
    out->SetDelay(static_cast<int16_t>(v));
}

void COutputPage::OnDelaySpin() {
    CKTV_OutData* out = CurrentOut();
    if (!out) return;
    // The spin already holds the value, so no Offer is needed here.
    const int v = Spin(IDC_DELAY_SPIN)->GetBuddyValue();
    if (v == out->GetDelay()) return;
    m_Delay = v;
    DeviceLockGuard lock(g_DeviceLock);
    out->SetDelay(static_cast<int16_t>(v));
}

void COutputPage::OnDelayUnitList(int unit) {
    // Only 0 ms, 1 cm and 2 inch are accepted. g_DelayUnit keeps the unit for later displays.
    if (unit < 0 || unit > 2) return;
    // Only the display changes: the delay code stays.
    Field(IDC_DELAY)->SetType(unit, QString());
    g_DelayUnit = unit;
}

void COutputPage::OnDelayUnitMessage(int unit) {
    // The selector counts units from 1, so 1..3 maps to field types 0..2; for example, 2 (cm)
    // becomes type 1. Unlike the list, it leaves g_DelayUnit alone.
    if (unit >= 1 && unit <= 3) Field(IDC_DELAY)->SetType(unit - 1, QString());
}

void COutputPage::OnDelayTriplet(int unit) {
    CKTV_OutData* out = CurrentOut();
    if (!out) return;
    // Indexed by unit, which the callers in OnPageCommand pass only as 0, 1 or 2.
    static constexpr int kSpins[3] = {IDC_DELAY_MS_SPIN, IDC_DELAY_CM_SPIN, IDC_DELAY_INCH_SPIN};
    const int v = Spin(kSpins[unit])->GetBuddyValue();
    // The changed spin's value is offered to the other two spins in turn. A refusal by either one
    // returns before the model write, even if the first spin already took the value.
    for (int other = 0; other < 3; ++other)
        if (other != unit && !Offer(Spin(kSpins[other]), v)) return;
    // Equality is checked after the fields are synced, so they agree even when the delay itself
    // does not change.
    if (v == out->GetDelay()) return;
    DeviceLockGuard lock(g_DeviceLock);
    out->SetDelay(static_cast<int16_t>(v));
}

void COutputPage::OnLinkedSpinDelta(int spinId, int step) {
    // The group is found by the current output's speaker type. A missing state or member table, or
    // a state other than kGroupLinked, steps nothing.
    const int type = PageSpeakerType(g_CurrentOutput);
    const int* state = g_SpeakerGroups->StateOfType(type);
    const int* members = g_SpeakerGroups->SlotsOfType(type);
    if (!state || !members || *state != kGroupLinked) return;
    // All 12 member slots are scanned. Entries outside 0..11 count as empty, and the current
    // output is skipped because its own spin has already changed it.
    for (int i = 0; i < 12; ++i) {
        const int o = members[i];
        if (o >= 0 && o < 12 && o != g_CurrentOutput) StepLinkedDelay(o, step, spinId);
    }
}

void COutputPage::StepLinkedDelay(int output, int step, int spinId) {
    CKTV_OutData* out = m_Data ? m_Data->GetOut(output) : nullptr;
    if (!out) return;
    const int d = out->GetDelay();
    int next = d;
    // The ms spin adds the step to the raw delay code (d 100, step 1 gives 101). The cm and inch
    // spins go through their conversion helpers. An unknown spin id leaves next at d, so nothing
    // is written.
    switch (spinId) {
    case IDC_DELAY_MS_SPIN:
        next = d + step;
        break;
    case IDC_DELAY_CM_SPIN:
        next = StepDelayCentimetres(d, step);
        break;
    case IDC_DELAY_INCH_SPIN:
        next = StepDelayInches(d, step);
        break;
    default:
        break;
    }
    // Example: d 0 with step -1 gives -1, which clamps to 0. That equals d, so there is no write.
    next = std::clamp(next, 0, kDelayMaxSteps);
    if (next == d) return;
    DeviceLockGuard lock(g_DeviceLock);
    out->SetDelay(static_cast<int16_t>(next));
}

void COutputPage::LoadDelayFromModeTable() {
    CKTV_OutData* out = CurrentOut();
    if (!out) return;
    int word = 0;
    {
        DeviceLockGuard lock(g_DeviceLock);
        // Mode pages above 3 read page 3's table. The word is read under the lock and used after
        // it is released.
        const int page = std::min<int>(g_DeviceRecords.CurrentModePage(), 3);
        word = g_DeviceRecords.ModePageWord(page, g_CurrentOutput);
    }
    // The same word is offered to the three spins in turn, stopping at the first refusal. The
    // output's stored delay is not written here.
    for (int id : {IDC_DELAY_MS_SPIN, IDC_DELAY_CM_SPIN, IDC_DELAY_INCH_SPIN})
        if (!Offer(Spin(id), word)) return;
}

// ---------------------------------------------------------------------------
// Speaker-type group
// ---------------------------------------------------------------------------

void COutputPage::RefreshSpeakerGroupState() {
    // The group state is shown only when the type has one, but the delay fields' lock is updated
    // either way.
    if (const int* state = g_SpeakerGroups->StateOfType(PageSpeakerType(g_CurrentOutput)))
        ShowSpeakerGroupState(*state);
    UpdateDelayFieldsLock();
}

void COutputPage::UpdateDelayFieldsLock() {
    // The lock mark is never shown, so the fields stay editable.
    const bool locked = Control(IDC_DELAY_LOCK_MARK)->isVisible();
    for (int id : {IDC_DELAY_CM, IDC_DELAY_MS, IDC_DELAY_INCH})
        Field(id)->SetLocked(locked);
}
