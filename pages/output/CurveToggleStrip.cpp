/*
 * Builds twelve curve toggle buttons over a background picture and keeps their checks in step with
 * the editor state's showCurve marks. SetEditor copies the marks into the buttons. A WM_COMMAND
 * from a button is matched by its id to an output index and handed to OnCurveButton, which flips
 * that output's mark and rechecks the button from it. Unless that output is the editor's current
 * one, OnCurveButton then asks a parent output page to refresh. Without an editor, a click changes
 * nothing.
 */
#include "pages/output/CurveToggleStrip.h"

#include "controls/ControlNotify.h"
#include "controls/StateButton.h"
#include "model/EditorState.h"
#include "pages/output/OutputPage.h"
#include "platform/DialogUnits.h"
#include "platform/Skin.h"

#include <QPainter>

namespace {

// Template 967 (System 10): each button's place and its pictures (off
// normal, hover, pressed; the on pictures are the pressed one).
struct CurveButton {
    // The place in System 10 dialog units; the constructor converts it to pixels.
    QPoint dlu;
    unsigned normal, hover, on;
};
constexpr CurveButton kCurveButtons[CCurveToggleStrip::kOutputs] = {
    {{2, 4}, 969, 970, 971},      {{2, 18}, 972, 973, 974},      {{2, 32}, 975, 976, 977},
    {{2, 46}, 978, 979, 980},     {{2, 60}, 981, 982, 983},      {{2, 74}, 984, 985, 987},
    {{2, 88}, 988, 989, 986},     {{2, 102}, 990, 991, 992},     {{2, 116}, 1193, 1194, 1195},
    {{2, 130}, 1196, 1197, 1198}, {{82, 249}, 1199, 1200, 1201}, {{82, 261}, 1202, 1203, 1204},
};

} // namespace

CCurveToggleStrip::CCurveToggleStrip(QWidget* parent) : MessageTarget<QWidget>(parent) {
    m_Background = skin::Pixmap(968);
    for (int n = 0; n < kOutputs; ++n) {
        const CurveButton& c = kCurveButtons[n];
        auto* b = new CStateButton(this, kButtonIds[n]);
        SetControlId(b, kButtonIds[n]);
        b->SetBitmaps(c.normal, c.hover, c.on, c.on, c.on, c.on);
        b->move(platform::DluToPixels(c.dlu, platform::kSystem10));
        m_Buttons[n] = b;
    }
}

void CCurveToggleStrip::SetEditor(EditorState* editor) {
    m_Editor = editor;
    // With a null editor, every button is unchecked.
    for (int n = 0; n < kOutputs; ++n)
        m_Buttons[n]->SetCheck(editor ? editor->showCurve[n] : 0);
}

CStateButton* CCurveToggleStrip::Button(int output) const {
    return output >= 0 && output < kOutputs ? m_Buttons[output] : nullptr;
}

void CCurveToggleStrip::OnCurveButton(int output) {
    CStateButton* b = Button(output);
    if (!b || !m_Editor) return;
    // The mark is the inverse of the button's check as it stood, so a checked button gives 0. The
    // button is then set from the mark, so both always agree.
    m_Editor->showCurve[output] = b->GetCheck() ? 0 : 1;
    b->SetCheck(m_Editor->showCurve[output]);
    // The current output's curve is drawn anyway.
    if (output == m_Editor->currentOutput) return;
    // If the parent is not an output page, the cast gives null and nothing is refreshed.
    if (auto* page = dynamic_cast<COutputPage*>(parentWidget())) page->RefreshChannel();
}

LRESULT CCurveToggleStrip::WindowProc(unsigned msg, WPARAM wParam, LPARAM) {
    // Only command notifications with a zero high word are handled; every message returns 0.
    if (msg != WM_COMMAND || (wParam >> 16) != 0) return 0;
    const int id = static_cast<int>(wParam & 0xFFFF);
    for (int n = 0; n < kOutputs; ++n)
        if (kButtonIds[n] == id) OnCurveButton(n);
    return 0;
}

void CCurveToggleStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(0, 0, m_Background);
}
