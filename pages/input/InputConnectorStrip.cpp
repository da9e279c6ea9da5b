/*
 * Builds the input page's connector strip: eleven image buttons placed from a fixed layout table
 * over the panel picture. Each button's click is routed to OnSourceButton with its row's source.
 * Lookup tables map a source and input mode to its button, and a mode to the buttons it shows and
 * unchecks. The show and check methods read the active source and mode from the editor state given
 * by SetEditor, or from static start values before that. A chosen source reaches the page's
 * handler through a queued call once the click handling has returned.
 */
#include "pages/input/InputConnectorStrip.h"

#include "controls/ControlNotify.h"
#include "controls/PngButton.h"
#include "model/EditorState.h"
#include "pages/SourcePages.h"
#include "platform/Skin.h"

#include <QKeyEvent>
#include <QPainter>

#include <iterator>

namespace {

// Several rows share a source (AUX1 has one button per mode), so lookups go by button id, never by
// source.
struct ButtonLayout {
    int id;
    int source;
    int x; // place on the panel picture (the template's is the picture's)
    int width;
    unsigned images[3];  // normal, hover, down
    unsigned chinese[3]; // 0: none
    bool shown;          // in the template
};

// The connector groups lie under the panel's sockets.
constexpr int kButtonY = 132;
// Row i builds m_Buttons[i], and Button() relies on that same order. Because the array is sized by
// kButtonCount, adding a row without raising the count does not compile.
constexpr ButtonLayout kButtonLayouts[CInputConnectorStrip::kButtonCount] = {
    {CInputConnectorStrip::IDC_SPDIF, 0, 25, 74, {673, 674, 675}, {4448, 4449, 4450}, true},
    {CInputConnectorStrip::IDC_HILEVEL, 1, 110, 150, {676, 677, 678}, {4451, 4452, 4453}, true},
    {CInputConnectorStrip::IDC_PHONE, 2, 272, 74, {688, 689, 690}, {4454, 4455, 4456}, true},
    {CInputConnectorStrip::IDC_AUX1, 3, 357, 150, {655, 656, 657}, {4430, 4431, 4432}, true},
    {CInputConnectorStrip::IDC_AUX2, 4, 521, 150, {658, 659, 660}, {4433, 4434, 4435}, true},
    {CInputConnectorStrip::IDC_AUX3, 5, 686, 150, {661, 662, 663}, {4436, 4437, 4438}, true},
    {CInputConnectorStrip::IDC_AUX1_4CH, 3, 357, 314, {667, 668, 669}, {4439, 4440, 4441}, false},
    // In English the stereo AUX2 of mode 1 looks as in mode 0 (the skin keys
    // pictures by number alone, and 700..702 are the drop lists').
    {CInputConnectorStrip::IDC_AUX2_MODE1, 4, 686, 150, {658, 659, 660}, {4442, 4443, 4444}, false},
    {CInputConnectorStrip::IDC_AUX3_MODE1, 5, 686, 150, {703, 704, 705}, {0, 0, 0}, false},
    {CInputConnectorStrip::IDC_AUX1_6CH, 3, 357, 478, {670, 671, 672}, {4445, 4446, 4447}, false},
    {CInputConnectorStrip::IDC_AUX2_MODE2, 4, 521, 150, {710, 711, 712}, {0, 0, 0}, false},
};

// The buttons of a source in modes 0, 1 and 2 (0: none).
constexpr int kButtonOf[source::kOff][3] = {
    {CInputConnectorStrip::IDC_SPDIF, CInputConnectorStrip::IDC_SPDIF,
     CInputConnectorStrip::IDC_SPDIF},
    {CInputConnectorStrip::IDC_HILEVEL, CInputConnectorStrip::IDC_HILEVEL,
     CInputConnectorStrip::IDC_HILEVEL},
    {CInputConnectorStrip::IDC_PHONE, CInputConnectorStrip::IDC_PHONE,
     CInputConnectorStrip::IDC_PHONE},
    {CInputConnectorStrip::IDC_AUX1, CInputConnectorStrip::IDC_AUX1_4CH,
     CInputConnectorStrip::IDC_AUX1_6CH},
    {CInputConnectorStrip::IDC_AUX2, CInputConnectorStrip::IDC_AUX2_MODE1,
     CInputConnectorStrip::IDC_AUX2_MODE2},
    {CInputConnectorStrip::IDC_AUX3, CInputConnectorStrip::IDC_AUX3_MODE1, 0},
};

// The buttons each mode shows (of those that change with the mode).
constexpr int kModeButtons[3][3] = {
    {CInputConnectorStrip::IDC_AUX1, CInputConnectorStrip::IDC_AUX2,
     CInputConnectorStrip::IDC_AUX3},
    {CInputConnectorStrip::IDC_AUX1_4CH, CInputConnectorStrip::IDC_AUX2_MODE1, 0},
    {CInputConnectorStrip::IDC_AUX1_6CH, 0, 0},
};
// ... and those it unchecks.
constexpr int kModeUnchecked[3][3] = {
    {CInputConnectorStrip::IDC_AUX1, CInputConnectorStrip::IDC_AUX2,
     CInputConnectorStrip::IDC_AUX3},
    {CInputConnectorStrip::IDC_AUX1_4CH, CInputConnectorStrip::IDC_AUX2_MODE1,
     CInputConnectorStrip::IDC_AUX3_MODE1},
    {CInputConnectorStrip::IDC_AUX1_6CH, CInputConnectorStrip::IDC_AUX2_MODE2, 0},
};

bool IsMode(int mode) {
    return mode >= 0 && mode <= 2;
}

} // namespace

CInputConnectorStrip::CInputConnectorStrip(QWidget* parent) : MessageTarget(parent) {
    LoadPngResource(kPanelPicture, "png", m_Panel);
    // The strip takes the size of its picture, where the template put it.
    resize(m_Panel.isNull() ? QSize(860, 175) : m_Panel.size());
    setFocusPolicy(Qt::ClickFocus);
    for (size_t i = 0; i < std::size(kButtonLayouts); ++i) {
        const ButtonLayout& s = kButtonLayouts[i];
        auto* b = new CPngButton(this, s.id);
        SetControlId(b, s.id);
        b->move(s.x, kButtonY);
        // Rows marked as not in the template start hidden; ShowModeButtons later reveals those of
        // the current mode.
        b->setVisible(s.shown);
        QObject::connect(b, &QAbstractButton::clicked, this,
                         [this, src = s.source] { OnSourceButton(src); });
        m_Buttons[i] = b;
    }
    LoadButtonImages();
}

CInputConnectorStrip::~CInputConnectorStrip() = default;

void CInputConnectorStrip::LoadButtonImages() {
    for (size_t i = 0; i < std::size(kButtonLayouts); ++i) {
        const ButtonLayout& s = kButtonLayouts[i];
        CPngButton* b = m_Buttons[i];
        b->SetImages(s.images[0], s.images[1], s.images[2]);
        // The checked state uses the down picture for every state, so a checked button looks
        // pressed even under hover.
        b->SetCheckedImages(s.images[2], s.images[2], s.images[2]);
        // Rows whose Chinese ids are 0 get no Chinese pictures.
        if (s.chinese[0])
            b->SetChineseImages(s.chinese[0], s.chinese[1], s.chinese[2], s.chinese[2],
                                s.chinese[2], s.chinese[2]);
    }
}

// This is a linear search. Id 0, which is ButtonOf's "none", or any unknown id yields null, so
// callers with computed ids test the result.
CPngButton* CInputConnectorStrip::Button(int id) const {
    for (size_t i = 0; i < std::size(kButtonLayouts); ++i)
        if (kButtonLayouts[i].id == id) return m_Buttons[i];
    return nullptr;
}

int CInputConnectorStrip::ButtonOf(int source, int mode) {
    // For example, ButtonOf(3, 1) gives IDC_AUX1_4CH. ButtonOf(5, 2) gives 0 because AUX3 has no
    // mode-2 button, and off (6) gives 0.
    if (source < 0 || source >= source::kOff || !IsMode(mode)) return 0;
    return kButtonOf[source][mode];
}

int CInputConnectorStrip::SourceOfButton(int id) {
    for (const ButtonLayout& s : kButtonLayouts)
        if (s.id == id) return s.source;
    return -1;
}

const EditorState& CInputConnectorStrip::Editor() const {
    // One default-constructed state shared by every strip that has no editor yet.
    static const EditorState atStart;
    return m_Editor ? *m_Editor : atStart;
}

void CInputConnectorStrip::ShowModeButtons() {
    // An invalid mode leaves every button's visibility as it was.
    if (!IsMode(Editor().inputMode)) return;
    // First hides the mode-dependent buttons of all three modes, then shows only the current
    // mode's. Zero entries find no button and are skipped, so mode 2 shows just the six-channel
    // AUX1.
    for (const auto& mode : kModeButtons)
        for (int id : mode)
            if (CPngButton* b = Button(id)) b->ShowWindow(0);
    for (int id : kModeButtons[Editor().inputMode])
        if (CPngButton* b = Button(id)) b->ShowWindow(5);
}

void CInputConnectorStrip::UncheckAllButtons() {
    // The three fixed-source buttons are cleared in every mode. Of the AUX buttons, only those
    // listed for the current mode are cleared.
    for (int id : {IDC_SPDIF, IDC_HILEVEL, IDC_PHONE})
        Button(id)->SetCheck(0);
    if (!IsMode(Editor().inputMode)) return;
    for (int id : kModeUnchecked[Editor().inputMode])
        if (CPngButton* b = Button(id)) b->SetCheck(0);
}

void CInputConnectorStrip::CheckActiveSourceButton() {
    UncheckAllButtons();
    // For off, or a source without a button in this mode, the id is 0 and nothing is checked.
    if (CPngButton* b = Button(ButtonOf(Editor().activeSource, Editor().inputMode))) b->SetCheck(1);
}

void CInputConnectorStrip::UncheckActiveSourceButton() {
    if (CPngButton* b = Button(ButtonOf(Editor().activeSource, Editor().inputMode))) b->SetCheck(0);
}

void CInputConnectorStrip::ShowSpdifButton(int show) {
    Button(IDC_SPDIF)->ShowWindow(show ? 5 : 0);
}

void CInputConnectorStrip::ShowPhoneButton(int show) {
    Button(IDC_PHONE)->ShowWindow(show ? 5 : 0);
}

void CInputConnectorStrip::RedrawButtons() {
    for (CPngButton* b : m_Buttons)
        if (ControlId(b) != IDC_AUX3_MODE1 && ControlId(b) != IDC_AUX2_MODE2) b->Redraw();
}

void CInputConnectorStrip::OnSourceButton(int source) {
    if (!source::IsSource(source) || source == source::kOff) return;
    // The checks change at once for feedback, but the editor's active source is not changed here.
    // Re-clicking the active source skips this block yet still reaches the handler.
    if (Editor().activeSource != source) {
        UncheckActiveSourceButton();
        if (CPngButton* b = Button(ButtonOf(source, Editor().inputMode))) b->SetCheck(1);
    }
    // Also for the source already active: the page sends it again.
    if (m_OnSource)
        QMetaObject::invokeMethod(
            this, [this, source] { m_OnSource(source); }, Qt::QueuedConnection);
}

void CInputConnectorStrip::paintEvent(QPaintEvent*) {
    // Without a picture nothing is painted, and the page underneath shows through.
    if (m_Panel.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawImage(QPoint(0, 0), m_Panel);
}

void CInputConnectorStrip::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // The keys stay with the strip; the page neither closes nor tabs.
        setFocus(Qt::OtherFocusReason);
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}
