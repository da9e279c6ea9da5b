#include "app/TopBar.h"

#include "controls/ControlNotify.h"
#include "controls/DropListButton.h"
#include "controls/GradientProgressCtrl.h"
#include "controls/LinkIndicator.h"
#include "controls/PictureButton.h"
#include "controls/SkinTabCtrl.h"
#include "controls/StateButton.h"
#include "features/connection/ConnectionFeature.h"
#include "features/outputs/OutputsFeature.h"
#include "features/presets/LockFeature.h"
#include "features/presets/PresetsFeature.h"
#include "features/sources/SourcesFeature.h"
#include "features/system/ProgramMenus.h"
#include "features/system/SystemFeature.h"
#include "link/DeviceCommands.h"
#include "model/DeviceLock.h"
#include "model/DeviceRecords.h"
#include "model/Globals.h"
#include "platform/DialogUnits.h"
#include "platform/Fonts.h"

#include <QLineEdit>

namespace {

// The top bar's controls at their places of template 101 (dialog units of
// Arial 8), in creation order.
struct TemplateControl {
    int id;
    int x, y, w, h;
    bool hidden;
    bool disabled;
};

constexpr TemplateControl kTopBarControls[] = {
    {1413, 481, 20, 30, 12, false, false}, {1368, 1, 70, 850, 347, false, false},
    {8801, 101, 2, 30, 12, false, false},  {8803, 663, 71, 38, 12, true, false},
    {8804, 590, 72, 48, 17, true, false},  {1414, 761, 20, 9, 13, true, false},
    {1002, 765, 19, 6, 12, true, false},   {8802, 140, 2, 30, 12, false, false},
    {2066, 753, 56, 8, 8, true, false},    {2067, 763, 56, 8, 8, true, false},
    {2068, 748, 58, 8, 8, true, false},    {2069, 760, 57, 8, 8, true, false},
    {2561, 562, 19, 80, 14, false, false}, {2562, 543, 18, 80, 14, false, false},
    {2563, 536, 19, 80, 14, false, false}, {2770, 51, 0, 50, 11, false, true},
    {2772, 814, 1, 13, 10, false, false},  {2773, 831, 1, 13, 10, false, false},
    {2776, 526, 7, 130, 14, false, true},  {2819, 173, 0, 28, 10, true, true},
    {2820, 696, 4, 53, 12, true, true},    {1415, 364, 20, 15, 11, false, false},
    {2823, 442, 20, 13, 10, false, false}, {4700, 446, 0, 15, 11, true, false},
    {4701, 403, 20, 15, 11, false, false}, {4702, 325, 20, 15, 11, false, false},
    {4703, 39, 20, 15, 11, false, false},  {4704, 69, 20, 15, 11, false, false},
    {4705, 151, 20, 15, 11, false, false}, {4706, 257, 20, 15, 11, false, false},
    {2821, 209, 9, 50, 14, false, false},
};

// Two texts of the top bar get more room than their template places give
// them: in 75 x 19 pixels the preset name showed only "Pre" of "Preset 1",
// and the status box ran under the level bar, which cut its Chinese text.
// Both sit in the free top row, clear of the level bar (from y 29).
constexpr QRect kPresetNamePlace(280, 3, 280, 24);
constexpr int kPresetNameIndent = 8;
constexpr QRect kLinkStatusPlace(830, 3, 195, 24);
// The mix-source warning's template place lies over the preset name: it
// goes to the free part of the top row, right of the System button.
constexpr QPoint kMixWarningPlace(634, 6);

const TemplateControl* FindTemplate(int id) {
    for (const TemplateControl& c : kTopBarControls)
        if (c.id == id) return &c;
    return nullptr;
}

// The bitmaps of the top bar's buttons by language: off normal, off hover,
// off pressed, on normal, on hover, on pressed (0: the off picture).
struct ButtonBitmaps {
    int id;
    bool inLayout; // also set by the layout, before the language is applied
    unsigned chinese[6];
    unsigned english[6];
};

constexpr ButtonBitmaps kButtonBitmaps[] = {
    {2821, false, {1353, 1353, 1353, 0, 0, 0}, {1352, 1352, 1352, 0, 0, 0}},
    {2561, false, {4310, 4311, 4312, 4312, 4312, 4312}, {4300, 4301, 4302, 4302, 4302, 4302}},
    {2562, false, {4313, 4314, 4315, 4315, 4315, 4315}, {4303, 4304, 4305, 4305, 4305, 4305}},
    {2563, false, {4316, 4317, 4318, 4318, 4318, 4318}, {4306, 4307, 4308, 4308, 4308, 4308}},
    {1415, true, {1125, 1126, 1126, 1127, 1128, 1128}, {1129, 1130, 1130, 1131, 1275, 1275}},
    {4703, true, {1232, 1233, 1234, 0, 0, 0}, {1214, 1217, 1216, 0, 0, 0}},
    {4704, true, {1235, 1236, 1237, 0, 0, 0}, {1218, 1215, 1219, 0, 0, 0}},
    {2823, true, {1011, 1010, 1012, 1012, 1016, 1011}, {1013, 1014, 1015, 1015, 1017, 1013}},
    {4702, true, {1166, 1167, 1168, 0, 0, 0}, {1169, 1170, 1171, 0, 0, 0}},
    {4700, false, {1330, 1331, 1331, 1328, 1329, 1329}, {1334, 1335, 1335, 1332, 1333, 1333}},
    {4701, true, {1138, 1139, 1238, 1238, 1238, 1138}, {1142, 1143, 1220, 1220, 1220, 1142}},
};

void ApplyBitmaps(CStateButton* button, const unsigned (&ids)[6]) {
    if (button) button->SetBitmaps(ids[0], ids[1], ids[2], ids[3], ids[4], ids[5]);
}

} // namespace

QRect CTopBar::TemplateRect(int id) {
    const TemplateControl* c = FindTemplate(id);
    return c ? platform::DluToPixels(QRect(c->x, c->y, c->w, c->h), platform::kArial8) : QRect();
}

CTopBar::CTopBar(QWidget& owner, ITopBarHost& host, const Features& features)
    : m_Owner(owner), m_Host(host), m_Features(features) {}

// The controls of template 101 (DoDataExchange binds them to the members).
void CTopBar::Create() {
    QWidget* const owner = &m_Owner;
    auto place = [](QWidget* w, int id) {
        const TemplateControl* c = FindTemplate(id);
        w->setObjectName(QString::number(id));
        w->setGeometry(TemplateRect(id));
        w->setVisible(!c->hidden);
        w->setEnabled(!c->disabled);
    };
    // Buttons report their clicks to the view as WM_COMMAND (id, BN_CLICKED).
    auto bit = [&](CStateButton*& member, int id) {
        member = new CStateButton(owner, id);
        place(member, id);
        m_StateButtons[id] = member;
    };
    auto xp = [&](CPictureButton*& member, int id) {
        member = new CPictureButton(owner, id);
        place(member, id);
    };

    xp(m_ConnectButton, IDC_CONNECT);
    m_Tab = new CSkinTabCtrl(owner);
    SetControlId(m_Tab, IDC_TAB);
    place(m_Tab, IDC_TAB);
    xp(m_ModeMenuButton, IDC_MODE_MENU);
    xp(m_SystemDialogButton, IDC_SYSTEM_DIALOG);
    xp(m_ReportButton, IDC_REPORT);
    m_Progress = new CGradientProgressCtrl(owner);
    place(m_Progress, IDC_PROGRESS);
    m_PresetNameEdit = new QLineEdit(owner);
    place(m_PresetNameEdit, IDC_PRESET_EDIT);
    m_PresetNameEdit->setReadOnly(true);
    xp(m_SystemMenuButton, IDC_SYSTEM_MENU);
    for (int page = 0; page < 4; ++page)
        xp(m_ModeButtons[page], IDC_MODE_PAGE0 + page);
    bit(m_PageButtons[1], IDC_PAGE1);
    bit(m_PageButtons[0], IDC_PAGE0);
    bit(m_PageButtons[2], IDC_PAGE2);
    bit(m_PresetNameButton, IDC_PRESET_NAME);
    m_PresetNameButton->setGeometry(kPresetNamePlace);
    bit(m_MinimiseButton, IDC_MINIMISE);
    bit(m_CloseButton, IDC_CLOSE);
    // The window has no frame: this is its only close button, and a transfer
    // that disables the view leaves it working (the close waits for the device).
    m_CloseButton->WorkInDisabledWindow(true);
    m_LinkStatus = new CLinkStateText(owner);
    SetControlId(m_LinkStatus, IDC_LINK_STATUS);
    place(m_LinkStatus, IDC_LINK_STATUS);
    m_LinkStatus->setGeometry(kLinkStatusPlace);
    m_LinkStatus->SetText(QStringLiteral("未连接设备"));
    bit(m_SceneSlot1, IDC_SCENE_SLOT1);
    bit(m_LockButton, IDC_LOCK);
    m_Features.lock.SetButton(m_LockButton);
    m_Features.presets.SetNameControls(m_PresetNameEdit, m_PresetNameButton);
    bit(m_MixToggle, IDC_MIX_TOGGLE);
    bit(m_BridgeButton, IDC_BRIDGE);
    bit(m_LRLinkButton, IDC_LR_LINK);
    m_Features.system.SetLRLinkButton(m_LRLinkButton);
    bit(m_MapResetButton, IDC_MAP_RESET);
    bit(m_SceneLoadButton, IDC_SCENE_LOAD);
    bit(m_SceneStoreButton, IDC_SCENE_STORE);
    m_InputSourceList = new CDropListButton(owner, IDC_INPUT_SOURCE);
    place(m_InputSourceList, IDC_INPUT_SOURCE);
    m_MixSourceList = new CDropListButton(owner, IDC_MIX_SOURCE);
    place(m_MixSourceList, IDC_MIX_SOURCE);
    bit(m_MixWarning, IDC_MIX_WARNING);
    m_MixWarning->move(kMixWarningPlace);
    m_Features.sources.SetControls(
        {m_InputSourceList, m_MixSourceList, m_MixWarning, m_BridgeButton});
    m_Features.connection.SetControls(
        {m_ConnectButton, m_LinkStatus, m_Progress, m_PresetNameEdit, m_PresetNameButton});
}

QWidget* CTopBar::PageArea() const {
    return m_Tab;
}

CStateButton* CTopBar::StateButton(int id) const {
    auto it = m_StateButtons.find(id);
    return it == m_StateButtons.end() ? nullptr : it->second;
}

void CTopBar::Layout() {
    const bool cn = g_LanguageFlag.load() != 0;
    m_Progress->SetBarColor(QColor(128, 128, 128));
    m_PresetNameButton->SetDisabledBitmaps(718, 716);
    m_PresetNameButton->SetDisabledTextColor(QColor(14, 14, 139));
    m_PresetNameButton->SetDisabledTextFormat(0);
    m_PresetNameButton->SetDisabledTextIndent(kPresetNameIndent);
    m_PresetNameButton->setText(QString());
    // The two source lists.
    m_InputSourceList->SetBitmaps(1273, 1274);
    m_InputSourceList->CreateDropList(&m_Owner, CSourcesFeature::kInputSourceNotify);
    m_InputSourceList->ResetContent();
    m_InputSourceList->EnableMoveNotify(true);
    m_MixSourceList->SetBitmaps(1273, 1274);
    m_MixSourceList->CreateDropList(&m_Owner, CSourcesFeature::kMixSourceNotify);
    m_MixSourceList->EnableMoveNotify(true);
    for (const ButtonBitmaps& b : kButtonBitmaps)
        if (b.inLayout) ApplyBitmaps(StateButton(b.id), cn ? b.chinese : b.english);
    m_LinkStatus->StartBlink();
    m_Features.menus.Create(m_ModeMenuButton, m_SystemMenuButton, m_SystemDialogButton);
    m_MinimiseButton->SetBitmaps(4946, 4947, 4947, 0, 0, 0);
    m_CloseButton->SetBitmaps(4948, 4949, 4949, 0, 0, 0);
    m_Tab->SetBkgndColor(QColor(227, 228, 238));
    m_Tab->EnableDraw(2);
    CSkinTabCtrl::SetLookFlags(0x1F, 0x1F);
    m_Tab->update();
    m_EditFont = platform::ArialFont(20, 400);
    m_PresetNameEdit->setFont(m_EditFont);
    m_PresetNameButton->SetDisabledFont(&m_EditFont);
}

void CTopBar::ApplyLanguage() {
    const bool cn = g_LanguageFlag.load() != 0;
    for (CStateButton* b : m_PageButtons)
        b->hide();
    m_LinkStatus->hide();

    for (const ButtonBitmaps& b : kButtonBitmaps)
        ApplyBitmaps(StateButton(b.id), cn ? b.chinese : b.english);

    m_Features.sources.FillInputSourceList();

    if (cn) {
        m_ModeMenuButton->SetBitmaps(8701, 8710, 8710, 8710, 8710, 8710);
        m_SystemMenuButton->SetBitmaps(8702, 8711, 8711, 8711, 8711, 8711);
    } else {
        m_ModeMenuButton->SetBitmaps(8720, 8730, 8730, 8730, 8730, 8730);
        m_SystemMenuButton->SetBitmaps(8721, 8731, 8731, 8731, 8731, 8731);
    }

    // Whether the link is open, also while the device's data is read afresh (a recall).
    if (m_Features.link.IsConnected()) {
        if (cn)
            m_ConnectButton->SetBitmaps(8741, 8750, 8750, 0, 0, 0);
        else
            m_ConnectButton->SetBitmaps(8743, 8752, 8752, 0, 0, 0);
        m_LinkStatus->SetText(cn ? QStringLiteral("已连接设备")
                                 : QStringLiteral("Connected device"));
    } else {
        if (cn)
            m_ConnectButton->SetBitmaps(8751, 8740, 8740, 0, 0, 0);
        else
            m_ConnectButton->SetBitmaps(8753, 8742, 8742, 0, 0, 0);
        m_LinkStatus->SetText(cn ? QStringLiteral("未连接设备")
                                 : QStringLiteral("Not connected devices"));
    }
    m_Features.menus.ApplyLanguage();

    // The default preset name follows the language; any other name stays.
    if (g_DeviceSynced.load() && g_DeviceRecords.CurrentStoredPreset() == 0) {
        const QString caption = m_PresetNameButton->text();
        if (cn && caption == QLatin1String("Custom"))
            m_PresetNameButton->setText(QStringLiteral("自定义"));
        else if (!cn && caption == QStringLiteral("自定义"))
            m_PresetNameButton->setText(QStringLiteral("Custom"));
    }
}

// Each switch goes to the feature it belongs to: the source lists'
// stereo/bridge switch to the sources, the left/right link to the outputs,
// the scene buttons and the preset name to the presets; the pages and the
// window's own buttons to the window.
bool CTopBar::OnCommand(int id) {
    if (id >= IDC_MODE_PAGE0 && id < IDC_MODE_PAGE0 + 4) {
        OnModePageButton(id - IDC_MODE_PAGE0);
        return true;
    }
    switch (id) {
    case IDC_MIX_TOGGLE:
        OnPageToggle();
        return true;
    case IDC_BRIDGE:
        m_Features.sources.OnBridgeModeButton();
        return true;
    case IDC_LR_LINK:
        m_Features.outputs.OnLRLinkButton();
        return true;
    case IDC_SCENE_LOAD:
        m_Features.presets.OpenScenePicker(1);
        return true;
    case IDC_SCENE_STORE:
        m_Features.presets.OpenScenePicker(0);
        return true;
    case IDC_MODE_MENU:
        m_Features.menus.OnModeMenuButton();
        return true;
    case IDC_SYSTEM_MENU:
        m_Features.menus.OnSystemMenuButton();
        return true;
    case IDC_SYSTEM_DIALOG:
        m_Features.system.OnSystemButton();
        return true;
    case IDC_MAP_RESET:
        m_Features.system.OnOutputMapReset();
        return true;
    case IDC_LOCK:
        m_Features.lock.OnLockButton();
        return true;
    case IDC_CONNECT:
        m_Features.connection.OnConnectButton();
        return true;
    case IDC_PAGE0:
    case IDC_PAGE1:
    case IDC_PAGE2:
        OnPageButton(id == IDC_PAGE0 ? 0 : id == IDC_PAGE1 ? 1 : 2);
        return true;
    case IDC_MINIMISE:
        OnMinimise();
        return true;
    case IDC_CLOSE:
        m_Host.OnCloseButton();
        return true;
    default:
        return false;
    }
}

void CTopBar::OnPageButton(int page) {
    // A button does nothing for the page already shown.
    if (page == m_Host.CurrentPage()) return;
    m_Host.SelectPage(page, true);
}

void CTopBar::OnPageToggle() {
    const bool mix = m_MixToggle->GetCheck() == 0;
    m_Host.ShowMixPage(mix);
    m_MixToggle->SetCheck(mix ? 1 : 0);
}

void CTopBar::OnMinimise() {
    // Once the button's click is through.
    QWidget* frame = m_Owner.window();
    QMetaObject::invokeMethod(
        frame, [frame] { frame->showMinimized(); }, Qt::QueuedConnection);
}

void CTopBar::SetModePage(int page, int set) {
    const int current = g_DeviceRecords.CurrentModePage();
    if (!set) {
        if (CPictureButton* b = ModeButton(current)) b->SetCheck(0);
        return;
    }
    if (page == current || page < 0 || page >= kModePageCount) return;
    if (CPictureButton* b = ModeButton(current)) b->SetCheck(0);
    DeviceLockGuard lock(g_DeviceLock);
    g_DeviceRecords.SetCurrentModePage(page);
}

void CTopBar::OnModePageButton(int page) {
    if (page == g_DeviceRecords.CurrentModePage()) return;
    SetModePage(page, 1);
    m_Features.edits.SendCommand(kRecordPageTable, 0);
}
