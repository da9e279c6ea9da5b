/*
 * Shows the six stored scenes as skinned buttons on a borderless dialog. The constructor places a
 * close button and the scene buttons at dialog-unit positions and turns on right-click reports.
 * OnInitDialog runs on the first show and sets each button's bitmaps and caption: the device's
 * stored name when synced and non-empty, else the default caption. WindowProc sends a scene click
 * to OnSceneButton, which passes load or save to m_Presets. A right-click message goes to
 * OnDeleteScene. Every ending passes through done, which turns the reports off.
 */
#include "features/presets/ScenePickerDialog.h"

#include "controls/SkinControl.h"
#include "controls/StateButton.h"
#include "controls/TemplateDialog.h"
#include "features/presets/PresetsFeature.h"
#include "files/PresetNames.h"
#include "model/DeviceRecords.h"
#include "model/Globals.h"
#include "platform/DialogUnits.h"
#include "platform/Skin.h"
#include "platform/UiGlobals.h"

#include <QKeyEvent>
#include <QPainter>

namespace {

// Template 1221 in dialog units of System 10.
constexpr platform::TemplateFont kFont = platform::kSystem10;
const QSize kSize(230, 135);
const QPoint kClosePlace(215, 2);
// Scenes 1 to 6: two rows of three.
const QPoint kScenePlaces[6] = {{32, 62}, {91, 62}, {150, 62}, {32, 89}, {91, 89}, {150, 89}};

// Bitmap ids for one button's normal, hover and pressed looks. The scene buttons reuse their hover
// id for pressed.
struct SceneBitmaps {
    unsigned normal, hover, pressed;
};
constexpr SceneBitmaps kCloseCn{1246, 1247, 1248};
constexpr SceneBitmaps kCloseEn{1223, 1224, 1225};
constexpr SceneBitmaps kScenesCn[6] = {{1240, 1255, 1255}, {1241, 1256, 1256}, {1242, 1257, 1257},
                                       {1243, 1258, 1258}, {1244, 1259, 1259}, {1245, 1261, 1261}};
constexpr SceneBitmaps kScenesEn[6] = {{1226, 1262, 1262}, {1227, 1263, 1263}, {1228, 1264, 1264},
                                       {1229, 1265, 1265}, {1230, 1266, 1266}, {1231, 1267, 1267}};

// The three ids are passed twice, so both halves of the button's six bitmap slots match.
void SetBitmaps(CStateButton* b, const SceneBitmaps& ids) {
    b->SetBitmaps(ids.normal, ids.hover, ids.pressed, ids.normal, ids.hover, ids.pressed);
}

QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

} // namespace

CScenePickerDialog::CScenePickerDialog(QWidget* parent)
    : MessageTarget(parent, Qt::Dialog | Qt::FramelessWindowHint), m_WrapWidth(kSceneCaptionWidth) {
    setFixedSize(platform::DluToPixels(kSize, kFont));
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_Close = new CStateButton(this, IDC_CLOSE);
    m_Close->setObjectName(QString::number(IDC_CLOSE));
    m_Close->move(platform::DluToPixels(kClosePlace, kFont));
    // n runs from 1 to 6. For n = 1 the id is IDC_SCENE1 (2819) and the slot is m_Scenes[0]; for n
    // = 6 the id is 2824.
    for (int n = 1; n <= 6; ++n) {
        CStateButton*& b = m_Scenes[n - 1];
        b = new CStateButton(this, IDC_SCENE1 + n - 1);
        b->setObjectName(QString::number(IDC_SCENE1 + n - 1));
        b->move(platform::DluToPixels(kScenePlaces[n - 1], kFont));
    }
    // Right-click reports are on from construction, before any show, until done turns them off.
    SetOpen(true);
}

void CScenePickerDialog::SetOpen(bool open) {
    for (CStateButton* b : m_Scenes)
        b->ReportSlotRightClicks(open);
}

void CScenePickerDialog::showEvent(QShowEvent* event) {
    OnInitDialog();
    MessageTarget::showEvent(event);
}

void CScenePickerDialog::OnInitDialog() {
    if (m_Initialised) return;
    m_Initialised = true;
    m_LastName.clear();
    const bool cn = g_LanguageFlag.load() != 0;
    const QFont* f = &SharedFonts().dialog16;
    SetBitmaps(m_Close, cn ? kCloseCn : kCloseEn);
    // Stored names are used only once the device is synced; otherwise every button keeps its
    // default caption.
    const bool synced = g_DeviceSynced.load() != 0;
    for (int n = 1; n <= 6; ++n) {
        CStateButton* b = m_Scenes[n - 1];
        b->SetFonts(f, f, f, f, f, f);
        b->SetMultiLineText(true, 4);
        SetBitmaps(b, (cn ? kScenesCn : kScenesEn)[n - 1]);
        std::string caption = DefaultCaption(n);
        if (synced) {
            const std::string name = g_DeviceRecords.StoredPresetName(n);
            if (!name.empty()) caption = name;
        }
        // Every caption is wrapped to m_WrapWidth, which is set once from kSceneCaptionWidth.
        b->setText(Text(WrapText(caption, m_WrapWidth)));
    }
}

// The number follows the word with no space: n = 3 in English gives "Memory3".
std::string CScenePickerDialog::DefaultCaption(int n) {
    return (g_LanguageFlag.load() ? std::string("场景") : std::string("Memory")) +
           std::to_string(n);
}

std::string CScenePickerDialog::WrapText(const std::string& text, int width) {
    return WrapSceneCaption(text, width);
}

// Language and mode together select one of four backgrounds. For example, English save mode gives
// 1270.
int CScenePickerDialog::BackgroundId() const {
    if (g_LanguageFlag.load()) return m_Mode == kLoad ? 1271 : 1272;
    return m_Mode == kLoad ? 1269 : 1270;
}

void CScenePickerDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(0, 0, skin::Pixmap(BackgroundId()));
}

void CScenePickerDialog::OnSceneButton(int n) {
    // Does nothing without a presets feature or for n outside 1..6.
    if (!m_Presets || !SceneButton(n)) return;
    const std::string name = m_Presets->LoadOrSaveScene(m_Mode == kLoad, n);
    // Nothing named (a load, or a name refused or cancelled): the caption
    // stays. A stored name shows once the device has taken the store
    // (ShowSceneName).
    m_LastName = name.empty() ? name : WrapText(name, m_WrapWidth);
}

void CScenePickerDialog::ShowSceneName(int n, const std::string& name) {
    if (CStateButton* b = SceneButton(n)) b->setText(Text(WrapText(name, m_WrapWidth)));
}

void CScenePickerDialog::OnDeleteScene(int id) {
    // Maps the control id back to the scene number: 2819 - 2818 = 1. An out-of-range id gives a
    // null button and returns.
    const int n = id - (IDC_SCENE1 - 1);
    CStateButton* b = SceneButton(n);
    if (!m_Presets || !b) return;
    // The name passed is the button's current, already wrapped text. If DeleteScene refuses, the
    // caption stays.
    if (!m_Presets->DeleteScene(b->text().toStdString(), n)) return;
    b->setText(Text(WrapText(DefaultCaption(n), m_WrapWidth)));
}

void CScenePickerDialog::OnOK() {
    done(QDialog::Accepted);
}

void CScenePickerDialog::done(int result) {
    SetOpen(false);
    MessageTarget::done(result);
}

LRESULT CScenePickerDialog::WindowProc(unsigned msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COMMAND: {
        // Only the low word, the control id, is read; the notification code in the high word is
        // not checked.
        const int id = static_cast<int>(wParam & 0xFFFF);
        if (id == IDC_CLOSE)
            OnOK();
        else if (id >= IDC_SCENE1 && id < IDC_SCENE1 + 6)
            OnSceneButton(id - (IDC_SCENE1 - 1));
        return 0;
    }
    case WM_SLOT_RIGHT_CLICK:
        // lParam carries the button's control id, not the scene number; OnDeleteScene converts it.
        OnDeleteScene(static_cast<int>(lParam));
        return 0;
    default:
        // Every message returns 0 and none is passed on to a base handler.
        return 0;
    }
}

void CScenePickerDialog::keyPressEvent(QKeyEvent* event) {
    // Neither Enter nor Escape ends the picker; the focus leaves the buttons.
    if (!KeepDialogOnEnterOrEscape(*this, event)) MessageTarget::keyPressEvent(event);
}

// Returning true claims the focus move was done, so Tab and Backtab leave the focus where it is.
bool CScenePickerDialog::focusNextPrevChild(bool) {
    return true;
} // Tab moves nothing
