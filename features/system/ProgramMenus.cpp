/*
 * Builds the main view's mode and system popup menus from lists of command ids, trims them, gives
 * them the texts of the current language and routes each chosen command to the presets, firmware
 * or system feature. Every item carries its command id as action data. Renaming, greying and
 * dispatch all find items by that id, so they still work after items are removed and positions
 * shift. Create must run before the other calls, because the menus and buttons stay null until
 * then. A popup runs through the replaceable m_RunPopup, which returns the chosen id or 0, and
 * RunCommand acts on that id.
 */
#include "features/system/ProgramMenus.h"

#include "controls/MessageBox.h"
#include "controls/ModalDialog.h"
#include "controls/PictureButton.h"
#include "features/connection/VersionWindow.h"
#include "features/firmware/FirmwareFeature.h"
#include "features/presets/PresetsFeature.h"
#include "features/system/SystemFeature.h"
#include "model/Globals.h"
#include "platform/DesktopOpener.h"

#include <QAction>
#include <QLocale>
#include <QMenu>

#include <utility>

namespace {

// The menus as their resources hold them (the texts are replaced by the
// language's); 0 is a separator.
constexpr int kModeMenuResource[] = {720, 721, 722, 0, 723, 725, 0, 724, 726};
// Create trims this list by position: removing index 2 (32776) shifts the rest left by one, so
// 32777, which starts at index 6, is then at index 5.
constexpr int kSystemMenuResource[] = {729, 728, 32776, 727, 32779, 32778, 32777, 32775, 730, 731};

// The items' texts by command: Chinese, English.
struct MenuText {
    // The id that ApplyLanguage looks up in both menus; ids that neither menu holds any longer are
    // skipped.
    int command;
    // Null keeps whatever text the item already has when the language is Chinese.
    const char* cn;
    const char* en;
};
// Command 729 is not listed here because ApplyLanguage sets the language item's text separately.
constexpr MenuText kMenuTexts[] = {
    {720, "加载 机器预置场景(&E)", "Load Machine Preset(&E)"},
    {721, "另存为 机器预置场景(&I)", "Save As Machine Preset(&I)"},
    {722, "删除 机器预置场景(&D)", "Delete Machine Preset(&D)"},
    {723, "加载 电脑上场景文件(&O)", "Load PC Presets File(&O)"},
    {724, "加载 整机场景", "Load All Presets"},
    {725, "另存为 电脑上场景文件(&S)", "Save As PC Presets File(&S)"},
    {726, "保存 整机场景", "Save All Presets"},
    {727, "固件更新", "Firmware Update"},
    {728, "高级", "Advanced"},
    {32775, "恢复出厂设置", "Restore factory settings"},
    {32776, nullptr, "Player volume"}, // the Chinese text stays as it is
    {32777, "开机默认音源", "Boot default source"},
    {32778, "音源联动音效", "Audio source settings"},
    {32779, "输入音源音量", "Input source volume"},
    {730, "帮助(&F)", "Help(&F)"},
    {731, "关于(&A)...", "About(&A)"},
};

// The system button sits in the top row beside the two menu buttons.
const QRect kSystemButtonPlace(569, 3, 55, 22);
// The first id is the normal look; ApplyLanguage uses the second for all five other states.
constexpr unsigned kSystemButtonCn[2] = {8703, 8712}; // normal, hover
constexpr unsigned kSystemButtonEn[2] = {8722, 8732};

const BiText kHelpMissingText{"没有发现帮助文件!", "Not find help file!"};
const BiText kHelpCaption{"帮助", "Help"};
constexpr unsigned kQuitOnly = 6;

// Each item's text is its command number until ApplyLanguage renames it. The menu is a child of
// owner, so it is deleted along with the owner.
QMenu* BuildMenu(QWidget* owner, const int* items, size_t count) {
    auto* menu = new QMenu(owner);
    for (size_t i = 0; i < count; ++i) {
        if (items[i] == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(QString::number(items[i]));
        a->setData(items[i]);
    }
    return menu;
}

void RemoveItemAt(QMenu& menu, int position) {
    const QList<QAction*> actions = menu.actions();
    // A position outside the menu is ignored, so removing too many items does nothing further.
    if (position < 0 || position >= actions.size()) return;
    QAction* a = actions[position];
    menu.removeAction(a);
    // The action was created by addAction, so removing it is not enough to free it.
    delete a;
}

QAction* FindItem(QMenu* menu, int command) {
    // A null menu, as when Create has not yet run, finds nothing, so RenameItem just skips it.
    if (!menu) return nullptr;
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->data().toInt() == command) return a;
    return nullptr;
}

// Renames a command's item in whichever menu holds it; nothing when neither does.
void RenameItem(QMenu* mode, QMenu* system, int command, const QString& text) {
    for (QMenu* menu : {mode, system})
        if (QAction* a = FindItem(menu, command)) a->setText(text);
}

// A system whose locale is Chinese (PRC): the language item says "中文" there.
bool IsChineseSystem() {
    const QLocale system = QLocale::system();
    // Both must match: Chinese with another territory still yields "Chinese".
    return system.language() == QLocale::Chinese && system.territory() == QLocale::China;
}

int RunPopupMenu(QMenu& menu, const QPoint& at) {
    QAction* chosen = menu.exec(at);
    // A dismissed menu returns no action and maps to 0, which the button handlers treat as no
    // choice.
    return chosen ? chosen->data().toInt() : 0;
}

} // namespace

CProgramMenus::CProgramMenus(IMenuHost& host, QWidget& owner, CSystemFeature& system,
                             CFirmwareFeature& firmware, CPresetsFeature& presets)
    : m_Host(host), m_Owner(owner), m_System(system), m_Firmware(firmware), m_Presets(presets),
      m_RunPopup(RunPopupMenu) {}

void CProgramMenus::SetPopupRunner(PopupRunner run) {
    // An empty runner restores the default, so m_RunPopup is never empty when called.
    m_RunPopup = run ? std::move(run) : PopupRunner(RunPopupMenu);
}

// ---------------------------------------------------------------------------
// Building and showing
// ---------------------------------------------------------------------------

void CProgramMenus::Create(CPictureButton* modeButton, CPictureButton* systemButton,
                           CPictureButton* systemDialogButton) {
    m_ModeButton = modeButton;
    m_SystemButton = systemButton;
    m_SystemDialogButton = systemDialogButton;
    // Each id array is walked to its full length, so every id and separator goes into the menu.
    m_ModeMenu = BuildMenu(&m_Owner, kModeMenuResource, std::size(kModeMenuResource));
    m_SystemMenu = BuildMenu(&m_Owner, kSystemMenuResource, std::size(kSystemMenuResource));
    // The device-preset items and the separator after them go.
    for (int i = 0; i < 4; ++i)
        RemoveItemAt(*m_ModeMenu, 0);
    // The player-volume item, then the power-on source item.
    RemoveItemAt(*m_SystemMenu, 2);
    // The order of the two removals matters: the second position is counted after the first
    // removal.
    RemoveItemAt(*m_SystemMenu, 5);
    // The system dialog's button, which the template keeps out of sight.
    m_SystemDialogButton->setGeometry(kSystemButtonPlace);
    // systemDialogButton is dereferenced here, so Create needs a non-null pointer.
    m_SystemDialogButton->show();
}

void CProgramMenus::PrepareModeMenu() {
    const QList<QAction*> items = m_ModeMenu->actions();
    const bool connected = m_Host.IsConnected();
    // After Create the mode menu holds 723, 725, a separator, 724 and 726. Positions 0 to 2 stay
    // enabled, while 724 and 726 are enabled only when IsConnected returns true.
    for (int position = 0; position < items.size(); ++position)
        items[position]->setEnabled(position < 3 || connected);
}

QPoint CProgramMenus::MenuPopupPoint(const QWidget* button) const {
    const QRect r = button->geometry();
    // The button's geometry is in its parent's coordinates and is mapped through m_Owner, so the
    // point is right when the owner is that parent.
    return m_Owner.mapToGlobal(QPoint(r.left(), r.top() + r.height() + 2));
}

void CProgramMenus::OnModeMenuButton() {
    PrepareModeMenu();
    // The mode menu is re-greyed each time, just before it opens, so its enabled state follows the
    // connection.
    if (const int command = m_RunPopup(*m_ModeMenu, MenuPopupPoint(m_ModeButton)))
        RunCommand(command);
}

void CProgramMenus::OnSystemMenuButton() {
    if (const int command = m_RunPopup(*m_SystemMenu, MenuPopupPoint(m_SystemButton)))
        RunCommand(command);
}

// ---------------------------------------------------------------------------
// Language
// ---------------------------------------------------------------------------

QString CProgramMenus::LanguageItemText(bool chinese, bool chineseSystem) {
    if (chinese) return QStringLiteral("English");
    // For example, English in use gives "Chinese", or "中文" on a Chinese (China) system; Chinese in
    // use always gives "English".
    return chineseSystem ? QStringLiteral("中文") : QStringLiteral("Chinese");
}

void CProgramMenus::ApplyLanguage() {
    const bool cn = g_LanguageFlag.load() != 0;
    for (const MenuText& t : kMenuTexts) {
        const char* text = cn ? t.cn : t.en;
        if (text) RenameItem(m_ModeMenu, m_SystemMenu, t.command, QString::fromUtf8(text));
    }
    RenameItem(m_ModeMenu, m_SystemMenu, kCmdLanguage, LanguageItemText(cn, IsChineseSystem()));
    const unsigned* looks = cn ? kSystemButtonCn : kSystemButtonEn;
    // Six states are set, and the hover image is used for every state except the first.
    m_SystemDialogButton->SetBitmaps(looks[0], looks[1], looks[1], looks[1], looks[1], looks[1]);
}

// ---------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------

bool CProgramMenus::RunCommand(int id) {
    switch (id) {
    case kCmdLoadDevicePreset:
    case kCmdSaveDevicePreset:
    case kCmdDeleteDevicePreset:
        // Their items are gone; the commands still open the machine-preset dialog.
        m_Presets.OpenMachinePresetDialog(id - kCmdLoadDevicePreset);
        return true;
    case kCmdLoadPresetFile:
    case kCmdLoadAllPresetsFile:
    case kCmdSavePresetFile:
    case kCmdSaveAllPresetsFile:
        // The presets feature decides whether it handled the file command.
        return m_Presets.OnFileCommand(id);
    case kCmdFirmwareUpdate:
        m_Firmware.OnUpdateCommand();
        return true;
    case kCmdAdvanced:
        m_System.OnAdvancedCommand();
        return true;
    case kCmdLanguage:
        m_Host.ToggleLanguage();
        return true;
    case kCmdHelp:
        OnHelpCommand();
        return true;
    case kCmdAbout:
        OnAboutCommand();
        return true;
    case kCmdFactoryReset:
        m_System.OnFactoryResetCommand();
        return true;
    case kCmdPlayerVolume:
        return true; // its item is gone; the command does nothing
    case kCmdDefaultSource:
        m_System.OnDefaultSourceCommand();
        return true;
    case kCmdSourcePresets:
        m_System.OnSourcePresetCommand();
        return true;
    case kCmdSourceVolumes:
        m_System.OnSourceVolumeCommand();
        return true;
    default:
        return false;
    }
}

const std::string& CProgramMenus::HelpFile() const {
    // The language is read at each call, so a toggle takes effect at the next help request.
    return g_LanguageFlag.load() ? m_HelpFileCn : m_HelpFileEn;
}

void CProgramMenus::SetHelpFolder(const std::string& folder) {
    m_HelpFileCn = folder + "/CH_Help.chm";
    m_HelpFileEn = folder + "/EN_Help.chm";
}

void CProgramMenus::OnHelpCommand() {
    // When the desktop handler opens the file, no message is shown.
    if (platform::OpenWithDesktop(QString::fromStdString(HelpFile()))) return;
    CMessageBox box(QString::fromUtf8(kHelpMissingText.Pick()), kQuitOnly,
                    QString::fromUtf8(kHelpCaption.Pick()), 0, &m_Owner);
    box.DoModal();
}

void CProgramMenus::OnAboutCommand() {
    CVersionWindow dialog(&m_Owner);
    ctl::RunModal(dialog);
}
