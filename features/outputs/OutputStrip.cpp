/*
 * Shows one output channel's strip: a caption button that selects the output, a speaker-type
 * button that opens a popup of types, a link button whose picture shows the joint-editing group,
 * and sixteen mix toggles whose pictures follow the toggle states kept by CStripBase. Each setter
 * from the view updates CStripBase first and then the matching button. Commands arrive through
 * WindowProc. Selecting the output and changing its speaker type are handed to m_Handlers through
 * queued calls, so the current message finishes first. A replaceable PopupChooser can answer the
 * popup in place of QMenu::exec. Every button and the strip share one event filter for focus and
 * keys.
 */
#include "features/outputs/OutputStrip.h"

#include "controls/SkinControl.h"
#include "model/DataDefine.h"
#include "model/Globals.h"
#include "model/LinkGroups.h"
#include "model/PresetModel.h"
#include "model/SpeakerTypes.h"
#include "platform/DialogUnits.h"
#include "platform/Skin.h"
#include "platform/SpeakerTypeMenu.h"
#include "platform/UiGlobals.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Template 110 (dialog units of Arial 7).
constexpr QPoint kCaptionAt(1, 1);
constexpr QPoint kSpeakerTypeAt(1, 14);
constexpr QPoint kLinkAt(39, 116);

constexpr unsigned kTypeNormal = 594, kTypeHover = 595, kTypeOn = 596, kTypeDisabled = 641;
constexpr unsigned kCaptionDisabled = 1336;
constexpr unsigned kLinkChinese = 1018, kLinkEnglish = 1019;

// The mix toggles: id, place, the pictures of state 1 and of state 0
// (normal, hover, pressed).
struct ToggleLayout {
    int id;
    QPoint at;
    unsigned on[3];
    unsigned off[3];
};
// Entry n-1 belongs to toggle source n. Its id is matched against WM_COMMAND ids in WindowProc,
// and its on pictures are used whenever Toggle(n) is nonzero.
constexpr ToggleLayout kToggles[16] = {
    {2819, {81, 110}, {1061, 1117, 1060}, {1060, 1059, 1061}},
    {2820, {81, 110}, {1064, 1118, 1063}, {1063, 1062, 1064}},
    {2821, {81, 110}, {1067, 1119, 1066}, {1066, 1065, 1067}},
    {2822, {83, 110}, {1070, 1120, 1069}, {1069, 1068, 1070}},
    {2823, {81, 122}, {1073, 1121, 1072}, {1072, 1071, 1073}},
    {2824, {81, 122}, {1076, 1122, 1075}, {1075, 1074, 1076}},
    {2831, {81, 122}, {1078, 1123, 1088}, {1088, 1077, 1078}},
    {2832, {83, 122}, {1081, 1124, 1080}, {1080, 1079, 1081}},
    {2833, {81, 135}, {1049, 1109, 1047}, {1047, 1048, 1049}},
    {2834, {81, 135}, {1052, 1110, 1051}, {1051, 1050, 1052}},
    {2835, {81, 135}, {1055, 1111, 1054}, {1054, 1053, 1055}},
    {2836, {83, 135}, {1058, 1112, 1057}, {1057, 1056, 1058}},
    {2837, {81, 148}, {1091, 1115, 1090}, {1090, 1089, 1091}},
    {2838, {81, 148}, {1094, 1116, 1093}, {1093, 1092, 1094}},
    {2839, {81, 148}, {1084, 1113, 1083}, {1083, 1082, 1084}},
    {2840, {83, 148}, {1087, 1114, 1086}, {1086, 1085, 1087}},
};

// The pictures of the joint-editing groups 1..12 on the link button.
constexpr unsigned kGroupChinese[12] = {1020, 1021, 1022, 1023, 1024, 1025,
                                        1026, 1027, 1101, 1102, 1103, 1104};
// Indexed by the group 0..11 that LinkGroupPicture receives.
constexpr unsigned kGroupEnglish[12] = {1028, 1029, 1030, 1031, 1032, 1033,
                                        1034, 1035, 1105, 1106, 1107, 1108};

// A function-local static that is empty until SetPopupChooser fills it; while it is empty,
// OpenSpeakerTypePopup runs the menu itself.
COutputStrip::PopupChooser& Chooser() {
    static COutputStrip::PopupChooser chooser;
    return chooser;
}

// What a user sees of a type's name: menu texts double the ampersand.
QString CaptionOf(int type) {
    // The name is that of the type after EffectiveSpeakerType, not of the stored byte itself.
    QString text = QString::fromUtf8(SpeakerTypeName(EffectiveSpeakerType(type)));
    // For example, "FL-M && T" becomes "FL-M & T".
    text.replace(QLatin1String("&&"), QLatin1String("&"));
    return text;
}

} // namespace

const COutputStrip::PopupChooser& COutputStrip::CurrentPopupChooser() {
    return Chooser();
}

COutputStrip::PopupChooser COutputStrip::SetPopupChooser(PopupChooser chooser) {
    // The old chooser is moved out before the new one goes in, and is returned so that a caller
    // can restore it.
    PopupChooser previous = std::move(Chooser());
    Chooser() = std::move(chooser);
    return previous;
}

COutputStrip::COutputStrip(QWidget* parent) : CStripBase(parent) {
    setFocusPolicy(Qt::ClickFocus);
    // Each button is placed in Arial 7 dialog units and gets the strip's event filter.
    auto place = [this](CStateButton* b, QPoint dlu) {
        b->move(platform::DluToPixels(dlu, platform::kArial7));
        WatchKeysAndMouse(b);
    };
    m_CaptionButton = new CStateButton(this, IDC_CAPTION);
    place(m_CaptionButton, kCaptionAt);
    // Only the disabled pictures are set here; the others come from SetCaptionBitmaps.
    m_CaptionButton->SetDisabledBitmaps(kCaptionDisabled, kCaptionDisabled);

    m_TypeButton = new CStateButton(this, IDC_SPEAKER_TYPE);
    place(m_TypeButton, kSpeakerTypeAt);
    m_TypeButton->SetBitmaps(kTypeNormal, kTypeHover, kTypeOn, kTypeOn, kTypeOn, kTypeOn);
    m_TypeButton->SetDisabledBitmaps(kTypeDisabled, kTypeDisabled);
    const QColor grey(220, 220, 220), orange(255, 102, 0);
    m_TypeButton->SetTextColors(grey, orange, orange, grey, grey, grey);
    m_TypeButton->SetDisabledTextColor(QColor(210, 210, 210));
    const QFont* font = &SharedFonts().dialog14;
    m_TypeButton->SetFonts(font, font, font, font, font, font);
    m_TypeButton->SetDisabledFont(font);

    m_LinkButton = new CStateButton(this, IDC_LINK);
    place(m_LinkButton, kLinkAt);
    // Every state starts with the Chinese link picture until ShowLinkGroup or ShowLinkPicture
    // replaces it.
    m_LinkButton->SetBitmaps(kLinkChinese, kLinkChinese, kLinkChinese, kLinkChinese, kLinkChinese,
                             kLinkChinese);

    // n counts from 1, like the toggle sources; ShowToggle gives each button the picture of its
    // current state.
    for (int n = 1; n <= 16; ++n) {
        const ToggleLayout& t = kToggles[n - 1];
        CStateButton* b = m_ToggleButtons[n - 1] = new CStateButton(this, t.id);
        place(b, t.at);
        ShowToggle(n);
    }
    WatchKeysAndMouse(this);
}

COutputStrip::~COutputStrip() = default;

CStateButton* COutputStrip::ToggleButton(int source) const {
    // Sources outside 1..16 give nullptr, which ShowToggle treats as nothing to show.
    return source >= 1 && source <= 16 ? m_ToggleButtons[source - 1] : nullptr;
}

QString COutputStrip::SpeakerTypeText() const {
    return m_TypeButton->text();
}

// ---------------------------------------------------------------------------
// The look the view gives the strip
// ---------------------------------------------------------------------------

void COutputStrip::SetBackgroundBitmap(int normal, int hover, int down, int disabled) {
    CStripBase::SetBackgroundBitmap(normal, hover, down, disabled);
}

void COutputStrip::SetCaptionBitmaps(int normal, int hover, int down) {
    CStripBase::SetCaptionBitmaps(normal, hover, down);
    const unsigned d = static_cast<unsigned>(down);
    m_CaptionButton->SetBitmaps(static_cast<unsigned>(normal), static_cast<unsigned>(hover), d, d,
                                d, d);
}

void COutputStrip::UpdateCaption() {
    // Without a model, type 0 is shown.
    const int type = m_Data ? m_Data->SpeakerTypes().OutputByte(m_OutputIndex) : 0;
    m_CaptionText = CaptionOf(type);
    m_TypeButton->setText(m_CaptionText);
    // A caption is no keyboard mnemonic ("FL-M & T" would take Alt+Space).
    m_TypeButton->setShortcut(QKeySequence());
}

void COutputStrip::SetCaptionChecked(bool on) {
    CStripBase::SetCaptionChecked(on);
    m_CaptionButton->SetCheck(on ? 1 : 0);
}

void COutputStrip::SetSelected(bool on) {
    CStripBase::SetSelected(on);
    // When selected, every state shows kTypeOn. When not selected, hover and pressed show the
    // hover picture, and disabled shows the normal one.
    if (on) {
        m_TypeButton->SetBitmaps(kTypeOn, kTypeOn, kTypeOn, kTypeOn, kTypeOn, kTypeOn);
        m_TypeButton->SetDisabledBitmaps(kTypeDisabled, kTypeDisabled);
    } else {
        m_TypeButton->SetBitmaps(kTypeNormal, kTypeHover, kTypeHover, kTypeHover, kTypeHover,
                                 kTypeHover);
        m_TypeButton->SetDisabledBitmaps(kTypeNormal, kTypeNormal);
    }
    update();
}

void COutputStrip::EnableSpeakerTypeButton(bool on) {
    CStripBase::EnableSpeakerTypeButton(on);
    m_TypeButton->setEnabled(on);
}

void COutputStrip::SetToggle(int source, int state) {
    CStripBase::SetToggle(source, state);
    ShowToggle(source);
}

void COutputStrip::ShowToggle(int source) {
    CStateButton* b = ToggleButton(source);
    if (!b) return;
    const ToggleLayout& t = kToggles[source - 1];
    // A nonzero state picks the on pictures, zero the off pictures.
    const unsigned* pics = Toggle(source) ? t.on : t.off;
    b->SetBitmaps(pics[0], pics[1], pics[2]);
}

void COutputStrip::resizeEvent(QResizeEvent* event) {
    CStripBase::resizeEvent(event);
    const QPoint templateAt = platform::DluToPixels(kLinkAt, platform::kArial7);
    const QSize button = m_LinkButton->size();
    // When the strip is tall enough, the button keeps its template place. Otherwise it moves to
    // the top row, inset from the right edge by twice the caption's left inset. For example, with
    // a strip 80 pixels wide, a 20-pixel button and the caption at x 2, the button goes to x 56 at
    // the caption's y.
    if (height() >= templateAt.y() + button.height()) {
        m_LinkButton->move(templateAt);
        return;
    }
    const QPoint caption = m_CaptionButton->pos();
    m_LinkButton->move(width() - button.width() - 2 * caption.x(), caption.y());
    // Raised so that it draws over the caption-row controls it now overlaps.
    m_LinkButton->raise();
}

unsigned COutputStrip::LinkGroupPicture(int group, bool chinese) {
    // Any group outside 0..11, including -1, gives the plain link picture of the language.
    if (group < 0 || group >= 12) return chinese ? kLinkChinese : kLinkEnglish;
    return (chinese ? kGroupChinese : kGroupEnglish)[group];
}

void COutputStrip::ShowLinkGroup(int key) {
    // A checked button keeps its group's picture while its key is of another
    // kind (a load puts every output's own index back into the keys).
    const int group = LinkKeyGroupIndex(key);
    // A real group always replaces the stored one; kNoLinkGroup replaces it only while the button
    // is unchecked.
    if (group != kNoLinkGroup || !m_LinkButton->GetCheck()) m_LinkPictureGroup = group;
    ShowLinkPicture(m_Chinese != 0);
}

void COutputStrip::ShowLinkPicture(bool chinese) {
    // All six states get the plain picture; only the checked state shows the group's picture,
    // through SetOnBitmap.
    const unsigned base = LinkGroupPicture(-1, chinese);
    m_LinkButton->SetBitmaps(base, base, base, base, base, base);
    m_LinkButton->SetOnBitmap(LinkGroupPicture(m_LinkPictureGroup, chinese));
}

// ---------------------------------------------------------------------------
// The speaker-type popup
// ---------------------------------------------------------------------------

std::unique_ptr<QMenu> COutputStrip::BuildSpeakerTypePopup() {
    const int n = m_OutputIndex;
    // Returns null for an output index out of range or when there is no model, and
    // OpenSpeakerTypePopup then does nothing.
    if (n < 0 || n >= kOutputCount || !m_Data) return nullptr;
    // The table as if this output had no type, worked out on a copy: the
    // release and take rules are not each other's inverse in every state.
    CSpeakerTypes types = m_Data->SpeakerTypes();
    const int own = types.OutputType(n);
    types.ChangeOutputType(n, 0);
    // The snapshot holds the state table first, then the per-output bytes starting at
    // kSpeakerTypeStateCount; the state part reflects the table with this output's type released.
    std::copy(types.AllStates().begin(), types.AllStates().end(), m_TypeSnapshot);
    std::copy(types.OutputBytes().begin(), types.OutputBytes().end(),
              m_TypeSnapshot + kSpeakerTypeStateCount);
    // The output's own slot gets its real type back, while the state part still shows the type as
    // free.
    m_TypeSnapshot[kSpeakerTypeStateCount + n] = static_cast<uint8_t>(own);

    std::unique_ptr<QMenu> popup = platform::BuildSpeakerTypeMenu(g_LanguageFlag.load() != 0);
    for (int t = 0; t < kSpeakerTypeCount; ++t) {
        QAction* item = platform::SpeakerTypeAction(popup.get(), t);
        if (!item) continue;
        // "none" can always be chosen and never carries the mark.
        item->setCheckable(t != 0);
        bool checked = false, enabled = true;
        // Type 0 stays unchecked and enabled.
        if (t == 0) {
        } else if (t == own) {
            checked = true;
        } else if (m_TypeSnapshot[t] == kTypeHeld) {
            checked = true;
            enabled = false;
        } else if (m_TypeSnapshot[t] == kTypeExcluded) {
            enabled = false;
        }
        item->setChecked(checked);
        item->setEnabled(enabled);
    }
    return popup;
}

void COutputStrip::OpenSpeakerTypePopup() {
    std::unique_ptr<QMenu> popup = BuildSpeakerTypePopup();
    if (!popup) return;
    // Left edge of the button, 2 pixels below its bottom edge.
    const QPoint at = m_TypeButton->mapToGlobal(QPoint(0, m_TypeButton->height() + 2));
    int command = -1;
    if (Chooser()) {
        command = Chooser()(*popup, at);
    } else {
        // exec runs a nested event loop during which the strip may be destroyed; the QPointer
        // detects this, and the method returns without touching members.
        QPointer<COutputStrip> alive(this);
        QAction* chosen = popup->exec(at);
        if (!alive) return;
        command = platform::SpeakerTypeCommand(chosen);
    }
    // A negative command means nothing was chosen, and nothing happens.
    if (command >= 0) OnSpeakerTypeCommand(command);
}

void COutputStrip::OnSpeakerTypeCommand(int command) {
    // For example, kSpeakerTypeCommandBase + 3 gives type 3; anything outside
    // 0..kSpeakerTypeCount-1 is ignored.
    const int type = command - kSpeakerTypeCommandBase;
    if (type < 0 || type >= kSpeakerTypeCount) return;
    // Without a model the output counts as having none, as its caption shows.
    const int own = m_Data ? m_Data->SpeakerTypes().OutputType(m_OutputIndex) : 0;
    // Choosing the type the output already has sends nothing.
    if (own == type) return;
    // The output index is captured when the choice is made, and the handler runs after the current
    // message has finished.
    if (m_Handlers.speakerType)
        QMetaObject::invokeMethod(
            this, [this, output = m_OutputIndex, type] { m_Handlers.speakerType(output, type); },
            Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// Clicks and messages
// ---------------------------------------------------------------------------

void COutputStrip::OnToggleClick(int source) {
    // 0 becomes 1 and any nonzero state becomes 0.
    const int state = Toggle(source) == 0 ? 1 : 0;
    SetToggle(source, state);
}

LRESULT COutputStrip::WindowProc(unsigned msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_COMMAND: {
        // The low 16 bits of wParam carry the command id.
        const int id = static_cast<int>(wParam & 0xFFFF);
        if (id == IDC_CAPTION) {
            if (m_Handlers.selectOutput)
                QMetaObject::invokeMethod(
                    this, [this, output = m_OutputIndex] { m_Handlers.selectOutput(output); },
                    Qt::QueuedConnection);
        } else if (id == IDC_SPEAKER_TYPE) {
            OpenSpeakerTypePopup();
        } else if (id >= kSpeakerTypeCommandBase &&
                   id < kSpeakerTypeCommandBase + kSpeakerTypeCount) {
            OnSpeakerTypeCommand(id);
        } else if (id >= 32771 && id <= 32774) {
            OnLinkGroupCommand(id);
        } else {
            // An id that matches no toggle is ignored.
            for (int n = 1; n <= 16; ++n)
                if (kToggles[n - 1].id == id) OnToggleClick(n);
        }
        return 0;
    }
    case WM_SPEAKER_CLICK:
        // Single click, double click, right click of the link button.
        OnLinkClick(wParam == WM_LBUTTONDBLCLK ? 2 : wParam == WM_RBUTTONDOWN ? 3 : 1);
        return 0;
    default:
        return 0;
    }
}

// Enter, Escape and Tab only bring the focus to the strip; Ctrl+C and Ctrl+V
// pass; a left press focuses the strip first.
bool COutputStrip::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        // Returns false so that the button still receives the press after the strip takes focus.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            setFocus(Qt::MouseFocusReason);
        return false;
    }
    if (event->type() != QEvent::KeyPress) return CStripBase::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Ctrl+C and Ctrl+V have no effect on a strip.
    if (key->modifiers() & Qt::ControlModifier) return false;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        setFocus(Qt::OtherFocusReason);
        // Returning true keeps these keys from the button or strip that had them.
        return true;
    default:
        return false;
    }
}

void COutputStrip::WatchKeysAndMouse(QWidget* w) {
    w->installEventFilter(this);
}

// ---------------------------------------------------------------------------
// Painting
// ---------------------------------------------------------------------------

void COutputStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Picture 3 is drawn when the strip is disabled and picture 0 otherwise; the hover and down
    // pictures are not used here.
    const QPixmap background = skin::Pixmap(m_Background[isEnabled() ? 0 : 3]);
    p.drawPixmap(0, 0, background);
    // Only the strip of the current output draws the frame.
    if (m_OutputIndex != CurrentOutput()) return;
    // The current output: a green outline one pixel beyond the picture.
    p.setPen(QPen(QColor::fromRgb(kCurrentFrameColor), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, background.width(), background.height());
}
