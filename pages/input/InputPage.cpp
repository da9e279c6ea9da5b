// The input page's window and frame: its controls at their places, the
// source, mode, second-source and 1-way / 2-way logic with what each sends,
// the input lock, the messages shared with the strip and the level and delay
// page, painting and language. The equaliser half is its panel
// (InputEqPanel.cpp).
#include "pages/input/InputPage.h"

#include "controls/BitmapSlider.h"
#include "controls/ColorMenu.h"
#include "controls/ControlNotify.h"
#include "controls/EqGraph.h"
#include "controls/FontStatic.h"
#include "controls/NumEdit.h"
#include "controls/NumSpin.h"
#include "controls/PictureButton.h"
#include "controls/StateButton.h"
#include "controls/core/NumValue.h"
#include "controls/core/SliderCore.h"
#include "link/DeviceCommands.h"
#include "model/DeviceRecords.h"
#include "model/EditorState.h"
#include "model/Globals.h"
#include "model/ModelLock.h"
#include "model/PresetModel.h"
#include "model/SourceTable.h"
#include "pages/input/InputConnectorStrip.h"
#include "platform/DialogUnits.h"
#include "platform/Skin.h"
#include "platform/UiGlobals.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace {

using platform::DluToPixels;
using platform::kArial7;

// The page's places (dialog units of Arial 7); the template gives only its size.
const QSize kPageDlu(1024, 431);
// Graph rectangle in dialog units; it is converted to pixels when the graph is placed.
const QRect kGraphDlu(10, 6, 734, 146);
// The dB scale stands level with the bands' Q row.
const QRect kDbScaleDlu(2, 180, 26, 81);
// The three mode buttons sit side by side, 70 dialog units apart. The source, ways and EQ buttons
// use the same three columns.
const QPoint kModeDlu[3] = {{760, 24}, {830, 24}, {900, 24}};
// Two rows of three places. LayoutSourceButtons reuses the first four for the buttons it keeps.
const QPoint kSourceDlu[6] = {{760, 62}, {830, 62}, {900, 62}, {760, 84}, {830, 84}, {900, 84}};
const QPoint kActiveSourceDlu(760, 107);
const QPoint kSecondSourceDlu(830, 142);
const QPoint kWaysDlu[2] = {{760, 176}, {830, 176}};
const QPoint kEqButtonsDlu[3] = {{760, 253}, {830, 253}, {900, 253}}; // bypass, reset, mode

// Indexed by source number, with off last. The menu uses an entry for each s below source::kCount.
const char* const kSecondSourceCn[] = {"数字", "高电平", "蓝牙", "AUX1", "AUX2", "AUX3", "关闭"};
const char* const kSecondSourceEn[] = {"S/PDIF", "Hi.Level", "Phone", "AUX1",
                                       "AUX2",   "AUX3",     "OFF"};

// Pictures of the source buttons 3960+i by language and lock: off normal,
// hover, down, then the on pictures.
struct SourceLooks {
    unsigned off[3];
    unsigned on;
};
// Picture ids follow from the index and the language. For i = 2 in English the pictures are 8102,
// 8112 and 8122, and the on picture is 8122, or 8212 when locked.
SourceLooks SourceButtonLooks(int i, bool chinese, bool locked) {
    const unsigned u = static_cast<unsigned>(i);
    if (chinese) return {{8130 + u, 8140 + u, 8150 + u}, locked ? 8200 + u : 8150 + u};
    return {{8100 + u, 8110 + u, 8120 + u}, locked ? 8210 + u : 8120 + u};
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and the controls
// ---------------------------------------------------------------------------

CInputPage::CInputPage(QWidget* parent) : CSourcePage(parent) {
    // The page's size is converted from dialog units before any control is placed.
    resize(DluToPixels(kPageDlu, kArial7));
    InitControls();
}

CInputPage::~CInputPage() = default;

CInputPage::Looks CInputPage::ButtonLooks(int id) const {
    const auto it = m_Looks.find(id);
    // An id with no recorded looks gives a default Looks.
    return it == m_Looks.end() ? Looks{} : it->second;
}

CStateButton* CInputPage::NewButton(int id, const QRect& dlu) {
    auto* b = new CStateButton(this, id);
    // Registered before it is placed, so the id is known to Control and StateButton straight away.
    Register(b, id);
    b->setGeometry(DluToPixels(dlu, kArial7));
    return b;
}

void CInputPage::SetButtonLooks(int id, std::initializer_list<unsigned> six, unsigned disabledOff,
                                unsigned disabledOn) {
    // Does nothing for an id without a state button.
    CStateButton* b = StateButton(id);
    if (!b) return;
    Looks& looks = m_Looks[id];
    // The given ids are recorded. The six pictures go to the button only when exactly six are
    // given, so an empty list changes only the disabled pictures.
    std::copy(six.begin(), six.end(), looks.ids);
    if (six.size() == 6) {
        const unsigned* v = six.begin();
        b->SetBitmaps(v[0], v[1], v[2], v[3], v[4], v[5]);
    }
    // Disabled pictures are set only when at least one of the two is non-zero.
    if (disabledOff || disabledOn) {
        looks.ids[6] = disabledOff;
        looks.ids[7] = disabledOn;
        b->SetDisabledBitmaps(disabledOff, disabledOn);
    }
}

void CInputPage::InitControls() {
    // The panel is made first, since ApplyLockState and ApplyLanguage call into it at the end of
    // set-up.
    m_Eq = new CInputEqPanel(*this);
    CreateFrameButtons();

    m_Graph = new CEqGraph(this);
    Register(m_Graph, IDC_GRAPH);
    m_Graph->setGeometry(DluToPixels(kGraphDlu, kArial7));
    m_Graph->SetMode(CEqGraph::kModeMusic);

    // The six original places are recorded before LayoutSourceButtons moves four of the buttons
    // into them.
    for (int i = 0; i < 6; ++i)
        m_SourcePlaces[static_cast<size_t>(i)] = Control(IDC_SOURCE0 + i)->geometry();

    m_Strip = new CInputConnectorStrip(this);
    // A source picked on the strip runs through OnStripSource.
    m_Strip->SetSourceHandler([this](int s) { OnStripSource(s); });
    m_Strip->move(kStripPlace);
    m_Strip->show();
    LayoutSourceButtons();
    ApplyLanguage();
    ApplyLockState();
}

void CInputPage::CreateFrameButtons() {
    const QSize modeSize(67, 17), sourceSize(67, 17), eqSize(50, 16);
    for (int m = 0; m < 3; ++m)
        NewButton(IDC_MODE0 + m, QRect(kModeDlu[m], modeSize));
    for (int i = 0; i < 6; ++i)
        NewButton(IDC_SOURCE0 + i, QRect(kSourceDlu[i], sourceSize));
    // The source buttons start with the unlocked pictures; ApplyLockState replaces them if the
    // lock is on.
    SourceButtonPictures(false);
    // Disabled, so the indicator shows only through its disabled pictures, which
    // ShowActiveSourceIndicator sets to one picture for both states.
    NewButton(IDC_ACTIVE_SOURCE, QRect(kActiveSourceDlu, QSize(96, 17)))->setEnabled(false);
    SetButtonLooks(IDC_ACTIVE_SOURCE, {}, 452, 452);
    CStateButton* second = NewButton(IDC_SECOND_SOURCE, QRect(kSecondSourceDlu, QSize(120, 19)));
    second->setFont(SharedFonts().heavy16);
    SetButtonLooks(IDC_SECOND_SOURCE, {722, 723, 723, 0, 0, 0});
    for (int w = 0; w < 2; ++w)
        NewButton(IDC_ONE_WAY + w, QRect(kWaysDlu[w], modeSize));
    NewButton(IDC_BYPASS_EQ, QRect(kEqButtonsDlu[0], eqSize));
    NewButton(IDC_RESET_EQ, QRect(kEqButtonsDlu[1], eqSize));
    NewButton(IDC_EQ_MODE, QRect(kEqButtonsDlu[2], eqSize));
    // The dB scale is a disabled button that stays hidden until LayoutForEqMode shows it for the
    // graphic layout.
    CStateButton* scale = NewButton(IDC_DB_SCALE, kDbScaleDlu);
    scale->setEnabled(false);
    SetButtonLooks(IDC_DB_SCALE, {}, 797, 796);
    scale->hide();
}

void CInputPage::LayoutSourceButtons() {
    // The page offers Hi.Level, AUX1, AUX2 and AUX3; S/PDIF and Phone are
    // chosen elsewhere.
    Control(IDC_SOURCE0)->hide();
    Control(IDC_SOURCE0 + 2)->hide();
    m_Strip->ShowSpdifButton(0);
    m_Strip->ShowPhoneButton(0);
    // Buttons 1, 3, 4 and 5 take places 0 to 3 in that order, closing the gaps left by the two
    // hidden buttons.
    const int moved[4] = {1, 3, 4, 5};
    for (int place = 0; place < 4; ++place)
        Control(IDC_SOURCE0 + moved[place])
            ->move(m_SourcePlaces[static_cast<size_t>(place)].topLeft());
}

// ---------------------------------------------------------------------------
// The model
// ---------------------------------------------------------------------------

void CInputPage::SetDataModel(CPresetModel* data) {
    // With a null model the strip gets a null editor.
    CViewPage::SetChannelArray(data);
    m_Strip->SetEditor(data ? &data->Editor() : nullptr);
    // The graph's band notices go to the panel, which checks their channel against the active
    // source.
    m_Graph->SetBandHandler(
        [this](int band, int channel) { m_Eq->OnGraphBandChanged(band, channel); });
    m_Graph->Attach(data, CEqGraph::kAttachMusic);
    m_Graph->ShowMusic(0);
    m_Graph->SetMode(CEqGraph::kModeMusic);
}

// ---------------------------------------------------------------------------
// Source and mode
// ---------------------------------------------------------------------------

int CInputPage::Refresh() {
    // The indicator and the second source are shown before the panel reloads the equaliser. It
    // always returns 1.
    ShowActiveSourceIndicator();
    ShowSecondSource();
    m_Eq->Refresh();
    return 1;
}

void CInputPage::ShowActiveSourceIndicator() {
    const int active = Editor().activeSource;
    // Any value that is not a source shows the off indicator.
    const int s = source::IsSource(active) ? active : source::kOff;
    // In English an active source of 3 gives picture 455, and in Chinese it gives 462.
    const unsigned id = (g_LanguageFlag.load() ? 459u : 452u) + static_cast<unsigned>(s);
    SetButtonLooks(IDC_ACTIVE_SOURCE, {}, id, id);
}

void CInputPage::UncheckSourceButton(int s) {
    // Only 0 up to source::kOff - 1 have buttons. Off and bad values uncheck nothing.
    if (s >= 0 && s < source::kOff) StateButton(IDC_SOURCE0 + s)->SetCheck(0);
}

void CInputPage::CheckSourceButton(int s) {
    for (int i = 0; i < source::kOff; ++i)
        StateButton(IDC_SOURCE0 + i)->SetCheck(i == s ? 1 : 0);
}

// The hook argument is not read here.
void CInputPage::ApplyModeAndSource(int /*hook*/) {
    ShowActiveSourceIndicator();
    for (int m = 0; m < 3; ++m)
        StateButton(IDC_MODE0 + m)->SetCheck(0);
    m_Strip->ShowModeButtons();
    // AUX2 exists in modes 0 and 1, AUX3 in mode 0 only.
    const int mode = std::clamp<int>(Editor().inputMode, 0, 2);
    Control(IDC_SOURCE0 + 4)->setVisible(mode <= 1);
    Control(IDC_SOURCE0 + 5)->setVisible(mode == 0);
    // Exactly one mode button ends up checked.
    StateButton(IDC_MODE0 + mode)->SetCheck(1);
    m_Strip->CheckActiveSourceButton();
    CheckSourceButton(Editor().activeSource);
    Refresh();
}

void CInputPage::NotifySourceChange() {
    // The other page is told first. The second source is unchecked and the lock re-applied only
    // when a master exists and clears the user's input lock.
    const int lock = source::LockFlag();
    source::TellSourceChanged(OtherPage(), lock, Editor().activeSource);
    if (!m_Master || !m_Master->ClearUserInputLock()) return;
    StateButton(IDC_SECOND_SOURCE)->SetCheck(0);
    ApplyLockState();
}

void CInputPage::FlushViewMessages() {
    if (m_Messages) m_Messages->FlushViewMessages();
}

// The order is: set the source, let the second source follow, send the sources record, redraw,
// then flush the queued view messages.
void CInputPage::MakeSourceActive(int s, int hook) {
    source::SetActive(Editor(), s);
    UpdateSourceButton(Editor().activeSource, Editor().inputMode);
    if (m_View) m_View->SendCommand(kRecordSources, 0);
    ApplyModeAndSource(hook);
    FlushViewMessages();
}

void CInputPage::OnSourceButton(int s) {
    if (s < 0 || s >= source::kOff) return;
    // The other page is notified even when the clicked source is already active.
    NotifySourceChange();
    if (s == Editor().activeSource) return;
    UncheckSourceButton(Editor().activeSource);
    MakeSourceActive(s, 0);
}

void CInputPage::OnStripSource(int s) {
    if (s < 0 || s >= source::kOff) return;
    NotifySourceChange();
    // The source already active is sent again.
    if (s != Editor().activeSource) UncheckSourceButton(Editor().activeSource);
    // Unlike a button click, the strip's choice is made active and sent again even when it is
    // already active.
    MakeSourceActive(s, 1);
}

void CInputPage::SetInputMode(int mode) {
    if (mode < 0 || mode > 2) return;
    NotifySourceChange();
    // As with sources, the notice goes out before an unchanged mode returns.
    if (mode == Editor().inputMode) return;
    // What the old mode hid comes back.
    if (Editor().inputMode == 1) Control(IDC_SOURCE0 + 5)->show();
    if (Editor().inputMode == 2) {
        Control(IDC_SOURCE0 + 4)->show();
        Control(IDC_SOURCE0 + 5)->show();
    }
    Editor().inputMode = mode;
    for (int m = 0; m < 3; ++m)
        StateButton(IDC_MODE0 + m)->SetCheck(0);
    // The active source into the new mode: the AUX inputs it lacks and off
    // become AUX1.
    int s = Editor().activeSource;
    // In mode 2 an active source of 4, 5 or off becomes AUX1. In mode 1 only 5 or off does.
    if (mode == 1 && (s == 5 || s == source::kOff)) s = source::kAux1;
    if (mode == 2 && (s == 4 || s == 5 || s == source::kOff)) s = source::kAux1;
    UncheckSourceButton(Editor().activeSource);
    // The mode itself stays with the program: only the source travels.
    MakeSourceActive(s, 1);
}

void CInputPage::OnSourceReported(int s) {
    const int active = Editor().activeSource;
    // A reported source is taken only when it is a source, differs from the active one, and the
    // active one is a source too.
    if (!source::IsSource(s) || s == active || !source::IsSource(active)) return;
    UncheckSourceButton(active);
    source::SetActive(Editor(), s);
    ApplyModeAndSource(0);
}

void CInputPage::OnSourceChanged(int lockFlag, int previous) {
    // A set lock flag drops the second-source check and re-applies the lock to the buttons and the
    // panel.
    if (lockFlag) {
        StateButton(IDC_SECOND_SOURCE)->SetCheck(0);
        ApplyLockState();
    }
    if (previous != Editor().activeSource && source::IsSource(previous)) {
        UncheckSourceButton(previous);
        ApplyModeAndSource(0);
    }
}

// ---------------------------------------------------------------------------
// The input lock
// ---------------------------------------------------------------------------

void CInputPage::SourceButtonPictures(bool locked) {
    const bool cn = g_LanguageFlag.load() != 0;
    for (int i = 0; i < source::kOff; ++i) {
        const SourceLooks l = SourceButtonLooks(i, cn, locked);
        // Both on looks of each source button use the same on picture.
        SetButtonLooks(IDC_SOURCE0 + i, {l.off[0], l.off[1], l.off[2], l.on, l.on, l.on});
    }
}

void CInputPage::ApplyLockState() {
    const bool locked = source::LockFlag() != 0;
    SourceButtonPictures(locked);
    // The equaliser is disabled or enabled by the same lock flag.
    m_Eq->ApplyLock(locked);
}

// ---------------------------------------------------------------------------
// Second source and 1-way / 2-way
// ---------------------------------------------------------------------------

void CInputPage::UpdateSourceButton(int, int) {
    // An unavailable second source falls back to off and the button shows it.
    if (!m_Data) return;
    // The button is redrawn only when the second source could not follow the active source.
    if (!source::SecondSourceFollowsActive(m_Data->Sources(), Editor(), m_View, m_Sources))
        ShowSecondSource();
}

int CInputPage::TrackSecondSourceMenu(QMenu& menu, const QPoint& at) {
    const QAction* chosen = menu.exec(at);
    // The chosen action's data is its source number, and -1 means the menu was dismissed.
    return chosen ? chosen->data().toInt() : -1;
}

void CInputPage::OnSecondSourceButton() {
    const bool cn = g_LanguageFlag.load() != 0;
    CColorMenu menu(this);
    for (int s = 0; s < source::kCount; ++s) {
        QAction* item =
            menu.addAction(QString::fromUtf8(cn ? kSecondSourceCn[s] : kSecondSourceEn[s]));
        item->setData(s);
        // Without a model every item is greyed.
        item->setEnabled(m_Data && m_Data->Sources().enabled[s] != 0);
    }
    const QWidget* button = Control(IDC_SECOND_SOURCE);
    // The menu opens 2 pixels below the button's lower edge.
    const int chosen =
        TrackSecondSourceMenu(menu, button->mapToGlobal(QPoint(0, button->height() + 2)));
    if (chosen >= 0) OnSecondSourceItem(chosen);
}

void CInputPage::SelectSecondSource(int s) {
    // The menu greys what the active source does not allow; nothing else gets in.
    if (!m_Data) return;
    CSourceTable& table = m_Data->Sources();
    // Ignored for a non-source, a disabled source, or the source already current.
    if (!source::IsSource(s) || !table.enabled[s] || s == table.current) return;
    source::StoreSecondSource(table, m_View, m_Sources, s);
    ShowSecondSource();
}

void CInputPage::ShowSecondSource() {
    // Off until the page has its model.
    const int current = m_Data ? m_Data->Sources().current : source::kOff;
    const int c = source::IsSource(current) ? current : source::kOff;
    const unsigned u = static_cast<unsigned>(c);
    // For a current source of 2 in English the pictures are 3122, 3132 and 3132.
    if (g_LanguageFlag.load())
        SetButtonLooks(IDC_SECOND_SOURCE, {u + 3100, u + 3110, u + 3110, 0, 0, 0});
    else
        SetButtonLooks(IDC_SECOND_SOURCE, {u + 3120, u + 3130, u + 3130, 0, 0, 0});
    // Bridge mode 0 checks 1-way and 1 checks 2-way; any other value checks neither.
    const int ways = g_DeviceRecords.BridgeMode();
    StateButton(IDC_ONE_WAY)->SetCheck(ways == 0);
    StateButton(IDC_TWO_WAY)->SetCheck(ways == 1);
}

void CInputPage::SetWays(int twoWay) {
    // The compare and the set happen under one hold of g_DeviceLock. An unchanged mode sends and
    // redraws nothing.
    const bool changed = WithDeviceLock([twoWay]() REQUIRES(g_DeviceLock) {
        if (g_DeviceRecords.BridgeMode() == twoWay) return false;
        g_DeviceRecords.SetBridgeMode(twoWay);
        return true;
    });
    if (!changed) return;
    StateButton(IDC_ONE_WAY)->SetCheck(twoWay == 0);
    StateButton(IDC_TWO_WAY)->SetCheck(twoWay == 1);
    if (m_View) m_View->SendCommand(kRecordSourceSetup, 0);
    if (m_Sources) m_Sources->ShowSourceSetup();
}

// ---------------------------------------------------------------------------
// Language and painting
// ---------------------------------------------------------------------------

void CInputPage::ApplyLanguage() {
    const bool cn = g_LanguageFlag.load() != 0;
    if (cn) {
        SetButtonLooks(IDC_RESET_EQ, {7004, 7003, 7003, 7004, 7003, 7003}, 7012, 7013);
        SetButtonLooks(IDC_BYPASS_EQ, {7000, 7005, 7005, 7002, 7001, 7001}, 7010, 7011);
        SetButtonLooks(IDC_EQ_MODE, {744, 747, 747, 746, 745, 745}, 753, 755);
    } else {
        SetButtonLooks(IDC_RESET_EQ, {359, 360, 360, 359, 360, 360}, 7022, 7023);
        SetButtonLooks(IDC_BYPASS_EQ, {8820, 8821, 8821, 8822, 8823, 8823}, 7020, 7021);
        SetButtonLooks(IDC_EQ_MODE, {740, 743, 743, 742, 741, 741}, 749, 751);
    }
    // Modes and ways: normal, hover, down; the down picture for every on look.
    const auto threeLooks = [this](int id, unsigned first) {
        SetButtonLooks(id, {first, first + 1, first + 2, first + 2, first + 2, first + 2});
    };
    for (int m = 0; m < 3; ++m)
        threeLooks(IDC_MODE0 + m, (cn ? 4420u : 679u) + 3u * static_cast<unsigned>(m));
    threeLooks(IDC_ONE_WAY, cn ? 3140 : 3150);
    threeLooks(IDC_TWO_WAY, cn ? 3143 : 3153);
    // The source buttons keep the lock state the panel last received.
    SourceButtonPictures(m_Eq->IsLocked());
    ShowSecondSource();
    // The dB scale's check follows the language, choosing between the two disabled pictures set
    // for it.
    StateButton(IDC_DB_SCALE)->SetCheck(cn ? 1 : 0);
    ShowActiveSourceIndicator();
    m_Strip->RedrawButtons();
    m_Page.Release();
    update();
}

void CInputPage::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // The whole page picture for the current language is drawn, but only the rectangles that need
    // painting are copied.
    const QPixmap& page = m_Page.In(g_LanguageFlag.load() != 0);
    for (const QRect& r : event->region())
        p.drawPixmap(r, page, r);
}

// ---------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------

LRESULT CInputPage::WindowProc(unsigned msg, WPARAM wParam, LPARAM) {
    // Every index that arrives here is checked by its handler.
    const auto w = static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFF));
    switch (msg) {
    case WM_COMMAND:
        // The low word carries the control id and the high word the notify code.
        OnCommand(static_cast<int>(wParam & 0xFFFF), static_cast<int>((wParam >> 16) & 0xFFFF));
        return 0;
    case WM_SLIDER_MOVING:
    case WM_SLIDER_MOVED:
        // Only fader ids from kBandFader to kBandFader + 30 are taken, and 1 is returned for them.
        // moved is true only for WM_SLIDER_MOVED.
        if (w >= kBandFader && w < kBandFader + kBandCount) {
            m_Eq->OnBandSlider(w - kBandFader, msg == WM_SLIDER_MOVED);
            return 1;
        }
        return 0;
    default: // WM_CONTROL_HOVER and the rest: nothing to do
        return 0;
    }
}

void CInputPage::OnCommand(int id, int code) {
    // Only notify code 0 is handled. The panel gets the id first, and the page handles only what
    // it declines.
    if (code != 0 || m_Eq->OnCommand(id)) return;
    if (id >= IDC_SOURCE0 && id < IDC_SOURCE0 + 6) return OnSourceButton(id - IDC_SOURCE0);
    if (id >= IDC_MODE0 && id < IDC_MODE0 + 3) return OnModeButton(id - IDC_MODE0);
    switch (id) {
    case IDC_SECOND_SOURCE:
        return OnSecondSourceButton();
    case IDC_ONE_WAY:
        return OnOneWay();
    case IDC_TWO_WAY:
        return OnTwoWay();
    default:
        break;
    }
}
