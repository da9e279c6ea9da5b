// The output page's band columns (see the header).
#include "pages/output/OutputBandPanel.h"

#include "controls/BitmapSlider.h"
#include "controls/EqGraph.h"
#include "controls/FontStatic.h"
#include "controls/MessageBox.h"
#include "controls/NumEdit.h"
#include "controls/NumSpin.h"
#include "controls/PictureButton.h"
#include "controls/core/SliderCore.h"
#include "model/Filter.h"
#include "model/FilterResponse.h"
#include "model/Globals.h"
#include "model/LinkedEdits.h"
#include "model/OutputChannel.h"
#include "pages/output/OutputControls.h"
#include "platform/DialogUnits.h"
#include "platform/UiGlobals.h"

#include <QPointer>

#include <algorithm>
#include <string>

namespace {

using P = COutputPage;
using platform::DluToPixels;
using platform::kArial7;

// The column table below holds one x per band, so its 31 entries must match this count; a shorter
// list would leave the remaining columns at x 0.
constexpr int kBandCount = P::kBandCount;

// Template 136 (Arial 7), in dialog units.
constexpr int kBandX[kBandCount] = {217, 242, 268, 294, 320, 345, 370, 397, 423, 449, 474,
                                    501, 525, 552, 577, 604, 629, 654, 681, 706, 732, 758,
                                    784, 809, 836, 861, 886, 912, 938, 964, 989};
// The fields are two units wider than the template's and start one unit
// earlier, with a slightly narrowed font, so that five digits fit.
constexpr int kBandFieldW = 23, kBandFieldH = 9, kBandFieldShift = 1;
// QFont::setStretch takes a percentage, so the band fields draw their digits at 88% of the font's
// normal width.
constexpr int kBandFontStretch = 88;
// Rows of the frequency, Q and gain fields, 14 dialog units apart, in the same units as kBandX.
constexpr int kBandFreqY = 245, kBandQY = 259, kBandGainY = 273;
// The band-number label sits above the three field rows.
constexpr int kBandLabelY = 226, kBandLabelW = 20, kBandLabelH = 10;
// The gain slider and the bypass lamp sit below the fields, with the lamp under the slider.
constexpr int kBandSliderY = 287, kBandLampY = 384;

// Normal label colour; HighlightLabel puts a label back to it when another band is selected.
const QColor kLabelColour(147, 156, 171);
// Colour of the one highlighted band label.
const QColor kSelectedLabelColour(255, 0, 0);

// What a band tells the slider that shows it: the gain code while the graph
// drags it, a new frequency (which a gain slider only takes as a repaint).
// The filters keep a plain pointer to their owner, so the owners live as
// long as the program and follow the slider only while it exists.
class SliderOwner : public IFilterOwner {
public:
    // Refresh calls this for every band, so the owner follows whichever slider the band shows now.
    void Attach(CBitmapSlider* slider) { slider_ = slider; }
    // Does nothing once the slider is gone, because slider_ is then null.
    void SetFrequency(int hz) override {
        if (slider_) slider_->SetFrequency(hz);
    }
    // The filter's code is clamped into 80..320 before the slider sees it.
    void SetValue(int code) override {
        if (slider_) slider_->SetValue(std::clamp(code, 80, 320));
    }

private:
    // QPointer becomes null when the slider widget is destroyed, so a filter notice after that
    // reaches no deleted slider.
    QPointer<CBitmapSlider> slider_;
};

// One owner per band in a function-local static array, built on first call and never freed; band
// must be in 0..kBandCount-1, as nothing checks it.
SliderOwner& BandSliderOwner(int band) {
    static SliderOwner owners[kBandCount];
    return owners[band];
}

// True only when the box returns IDYES. The language flag picks the last two arguments together,
// so both always follow the same language.
bool AskYesNo(QWidget* owner, const BiText& question) {
    const bool chinese = g_LanguageFlag.load() != 0;
    return ShowMessageBox(owner, question.Pick(), std::string(), MB_YESNO, chinese ? 1 : 0,
                          chinese ? -2 : -3) == IDYES;
}

} // namespace

// ---------------------------------------------------------------------------
// The columns
// ---------------------------------------------------------------------------

void COutputBandPanel::Create() {
    // The id bases of a column's controls, in the order BandColumnIds declares them; the commands
    // side finds a band from base + band.
    const BandColumnIds ids{P::kBandLabel,    P::kBandFreq,   P::kBandFreqSpin,
                            P::kBandQ,        P::kBandQSpin,  P::kBandGain,
                            P::kBandGainSpin, P::kBandSlider, P::kBandBypass};
    // A copy of the shared font, so stretching it leaves the other users of small12 as they are.
    QFont bandFont = SharedFonts().small12;
    bandFont.setStretch(kBandFontStretch);
    const BandColumnLook look{QSize(kBandFieldW, kBandFieldH),
                              kBandFreqY,
                              kBandQY,
                              kBandGainY,
                              0,
                              bandFont,
                              kLabelColour};
    // The maker registers every control it builds in the page's control map, which is how later
    // lookups and notices find them by id.
    const CBandColumnMaker maker(
        m_Page.PageWidget(),
        [this](QWidget* control, int id) { m_Page.Controls().Register(control, id); }, ids, look);
    for (int i = 0; i < kBandCount; ++i) {
        BandColumn& b = m_Bands[i];
        const int x = kBandX[i];
        // Fields start kBandFieldShift left of the column and the label one unit right. For band 0
        // (x 217) that puts the fields at 216 and the label at 218.
        maker.Make(b, i, x - kBandFieldShift, QRect(x + 1, kBandLabelY, kBandLabelW, kBandLabelH));

        b.slider->SetBitmapChannel(610);
        b.slider->SetBitmapThumb(611, 613, true);
        // ShowSlider maps gain codes into exactly this 0..kBandSliderRange position range.
        b.slider->SetRange(0, P::kBandSliderRange);
        b.slider->SetMargin(7, 1, 1, 1);
        // Dialog units are converted to pixels with the Arial 7 metrics, like every other place on
        // this panel.
        b.slider->move(DluToPixels(QPoint(x - 3, kBandSliderY), kArial7));

        // The lamp goes 3 units right of the column x and the slider 3 units left.
        b.bypass->move(DluToPixels(QPoint(x + 3, kBandLampY), kArial7));
        // A new column shows a bypassed band at 0 dB until the first refresh.
        ShowBypass(true, i);
    }
}

// Returns null for a band outside 0..kBandCount-1 instead of indexing past the array.
CFontStatic* COutputBandPanel::Label(int band) const {
    return band >= 0 && band < kBandCount ? m_Bands[band].label : nullptr;
}

// The all-bypass state is computed under the device lock and kept in m_AllBypass, which the button
// then shows.
void COutputBandPanel::Refresh(OutputRefreshCheck& check, COutputChannel& out) {
    {
        DeviceLockGuard lock(g_DeviceLock);
        m_AllBypass = out.UpdateAllEqBypassed();
    }
    m_Page.Controls().PictureButton(P::IDC_ALL_BYPASS)->SetCheck(m_AllBypass);
    m_EqMode = out.GetEqMode();
    m_Page.Controls().PictureButton(P::IDC_EQ_MODE)->SetCheck(m_EqMode);
    // Disables or enables every column's frequency and Q fields to match the mode just read.
    ShowEqMode(m_EqMode);
    for (int i = 0; i < kBandCount; ++i) {
        BandColumn& b = m_Bands[i];
        CFilter* f = out.GetFilter(i);
        // A band with no filter keeps whatever its column showed before.
        if (!f) continue;
        // The last band, when its filter is of the Special kind, always shows 20000 in the
        // frequency field, whatever frequency it stores.
        if (i == kBandCount - 1 && f->GetKind() == FilterKind::Special)
            b.freqSpin->SetValueChecked(20000); // a phase band shows the top frequency
        else
            m_Page.OfferStored(check, b.freqSpin, f->GetFreq());
        m_Page.OfferStored(check, b.qSpin, f->GetBandwidthCode());
        const int gain = f->GetGainCode();
        m_Page.OfferStored(check, b.gainSpin, gain);
        // The slider shows the stored gain first. ShowBypass below overrides field and slider with
        // the flat code when the band is bypassed or flat.
        ShowSlider(i, gain);
        // The owner is attached before the filter points at it, so a notice arriving right after
        // SetOwner already finds the current slider.
        BandSliderOwner(i).Attach(b.slider);
        {
            DeviceLockGuard lock(g_DeviceLock);
            f->SetOwner(&BandSliderOwner(i));
        }
        // Any band that is bypassed or already flat shows its lamp on, and its gain field and
        // slider at kGainCodeFlat.
        ShowBypass(f->IsBypassedOrFlat() != 0, i);
    }
}

// ---------------------------------------------------------------------------
// Band editing
// ---------------------------------------------------------------------------

void COutputBandPanel::OnField(int band, int field) {
    // Nothing happens without a current output or for a band outside the columns.
    COutputChannel* out = m_Page.CurrentOut();
    if (!out || band < 0 || band >= kBandCount) return;
    BandColumn& b = m_Bands[band];
    CFilter* f = out->GetFilter(band);
    switch (field) {
    case P::kFieldFreq:
    case P::kFieldQ: {
        // Frequency and Q share one path; the value is read from the spin's buddy field, not from
        // the spin.
        const BandEdit edit = field == P::kFieldFreq ? BandEdit::Freq : BandEdit::Q;
        const int value = (edit == BandEdit::Freq ? b.freqSpin : b.qSpin)->GetBuddyValue();
        BandFieldEdit done;
        {
            DeviceLockGuard lock(g_DeviceLock);
            // The edit and its copy to the linked outputs happen inside one hold of the device
            // lock. The copy is only made when the edit reports a change.
            done = EditBandFreqOrQ(*out, band, edit, value);
            if (done.changed) CopyToLinked(band, edit);
        }
        // CheckTopBand runs after the lock is released and only when the edit turned the phase
        // off.
        if (done.phaseOff) m_Page.CheckTopBand(band); // the phase field shows 0 degrees
        break;
    }
    default: {
        // Every field kind other than frequency and Q is treated as the gain field.
        const int code = b.gainSpin->GetBuddyValue();
        ShowSlider(band, code);
        // The slider moves even when TakeGain finds the code unchanged and stores nothing.
        TakeGain(band, *f, code);
        break;
    }
    }
    // Redraw, label and field highlight, and the modified mark follow every field kind.
    m_Page.Graph()->Redraw(band);
    HighlightLabel(band, true);
    HighlightEdit(band, field, true);
    if (m_Page.Edits()) m_Page.Edits()->SetChannelModified(m_Page.CurrentOutput());
}

void COutputBandPanel::OnBypass(int band) {
    COutputChannel* out = m_Page.CurrentOut();
    if (!out || band < 0 || band >= kBandCount) return;
    BandColumn& b = m_Bands[band];
    // The lamp does not toggle itself: the click asks for the other state.
    const int wanted = b.bypass->GetCheck() ? 0 : 1;
    CFilter* f = out->GetFilter(band);
    {
        DeviceLockGuard lock(g_DeviceLock);
        f->SetBypass(wanted);
    }
    // m_BandBypass must hold the result before CopyToLinked below, because CopyBandEdit hands that
    // state to the linked outputs.
    m_BandBypass = f->IsBypassedOrFlat();
    if (m_BandBypass) {
        // ShowBypass lights the lamp and shows the flat gain without changing the stored gain
        // code.
        ShowBypass(true, band);
    } else {
        // The stored gain comes back.
        const int code = f->GetGainCode();
        // When the gain field refuses the stored code, the method stops here: the linked outputs,
        // the all-bypass button and the graph are left unchanged.
        if (!m_Page.Offer(b.gainSpin, code)) return;
        ShowSlider(band, code);
        b.bypass->SetCheck(0);
    }
    {
        DeviceLockGuard lock(g_DeviceLock);
        // The bypass copy runs for both directions and passes the state held in m_BandBypass.
        CopyToLinked(band, BandEdit::Bypass);
    }
    // One band's lamp can change the all-bypass state, so it is re-derived from the output.
    ShowAllBypass();
    m_Page.Graph()->Redraw(band);
    HighlightLabel(band, true);
    HighlightEdit(band, P::kFieldGain, true);
    // The gain field takes the focus after a lamp click, matching the gain highlight just set.
    b.gain->setFocus(Qt::OtherFocusReason);
    if (m_Page.Edits()) m_Page.Edits()->SetChannelModified(m_Page.CurrentOutput());
}

void COutputBandPanel::TakeGain(int band, CFilter& f, int code) {
    // An unchanged code stores nothing, copies nothing and leaves the lamps alone. This keeps
    // repeated slider notices at the same position cheap.
    if (code == f.GetGainCode()) return;
    {
        DeviceLockGuard lock(g_DeviceLock);
        f.SetGainCode(code); // 0 dB counts as bypassed, any other gain clears it
        // The copy goes out under the same lock hold as the write, so the linked outputs receive
        // the filter's new gain.
        CopyToLinked(band, BandEdit::Gain);
    }
    // The lamp follows the filter's own bypass state after the write. For example, a code equal to
    // flat lights it.
    ShowBypass(f.IsBypassedOrFlat() != 0, band);
    ShowAllBypass();
}

// Works on the current output only; the edit kind tells CopyBandEdit what to copy, and
// m_BandBypass supplies the bypass state.
void COutputBandPanel::CopyToLinked(int band, BandEdit edit) {
    COutputChannel* out = m_Page.CurrentOut();
    if (!out) return;
    DeviceLockGuard lock(g_DeviceLock);
    CopyBandEdit(*out, band, edit, m_BandBypass, m_Page.LinkedOutputs());
}

// ---------------------------------------------------------------------------
// Bypass all
// ---------------------------------------------------------------------------

void COutputBandPanel::ToggleAllBypass() {
    // The selection and hover are cleared before anything else, so they are gone even when there
    // is no current output.
    HighlightLabel(0, false);
    HighlightEdit(0, 0, false);
    CEqGraph* graph = m_Page.Graph();
    graph->ClearHovered();
    graph->Redraw(-1);

    COutputChannel* out = m_Page.CurrentOut();
    if (!out) return;
    CPictureButton* button = m_Page.Controls().PictureButton(P::IDC_ALL_BYPASS);
    // The request is the opposite of the button's check, as with the band lamps.
    const int wanted = button->GetCheck() ? 0 : 1;
    m_AllBypass = wanted;
    AllBypassStep step;
    {
        DeviceLockGuard lock(g_DeviceLock);
        // SwitchAllBandsBypass decides the outcome: either all bands are flat, or a state to
        // confirm.
        step = SwitchAllBandsBypass(*out, wanted);
    }
    // When every band is flat, the button stays checked and no question is asked.
    if (step.allFlat) {
        button->SetCheck(1);
        return;
    }
    const int state = step.state;
    m_AllBypass = state;
    // The question text follows the state: bypass when it is 1, restore when it is 0.
    if (!AskYesNo(&m_Page.PageWidget(), state ? g_BypassEqText : g_RestoreEqText)) {
        {
            DeviceLockGuard lock(g_DeviceLock);
            // On No, the filters option and the button are set to the opposite of the state. For
            // example, state 1 answered No gives option 0 and an unchecked button.
            out->SetFiltersOption(state ? 0 : 1);
        }
        button->SetCheck(state ? 0 : 1);
        return;
    }
    // When restoring (state 0), each band's stored gain goes back into its field and slider first.
    // When bypassing, ShowBypass alone flattens what is shown.
    for (int i = 0; i < kBandCount; ++i) {
        CFilter* f = out->GetFilter(i);
        if (!state) {
            const int code = f->GetGainCode();
            // A refused gain field ends the loop and the method there, before anything is sent to
            // the device.
            if (!m_Page.Offer(m_Bands[i].gainSpin, code)) return;
            ShowSlider(i, code);
        }
        ShowBypass(f->IsBypassedOrFlat() != 0, i);
    }
    if (IOutputTransfers* transfers = m_Page.Transfers()) {
        // Built and queued in one piece: the worker never sends the poller's
        // frames between the blocks of the link group. Each block goes with
        // its output off around it, once.
        DeviceLockGuard lock(g_DeviceLock);
        // The current output's block is queued first; ApplyAllBypassToLinked then queues the rest
        // of its group inside the same lock hold.
        transfers->SendOutputBlock(m_Page.CurrentOutput());
        ApplyAllBypassToLinked();
    }
    button->SetCheck(state);
    graph->Redraw(-1);
    if (m_Page.Edits()) m_Page.Edits()->SetChannelModified(m_Page.CurrentOutput());
}

// Without page data nothing is applied. The group list comes back from ApplyAllBypassToGroup after
// it has taken m_AllBypass.
void COutputBandPanel::ApplyAllBypassToLinked() {
    if (!m_Page.Data()) return;
    DeviceLockGuard lock(g_DeviceLock);
    const int current = m_Page.CurrentOutput();
    // The current output is skipped because ToggleAllBypass has already sent its block.
    for (int k : ApplyAllBypassToGroup(*m_Page.Data(), current, m_AllBypass))
        if (k != current && m_Page.Transfers()) m_Page.Transfers()->SendOutputBlock(k);
}

// ---------------------------------------------------------------------------
// The graph and the gain sliders
// ---------------------------------------------------------------------------

void COutputBandPanel::ApplyGraphBand(int band) {
    // Nothing happens without a current output or for a band outside 0..30.
    COutputChannel* out = m_Page.CurrentOut();
    if (!out || band < 0 || band >= kBandCount) return;
    // CheckTopBand runs before the band's values are read.
    m_Page.CheckTopBand(band);
    CFilter* f = out->GetFilter(band);
    // The graph has already written the filter; here its values only flow into the fields.
    const int freq = f->GetFreq();
    const int bandwidth = f->GetBandwidthCode();
    const int gain = f->GetGainCode();
    const bool bypassed = f->IsBypassedOrFlat() != 0;
    BandColumn& b = m_Bands[band];
    // The offers short-circuit in the order frequency, Q, gain. The first refusal ends the method
    // before the slider, the lamps or the linked outputs change.
    if (!m_Page.Offer(b.freqSpin, freq) || !m_Page.Offer(b.qSpin, bandwidth) ||
        !m_Page.Offer(b.gainSpin, gain))
        return;
    ShowSlider(band, gain);
    ShowBypass(bypassed, band);
    // The dragged band is copied to the linked outputs before the all-bypass button is re-derived.
    PropagateToLinked(band);
    ShowAllBypass();
    HighlightLabel(band, true);
    HighlightEdit(band, P::kFieldGain, true);
    CEqGraph* graph = m_Page.Graph();
    // A released drag is handled once: clearing the flag stops a later notice from moving the
    // focus again.
    if (graph->IsReleased()) {
        // The release's one further notice: the edited field takes the focus.
        graph->ClearReleased();
        if (m_HighlightedField) m_HighlightedField->setFocus(Qt::OtherFocusReason);
    }
    // The output is marked modified only once every offer was accepted.
    if (m_Page.Edits()) m_Page.Edits()->SetChannelModified(m_Page.CurrentOutput());
}

void COutputBandPanel::PropagateToLinked(int band) {
    COutputChannel* out = m_Page.CurrentOut();
    if (!out) return;
    {
        DeviceLockGuard lock(g_DeviceLock);
        // CopyDraggedBand copies the current output's band as the graph left it.
        CopyDraggedBand(*out, band, m_Page.LinkedOutputs());
    }
    // The whole graph is redrawn, since the linked outputs changed too.
    m_Page.Graph()->Redraw(-1);
}

void COutputBandPanel::ApplySlider(int band, bool ended) {
    COutputChannel* out = m_Page.CurrentOut();
    if (!out || band < 0 || band >= kBandCount) return;
    BandColumn& b = m_Bands[band];
    // The slider's value is the gain code itself, so no conversion from its position is needed
    // here.
    const int code = b.slider->GetValue();
    // A refused gain field stops everything, leaving the filter as it was.
    if (!m_Page.Offer(b.gainSpin, code)) return;
    TakeGain(band, *out->GetFilter(band), code);
    m_Page.Graph()->Redraw(band);
    HighlightLabel(band, true);
    HighlightEdit(band, P::kFieldGain, true);
    // Remembered so that HighlightEdit with on=false can clear this slider's focus state later.
    m_FocusedSlider = b.slider;
    // Only a released slider hands the focus to the gain field; a slider still moving keeps it.
    if (ended && m_HighlightedField) m_HighlightedField->setFocus(Qt::OtherFocusReason);
    if (m_Page.Edits()) m_Page.Edits()->SetChannelModified(m_Page.CurrentOutput());
}

// ---------------------------------------------------------------------------
// EQ mode and EQ reset
// ---------------------------------------------------------------------------

void COutputBandPanel::OnEqModeButton() {
    COutputChannel* out = m_Page.CurrentOut();
    if (!out) return;
    CPictureButton* button = m_Page.Controls().PictureButton(P::IDC_EQ_MODE);
    // The new mode is the opposite of the button's check. Answering No leaves the button, the mode
    // and the fields untouched.
    const int mode = button->GetCheck() ? 0 : 1;
    if (!AskYesNo(&m_Page.PageWidget(), mode ? g_PeqToGeqText : g_GeqToPeqText)) return;
    button->SetCheck(mode);
    m_EqMode = mode;
    // Mode 1 disables every band's frequency and Q fields; mode 0 enables them.
    ShowEqMode(mode);
    // The mode and the reset it brings are one step of the outputs.
    if (m_Page.Edits()) m_Page.Edits()->SwitchOutputEqMode(mode);
    // The outside-crossover thumbs depend on the EQ mode, so they are re-marked after the switch.
    MarkOutsideCrossover();
    m_Page.Graph()->Redraw(-1);
}

void COutputBandPanel::OnEqResetButton() {
    // Nothing is reset unless the user answers yes; the graph is then redrawn even without an edit
    // host.
    if (!AskYesNo(&m_Page.PageWidget(), g_ResetEqText)) return;
    if (m_Page.Edits()) m_Page.Edits()->ResetOutputEq();
    m_Page.Graph()->Redraw(-1);
}

// ---------------------------------------------------------------------------
// The look of the bands
// ---------------------------------------------------------------------------

void COutputBandPanel::ShowBypass(bool bypassed, int band) {
    // Out-of-range bands are ignored.
    if (band < 0 || band >= kBandCount) return;
    BandColumn& b = m_Bands[band];
    // Clearing the lamp leaves the gain field and slider alone; the callers that unbypass show the
    // stored gain themselves.
    if (!bypassed) {
        b.bypass->SetCheck(0);
        return;
    }
    b.bypass->SetCheck(1);
    // A bypassed band always shows the flat code, whatever gain its filter stores.
    b.gainSpin->SetValueChecked(kGainCodeFlat);
    ShowSlider(band, kGainCodeFlat);
}

// band is not checked here, so callers must pass 0..kBandCount-1.
void COutputBandPanel::ShowSlider(int band, int code) {
    // Through the position: a refresh moves 31 thumbs and repaints them once.
    m_Bands[band].slider->SetPos(
        slider::PositionFromValue(slider::kEqGain, P::kBandSliderRange, code));
}

// mode 0 enables the frequency and Q fields of every column; any other mode disables them.
void COutputBandPanel::ShowEqMode(int mode) {
    for (BandColumn& b : m_Bands) {
        b.freq->EnableField(mode == 0);
        b.q->EnableField(mode == 0);
    }
}

// Nothing changes without a current output; otherwise m_AllBypass and the button are re-derived
// from the output under the lock.
void COutputBandPanel::ShowAllBypass() {
    COutputChannel* out = m_Page.CurrentOut();
    if (!out) return;
    {
        DeviceLockGuard lock(g_DeviceLock);
        m_AllBypass = out->UpdateAllEqBypassed();
    }
    m_Page.Controls().PictureButton(P::IDC_ALL_BYPASS)->SetCheck(m_AllBypass);
}

// Only in graphic mode can a band be outside. Its table frequency is compared with the two
// crossovers. For example, with the high-pass at 100 Hz, a band at 50 Hz is outside.
void COutputBandPanel::MarkOutsideCrossover() {
    COutputChannel* out = m_Page.CurrentOut();
    if (!out) return;
    const bool graphic = out->GetEqMode() != 0;
    const int hpf = out->GetHighPass()->GetFreq();
    const int lpf = out->GetLowPass()->GetFreq();
    for (int i = 0; i < kBandCount; ++i) {
        const bool outside =
            graphic && (g_ThirdOctaveFreqs[i] < hpf || g_ThirdOctaveFreqs[i] > lpf);
        // m_OutsideThumb starts all false, matching the normal thumbs that Create loads, so only
        // real changes reload a bitmap.
        if (outside == m_OutsideThumb[i]) continue; // the thumb is loaded already
        m_OutsideThumb[i] = outside;
        if (outside)
            m_Bands[i].slider->SetBitmapThumb(612, 612, true);
        else
            m_Bands[i].slider->SetBitmapThumb(611, 613, true);
    }
}

// The previous label always goes back to the normal colour first, so at most one label is red.
void COutputBandPanel::HighlightLabel(int band, bool on) {
    if (m_HighlightedLabel) m_HighlightedLabel->SetFontStyle(QString(), 14, kLabelColour, 1);
    // Turning off, or an invalid band, leaves no label highlighted.
    if (!on || band < 0 || band >= kBandCount) {
        m_HighlightedLabel = nullptr;
        return;
    }
    m_HighlightedLabel = m_Bands[band].label;
    m_HighlightedLabel->SetFontStyle(QString(), 14, kSelectedLabelColour, 1);
}

// The previous field loses its highlight first. Turning off also clears the focused slider's
// state.
void COutputBandPanel::HighlightEdit(int band, int field, bool on) {
    if (m_HighlightedField) m_HighlightedField->SetHighlight(false);
    if (!on || band < 0 || band >= kBandCount) {
        m_HighlightedField = nullptr;
        if (m_FocusedSlider) m_FocusedSlider->SetFocusState(false);
        m_FocusedSlider = nullptr;
        return;
    }
    const BandColumn& b = m_Bands[band];
    // Any field kind other than frequency and Q selects the gain field.
    m_HighlightedField = field == P::kFieldFreq ? b.freq : field == P::kFieldQ ? b.q : b.gain;
    m_HighlightedField->SetHighlight(true);
}

// The label and slider highlights are left alone. Passing the field already highlighted keeps its
// highlight on.
void COutputBandPanel::HighlightField(CNumEdit* field) {
    if (m_HighlightedField && m_HighlightedField != field) m_HighlightedField->SetHighlight(false);
    field->SetHighlight(true);
    m_HighlightedField = field;
}

// Selects the label only; no field is highlighted and nothing takes the focus.
void COutputBandPanel::Select(int band) {
    HighlightLabel(band, true);
    m_Page.Graph()->Redraw(band);
}

// Clears label, field, slider focus and graph hover, then redraws every band.
void COutputBandPanel::ClearSelection() {
    HighlightLabel(0, false);
    HighlightEdit(0, 0, false);
    m_Page.Graph()->ClearHovered();
    m_Page.Graph()->Redraw(-1);
}

// Codes 0..30 focus the gain field of that band. 31 focuses the high-pass frequency and 32 the
// low-pass one. Any other code does nothing.
void COutputBandPanel::FocusBand(int code) {
    if (code >= 0 && code < kBandCount) {
        HighlightLabel(code, true);
        HighlightEdit(code, P::kFieldGain, true);
        if (m_HighlightedField) m_HighlightedField->setFocus(Qt::OtherFocusReason);
    } else if (code == 31 || code == 32) {
        HighlightLabel(-1, false);
        m_Page.Controls()
            .Field(code == 31 ? P::IDC_HPF_FREQ : P::IDC_LPF_FREQ)
            ->setFocus(Qt::OtherFocusReason);
    }
}
