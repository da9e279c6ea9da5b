/*
 * Lays out six state buttons at template 103's places, hides and disables the lock-output button,
 * and paints a background chosen by the language flag. WindowProc maps the three unit ids to units
 * 1..3. OnUnitButton turns the chosen unit's flag on and the other set flags off through the
 * setters. Each setter also picks its button's pictures from the language and the new state.
 * OnUnitButton then queues the unit handler. SetUnits also reloads the reset, lock and link
 * pictures, so it also serves after a language change.
 */
#include "pages/output/DelayUnitStrip.h"

#include "controls/ControlNotify.h"
#include "controls/StateButton.h"
#include "model/Globals.h"
#include "pages/output/DialogKeys.h"
#include "platform/DialogUnits.h"
#include "platform/Skin.h"

#include <QMetaObject>
#include <QPainter>

namespace {

using platform::DluToPixels;
using platform::kMsSansSerif8;

// Template 103 (MS Sans Serif 8).
struct ButtonPlace {
    int id;
    QPoint dlu;
};
constexpr ButtonPlace kPlaces[] = {
    {CDelayUnitStrip::IDC_MS, {11, 22}},           {CDelayUnitStrip::IDC_CM, {11, 42}},
    {CDelayUnitStrip::IDC_INCH, {11, 63}},         {CDelayUnitStrip::IDC_RESET, {11, 97}},
    {CDelayUnitStrip::IDC_LOCK_OUTPUT, {12, 105}}, {CDelayUnitStrip::IDC_LINK, {11, 122}},
};

// The pictures of a unit button (off normal, hover, pressed) by language and flag.
struct UnitPictures {
    int id;
    unsigned cnOn[3], cnOff[3], enOn[3], enOff[3];
};
constexpr UnitPictures kUnitPictures[] = {
    {CDelayUnitStrip::IDC_MS,
     {4332, 4332, 4330},
     {4330, 4331, 4332},
     {4322, 4322, 4320},
     {4320, 4321, 4322}},
    {CDelayUnitStrip::IDC_CM,
     {4335, 4335, 4333},
     {4333, 4334, 4335},
     {4325, 4325, 4323},
     {4323, 4324, 4325}},
    {CDelayUnitStrip::IDC_INCH,
     {4338, 4338, 4336},
     {4336, 4337, 4338},
     {4328, 4328, 4326},
     {4326, 4327, 4328}},
};

} // namespace

CDelayUnitStrip::CDelayUnitStrip(QWidget* parent) : MessageTarget<QWidget>(parent) {
    resize(skin::Size(1005));
    // Six is the length of kPlaces. m_Buttons keeps kPlaces' order, which Button(id) relies on to
    // find a button.
    for (int i = 0; i < 6; ++i) {
        auto* b = new CStateButton(this, kPlaces[i].id);
        SetControlId(b, kPlaces[i].id);
        b->move(DluToPixels(kPlaces[i].dlu, kMsSansSerif8));
        m_Buttons[i] = b;
    }
    // The lock-output button only mirrors a state: hidden and disabled.
    Button(IDC_LOCK_OUTPUT)->hide();
    Button(IDC_LOCK_OUTPUT)->setEnabled(false);
    // All three flags are still false here, so every unit button gets its off pictures and the
    // other three buttons get theirs.
    SetUnits(m_Ms, m_Cm, m_Inch);
}

CStateButton* CDelayUnitStrip::Button(int id) const {
    for (int i = 0; i < 6; ++i)
        if (kPlaces[i].id == id) return m_Buttons[i];
    // An id not in kPlaces gives null.
    return nullptr;
}

void CDelayUnitStrip::SetUnitPictures(int id, bool selected) {
    // The language is read on each call, so the pictures follow the language at the moment the
    // flag is set.
    const bool cn = g_LanguageFlag.load() != 0;
    for (const UnitPictures& u : kUnitPictures) {
        if (u.id != id) continue;
        const unsigned* p = cn ? (selected ? u.cnOn : u.cnOff) : (selected ? u.enOn : u.enOff);
        Button(id)->SetBitmaps(p[0], p[1], p[2]);
    }
}

void CDelayUnitStrip::SetMsSelected(bool selected) {
    m_Ms = selected;
    SetUnitPictures(IDC_MS, selected);
}

void CDelayUnitStrip::SetCmSelected(bool selected) {
    m_Cm = selected;
    SetUnitPictures(IDC_CM, selected);
}

void CDelayUnitStrip::SetInchSelected(bool selected) {
    m_Inch = selected;
    SetUnitPictures(IDC_INCH, selected);
}

void CDelayUnitStrip::SetUnits(bool ms, bool cm, bool inch) {
    SetMsSelected(ms);
    SetCmSelected(cm);
    SetInchSelected(inch);
    ApplyOtherPictures();
    update();
}

void CDelayUnitStrip::ApplyOtherPictures() {
    if (g_LanguageFlag.load()) {
        Button(IDC_RESET)->SetBitmaps(1166, 1167, 1168);
        Button(IDC_LOCK_OUTPUT)->SetBitmaps(1146, 1150, 1156, 1160, 1161, 1146);
        Button(IDC_LINK)->SetBitmaps(1138, 1139, 1140, 1140, 1141, 1138);
    } else {
        Button(IDC_RESET)->SetBitmaps(1169, 1170, 1171);
        Button(IDC_LOCK_OUTPUT)->SetBitmaps(1157, 1158, 1159, 1162, 1163, 1157);
        Button(IDC_LINK)->SetBitmaps(1142, 1143, 1144, 1144, 1145, 1142);
    }
}

void CDelayUnitStrip::OnUnitButton(int unit) {
    // A unit outside 1..3 changes nothing and is not passed to the handler.
    if (unit < 1 || unit > 3) return;
    // The chosen unit on, the others off; a choice made again is told again.
    if (unit == 1)
        SetMsSelected(true);
    else if (m_Ms)
        SetMsSelected(false);
    // A unit is only switched off when it is on, while the chosen one is always set. Example: with
    // ms on, a cm click (2) turns ms off, sets cm and skips inch, and the handler gets 2. Clicking
    // the selected unit again still reloads its pictures and tells the handler.
    if (unit == 2)
        SetCmSelected(true);
    else if (m_Cm)
        SetCmSelected(false);
    if (unit == 3)
        SetInchSelected(true);
    else if (m_Inch)
        SetInchSelected(false);
    // The queued call runs from the event loop after this click's handling has returned, with the
    // strip as its context object.
    if (m_OnUnit)
        QMetaObject::invokeMethod(
            this, [this, unit] { m_OnUnit(unit); }, Qt::QueuedConnection);
}

LRESULT CDelayUnitStrip::WindowProc(unsigned msg, WPARAM wParam, LPARAM) {
    if (msg != WM_COMMAND || (wParam >> 16) != 0) return 0;
    switch (static_cast<int>(wParam & 0xFFFF)) {
    case IDC_MS:
        OnUnitButton(1);
        break;
    case IDC_CM:
        OnUnitButton(2);
        break;
    case IDC_INCH:
        OnUnitButton(3);
        break;
    default:
        break; // reset, lock output and link do nothing
    }
    return 0;
}

void CDelayUnitStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The background is picked by whether the language flag is nonzero.
    p.drawPixmap(0, 0, m_Background.In(g_LanguageFlag.load() != 0));
}

void CDelayUnitStrip::keyPressEvent(QKeyEvent* event) {
    // Keys that KeepOpenOnEnterOrEscape does not take go to QWidget's default handling.
    if (!KeepOpenOnEnterOrEscape(this, event)) QWidget::keyPressEvent(event);
}
