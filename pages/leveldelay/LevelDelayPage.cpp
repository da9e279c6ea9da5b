// The level and delay page's window and level area: its controls at their
// places, Refresh, the master, input and output levels, on/off and polarity,
// the source buttons with what they send, the selection of outputs, the keys
// between the fields, the lamps and the language. The delay area is in
// LevelDelayDistances.cpp.
#include "pages/leveldelay/LevelDelayPage.h"

#include "controls/BitmapSlider.h"
#include "controls/ControlNotify.h"
#include "controls/FontStatic.h"
#include "controls/LinkIndicator.h"
#include "controls/NumEdit.h"
#include "controls/NumSpin.h"
#include "controls/PngButton.h"
#include "controls/StateButton.h"
#include "controls/core/NumValue.h"
#include "controls/core/SliderCore.h"
#include "link/DeviceCommands.h"
#include "model/DeviceRecords.h"
#include "model/EditorState.h"
#include "model/Globals.h"
#include "model/LinkGroups.h"
#include "model/LinkedEdits.h"
#include "model/ModelLock.h"
#include "model/MusicInput.h"
#include "model/OutputChannel.h"
#include "model/PresetModel.h"
#include "model/SpeakerTypes.h"
#include "platform/DialogUnits.h"
#include "platform/Skin.h"
#include "platform/UiGlobals.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace {

using platform::DluToPixels;
using platform::kArial8;

// These x positions are in dialog units, one per input column. The output tables below have one
// entry per level row, and outputs from kRows on have no row on this page.
constexpr int kInputX[CLevelDelayPage::kColumns] = {352, 431, 510, 589, 668, 747};
constexpr int kInputSliderX[CLevelDelayPage::kColumns] = {354, 433, 512, 591, 670, 750};
constexpr int kSourceX[CLevelDelayPage::kColumns] = {335, 415, 495, 575, 655, 735};
constexpr int kOutputX[CLevelDelayPage::kRows] = {322, 384, 447, 510, 572, 635, 697, 760};
constexpr int kOutputSliderX[CLevelDelayPage::kRows] = {321, 383, 446, 509, 571, 634, 696, 759};
constexpr int kOutputButtonX[CLevelDelayPage::kRows] = {321, 384, 447, 510, 572, 635, 697, 760};
constexpr int kLampX[CLevelDelayPage::kRows] = {323, 385, 448, 511, 573, 636, 698, 761};
// The input faders start inside the input panel's frame and end above their
// fields (their track is as long as that space), so that a field's "OFF"
// does not sit on the fader's end.
constexpr int kInputSliderY = 18;
// The thumbs are 24 pixels wide, centred on their track's groove: the input
// track is 36 pixels wide, the output track 60.
constexpr int kInputThumbLeft = 6;
// The thumb is centred in its track: (60 - 24) / 2 = 18 for outputs and (36 - 24) / 2 = 6 for
// inputs.
constexpr int kOutputThumbLeft = 18;
// The master's horizontal fader is as wide as the space left of the input
// columns: its group sits at the left end of the input panel.
constexpr QPoint kMasterSliderDlu(20, 40);
constexpr QPoint kMasterFieldDlu(60, 91);
constexpr QPoint kMasterOnDlu(110, 91);

// The master field and slider run from 0 to 66. Input and output levels run from 0 to 600 raw
// steps, which the fields show at a scale of 0.1.
constexpr int kMasterMax = 66;
constexpr int kLevelMax = 600;
// Words 6..13 of the device status feed the lamp strips.
constexpr int kLampWord = 6;

// The master level is read from the device records, not from the preset model.
int MasterWord() {
    return g_DeviceRecords.MasterVolume();
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and the controls
// ---------------------------------------------------------------------------

CLevelDelayPage::CLevelDelayPage(QWidget* parent) : CSourcePage(parent) {
    // The page takes the size of its background picture, with a size in dialog units when the skin
    // lacks that picture.
    const QSize back = skin::Size(523);
    resize(back.isValid() ? back : DluToPixels(QSize(855, 382), kArial8));
    SetUpControls();
    // ClearLamps reaches the lamps through Lamp(), so it must follow SetUpControls, which
    // registers them.
    ClearLamps();
}

CLevelDelayPage::~CLevelDelayPage() = default;

CLampRow* CLevelDelayPage::Lamp(int row) const {
    // dynamic_cast gives null if the control under that id is not a CLampRow.
    return row >= 0 && row < kRows ? dynamic_cast<CLampRow*>(Control(kLamp + row)) : nullptr;
}

COutputChannel* CLevelDelayPage::Out(int output) const {
    // This is null without model data or for an index out of range, and every caller checks for
    // it.
    return m_Data && output >= 0 && output < kOutputs ? m_Data->GetOut(output) : nullptr;
}

int CLevelDelayPage::TypeOf(int output) const {
    // Without data or for a bad index, the output counts as type 0 (no speaker). This hides its
    // row and position controls.
    if (!m_Data || output < 0 || output >= kOutputs) return 0;
    return m_Data->SpeakerTypes().OutputType(output);
}

// The hidden spin takes the range 0..maximum and becomes the field's buddy. Callers later fetch it
// with Spin(spinId), not from the return value.
CNumEdit* CLevelDelayPage::NewLevelField(int id, int spinId, const QPoint& dlu, int width,
                                         int maximum) {
    auto* field = new CNumEdit(this);
    Register(field, id);
    field->setGeometry(DluToPixels(QRect(dlu, QSize(width, 10)), kArial8));
    // "-59.9dB", the longest level, has seven characters (six cut its "B").
    field->setMaxLength(7);
    field->setAlignment(Qt::AlignCenter);
    field->installEventFilter(this);
    auto* spin = new CNumSpin(this);
    Register(spin, spinId);
    spin->SetBuddy(field);
    spin->SetRange32(0, maximum);
    spin->hide();
    return field;
}

void CLevelDelayPage::SetUpControls() {
    SetUpLevelArea();
    // The delay area registers its controls on this page and adds the unit buttons. ApplyLanguage
    // sets those buttons' pictures, so it has to run after this line.
    m_Distances = new CLevelDelayDistances(*this);
    // Keyboard order: master, inputs, distances, outputs.
    size_t n = 0;
    // m_FieldOrder drives Tab and Backtab. Hidden fields stay in it and are skipped at focus time.
    m_FieldOrder[n++] = IDC_MASTER;
    for (int k = 0; k < kColumns; ++k)
        m_FieldOrder[n++] = kInputField + k;
    for (int d = 0; d < kDistanceFields; ++d)
        m_FieldOrder[n++] = kDistanceField + d;
    for (int r = 0; r < kRows; ++r)
        m_FieldOrder[n++] = kOutputField + r;
    ApplyLanguage();
}

void CLevelDelayPage::SetUpLevelArea() {
    CNumEdit* master = NewLevelField(IDC_MASTER, IDC_MASTER_SPIN, kMasterFieldDlu, 42, kMasterMax);
    master->SetScale(1.0);
    master->SetOffset(60.0);
    master->SetType(numfield::kGain);
    auto* masterSlider = new CBitmapSlider(this);
    Register(masterSlider, IDC_MASTER_SLIDER);
    masterSlider->SetBitmapChannel(357, 357);
    masterSlider->SetBitmapThumb(358, 282, true, 0xFF000000);
    masterSlider->SetVertical(false);
    masterSlider->SetValueKind(slider::kDirect);
    masterSlider->SetRange(0, kMasterMax, false);
    masterSlider->SetMargin(33, 10, 1, 7);
    masterSlider->SetBuddyEdit(master);
    masterSlider->EnableMoveNotify(true);
    masterSlider->move(DluToPixels(kMasterSliderDlu, kArial8));
    master->SetBuddySlider(masterSlider);
    auto* masterOn = new CStateButton(this, IDC_MASTER_ON);
    Register(masterOn, IDC_MASTER_ON);
    masterOn->setGeometry(DluToPixels(QRect(kMasterOnDlu, QSize(19, 10)), kArial8));

    auto* link = new CFontStatic(this);
    Register(link, IDC_LINK_INDICATOR);
    link->setGeometry(DluToPixels(QRect(355, 134, 20, 7), kArial8));
    link->SetFontStyle(QString(), 11, QColor(0, 160, 0), 1);
    link->hide();

    // Every column gets a field, slider and source button so that all ids exist. Only music
    // columns get a scale, a range and a buddy link.
    for (int k = 0; k < kColumns; ++k) {
        // Columns 4 and 5 (AUX2, AUX3) have no music input: only their
        // source buttons take part.
        CNumEdit* field =
            NewLevelField(kInputField + k, kInputSpin + k, {kInputX[k], 91}, 42, kLevelMax);
        auto* slider = new CBitmapSlider(this);
        Register(slider, kInputSlider + k);
        slider->move(DluToPixels(QPoint(kInputSliderX[k], kInputSliderY), kArial8));
        auto* source = new CStateButton(this, kSourceButton + k);
        Register(source, kSourceButton + k);
        source->setGeometry(DluToPixels(QRect(kSourceX[k], 105, k == 5 ? 63 : 42, 10), kArial8));
        if (k < kMusicColumns) {
            field->SetScale(0.1);
            field->SetOffset(60.0);
            field->SetType(numfield::kThreshold);
            slider->SetBitmapChannel(388, 388);
            slider->SetBitmapThumb(387, 282, true, 0xFF000000);
            slider->SetRange(0, kLevelMax, false);
            slider->SetMargin(kInputThumbLeft, 0, 1, 2);
            slider->SetBuddyEdit(field);
            slider->EnableMoveNotify(true);
            field->SetBuddySlider(slider);
        }
        // Each column's three rectangles are stored at 3 * k + part. LayoutInputColumns moves
        // other columns into these places, so they are captured once here, before anything moves.
        m_ColumnPlaces[static_cast<size_t>(3 * k)] = slider->geometry();
        m_ColumnPlaces[static_cast<size_t>(3 * k + 1)] = field->geometry();
        m_ColumnPlaces[static_cast<size_t>(3 * k + 2)] = source->geometry();
    }

    for (int r = 0; r < kRows; ++r) {
        CNumEdit* field =
            NewLevelField(kOutputField + r, kOutputSpin + r, {kOutputX[r], 264}, 40, kLevelMax);
        field->SetScale(0.1);
        field->SetOffset(60.0);
        field->SetType(numfield::kThreshold);
        auto* slider = new CBitmapSlider(this);
        Register(slider, kOutputSlider + r);
        slider->SetBitmapChannel(539, 539);
        slider->SetBitmapThumb(538, 282, true, 0xFF000000);
        slider->SetRange(0, kLevelMax, false);
        slider->SetMargin(kOutputThumbLeft, 4, 1, 4);
        slider->SetBuddyEdit(field);
        slider->EnableMoveNotify(true);
        slider->setGeometry(DluToPixels(QRect(kOutputSliderX[r], 147, 40, 84), kArial8));
        field->SetBuddySlider(slider);

        auto* on = new CStateButton(this, kOutputOn + r);
        Register(on, kOutputOn + r);
        on->setGeometry(DluToPixels(QRect(kOutputButtonX[r], 279, 40, 14), kArial8));
        on->SetBitmaps(529, 530, 531, 526, 527, 528);
        on->SetDisabledBitmaps(4376, 4377);
        auto* polarity = new CStateButton(this, kOutputPolarity + r);
        Register(polarity, kOutputPolarity + r);
        polarity->setGeometry(DluToPixels(QRect(kOutputButtonX[r], 297, 40, 14), kArial8));
        // The placeholder is shown in place of a row's controls when its output has no speaker
        // (ShowOutputRowsForTypes).
        auto* placeholder = new CStateButton(this, kRowPlaceholder + r);
        Register(placeholder, kRowPlaceholder + r);
        placeholder->setGeometry(DluToPixels(QRect(kOutputX[r], 315, 40, 14), kArial8));
        placeholder->SetDisabledBitmaps(4200, 4200);
        placeholder->setEnabled(false);
        placeholder->hide();
        // The label is disabled, so it shows its disabled pictures. Refresh and ApplyLanguage set
        // them from the language and the output's type.
        auto* label = new CStateButton(this, kTypeLabel + r);
        Register(label, kTypeLabel + r);
        label->setGeometry(DluToPixels(QRect(kOutputX[r], 325, 40, 14), kArial8));
        label->setEnabled(false);
        auto* lamp = new CLampRow(this);
        Register(lamp, kLamp + r);
        lamp->setGeometry(DluToPixels(QRect(kLampX[r], 349, 40, 8), kArial8));
        lamp->InitLayout();
    }
}

// ---------------------------------------------------------------------------
// Refresh
// ---------------------------------------------------------------------------

void CLevelDelayPage::Offer(CNumSpin* spin, int value) {
    // A value the spin does not take makes the view fetch the device data again.
    if (!spin->SetValueChecked(value) && m_View) m_View->RequestDataResync();
}

int CLevelDelayPage::Refresh() {
    const int master = MasterWord();
    Offer(Spin(IDC_MASTER_SPIN), master);
    Slider(IDC_MASTER_SLIDER)->SetValue(std::clamp(master, 0, kMasterMax));
    StateButton(IDC_MASTER_ON)->SetCheck(g_DeviceRecords.MasterOn() != 0 ? 1 : 0);
    // The link indicator shows while the model's link switches are active.
    Control(IDC_LINK_INDICATOR)->setVisible(m_Data && m_Data->LinkSwitches().active != 0);

    // Only music columns are read. Columns 4 and 5 keep no level.
    for (int k = 0; k < kMusicColumns; ++k) {
        CMusicInput* in = m_Data ? m_Data->GetMusic(k) : nullptr;
        if (!in) continue;
        const int gain = WithDeviceLock(
            [in]() REQUIRES(g_DeviceLock) { return static_cast<int>(in->GetGain()); });
        Offer(Spin(kInputSpin + k), gain);
        Slider(kInputSlider + k)->SetValue(std::clamp(gain, 0, kLevelMax));
        Spin(kInputSpin + k)->setEnabled(true);
        Slider(kInputSlider + k)->EnableInput(true);
    }
    ShowInputColumnsForMode();
    // The selection is reset without unhighlighting. The distance area's Refresh below unchecks
    // every position button anyway.
    m_Selected = -1;

    const bool cn = g_LanguageFlag.load() != 0;
    for (int r = 0; r < kRows; ++r) {
        COutputChannel* out = Out(r);
        if (!out) continue;
        int gain = 0, on = 0, polarity = 0;
        WithDeviceLock([&]() REQUIRES(g_DeviceLock) {
            gain = out->GetGain();
            on = out->GetOutputOn();
            polarity = out->GetPolarity();
        });
        Offer(Spin(kOutputSpin + r), gain);
        Slider(kOutputSlider + r)->SetValue(std::clamp(gain, 0, kLevelMax));
        Field(kOutputField + r)->show();
        Slider(kOutputSlider + r)->show();
        StateButton(kOutputOn + r)->show();
        StateButton(kOutputOn + r)->SetCheck(on ? 1 : 0);
        StateButton(kOutputPolarity + r)->show();
        StateButton(kOutputPolarity + r)->SetCheck(polarity ? 1 : 0);
        // The label picture is the language's base id plus the speaker type.
        const unsigned label = (cn ? 4230u : 4200u) + static_cast<unsigned>(TypeOf(r));
        StateButton(kTypeLabel + r)->SetDisabledBitmaps(label, label);
    }
    // This must follow the loop above, which shows each row's controls. Rows without a speaker are
    // hidden again here.
    ShowOutputRowsForTypes();

    // The delay area comes last, after the levels.
    m_Distances->Refresh();
    return 1;
}

void CLevelDelayPage::ShowInputColumnsForMode() {
    // A mode outside 0..2 leaves everything as it is. Mode 0 shows both AUX2 and AUX3 buttons,
    // mode 1 only AUX2, and mode 2 neither.
    const int mode = Editor().inputMode;
    if (mode < 0 || mode > 2) return;
    // Only the source buttons of AUX2 and AUX3: there is no music input behind them.
    Control(kSourceButton + 4)->setVisible(mode <= 1);
    Control(kSourceButton + 5)->setVisible(mode == 0);
    for (int k : {4, 5}) {
        Control(kInputField + k)->hide();
        Control(kInputSlider + k)->hide();
    }
}

void CLevelDelayPage::ShowOutputRowsForTypes() {
    for (int r = 0; r < kRows; ++r) {
        // Rows with a speaker are not shown here; Refresh has already shown them.
        const bool none = TypeOf(r) == 0;
        for (int id : {kOutputField + r, kOutputSlider + r, kOutputOn + r, kOutputPolarity + r})
            if (none) Control(id)->hide();
        Control(kLamp + r)->setVisible(!none);
        Control(kRowPlaceholder + r)->setVisible(none);
    }
}

void CLevelDelayPage::UpdateInputArea() {
    // The order is places first, then visibility, then pictures, then the check of the active
    // source.
    LayoutInputColumns();
    ShowInputColumnsForMode();
    UpdateSourceButtonLooks();
    CheckSourceButtons(Editor().activeSource);
}

void CLevelDelayPage::LayoutInputColumns() {
    // S/PDIF and Phone are chosen elsewhere; Hi.Level, AUX1, AUX2 and AUX3
    // move into the first four places.
    for (int k : {0, 2})
        for (int part = 0; part < 3; ++part)
            Control((part == 0   ? kInputSlider
                     : part == 1 ? kInputField
                                 : kSourceButton) +
                    k)
                ->hide();
    // Columns 1, 3, 4 and 5 go to places 0..3. For example, column 4 is place 2, so its slider
    // moves to m_ColumnPlaces[6], the rectangle column 2's slider had. The places never change, so
    // repeating this gives the same layout.
    const int moved[4] = {1, 3, 4, 5};
    for (int place = 0; place < 4; ++place) {
        const int k = moved[place];
        const int bases[3] = {kInputSlider, kInputField, kSourceButton};
        for (int part = 0; part < 3; ++part) {
            QWidget* w = Control(bases[part] + k);
            const QRect& r = m_ColumnPlaces[static_cast<size_t>(3 * place + part)];
            // The last place's button is wider; each keeps its own size.
            w->move(r.topLeft());
        }
    }
}

// ---------------------------------------------------------------------------
// Levels
// ---------------------------------------------------------------------------

void CLevelDelayPage::OnMasterLevel() {
    const int v = Spin(IDC_MASTER_SPIN)->GetBuddyValue();
    // The slider follows only when the record took the level.
    if (StoreMasterLevel(v)) Slider(IDC_MASTER_SLIDER)->SetValue(v);
    SelectOutput(-1);
}

bool CLevelDelayPage::StoreMasterLevel(int v) {
    // The record takes it and the poller sends it.
    if (!m_Master || !m_Master->SetUserMasterLevel(v)) return false;
    StateButton(IDC_MASTER_ON)->SetCheck(1);
    return true;
}

void CLevelDelayPage::OnMasterOnOff() {
    if (m_Master) {
        // The master record decides the new switch state from the current check, and the button
        // shows what it returns.
        const int on = m_Master->ClickUserMasterSwitch(StateButton(IDC_MASTER_ON)->GetCheck() != 0);
        StateButton(IDC_MASTER_ON)->SetCheck(on);
    }
    SelectOutput(-1);
}

void CLevelDelayPage::ApplyInputLevelFromField(int k) {
    if (k < 0 || k >= kMusicColumns || !m_Data) return;
    CMusicInput* in = m_Data->GetMusic(k);
    if (!in) return;
    const int v = Spin(kInputSpin + k)->GetBuddyValue();
    // The gain is written only when it differs, but the slider is set to the field's value either
    // way.
    WithDeviceLock([&]() REQUIRES(g_DeviceLock) {
        if (v != in->GetGain()) in->SetGain(v);
    });
    Slider(kInputSlider + k)->SetValue(v);
    SelectOutput(-1);
}

void CLevelDelayPage::ApplyInputLevelFromSlider(int k) {
    if (k < 0 || k >= kMusicColumns || !m_Data) return;
    CMusicInput* in = m_Data->GetMusic(k);
    if (!in) return;
    const int v = Slider(kInputSlider + k)->GetValue();
    // The spin follows only when the gain really changed.
    if (WithDeviceLock([&]() REQUIRES(g_DeviceLock) {
            if (v == in->GetGain()) return false;
            in->SetGain(v);
            return true;
        }))
        Spin(kInputSpin + k)->SetValueChecked(v);
}

void CLevelDelayPage::ApplyOutputLevelFromField(int r) {
    // Both paths share ApplyOutputLevel. fromSlider tells it which of the two controls still needs
    // the new value.
    if (r >= 0 && r < kRows) ApplyOutputLevel(r, Spin(kOutputSpin + r)->GetBuddyValue(), false);
}

void CLevelDelayPage::ApplyOutputLevelFromSlider(int r) {
    if (r >= 0 && r < kRows) ApplyOutputLevel(r, Slider(kOutputSlider + r)->GetValue(), true);
}

void CLevelDelayPage::ApplyOutputLevel(int r, int v, bool fromSlider) {
    COutputChannel* out = Out(r);
    if (!out) return;
    bool switchedOn = false;
    // The read, the write and the switch-on happen under one lock. switchedOn carries the
    // switch-on out so the button is updated after the lock is released.
    const bool changed = WithDeviceLock([&]() REQUIRES(g_DeviceLock) {
        if (v == out->GetGain()) return false;
        out->SetGain(static_cast<int16_t>(v));
        // A level is meant to be heard.
        if (!out->GetOutputOn()) {
            out->SetOutputOn(1);
            switchedOn = true;
        }
        return true;
    });
    if (changed && fromSlider) Spin(kOutputSpin + r)->SetValueChecked(v);
    if (changed && !fromSlider) Slider(kOutputSlider + r)->SetValue(v);
    if (switchedOn) StateButton(kOutputOn + r)->SetCheck(1);
    // The linked outputs' rows are refreshed even when this gain did not change.
    ShowLinkedOutputLevels(r);
    ChangeSelectedOutput(r);
}

void CLevelDelayPage::ShowLinkedOutputLevels(int r) {
    // The loop stops at the first index >= kRows, so any indexes after it are skipped as well.
    // Shown values are clamped to 0..600, and each linked output's position button is lit.
    for (int i : LinkedOutputIndexes(r)) {
        if (i >= kRows) break; // the rest have no row here
        COutputChannel* out = Out(i);
        if (!out) continue;
        const int gain = WithDeviceLock(
            [out]() REQUIRES(g_DeviceLock) { return static_cast<int>(out->GetGain()); });
        Spin(kOutputSpin + i)->SetValueChecked(std::clamp(gain, 0, kLevelMax));
        Slider(kOutputSlider + i)->SetValue(std::clamp(gain, 0, kLevelMax));
        HighlightOutput(i, true);
    }
}

void CLevelDelayPage::ToggleOutputOn(int r) {
    COutputChannel* out = r >= 0 && r < kRows ? Out(r) : nullptr;
    if (!out) return;
    // The new state is the opposite of the button's check: a checked button gives 0. It is written
    // even if the device already holds it.
    const int on = StateButton(kOutputOn + r)->GetCheck() ? 0 : 1;
    WithDeviceLock([&]() REQUIRES(g_DeviceLock) { out->SetOutputOn(static_cast<uint8_t>(on)); });
    StateButton(kOutputOn + r)->SetCheck(on);
    SelectOutput(r);
}

void CLevelDelayPage::TogglePolarity(int r) {
    COutputChannel* out = r >= 0 && r < kRows ? Out(r) : nullptr;
    if (!out) return;
    const int inverted = StateButton(kOutputPolarity + r)->GetCheck() ? 0 : 1;
    WithDeviceLock(
        [&]() REQUIRES(g_DeviceLock) { out->SetPolarity(static_cast<uint8_t>(inverted)); });
    StateButton(kOutputPolarity + r)->SetCheck(inverted);
    SelectOutput(r);
}

// ---------------------------------------------------------------------------
// Sources
// ---------------------------------------------------------------------------

void CLevelDelayPage::CheckSourceButtons(int column) {
    // At most one button is checked. A column out of range unchecks all of them.
    for (int k = 0; k < kColumns; ++k)
        StateButton(kSourceButton + k)->SetCheck(k == column ? 1 : 0);
}

void CLevelDelayPage::SelectSource(int k) {
    if (k < 0 || k >= kColumns) return;
    // The input page hears of it with the values from before the change.
    const int lock = source::LockFlag();
    source::TellSourceChanged(OtherPage(), lock, Editor().activeSource);
    // When the input lock is cleared, the button pictures change to the unlocked set.
    if (m_Master && m_Master->ClearUserInputLock()) UpdateSourceButtonLooks();
    // Re-selecting the active source sends nothing.
    if (k != Editor().activeSource) {
        CheckSourceButtons(k);
        source::SetActive(Editor(), k);
        if (CSourcePage* input = OtherPage())
            input->UpdateSourceButton(Editor().activeSource, Editor().inputMode);
        if (m_View) m_View->SendCommand(kRecordSources, 0);
    }
    SelectOutput(-1);
}

void CLevelDelayPage::OnSourceReported(int source) {
    // This re-checks only when the reported source is the active one.
    if (source == Editor().activeSource) CheckSourceButtons(Editor().activeSource);
}

void CLevelDelayPage::OnSourceChanged(int lockFlag, int previous) {
    // Button pictures are rebuilt only when the lock flag has changed since the other page sent
    // it.
    if (lockFlag != source::LockFlag()) UpdateSourceButtonLooks();
    if (previous != Editor().activeSource) CheckSourceButtons(Editor().activeSource);
}

void CLevelDelayPage::UpdateSourceButtonLooks() {
    const bool cn = g_LanguageFlag.load() != 0;
    const bool locked = source::LockFlag() != 0;
    // Each button gets six pictures, offset by its column. For example, column 2 in English while
    // unlocked gets off 4812, hover 4822 and down 4832, with 4832 also for all checked states. The
    // checked pictures switch to their own set only while the lock flag is set.
    for (int k = 0; k < kColumns; ++k) {
        const unsigned u = static_cast<unsigned>(k);
        const unsigned off = (cn ? 4850u : 4810u) + u;
        const unsigned hover = (cn ? 4860u : 4820u) + u;
        const unsigned down = (cn ? 4870u : 4830u) + u;
        const unsigned on = locked ? (cn ? 4880u : 4840u) + u : down;
        StateButton(kSourceButton + k)->SetBitmaps(off, hover, down, on, on, on);
    }
}

// ---------------------------------------------------------------------------
// Selection
// ---------------------------------------------------------------------------

void CLevelDelayPage::HighlightOutput(int output, bool on) {
    // Highlighting goes through the type's position button, so outputs of the same type light one
    // button. Type 0 has none.
    const int type = TypeOf(output);
    if (type == 0) return;
    if (CPngButton* b = PngButton(kPositionButton + type - 1)) b->SetCheck(on ? 1 : 0);
}

void CLevelDelayPage::SelectOutput(int output) {
    // The previous output and its linked outputs are unlit. An index out of range stops after that
    // and keeps m_Selected. Linked outputs are lit only by ShowLinkedOutputLevels.
    if (m_Selected >= 0 && m_Selected < kOutputs) {
        HighlightOutput(m_Selected, false);
        for (int i : LinkedOutputIndexes(m_Selected))
            HighlightOutput(i, false);
    }
    if (output < 0 || output >= kOutputs) return;
    m_Selected = output;
    HighlightOutput(output, true);
}

void CLevelDelayPage::ChangeSelectedOutput(int output) {
    // When the output is already selected nothing is re-run, so the linked highlights just set
    // stay lit.
    if (output != m_Selected) SelectOutput(output);
}

// ---------------------------------------------------------------------------
// Keys
// ---------------------------------------------------------------------------

void CLevelDelayPage::FocusControl(int id) {
    if (QWidget* w = Control(id)) w->setFocus(Qt::TabFocusReason);
    // The focus handling runs even when no control has the id.
    OnFieldFocused(id);
}

void CLevelDelayPage::FocusNextField(int id) {
    const auto it = std::find(m_FieldOrder.begin(), m_FieldOrder.end(), id);
    // An id not in the order counts as position 0, the master. Hidden fields are skipped, and
    // after the last field focus wraps to the master.
    const int at = it == m_FieldOrder.end() ? 0 : static_cast<int>(it - m_FieldOrder.begin());
    for (int i = at + 1; i < static_cast<int>(m_FieldOrder.size()); ++i) {
        QWidget* w = Control(m_FieldOrder[static_cast<size_t>(i)]);
        if (w && w->isVisibleTo(this)) return FocusControl(m_FieldOrder[static_cast<size_t>(i)]);
    }
    FocusControl(IDC_MASTER);
}

void CLevelDelayPage::FocusPreviousField(int id) {
    const auto it = std::find(m_FieldOrder.begin(), m_FieldOrder.end(), id);
    const int at = it == m_FieldOrder.end() ? 0 : static_cast<int>(it - m_FieldOrder.begin());
    const int last = static_cast<int>(m_FieldOrder.size()) - 1;
    // From position 0 the search starts at the last field. If no field is visible, focus stays
    // where it is.
    for (int i = at == 0 ? last : at - 1; i >= 0; --i) {
        QWidget* w = Control(m_FieldOrder[static_cast<size_t>(i)]);
        if (w && w->isVisibleTo(this)) return FocusControl(m_FieldOrder[static_cast<size_t>(i)]);
    }
}

void CLevelDelayPage::OnFieldFocused(int id) {
    // Focusing an output field refreshes its linked levels and selects it. A distance field
    // selects the output its spin edits, and any other field clears the selection.
    if (id >= kOutputField && id < kOutputField + kRows) {
        const int r = id - kOutputField;
        ShowLinkedOutputLevels(r);
        ChangeSelectedOutput(r);
        HighlightOutput(r, true);
    } else if (id >= kDistanceField && id < kDistanceField + kDistanceFields) {
        SelectOutput(Spin(kDistanceSpin + id - kDistanceField)->GetChannel());
    } else {
        SelectOutput(-1);
    }
}

bool CLevelDelayPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* field = qobject_cast<QWidget*>(watched);
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Returning true consumes the key, so the field never sees Tab or Enter.
        if (field && (key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter)) {
            // Enter acts as Tab: on to the next field of the order.
            QueueFocusStep(ControlId(field), true);
            return true;
        }
        if (field && key == Qt::Key_Backtab) {
            QueueFocusStep(ControlId(field), false);
            return true;
        }
        // Escape takes focus away from any watched control to the page itself.
        if (key == Qt::Key_Escape) {
            setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return CSourcePage::eventFilter(watched, event);
}

void CLevelDelayPage::QueueFocusStep(int id, bool forward) {
    // The focus move is queued, so it runs from the event loop after the current key event has
    // been handled.
    QMetaObject::invokeMethod(
        this,
        [this, id, forward] {
            if (forward)
                FocusNextField(id);
            else
                FocusPreviousField(id);
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// Lamps, language, painting
// ---------------------------------------------------------------------------

void CLevelDelayPage::ClearLamps() {
    // Every lamp row must already be registered, or Lamp() gives null.
    for (int r = 0; r < kRows; ++r)
        Lamp(r)->ClearAll();
}

void CLevelDelayPage::UpdateLamps() {
    // Rows 0..7 read status words 6..13. Only the low seven bits of each reach the lamp.
    const DeviceStatusWords status = g_DeviceRecords.Status();
    int32_t words[kRows] = {};
    for (int r = 0; r < kRows; ++r)
        words[r] = status[static_cast<size_t>(kLampWord + r)];
    for (int r = 0; r < kRows; ++r)
        Lamp(r)->SetState(static_cast<unsigned>(words[r]) & 0x7F);
}

void CLevelDelayPage::ApplyLanguage() {
    const bool cn = g_LanguageFlag.load() != 0;
    // Fields not in m_FieldOrder keep their language until the next call.
    for (int id : m_FieldOrder)
        if (CNumEdit* f = Field(id)) f->UpdateLanguage();
    UpdateSourceButtonLooks();
    const unsigned master = cn ? 4900 : 4890;
    StateButton(IDC_MASTER_ON)
        ->SetBitmaps(master, master + 1, master + 2, master + 3, master + 4, master + 5);
    for (int r = 0; r < kRows; ++r) {
        const unsigned label = (cn ? 4230u : 4200u) + static_cast<unsigned>(TypeOf(r));
        StateButton(kTypeLabel + r)->SetDisabledBitmaps(label, label);
        const unsigned p = cn ? 4380 : 4370;
        StateButton(kOutputPolarity + r)->SetBitmaps(p, p + 1, p + 2, p + 3, p + 4, p + 5);
        StateButton(kOutputPolarity + r)->SetDisabledBitmaps(p + 8, p + 9);
    }
    for (int u = 0; u < 3; ++u) {
        const unsigned first = (cn ? 4330u : 4320u) + 3u * static_cast<unsigned>(u);
        StateButton(IDC_UNIT_MS + u)
            ->SetBitmaps(first, first + 1, first + 2, first + 2, first + 2, first + 2);
    }
    static_cast<CFontStatic*>(Control(IDC_LINK_INDICATOR))
        ->SetText(cn ? QStringLiteral("联动") : QStringLiteral("LINK"));
    // Releasing the cached background makes the next paint take the picture for the current
    // language.
    m_Back.Release();
    update();
}

void CLevelDelayPage::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QPixmap& back = m_Back.In(g_LanguageFlag.load() != 0);
    // Only the exposed rectangles are copied from the background.
    for (const QRect& r : event->region())
        p.drawPixmap(r, back, r);
}

// ---------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------

LRESULT CLevelDelayPage::WindowProc(unsigned msg, WPARAM wParam, LPARAM lParam) {
    // Every index that arrives is checked by its handler.
    const auto w = static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFF));
    // The clamps keep the casts to int from overflowing. Each handler then checks its own index
    // range.
    const auto l = static_cast<int>(std::clamp<LPARAM>(lParam, -0x7FFFFFFF, 0x7FFFFFFF));
    switch (msg) {
    case WM_COMMAND:
        // Only commands with a notification code (the high word) of 0 are handled.
        if (((wParam >> 16) & 0xFFFF) == 0) OnCommand(static_cast<int>(wParam & 0xFFFF));
        return 0;
    case WM_SLIDER_MOVING:
    case WM_SLIDER_MOVED:
        OnSlider(w, msg == WM_SLIDER_MOVED);
        return 1;
    case WM_CONTROL_HOVER:
        // Hovering a row's on or polarity button selects that row.
        if (l >= kOutputOn && l < kOutputOn + kRows) SelectOutput(l - kOutputOn);
        if (l >= kOutputPolarity && l < kOutputPolarity + kRows) SelectOutput(l - kOutputPolarity);
        return 0;
    default:
        return 0;
    }
}

void CLevelDelayPage::OnSlider(int id, bool moved) {
    if (id == IDC_MASTER_SLIDER) {
        const int v = Slider(IDC_MASTER_SLIDER)->GetValue();
        if (StoreMasterLevel(v)) Spin(IDC_MASTER_SPIN)->SetValueChecked(v);
        SelectOutput(-1);
        if (moved) Field(IDC_MASTER)->setFocus(Qt::OtherFocusReason);
    } else if (id >= kInputSlider && id < kInputSlider + kMusicColumns) {
        ApplyInputLevelFromSlider(id - kInputSlider);
        SelectOutput(-1);
        // The field is taken as the slider's id minus 20.
        if (moved) Field(id - 20)->setFocus(Qt::OtherFocusReason);
    } else if (id >= kOutputSlider && id < kOutputSlider + kRows) {
        // No SelectOutput(-1) here, because ApplyOutputLevel selects the row itself.
        ApplyOutputLevelFromSlider(id - kOutputSlider);
        if (moved) Field(id - 20)->setFocus(Qt::OtherFocusReason);
    }
}

void CLevelDelayPage::OnCommand(int id) {
    const auto in = [id](int base, int count) { return id >= base && id < base + count; };
    // A field and its spin go to the same handler, and every handler reads the value through the
    // spin.
    if (id == IDC_MASTER || id == IDC_MASTER_SPIN) return OnMasterLevel();
    if (id == IDC_MASTER_ON) return OnMasterOnOff();
    if (in(kInputField, kColumns)) return ApplyInputLevelFromField(id - kInputField);
    if (in(kInputSpin, kColumns)) return ApplyInputLevelFromField(id - kInputSpin);
    if (in(kOutputField, kRows)) return ApplyOutputLevelFromField(id - kOutputField);
    if (in(kOutputSpin, kRows)) return ApplyOutputLevelFromField(id - kOutputSpin);
    if (in(kOutputOn, kRows)) return ToggleOutputOn(id - kOutputOn);
    if (in(kOutputPolarity, kRows)) return TogglePolarity(id - kOutputPolarity);
    if (in(kSourceButton, kColumns)) return SelectSource(id - kSourceButton);
    // Any id not matched above goes to the delay area. An id it does not know is ignored.
    m_Distances->OnCommand(id);
}
