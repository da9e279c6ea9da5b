// The equaliser half of the input page: bands 0 to 14 of the music input
// behind the active source (frequency, Q and gain fields, fader, bypass),
// the graph's notices, Bypass EQ, Reset EQ, P.EQ / G.EQ and the keyboard
// rings over the fields. Edits go into the input's filters under
// g_DeviceLock; the poller sends the marked bands.
#include "pages/input/InputEqPanel.h"

#include "controls/BitmapSlider.h"
#include "controls/ControlNotify.h"
#include "controls/EqGraph.h"
#include "controls/FontStatic.h"
#include "controls/MessageBox.h"
#include "controls/NumEdit.h"
#include "controls/NumSpin.h"
#include "controls/PictureButton.h"
#include "controls/StateButton.h"
#include "model/EditorState.h"
#include "model/Filter.h"
#include "model/Globals.h"
#include "model/ModelLock.h"
#include "model/MusicInput.h"
#include "model/PresetModel.h"
#include "pages/input/InputPage.h"
#include "platform/DialogUnits.h"
#include "platform/UiGlobals.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

#include <algorithm>

namespace {

using platform::DluToPixels;
using platform::kArial7;

// The band columns' places (dialog units of Arial 7).
constexpr int kBandX0 = 30, kBandPitch = 47; // the column of band b starts at x0 + pitch x b
// Rows of a band column from top to bottom in dialog units: label, frequency, Q and gain fields 12
// apart, then the fader and the bypass button.
constexpr int kLabelY = 158, kFreqY = 168, kQY = 180, kGainY = 192, kFaderY = 205, kBypassY = 263;
constexpr QSize kFieldDlu(35, 11);
// Band 0's fader is moved this far right and gets a left margin of 0 instead of 15, so its thumb
// lines up with the other columns.
constexpr int kBand0FaderShift = 12; // band 0's fader has its thumb at its left edge

const QColor kLabelBlack(0, 0, 0);
const QColor kLabelRed(255, 0, 0);
// Band 14 ends each row of the focus rings, and its fader takes its own track picture.
constexpr int kLastShown = CInputEqPanel::kShownBands - 1;

// What a dragged band tells its fader: the gain code (a gain fader has no
// frequency to follow). The filters keep a plain pointer, so these live as
// long as the program and reach a fader only while it exists.
class FaderFollower : public IFilterOwner {
public:
    // The QPointer becomes null when the slider is destroyed, so a filter that still holds this
    // follower calls into nothing.
    QPointer<CBitmapSlider> fader;
    // Left empty on purpose: only the gain code moves a gain fader.
    void SetFrequency(int) override {}
    void SetValue(int code) override {
        // Clamped to 80..320, the same range the gain spins and faders use everywhere in this
        // panel.
        if (fader) fader->SetValue(std::clamp(code, 80, 320));
    }
};

// Callers pass a band index without a range check. Refresh uses only 0..14.
FaderFollower& Follower(int band) {
    // A function-local static array, made on first use and never destroyed, so the plain owner
    // pointers held by the filters never dangle.
    static FaderFollower followers[CInputEqPanel::kBandCount];
    return followers[band];
}

// The text comes from BiText::Pick, and the last two arguments depend on g_LanguageFlag. It
// returns true only when the box returns IDYES.
bool AskYesNo(QWidget* owner, const BiText& question) {
    const bool chinese = g_LanguageFlag.load() != 0;
    return ShowMessageBox(owner, question.Pick(), std::string(), MB_YESNO, chinese ? 1 : 0,
                          chinese ? -2 : -3) == IDYES;
}

// Accepts the hidden bands 15..30 as well. Only BandOfField is limited to the shown bands.
bool IsBand(int band) {
    return band >= 0 && band < CInputEqPanel::kBandCount;
}

// The row of a field id (its base) and its band; -1 for another id.
int BandOfField(int id, int base) {
    // With kLastShown at 14, base + 3 gives 3 and base + 15 gives -1. Ids of hidden bands
    // therefore never count as fields of a focus row.
    return id >= base && id <= base + kLastShown ? id - base : -1;
}

} // namespace

// ---------------------------------------------------------------------------
// The band columns
// ---------------------------------------------------------------------------

CInputEqPanel::CInputEqPanel(CInputPage& page) : QObject(&page), m_Page(page) {
    // The controls are made at once, so the page must already be able to register children.
    CreateBandColumns();
}

void CInputEqPanel::CreateBandColumns() {
    // One base id per control kind. OnCommand and the focus code treat a band's control id as its
    // base plus the band index.
    const BandColumnIds ids{
        CInputPage::kBandLabel,    CInputPage::kBandFreq,  CInputPage::kBandFreqSpin,
        CInputPage::kBandQ,        CInputPage::kBandQSpin, CInputPage::kBandGain,
        CInputPage::kBandGainSpin, CInputPage::kBandFader, CInputPage::kBandBypass};
    // Field size, the three field rows, the label font and its black colour, shared by every
    // column.
    const BandColumnLook look{kFieldDlu,  kFreqY, kQY, kGainY, 5, SharedFonts().small12,
                              kLabelBlack};
    // Each control is registered through the page, so the page's commands for these ids come back
    // through OnCommand.
    const CBandColumnMaker maker(
        m_Page, [this](QWidget* control, int id) { m_Page.Register(control, id); }, ids, look);
    for (int b = 0; b < kBandCount; ++b) {
        Column& c = m_Bands[static_cast<size_t>(b)];
        // Bands 15..30 keep the place of band 14 and stay hidden.
        const int x = kBandX0 + kBandPitch * std::min(b, kShownBands - 1);
        // The column x is kBandX0 + kBandPitch * min(b, 14). Band 3 sits at 30 + 141 = 171, and
        // bands 20 and 14 both sit at 30 + 658 = 688.
        maker.Make(c, b, x, QRect(QPoint(x, kLabelY), QSize(35, 9)));
        // These places are recorded right after creation, in the parametric layout.
        // LayoutForEqMode later moves the gain field into freqPlace and needs both originals to
        // move it back.
        c.freqPlace = c.freq->geometry();
        c.gainPlace = c.gain->geometry();
        for (CNumEdit* f : {c.freq, c.q, c.gain})
            f->installEventFilter(this);

        c.slider->SetBitmapChannel(610, 610, false, 0xFF000000);
        c.slider->SetBitmapThumb(626, 627, true, 0xFF000000);
        c.slider->SetThumbMask(628);
        c.slider->SetRange(0, CInputPage::kFaderRange, false);
        c.slider->SetMargin(b == 0 ? 0 : 15, 1, 1, 1);
        const int faderX = b == 0 ? x + kBand0FaderShift : x;
        c.slider->move(DluToPixels(QPoint(faderX, kFaderY), kArial7));
        // columnPlace is the fader's size raised to the top of the Q row. The graphic layout moves
        // the slider there, and the parametric layout moves it back to faderPlace.
        c.faderPlace = c.slider->geometry();
        c.columnPlace =
            QRect(QPoint(c.faderPlace.left(), c.q->geometry().top()), c.faderPlace.size());

        // Centred under the field column (band 0's fader sits further right).
        const QRect field = c.gain->geometry();
        // Centred on the gain field, not on the fader, so band 0's shifted fader does not move its
        // bypass button.
        const QPoint at(field.center().x() - c.bypass->sizeHint().width() / 2 + 1,
                        platform::DluToPixelsY(kBypassY, kArial7));
        c.bypass->move(at);

        // The hidden columns are still created, so every id up to base + 30 exists. Refresh and
        // LayoutForEqMode only touch bands 0..14.
        if (b >= kShownBands)
            for (QWidget* w :
                 std::initializer_list<QWidget*>{c.freq, c.q, c.gain, c.slider, c.label, c.bypass})
                w->hide();
    }
}

// Returns null outside 0..30. Hidden bands return their real, hidden controls.
CBitmapSlider* CInputEqPanel::Fader(int band) const {
    return IsBand(band) ? m_Bands[static_cast<size_t>(band)].slider : nullptr;
}
CPictureButton* CInputEqPanel::BypassButton(int band) const {
    return IsBand(band) ? m_Bands[static_cast<size_t>(band)].bypass : nullptr;
}
CFontStatic* CInputEqPanel::BandLabel(int band) const {
    return IsBand(band) ? m_Bands[static_cast<size_t>(band)].label : nullptr;
}

// Each field and its spin lead to the same handler. A true result tells the page the id is taken,
// so it stops dispatching.
bool CInputEqPanel::OnCommand(int id) {
    // Each range spans all 31 band ids from its base, hidden bands included.
    const auto in = [id](int base) { return id >= base && id < base + kBandCount; };
    if (in(CInputPage::kBandFreq))
        OnBandFreq(id - CInputPage::kBandFreq);
    else if (in(CInputPage::kBandFreqSpin))
        OnBandFreq(id - CInputPage::kBandFreqSpin);
    else if (in(CInputPage::kBandQ))
        OnBandQ(id - CInputPage::kBandQ);
    else if (in(CInputPage::kBandQSpin))
        OnBandQ(id - CInputPage::kBandQSpin);
    else if (in(CInputPage::kBandGain))
        OnBandGain(id - CInputPage::kBandGain);
    else if (in(CInputPage::kBandGainSpin))
        OnBandGain(id - CInputPage::kBandGainSpin);
    else if (in(CInputPage::kBandBypass))
        OnBandBypass(id - CInputPage::kBandBypass);
    else if (id == CInputPage::IDC_BYPASS_EQ)
        OnBypassAll();
    else if (id == CInputPage::IDC_RESET_EQ)
        OnResetEq();
    else if (id == CInputPage::IDC_EQ_MODE)
        OnEqMode();
    else
        return false;
    return true;
}

// ---------------------------------------------------------------------------
// The input lock
// ---------------------------------------------------------------------------

void CInputEqPanel::ApplyLock(bool locked) {
    // m_Locked is stored first because EqEditable reads it on the next line.
    m_Locked = locked;
    EnableEqControls(EqEditable());
    // When nothing can be edited, both highlights are dropped. With on set to false, the band and
    // kind arguments are ignored.
    if (!EqEditable()) {
        HighlightBandLabel(0, false);
        HighlightEdit(0, kKindFreq, false);
    }
}

bool CInputEqPanel::EqEditable() const {
    // Editable only with a music input loaded and the input lock off.
    return !m_Locked && m_Input;
}

void CInputEqPanel::EnableEqControls(bool enable) {
    for (int id : {CInputPage::IDC_BYPASS_EQ, CInputPage::IDC_EQ_MODE, CInputPage::IDC_RESET_EQ})
        m_Page.Control(id)->setEnabled(enable);
    for (Column& c : m_Bands) {
        for (CNumEdit* f : {c.freq, c.q, c.gain})
            f->EnableField(enable);
        c.slider->EnableInput(enable);
        c.bypass->setEnabled(enable);
    }
    // The graph follows the same switch, so it takes no band drags while the fields are disabled.
    m_Page.Graph()->EnableGraph(enable);
}

CFilter* CInputEqPanel::BandFilter(int band) const {
    // Null when no input is loaded or the band is outside 0..30. GetFilter may also return null,
    // so every handler checks the result.
    return m_Input && IsBand(band) ? m_Input->GetFilter(band) : nullptr;
}

// When the spin does not take the value, the view is asked to send the device's data again, and
// false stops the caller.
bool CInputEqPanel::Offer(CNumSpin* spin, int value) {
    if (spin->SetValueChecked(value)) return true;
    if (m_Page.m_View) m_Page.m_View->RequestDataResync();
    return false;
}

// ---------------------------------------------------------------------------
// Refresh and layout
// ---------------------------------------------------------------------------

int CInputEqPanel::ActiveSource() const {
    return m_Page.Editor().activeSource;
}

int CInputEqPanel::ActiveMusicInput() const {
    // A negative result means the source has no music input. Refresh tests n >= 0.
    return source::MusicInputOf(ActiveSource());
}

void CInputEqPanel::Refresh() {
    const int n = ActiveMusicInput();
    CPresetModel* data = m_Page.m_Data;
    // The input is looked up afresh on every refresh, so a source change or a new model is picked
    // up here.
    m_Input = data && n >= 0 ? data->GetMusic(n) : nullptr;
    // Highlights are cleared before either branch, so a stale red label never survives a source
    // change.
    HighlightBandLabel(0, false);
    HighlightEdit(0, kKindFreq, false);
    if (!m_Input) {
        // AUX2, AUX3 and off have no music input: the equaliser shows and takes nothing.
        for (int b = 0; b < kShownBands; ++b) {
            Column& c = m_Bands[static_cast<size_t>(b)];
            for (CNumEdit* f : {c.freq, c.q, c.gain})
                f->clear();
            // Empty fields, a flat fader and an unchecked bypass: nothing from the previous input
            // stays on screen.
            c.slider->SetValue(kGainCodeFlat);
            c.bypass->SetCheck(0);
        }
        m_Page.StateButton(CInputPage::IDC_BYPASS_EQ)->SetCheck(0);
        m_Page.Graph()->SetMode(CEqGraph::kModeEmpty);
        EnableEqControls(false);
        return;
    }
    {
        // The lock is held only while reading, not while updating the widgets.
        DeviceLockGuard lock(g_DeviceLock);
        m_AllBypass = m_Input->UpdateAllEqBypassed();
        m_EqMode = m_Input->GetEqMode();
    }
    m_Page.StateButton(CInputPage::IDC_BYPASS_EQ)->SetCheck(m_AllBypass);
    m_Page.StateButton(CInputPage::IDC_EQ_MODE)->SetCheck(m_EqMode);
    // The layout is applied before the values, so the fields are already where the current mode
    // puts them.
    LayoutForEqMode(m_EqMode);
    // At most one out-of-range value per refresh is offered to the user. Every later one is
    // clamped without asking.
    bool asked = false;
    for (int b = 0; b < kShownBands; ++b) {
        Column& c = m_Bands[static_cast<size_t>(b)];
        CFilter* f = m_Input->GetFilter(b);
        if (!f) continue;
        // Same order as the spins array: frequency, bandwidth code, gain code.
        const int values[3] = {f->GetFreq(), f->GetBandwidthCode(), f->GetGainCode()};
        CNumSpin* spins[3] = {c.freqSpin, c.qSpin, c.gainSpin};
        for (int k = 0; k < 3; ++k) {
            int lo = 0, hi = 0;
            spins[k]->GetRange32(lo, hi);
            const bool inside = values[k] >= lo && values[k] <= hi;
            // Damaged data asks once a refresh; the rest shows clamped.
            if (inside || asked) {
                // An in-range value passes through the clamp unchanged. A later bad value shows as
                // the nearer end of the spin's range.
                spins[k]->SetValueChecked(std::clamp(values[k], lo, hi));
                continue;
            }
            asked = true;
            // Returning here leaves the remaining bands, the graph mode and the enabled state
            // untouched. The data that comes back from the device triggers a new refresh.
            if (!Offer(spins[k], values[k])) return; // the device's data comes again
        }
        // The fader is clamped to 80..320 on its own, apart from the spin's range.
        c.slider->SetValue(std::clamp(values[2], 80, 320));
        // The follower gets this band's slider before the filter is told about it. A gain change
        // the filter reports through SetValue then moves the fader.
        Follower(b).fader = c.slider;
        {
            DeviceLockGuard lock(g_DeviceLock);
            f->SetOwner(&Follower(b));
        }
        // A bypassed or flat filter shows checked, at gain 0.0 and at the flat code.
        ShowBandBypass(f->IsBypassedOrFlat() != 0, b);
    }
    HighlightBandLabel(0, false);
    HighlightEdit(0, kKindFreq, false);
    m_Page.Graph()->ShowMusic(n);
    m_Page.Graph()->SetMode(CEqGraph::kModeMusic);
    // The controls come back enabled only when the input lock is off.
    EnableEqControls(EqEditable());
    m_Page.Graph()->Redraw(-1);
}

void CInputEqPanel::LayoutForEqMode(int mode) {
    // A non-zero mode is the graphic layout.
    const bool graphic = mode != 0;
    for (int b = 0; b < kShownBands; ++b) {
        Column& c = m_Bands[static_cast<size_t>(b)];
        c.freq->ShowField(graphic ? 0 : 5);
        c.q->ShowField(graphic ? 0 : 5);
        // In the graphic layout the gain field moves up to the frequency field's place and the
        // slider moves up to the Q row. The recorded places bring both back.
        c.gain->move((graphic ? c.freqPlace : c.gainPlace).topLeft());
        c.slider->move((graphic ? c.columnPlace : c.faderPlace).topLeft());
        c.slider->SetBitmapThumb(626, 627, true, 0xFF000000);
        // Picture ids depend on the layout and on position: band 0, band 14, or a middle band.
        const int track = graphic ? (b == 0            ? 621
                                     : b == kLastShown ? 622
                                                       : 620)
                                  : (b == 0            ? 624
                                     : b == kLastShown ? 625
                                                       : 623);
        c.slider->SetBitmapChannel(track, track, false, 0xFF000000);
    }
    // The dB scale is shown only with the graphic layout.
    m_Page.Control(CInputPage::IDC_DB_SCALE)->setVisible(graphic);
}

// ---------------------------------------------------------------------------
// Display
// ---------------------------------------------------------------------------

void CInputEqPanel::ShowBandBypass(bool flat, int band) {
    // Out-of-range bands are ignored. 0..30 are accepted, so OnBypassAll can reach the hidden
    // columns too.
    if (!IsBand(band)) return;
    Column& c = m_Bands[static_cast<size_t>(band)];
    // Not flat only unchecks the button. Callers that need the gain fields reset do it themselves.
    if (!flat) {
        c.bypass->SetCheck(0);
        return;
    }
    // Only the display goes flat. The filter's stored gain code is not touched, and OnBandBypass
    // reads it back when the bypass goes off.
    c.bypass->SetCheck(1);
    c.gainSpin->SetValueChecked(kGainCodeFlat);
    c.gain->setText(QStringLiteral("0.0"));
    c.slider->SetValue(kGainCodeFlat);
}

void CInputEqPanel::ShowAllBypass() {
    if (!m_Input) return;
    // Read under g_DeviceLock, then shown through the Bypass EQ button.
    m_AllBypass =
        WithDeviceLock([this]() REQUIRES(g_DeviceLock) { return m_Input->UpdateAllEqBypassed(); });
    m_Page.StateButton(CInputPage::IDC_BYPASS_EQ)->SetCheck(m_AllBypass);
}

void CInputEqPanel::HighlightBandLabel(int band, bool on) {
    // The previous label goes back to black first, so at most one label is ever red.
    if (m_HighlightedLabel) m_HighlightedLabel->SetFontStyle(QString(), 14, kLabelBlack, 1);
    m_HighlightedLabel = nullptr;
    // Called with on set to false or a bad band, this only clears.
    if (!on || !IsBand(band)) return;
    m_HighlightedLabel = m_Bands[static_cast<size_t>(band)].label;
    m_HighlightedLabel->SetFontStyle(QString(), 14, kLabelRed, 1);
}

void CInputEqPanel::SelectBand(int band) {
    HighlightBandLabel(band, true);
    // The label turns red and the graph is redrawn with this band.
    m_Page.Graph()->Redraw(band);
}

void CInputEqPanel::HighlightEdit(int band, int kind, bool on) {
    // Same single-highlight rule as the labels: the old field is unmarked before a new one is
    // marked.
    if (m_HighlightedField) m_HighlightedField->SetHighlight(false);
    m_HighlightedField = nullptr;
    if (!on || !IsBand(band)) return;
    const Column& c = m_Bands[static_cast<size_t>(band)];
    // Any kind other than frequency or Q means the gain field.
    m_HighlightedField = kind == kKindFreq ? c.freq : kind == kKindQ ? c.q : c.gain;
    m_HighlightedField->SetHighlight(true);
}

// ---------------------------------------------------------------------------
// Band edits
// ---------------------------------------------------------------------------

void CInputEqPanel::AfterBandEdit(int band, int kind) {
    // Every field edit ends with the graph redrawn for the band and both the band's label and the
    // edited field highlighted.
    m_Page.Graph()->Redraw(band);
    HighlightBandLabel(band, true);
    HighlightEdit(band, kind, true);
}

void CInputEqPanel::OnBandFreq(int band) {
    CFilter* f = BandFilter(band);
    if (!f) return;
    // The spin's buddy value is read, so the typed text is what gets written. The filter is
    // written only when the value differs.
    const int v = m_Bands[static_cast<size_t>(band)].freqSpin->GetBuddyValue();
    if (v != f->GetFreq()) WithDeviceLock([&]() REQUIRES(g_DeviceLock) { f->SetFreq(v, 1); });
    AfterBandEdit(band, kKindFreq);
}

void CInputEqPanel::OnBandQ(int band) {
    CFilter* f = BandFilter(band);
    if (!f) return;
    const int v = m_Bands[static_cast<size_t>(band)].qSpin->GetBuddyValue();
    if (v != f->GetBandwidthCode())
        WithDeviceLock([&]() REQUIRES(g_DeviceLock) { f->SetBandwidthCode(v); });
    AfterBandEdit(band, kKindQ);
}

void CInputEqPanel::OnBandGain(int band) {
    CFilter* f = BandFilter(band);
    if (!f) return;
    Column& c = m_Bands[static_cast<size_t>(band)];
    const int v = c.gainSpin->GetBuddyValue();
    // The fader follows the typed gain before the comparison, so it moves even when the filter
    // already holds that code.
    c.slider->SetValue(v);
    // The band's bypass look and Bypass EQ are updated only when the gain really changed, since a
    // new gain can make a band flat or not flat.
    if (v != f->GetGainCode()) {
        WithDeviceLock([&]() REQUIRES(g_DeviceLock) { f->SetGainCode(v); });
        ShowBandBypass(f->IsBypassedOrFlat() != 0, band);
        ShowAllBypass();
    }
    AfterBandEdit(band, kKindGain);
}

void CInputEqPanel::OnBandSlider(int band, bool moved) {
    CFilter* f = BandFilter(band);
    if (!f) return;
    Column& c = m_Bands[static_cast<size_t>(band)];
    // This handles both WM_SLIDER_MOVING and WM_SLIDER_MOVED. The spin takes the fader's value
    // before the filter is written.
    const int v = c.slider->GetValue();
    if (v != f->GetGainCode()) {
        c.gainSpin->SetValueChecked(v);
        WithDeviceLock([&]() REQUIRES(g_DeviceLock) { f->SetGainCode(v); });
        ShowBandBypass(f->IsBypassedOrFlat() != 0, band);
        ShowAllBypass();
    }
    AfterBandEdit(band, kKindGain);
    // moved is true only for the final WM_SLIDER_MOVED. The focus then returns to the highlighted
    // field, which AfterBandEdit has just made the gain field.
    if (moved && m_HighlightedField) m_HighlightedField->setFocus(Qt::OtherFocusReason);
}

void CInputEqPanel::OnBandBypass(int band) {
    CFilter* f = BandFilter(band);
    if (!f) return;
    Column& c = m_Bands[static_cast<size_t>(band)];
    // The button does not toggle itself: the click asks for the other state.
    const int wanted = c.bypass->GetCheck() ? 0 : 1;
    WithDeviceLock([&]() REQUIRES(g_DeviceLock) { f->SetBypass(wanted); });
    // Even after the bypass is cleared, a filter whose gain is flat still reports
    // IsBypassedOrFlat, so the display stays bypassed.
    if (f->IsBypassedOrFlat()) {
        ShowBandBypass(true, band);
    } else {
        // The stored gain comes back.
        const int code = f->GetGainCode();
        // The gain hidden by the bypass display is shown again from the filter, clamped to
        // 80..320.
        c.gainSpin->SetValueChecked(std::clamp(code, 80, 320));
        c.slider->SetValue(std::clamp(code, 80, 320));
        c.bypass->SetCheck(0);
    }
    ShowAllBypass();
    AfterBandEdit(band, kKindGain);
    // The focus goes back to the highlighted field so the keyboard rings carry on from this band.
    if (m_HighlightedField) m_HighlightedField->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------
// The graph
// ---------------------------------------------------------------------------

void CInputEqPanel::LoadBand(int band) {
    // Reached from the graph's band notice while the page's active source is shown. It reloads
    // every field of the band from the filter.
    CFilter* f = BandFilter(band);
    if (!f) return;
    Column& c = m_Bands[static_cast<size_t>(band)];
    const int gain = f->GetGainCode();
    // Display clamps are frequency 20..20000, Q code 0..295 and gain 80..320. A stored frequency
    // of 25000 shows as 20000, while the filter keeps 25000.
    c.freqSpin->SetValueChecked(std::clamp(f->GetFreq(), 20, 20000));
    c.qSpin->SetValueChecked(std::clamp(f->GetBandwidthCode(), 0, 295));
    c.gainSpin->SetValueChecked(std::clamp(gain, 80, 320));
    c.slider->SetValue(std::clamp(gain, 80, 320));
    ShowBandBypass(f->IsBypassedOrFlat() != 0, band);
    ShowAllBypass();
    HighlightBandLabel(band, true);
    HighlightEdit(band, kKindGain, true);
    // After a drag the graph repeats its notice until the page has taken it.
    if (m_Page.Graph()->IsReleased()) {
        // Clearing the released flag stops the graph from repeating its notice. The focus moves
        // only once per drag.
        m_Page.Graph()->ClearReleased();
        if (m_HighlightedField) m_HighlightedField->setFocus(Qt::OtherFocusReason);
    }
}

void CInputEqPanel::OnGraphBandChanged(int band, int channel) {
    // The notice's channel is compared with the active source, not with the music input number.
    if (channel == ActiveSource() && m_Input) LoadBand(band);
}

void CInputEqPanel::OnGraphBandSelected(int band, int channel) {
    if (channel != ActiveSource() || !m_Input || !IsBand(band)) return;
    HighlightBandLabel(band, true);
    HighlightEdit(band, kKindGain, true);
    // A band picked on the graph puts the keyboard in its gain field.
    m_Bands[static_cast<size_t>(band)].gain->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------
// Bypass EQ, Reset EQ, P.EQ / G.EQ
// ---------------------------------------------------------------------------

void CInputEqPanel::OnBypassAll() {
    // Highlights and the graph's hover are cleared before the input check, so they clear even for
    // a source without a music input.
    HighlightBandLabel(0, false);
    HighlightEdit(0, kKindFreq, false);
    m_Page.Graph()->ClearHovered();
    m_Page.Graph()->Redraw(-1);
    if (!m_Input) return;
    CStateButton* button = m_Page.StateButton(CInputPage::IDC_BYPASS_EQ);
    // The click asks for the opposite of what the button now shows.
    const int wanted = button->GetCheck() ? 0 : 1;
    // The filters option is set first. flatAnyway is true only when bypass is being turned off
    // while every band still reports bypassed or flat.
    const bool flatAnyway = WithDeviceLock([&]() REQUIRES(g_DeviceLock) {
        m_Input->SetFiltersOption(wanted);
        return wanted == 0 && m_Input->UpdateAllEqBypassed() != 0;
    });
    if (flatAnyway) {
        // Every band is flat on its own: nothing to ask or send, but the
        // switch goes off, so that the next click bypasses again.
        m_AllBypass = 0;
        button->SetCheck(0);
        return;
    }
    // The state is read again after the option change; non-zero means all bands are now bypassed.
    const int state =
        WithDeviceLock([this]() REQUIRES(g_DeviceLock) { return m_Input->UpdateAllEqBypassed(); });
    // With the button off, wanted is 1 and state becomes 1, so the Bypass EQ question is asked.
    // Answering No sets the option back to 0 and leaves the button off.
    if (!AskYesNo(&m_Page, state ? g_BypassEqText : g_RestoreEqText)) {
        WithDeviceLock([&]() REQUIRES(g_DeviceLock) { m_Input->SetFiltersOption(state ? 0 : 1); });
        button->SetCheck(state ? 0 : 1);
        return;
    }
    // All 31 bands are updated, hidden ones included, so the hidden columns match the filters.
    for (int b = 0; b < kBandCount; ++b) {
        CFilter* f = m_Input->GetFilter(b);
        if (!f) continue;
        // When the bypass is lifted, each band's stored gain comes back to the spin and fader
        // before its bypass look is set.
        if (!state) {
            const int code = std::clamp(f->GetGainCode(), 80, 320);
            m_Bands[static_cast<size_t>(b)].gainSpin->SetValueChecked(code);
            m_Bands[static_cast<size_t>(b)].slider->SetValue(code);
        }
        ShowBandBypass(f->IsBypassedOrFlat() != 0, b);
    }
    m_AllBypass = state;
    // The change is handed to the transfers together with the input number and the new state. The
    // button and m_AllBypass follow.
    if (m_Page.m_Transfers) m_Page.m_Transfers->BypassInputEq(ActiveMusicInput(), state);
    button->SetCheck(state);
    m_Page.Graph()->Redraw(-1);
}

void CInputEqPanel::OnResetEq() {
    // Nothing happens without an input, or when the question is answered No. The box here has no
    // owner, unlike Bypass EQ, which is owned by the page.
    if (!m_Input || !AskYesNo(nullptr, g_ResetEqText)) return;
    if (m_Page.m_Transfers) m_Page.m_Transfers->ResetInputEq(ActiveMusicInput());
    // The fields show what the model now holds.
    m_Page.Refresh();
}

void CInputEqPanel::OnEqMode() {
    if (!m_Input) return;
    CStateButton* button = m_Page.StateButton(CInputPage::IDC_EQ_MODE);
    // The requested mode is the opposite of the button, and 1 is the graphic layout.
    const int mode = button->GetCheck() ? 0 : 1;
    // Answering No leaves the button, the layout and the input unchanged.
    if (!AskYesNo(nullptr, mode ? g_PeqToGeqText : g_GeqToPeqText)) return;
    button->SetCheck(mode);
    LayoutForEqMode(mode);
    // The mode and the reset it brings are one step of the inputs.
    if (m_Page.m_Transfers) m_Page.m_Transfers->SwitchInputEqMode(ActiveMusicInput(), mode);
    // The graph is redrawn, and the page refresh then reloads the fields from the model with the
    // mode it now holds.
    m_Page.Graph()->Redraw(-1);
    m_Page.Refresh();
}

// ---------------------------------------------------------------------------
// Keys and the focus rings
// ---------------------------------------------------------------------------

bool CInputEqPanel::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses are examined; every other event goes to the base filter.
    if (event->type() == QEvent::KeyPress) {
        auto* field = qobject_cast<QWidget*>(watched);
        // A key that OnFieldKey takes is swallowed and never reaches the field.
        if (field && OnFieldKey(field, static_cast<QKeyEvent*>(event)->key())) return true;
    }
    return QObject::eventFilter(watched, event);
}

bool CInputEqPanel::GraphicLayout() const {
    // The layout is read from the P.EQ / G.EQ button, not from m_EqMode, so the rings follow as
    // soon as OnEqMode checks the button.
    return m_Page.StateButton(CInputPage::IDC_EQ_MODE)->GetCheck() != 0;
}

void CInputEqPanel::QueueFocusStep(int fieldId, int key) {
    // Queued, so the step runs after the current key event has been fully delivered to the field.
    QMetaObject::invokeMethod(
        this, [this, fieldId, key] { OnFocusStep(fieldId, key); }, Qt::QueuedConnection);
}

void CInputEqPanel::QueueEnterStep(int fieldId) {
    QMetaObject::invokeMethod(
        this, [this, fieldId] { OnEnterStep(fieldId); }, Qt::QueuedConnection);
}

bool CInputEqPanel::OnFieldKey(QWidget* field, int key) {
    const int id = ControlId(field);
    const bool graphic = GraphicLayout();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // In the graphic layout Enter acts like Tab along the gain row. In the parametric layout
        // it moves down the band's column.
        if (graphic)
            QueueFocusStep(id, CInputPage::kKeyRight);
        else
            QueueEnterStep(id);
        return true;
    case Qt::Key_Tab:
        QueueFocusStep(id, CInputPage::kKeyRight);
        return true;
    case Qt::Key_Backtab:
        QueueFocusStep(id, CInputPage::kKeyLeft);
        return true;
    case Qt::Key_Escape:
        // Escape takes the focus away from the field, which commits the typed text, and moves
        // nothing.
        m_Page.setFocus(Qt::OtherFocusReason); // the field commits what was typed
        return true;
    default:
        return false;
    }
}

void CInputEqPanel::MoveFocus(int id, int band) {
    // A band outside 0..14, for example -1 from BandOfField, leaves the label and graph selection
    // alone.
    if (band >= 0 && band < kShownBands) SelectBand(band);
    // Control can return null for an id that was never registered, and then no focus moves.
    if (QWidget* w = m_Page.Control(id)) w->setFocus(Qt::TabFocusReason);
}

// The graphic ring runs over gain fields 0..14, and gain 14 wraps to gain 0. The parametric ring
// runs row by row: frequency 14 goes to Q 0, Q 14 to gain 0, and gain 14 to frequency 0.
void CInputEqPanel::FocusNext(int f) {
    const bool graphic = GraphicLayout();
    if (graphic) {
        if (f == CInputPage::kBandGain + kLastShown) return MoveFocus(CInputPage::kBandGain, 0);
        const int band = BandOfField(f + 1, CInputPage::kBandGain);
        return MoveFocus(f + 1, band);
    }
    if (f == CInputPage::kBandFreq + kLastShown) return MoveFocus(CInputPage::kBandQ, 0);
    if (f == CInputPage::kBandQ + kLastShown) return MoveFocus(CInputPage::kBandGain, 0);
    if (f == CInputPage::kBandGain + kLastShown) return MoveFocus(CInputPage::kBandFreq, 0);
    int band = -1;
    for (int base : {CInputPage::kBandFreq, CInputPage::kBandQ, CInputPage::kBandGain})
        if (band < 0) band = BandOfField(f + 1, base);
    MoveFocus(f + 1, band);
}

// The mirror of FocusNext: the first field of a row goes back to the last field of the row before.
// Gain 0 in the graphic layout and frequency 0 in the parametric layout wrap to band 14 of the
// last row.
void CInputEqPanel::FocusPrevious(int f) {
    const bool graphic = GraphicLayout();
    if (graphic) {
        if (f == CInputPage::kBandGain)
            return MoveFocus(CInputPage::kBandGain + kLastShown, kLastShown);
        return MoveFocus(f - 1, BandOfField(f - 1, CInputPage::kBandGain));
    }
    if (f == CInputPage::kBandFreq)
        return MoveFocus(CInputPage::kBandGain + kLastShown, kLastShown);
    if (f == CInputPage::kBandQ) return MoveFocus(CInputPage::kBandFreq + kLastShown, kLastShown);
    if (f == CInputPage::kBandGain) return MoveFocus(CInputPage::kBandQ + kLastShown, kLastShown);
    int band = -1;
    for (int base : {CInputPage::kBandFreq, CInputPage::kBandQ, CInputPage::kBandGain})
        if (band < 0) band = BandOfField(f - 1, base);
    MoveFocus(f - 1, band);
}

void CInputEqPanel::OnFocusStep(int f, int key) {
    if (key == CInputPage::kKeyLeft)
        FocusPrevious(f);
    else if (key == CInputPage::kKeyRight)
        FocusNext(f);
    // A pointer resting on the graph would pick a band there: it moves to
    // the graph's lower left corner.
    const QRect graph(m_Page.Graph()->mapToGlobal(QPoint(0, 0)), m_Page.Graph()->size());
    if (graph.contains(QCursor::pos()))
        QCursor::setPos(graph.left(), graph.top() + m_Page.Graph()->height());
}

void CInputEqPanel::OnEnterStep(int f) {
    // Enter in the parametric layout goes from frequency to Q of the same band, then to gain, then
    // to the next band's frequency. Gain 14 wraps to frequency 0.
    int band = BandOfField(f, CInputPage::kBandFreq);
    if (band >= 0) return MoveFocus(CInputPage::kBandQ + band, band);
    band = BandOfField(f, CInputPage::kBandQ);
    if (band >= 0) return MoveFocus(CInputPage::kBandGain + band, band);
    band = BandOfField(f, CInputPage::kBandGain);
    if (band >= 0) {
        const int next = band == kLastShown ? 0 : band + 1;
        MoveFocus(CInputPage::kBandFreq + next, next);
    }
}

void CInputEqPanel::FocusFirstField() {
    // A line edit that already has the focus keeps it.
    if (dynamic_cast<QLineEdit*>(QApplication::focusWidget())) return;
    const bool graphic = GraphicLayout();
    // The step starts from the id just before the first field, so FocusNext lands on frequency 0
    // or on gain 0 in the graphic layout.
    QueueFocusStep(graphic ? CInputPage::kBandGain - 1 : CInputPage::kBandFreq - 1,
                   CInputPage::kKeyRight);
    HighlightEdit(0, kKindFreq, false);
    // Band 0 is selected at once, before the queued step runs.
    SelectBand(0);
}
