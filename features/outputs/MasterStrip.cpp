/*
 * Builds and drives the master-volume strip: a numeric field, a hidden spin that holds the range
 * 0..kVolumeMax, a horizontal bitmap slider, minus and plus buttons, a mute button and a hidden,
 * disabled drop list. The view's setters first update CLevelBarBase and then the matching child
 * control. User input arrives in WindowProc as slider, field, spin, minus, plus and mute messages.
 * A new volume passes through the spin and the slider; ReportVolume then stores it and queues
 * SetLevel, which hands it to m_Master. Key presses in the field are filtered so that they move
 * the focus to fields of the output page.
 */
#include "features/outputs/MasterStrip.h"

#include "controls/ControlNotify.h"
#include "controls/SkinControl.h"
#include "link/DeviceCommands.h"
#include "platform/DialogUnits.h"
#include "platform/Skin.h"
#include "platform/UiGlobals.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>

namespace {

// The field and the list keep their template places (MS Sans Serif 8); the
// picture controls take their pictures' sizes, so they sit where the strip's
// 438 x 31 pixels leave room for them: minus, the fader, plus, the mute.
constexpr QRect kFieldDlu(56, 5, 28, 10);
constexpr QRect kSpinDlu(421, 14, 11, 14);
constexpr QRect kListDlu(445, 28, 25, 13);
constexpr QPoint kMinusAt(134, 6);
constexpr QPoint kSliderAt(150, 0);
constexpr QPoint kPlusAt(374, 6);
constexpr QPoint kMuteAt(396, 7);

constexpr unsigned kMuteOff = 1007, kMuteOffHover = 1006, kMuteOn = 1008;

// Only the field, spin and list are converted from template dialog units; the picture controls are
// moved by plain pixel points such as kSliderAt.
QRect Dlu(const QRect& r) {
    return platform::DluToPixels(r, platform::kMsSansSerif8);
}

} // namespace

CMasterStrip::CMasterStrip(QWidget* parent) : CLevelBarBase(parent) {
    SetControlId(this, IDD);
    setFocusPolicy(Qt::ClickFocus);

    m_Field = new CNumEdit(this);
    SetControlId(m_Field, IDC_VOLUME);
    m_Field->setGeometry(Dlu(kFieldDlu));
    m_Spin = new CNumSpin(this);
    SetControlId(m_Spin, IDC_SPIN);
    m_Spin->setGeometry(Dlu(kSpinDlu));
    // Hidden but still in use: every new volume passes the spin's SetValueChecked, and GetValue
    // reads through the spin's buddy.
    m_Spin->hide();
    m_Slider = new CBitmapSlider(this);
    SetControlId(m_Slider, IDC_SLIDER);
    m_Slider->move(kSliderAt);
    m_List = new CDropListButton(this, IDC_LIST);
    m_List->setGeometry(Dlu(kListDlu));
    // The list gets strings and a selection from the view but is never shown or enabled here.
    m_List->hide();
    m_List->setEnabled(false);
    m_Mute = new CStateButton(this, IDC_MUTE);
    m_Mute->move(kMuteAt);
    m_Minus = new CStateButton(this, IDC_MINUS);
    m_Minus->move(kMinusAt);
    m_Plus = new CStateButton(this, IDC_PLUS);
    m_Plus->move(kPlusAt);

    // 1. The spin owns the range, 2. the field shows "OFF" or the dB.
    m_Spin->SetBuddy(m_Field);
    // The spin, the slider and the field each bound the volume to 0..kVolumeMax; Step and
    // StepValue clamp to the same range.
    m_Spin->SetRange32(0, kVolumeMax);
    m_Field->SetScale(1.0);
    m_Field->SetOffset(60.0);
    m_Field->SetType(25);
    m_Field->setFont(SharedFonts().dialog14);
    // The field and the slider name each other as buddies, so either one follows a change in the
    // other.
    m_Field->SetBuddySpin(m_Slider);
    // 3. The fader.
    m_Slider->SetRange(0, kVolumeMax);
    m_Slider->SetMargin(3, 5, 3, 3);
    m_Slider->SetVertical(false);
    m_Slider->SetBuddyEdit(m_Field);
    // 4. to 6. Mute, list, minus and plus.
    m_Mute->SetBitmaps(kMuteOff, kMuteOffHover, kMuteOn, kMuteOn, kMuteOn, kMuteOff);
    m_List->CreateDropList(this, IDC_LIST);
    m_List->EnableMoveNotify(true);
    m_Plus->SetBitmaps(1208, 1209, 1209);
    m_Minus->SetBitmaps(1211, 1212, 1212);

    // The filter watches the field and the strip itself; only keys in the field lead to the output
    // page, while Escape is taken from both.
    for (QWidget* w : {static_cast<QWidget*>(m_Field), static_cast<QWidget*>(this)})
        w->installEventFilter(this);
}

// ---------------------------------------------------------------------------
// What the view calls
// ---------------------------------------------------------------------------

void CMasterStrip::SetBackgroundBitmap(int id) {
    CLevelBarBase::SetBackgroundBitmap(id);
}

void CMasterStrip::SetListButtonBitmaps(int id, int secondId) {
    CLevelBarBase::SetListButtonBitmaps(id, secondId);
    // The list shows id for both of its pictures; secondId reaches only the base class.
    m_List->SetBitmaps(static_cast<unsigned>(id), static_cast<unsigned>(id));
}

void CMasterStrip::AddListString(const QString& text) {
    CLevelBarBase::AddListString(text);
    m_List->AddString(text);
}

void CMasterStrip::SetListSelection(int index) {
    CLevelBarBase::SetListSelection(index);
    m_List->SetCurSel(index);
}

void CMasterStrip::SetSliderChannelBitmap(int id, int activeId, unsigned transparent) {
    CLevelBarBase::SetSliderChannelBitmap(id, activeId, transparent);
    // The fourth argument is true unless transparent equals CBitmapSlider::kColorAtPoint; the same
    // rule holds for the thumb below.
    m_Slider->SetBitmapChannel(id, activeId, transparent != CBitmapSlider::kColorAtPoint,
                               transparent);
}

void CMasterStrip::SetSliderThumbBitmap(int id, int activeId, unsigned transparent) {
    CLevelBarBase::SetSliderThumbBitmap(id, activeId, transparent);
    m_Slider->SetBitmapThumb(id, activeId, transparent != CBitmapSlider::kColorAtPoint,
                             transparent);
}

void CMasterStrip::SetSliderRange(int lower, int upper, bool redraw) {
    CLevelBarBase::SetSliderRange(lower, upper, redraw);
    m_Slider->SetRange(lower, upper, redraw);
}

void CMasterStrip::SetValue(int value) {
    // m_Value is read back through the spin's buddy rather than copied from value, so it holds
    // what the field kept after the check. Nothing is reported to the master here.
    m_Slider->SetPos(value);
    m_Spin->SetValueChecked(value);
    m_Value = GetValue();
}

int CMasterStrip::GetValue() const {
    return m_Spin->GetBuddyValue();
}

void CMasterStrip::SetMuteCheck(bool on) {
    CLevelBarBase::SetMuteCheck(on);
    m_Mute->SetCheck(on ? 1 : 0);
}

// ---------------------------------------------------------------------------
// The strip's own controls
// ---------------------------------------------------------------------------

void CMasterStrip::ReportVolume(int volume) {
    // m_Value is stored before the null check, so without a master the value is kept but not sent.
    m_Value = volume;
    // Queued so that the message being handled finishes before the master is called.
    if (m_Master)
        QMetaObject::invokeMethod(
            this, [this, volume] { SetLevel(volume); }, Qt::QueuedConnection);
}

void CMasterStrip::SetLevel(int volume) {
    // The edit guard is started before the level goes to the master.
    if (m_View) m_View->StartEditGuardTimer();
    // A checked mute button stands for a master that is off. When the master accepts the level and
    // the button is checked, the button is cleared.
    if (m_Master->SetUserMasterLevel(volume) && IsMuteChecked()) SetMuteCheck(false);
}

void CMasterStrip::OnSliderAt(int position, bool ended) {
    // A refused position is not reported; the view is asked to resync its data, and the slider
    // stays where the user left it.
    if (!m_Spin->SetValueChecked(position)) {
        if (m_View) m_View->RequestDataResync();
        return;
    }
    // Only the final WM_SLIDER_MOVED moves the focus to the field, not each intermediate move.
    if (ended) m_Field->setFocus(Qt::OtherFocusReason);
    ReportVolume(position);
}

void CMasterStrip::Step(int delta) {
    // At 66, plus gives 67, which is clamped to 66 and still checked and reported.
    const int v = std::clamp(m_Slider->GetPos() + delta, 0, kVolumeMax);
    // The spin is checked before the slider moves, so a refused step leaves the slider unchanged.
    if (!m_Spin->SetValueChecked(v)) {
        if (m_View) m_View->RequestDataResync();
        return;
    }
    m_Slider->SetPos(v);
    ReportVolume(v);
}

void CMasterStrip::PostValue() {
    // The spin's answer is ignored, and the slider position is reported even if the field refused
    // it.
    m_Spin->SetValueChecked(m_Slider->GetPos());
    ReportVolume(m_Slider->GetPos());
}

void CMasterStrip::StepValue(bool up) {
    const int v = std::clamp(m_Slider->GetPos() + (up ? 1 : -1), 0, kVolumeMax);
    m_Spin->SetValueChecked(v);
    m_Slider->SetPos(v);
    ReportVolume(v);
}

void CMasterStrip::OnOnOffButton() {
    if (m_View) m_View->StartEditGuardTimer();
    if (!m_Master) return;
    // The argument is true while the button is unchecked. A returned 0 makes the button checked,
    // for example when the switch turns the master off.
    const int on = m_Master->ClickUserMasterSwitch(m_Mute->GetCheck() == 0);
    SetMuteCheck(on == 0);
}

void CMasterStrip::FocusOutputField(int id) {
    if (!m_Outputs) return;
    if (IOutputPageView* page = m_Outputs->OutputPageWindow()) page->FocusField(id);
}

void CMasterStrip::QueueFocusOutputField(int id) {
    // Queued so that the field handles the key before the focus moves.
    QMetaObject::invokeMethod(
        this, [this, id] { FocusOutputField(id); }, Qt::QueuedConnection);
}

LRESULT CMasterStrip::WindowProc(unsigned msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_SLIDER_MOVING:
    case WM_SLIDER_MOVED:
        // Only the strip's own slider is acted on, though the message is still taken for any id.
        if (static_cast<int>(wParam) == IDC_SLIDER)
            OnSliderAt(m_Slider->GetPos(), msg == WM_SLIDER_MOVED);
        return 0;
    case WM_DROP_CHOICE:
        // The unit list is hidden and disabled; the view never acted on its choice.
        return 0;
    case WM_COMMAND:
        // The low 16 bits of wParam carry the control id.
        switch (static_cast<int>(wParam & 0xFFFF)) {
        case IDC_VOLUME:
        case IDC_SPIN: {
            // The field and the spin both read the spin's buddy value. The slider follows it, and
            // the value is reported without a further check.
            const int v = m_Spin->GetBuddyValue();
            m_Slider->SetPos(v);
            ReportVolume(v);
            break;
        }
        case IDC_MINUS:
            Step(-1);
            break;
        case IDC_PLUS:
            Step(+1);
            break;
        case IDC_MUTE:
            OnOnOffButton();
            break;
        default:
            break;
        }
        return 0;
    default:
        return 0;
    }
}

// Enter, Tab and Right in the field lead on to the output page's high-pass
// field, Left back to its delay field; the keys still reach the field.
// Escape takes the focus to the strip and goes no further.
bool CMasterStrip::eventFilter(QObject* watched, QEvent* event) {
    // Anything other than a key press goes on to the base class filter.
    if (event->type() != QEvent::KeyPress) return CLevelBarBase::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool inField = watched == m_Field;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Right:
        if (inField) QueueFocusOutputField(kHighPassFieldId);
        // Returning false lets the field still handle the key.
        return false;
    case Qt::Key_Left:
        if (inField) QueueFocusOutputField(kDelayFieldId);
        return false;
    case Qt::Key_Escape:
        setFocus(Qt::OtherFocusReason);
        // Returning true keeps Escape from going any further.
        return true;
    default:
        return false;
    }
}

void CMasterStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Only the background picture is drawn; the child controls paint themselves.
    p.drawPixmap(0, 0, skin::Pixmap(m_BackgroundId));
}
