// The main view: everything inside the main window. It owns the pages of
// its page area, the level bar, the twelve output strips, the buttons of the
// top bar and the device session (the link engine, the connection and the
// transfers, link/DeviceSession.h), lays them out from template 101, switches
// pages, drags the borderless main window, and on its close button stops the
// link before the window goes. 300 ms after its initial update it posts
// itself the first connection attempt (WM_FIRST_CONNECT).
//
// Its link operations keep their names as a facade over the session; the
// session does the work without a widget. The connect button, what the user
// sees of the connection and the transfers, and what happens when the
// device's data arrives are the connection feature's (Connection()).
#pragma once

#include "model/DeviceLock.h"
#include "model/Globals.h"
#include "model/LinkKeys.h"

#include "features/connection/ConnectionFeature.h"
#include "features/firmware/FirmwareFeature.h"
#include "features/outputs/OutputsFeature.h"
#include "features/presets/LockFeature.h"
#include "features/presets/PresetsFeature.h"
#include "features/sources/SourcesFeature.h"
#include "features/system/ProgramMenus.h"
#include "features/system/SystemFeature.h"
#include "app/ViewPages.h"
#include "controls/StateButton.h"
#include "controls/DropListButton.h"
#include "controls/LinkIndicator.h"
#include "controls/SkinTabCtrl.h"
#include "controls/PictureButton.h"
#include "link/DeviceSession.h"
#include "platform/Message.h"
#include "platform/Settings.h"
#include "platform/Skin.h"
#include "platform/StoredSettingsGroup.h"
#include "platform/ViewNotify.h"
#include "model/ThreadRole.h"

#include <QFont>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <map>
#include <memory>
#include <string>

class CGradientProgressCtrl;
class CKTV_Data;
class CKTV_OutData;
class CLumaraDoc;
class CPositionButtons;
class QLineEdit;
class QMenu;

class CLumaraView : public platform::MessageTarget<QWidget>,
                    public IPageSender,
                    public IViewMessages,
                    private ILockHost,
                    private IPresetsHost,
                    private ISystemHost,
                    private IMenuHost,
                    private IConnectionHost,
                    private IOutputsHost,
                    private ISourcesHost {
public:
    // Controls of template 101.
    enum : int {
        IDC_CONNECT = 1413,
        IDC_TAB = 1368,
        IDC_MODE_MENU = 8801,
        IDC_SYSTEM_DIALOG = 8803,
        IDC_REPORT = 8804,
        IDC_PROGRESS = 1414,
        IDC_PRESET_EDIT = 1002,
        IDC_SYSTEM_MENU = 8802,
        IDC_MODE_PAGE0 = 2066, // ... 2069: output-mode pages 0 to 3
        IDC_PAGE1 = 2561,
        IDC_PAGE0 = 2562,
        IDC_PAGE2 = 2563,
        IDC_PRESET_NAME = 2770,
        IDC_MINIMISE = 2772,
        IDC_CLOSE = 2773,
        IDC_LINK_STATUS = 2776,
        IDC_SCENE_SLOT1 = 2819, // hidden: the first of the scene picker's slot ids
        IDC_LOCK = 1415,
        IDC_MIX_TOGGLE = 2823,
        IDC_BRIDGE = 4700,
        IDC_LR_LINK = 4701,
        IDC_MAP_RESET = 4702,
        IDC_SCENE_LOAD = 4703,
        IDC_SCENE_STORE = 4704,
        IDC_INPUT_SOURCE = 4705,
        IDC_MIX_SOURCE = 4706,
        IDC_MIX_WARNING = 2821,
    };
    // Timers.
    static constexpr int kLinkTimer = 1;
    static constexpr int kFirstConnectTimer = 1024;
    static constexpr int kFirstConnectMs = 300;
    static constexpr int kEditGuardTimer = 9999;
    static constexpr int kEditGuardMs = 1000;
    // The master volume word: 0..66 (60 is 0 dB); any other word shows as 60.
    static constexpr int kMasterVolumeMax = 66;
    static constexpr int kMasterVolumeFallback = 60;
    static bool IsMasterVolume(int word) { return word >= 0 && word <= kMasterVolumeMax; }
    // Places of the strips and the level bar.
    static constexpr int kStripCount = 12;
    static constexpr int kVisibleStrips = 10;
    static QRect StripRect(int i) { return QRect(128 * i + 15, 67, 99, 47); }
    static QRect LevelBarRect() { return QRect(830, 29, 438, 31); }
    // A control's place in pixels, from template 101; empty for an unknown id.
    static QRect TemplateRect(int id);

    CLumaraView(CLumaraDoc& doc, platform::SettingsStore& settings, const LinkEnvironment& env,
                QWidget* parent = nullptr);
    ~CLumaraView() override;

    // Builds and lays out everything, restores the settings and starts the
    // first-connection timer.
    void OnInitialUpdate();
    void LayoutControls();

    // page 0..2; leaveOld: the old page's button goes off first.
    void SelectPage(int page, bool leaveOld);
    // Button handlers of the page buttons and of WM_SELECT_PAGE2.
    void OnPageButton(int page);

    // Applies the language (toggle: switch it first) to the view's own
    // pictures and texts and to the windows it holds.
    void SwitchLanguage(bool toggle);
    void ApplyLanguage() override;

    // Output-mode page buttons: set 0 unchecks the current page's button;
    // otherwise a different page becomes current.
    void SetModePage(int page, int set);
    // The level bar shows the master volume (a word outside 0..66 as 60).
    void RefreshMasterControls();
    void StartEditGuardTimer() override;
    void RefreshTitleAndPaths();
    void InitFileDialogPaths();

    // ---- the link engine (the session's) ------------------------------------
    // Ends the worker; with release also resets the link state and restarts
    // the probe.
    virtual void StopIo(bool release);
    // The view's connected flag: a link is open and the worker runs.
    bool IsConnected() override { return m_Session.IsConnected(); }
    // Removes this copy's mark on the device in use.
    virtual void UnmarkUsbDevice();
    // Watches USB arrival and removal; events reach the session's USB link on this thread.
    void RegisterHidNotification();
    virtual void StopProbe(bool keep);

    // ---- timers (the program's ids) ----------------------------------------
    void SetTimer(int id, int ms);
    void KillTimer(int id);
    bool HasTimer(int id) const { return m_Timers.count(id) != 0; }
    virtual void OnTimer(int id);

    // WM_DESTROY (also run by the destructor): stops the timers and the
    // link and closes the view's own windows.
    void OnDestroy();
    // Button 2772: minimises the main window.
    void OnMinimise();
    // Button 2773: closes the windows of the view, stops the link and
    // closes the main window.
    void OnCloseButton();
    // Pages 0..2 and the key filter's view of the current page.
    int CurrentPage() const;

    LRESULT WindowProc(unsigned msg, WPARAM wParam, LPARAM lParam) override;

    // ---- the connection (ConnectionFeature.h) -------------------------------
    // The connect button 1413, the link status, the transfer window, the
    // transfers and the device's data as it arrives.
    CConnectionFeature& Connection() { return m_Connection; }

    // ---- command senders for the pages (the session's) ---------------------
    void SendCommand(int record, int index) override { m_Session.SendCommand(record, index); }
    void RequestDataResync() override { m_Session.RequestDataResync(); }

    // ---- what the window shows of the device's data (ViewDeviceData.cpp) ----
    bool RefreshAllPages() override;
    void ApplyMapFromDevice(int keepLink) override;
    void SelectModePage(int page);

    // ---- the outputs (OutputsFeature.h) -------------------------------------
    // The strips, levels, speaker types, the master volume, the output
    // equaliser and the left/right link.
    COutputsFeature& Outputs() { return m_Outputs; }
    void SelectOutput(int output) { m_Outputs.SelectOutput(output); }
    void ApplyMixPresetForType(int output, int type) override {
        m_Outputs.ApplyMixPresetForType(output, type);
    }
    void RebuildLinks() override { m_Outputs.RebuildLinks(); }

    // ---- pages, mode pages, equaliser copies (ViewOutputs.cpp) ---------------
    // Button 2823: the output page or the mix page in front.
    void OnPageToggle();
    void ShowMixPage(int unused, bool mix);
    // Buttons 2066..2069: a mode page is chosen and sent.
    void OnModePageButton(int page);
    // WM_SETTINGCHANGE: the work area (47) or any setting (0) changed.
    void OnSettingChange(int setting);

    // ---- the mix page (ViewMixPage.cpp) ------------------------------------
    // A speaker type's mix levels into an output, range-checked.
    void OnApplyMixPreset(int output, int type);
    CStateButton* MixToggle() const { return m_MixToggle; }

    // ---- the input page and the level and delay page (ViewInputPages.cpp) --
    void FlushViewMessages() override;

    // ---- the source lists and the bridge button (SourcesFeature.h) -----------
    CSourcesFeature& Sources() { return m_Sources; }

    // ---- device preset transfer (the session's) ------------------------------
    // The transfers that pack the model's texts say what a field could not
    // hold once the lock is released.
    void SendPresetToDevice(int preset, bool fromModel) override;
    void SendAllPresetsToDevice() override { m_Connection.SendAllPresetsToDevice(); }
    void LoadDevicePreset(int preset) { m_Session.LoadDevicePreset(preset); }

    // ---- firmware update (FirmwareFeature.h) ---------------------------------
    CFirmwareFeature& Firmware() { return m_Firmware; }

    // ---- preset names, scenes and preset files (PresetsFeature.h) -------------
    CPresetsFeature& Presets() { return m_Presets; }
    QLineEdit* PresetNameEdit() const { return m_PresetNameEdit; }

    // ---- preset lock (LockFeature.h) -----------------------------------------
    CLockFeature& Lock() { return m_Lock; }

    // ---- what the output page asks -------------------------------------------
    void PostViewMessage(unsigned msg, WPARAM wParam, LPARAM lParam) override {
        PostMessage(msg, wParam, lParam);
    }

    // ---- the menus, the system dialogs and resets (features/system) --------
    CProgramMenus& Menus() { return m_Menus; }
    CSystemFeature& System() { return m_System; }

    // ---- members others reach ----------------------------------------------
    CKTV_Data* Data() const { return m_Data; }
    CDeviceSession& Session() { return m_Session; }
    platform::ViewSettings& Settings() { return m_ViewSettings; }
    CViewPage* OutputPage() const { return m_OutputPage; }
    CViewPage* MixPage() const { return m_MixPage; }
    CViewPage* LockPanel() const { return m_LockPanel; }
    CLevelBarBase* LevelBar() const { return m_LevelBar; }
    CStripBase* Strip(int i) const { return i >= 0 && i < kStripCount ? m_Strips[i] : nullptr; }
    CPositionButtons* PositionButtons() const override { return m_PositionButtons; }
    QWidget* PageArea() const { return m_Tab; }
    CStateButton* PageButton(int page) const;
    CStateButton* StateButton(int id) const;
    CPictureButton* ModeButton(int page) const {
        return page >= 0 && page < 4 ? m_ModeButtons[page] : nullptr;
    }
    CDropListButton* InputSourceList() const { return m_InputSourceList; }
    CDropListButton* MixSourceList() const { return m_MixSourceList; }
    CLinkStateText* LinkStatus() const { return m_LinkStatus; }
    CPictureButton* ConnectButton() const { return m_ConnectButton; }
    CGradientProgressCtrl* Progress() const { return m_Progress; }
    QRect DragRect() const { return m_DragRect; }
    bool IsClosing() const { return m_Closing != 0; }
    const std::string& ProgramFolder() const { return m_ProgramFolder; }
    const std::string& FileDialogPath(int i) const { return m_FileDialogPaths[i]; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    // The pages shown after a load: the lock panel, or the output or mix page.
    void ShowPagesForLockState() override;
    void RepaintView() override { update(); }
    QWidget* DialogParent() override { return window(); }
    // What the connection asks of the window (ViewDeviceData.cpp).
    void FollowLinkState() override;
    void ShowImageLockState() override;
    void RefreshAfterLoad() override;
    void ShowLoadedSettings() override;
    void WriteReadPresets() override;
    void ShowMapCaptions(int first, int last) override;
    void ShowMapLinksAndSource() override;
    void ShowDeviceStatus(bool source, bool volumes, bool mixSource) override;
    QWidget* FileDialogParent() override { return this; }
    void PostLockStateAfterFileLoad() override;
    bool ToggleConnection() override { return m_Connection.ToggleConnection(); }
    void SelectSource(int source, int send) override { m_Sources.SelectSource(source, send); }
    CViewPage* MixPageWindow() override { return m_MixPage; }
    // The output page's controls and the position buttons from the model.
    bool RefreshOutputPage();
    // The messages of the strips, the level bar and the pages;
    // the top bar's buttons. False for one that is not theirs.
    bool OnStripMessage(unsigned msg, WPARAM wParam, LPARAM lParam);
    bool OnTopBarCommand(int id);
    // What the outputs ask of the window.
    void RepaintStripArea(int output) override;
    void PostSelectOutput(int output) override;
    // Enter, Escape and Tab anywhere in the view (the view's key filter).
    bool PreTranslateKey(QWidget* target, QKeyEvent* key);
    // Stops the link, releases the device's mark and ends the probe.
    void ShutDownLink();
    void DestroyOwnedWindows();

    CLumaraDoc& m_Doc;
    CKTV_Data* m_Data = nullptr;
    platform::SettingsStore& m_Store;
    platform::ViewSettings m_ViewSettings;

    // Top bar and template controls, in template order.
    CPictureButton* m_ConnectButton = nullptr;
    CSkinTabCtrl* m_Tab = nullptr;
    CPictureButton* m_ModeMenuButton = nullptr;
    CPictureButton* m_SystemDialogButton = nullptr;
    CPictureButton* m_ReportButton = nullptr;
    CGradientProgressCtrl* m_Progress = nullptr;
    QLineEdit* m_PresetNameEdit = nullptr;
    CPictureButton* m_SystemMenuButton = nullptr;
    CPictureButton* m_ModeButtons[4] = {};
    CStateButton* m_PageButtons[3] = {}; // pages 0, 1, 2 (2562, 2561, 2563)
    CStateButton* m_PresetNameButton = nullptr;
    CStateButton* m_MinimiseButton = nullptr;
    CStateButton* m_CloseButton = nullptr;
    CLinkStateText* m_LinkStatus = nullptr;
    CStateButton* m_SceneSlot1 = nullptr; // hidden
    CStateButton* m_LockButton = nullptr;
    CStateButton* m_MixToggle = nullptr;
    CStateButton* m_BridgeButton = nullptr;
    CStateButton* m_LRLinkButton = nullptr;
    CStateButton* m_MapResetButton = nullptr;
    CStateButton* m_SceneLoadButton = nullptr;
    CStateButton* m_SceneStoreButton = nullptr;
    CDropListButton* m_InputSourceList = nullptr;
    CDropListButton* m_MixSourceList = nullptr;
    CStateButton* m_MixWarning = nullptr;
    std::map<int, CStateButton*> m_StateButtons; // by control id

    // The pages cover most of it: kept only where it shows.
    skin::PartedPixmap m_Background{284, 285};
    QRect m_StripRects[kStripCount];

    // Pages, level bar and strips.
    CViewPage* m_OutputPage = nullptr;
    CViewPage* m_LockPanel = nullptr;
    CViewPage* m_MixPage = nullptr;
    CLevelBarBase* m_LevelBar = nullptr;
    CStripBase* m_Strips[kStripCount] = {};
    CPositionButtons* m_PositionButtons = nullptr; // on the output page

    // The device session. The engine's messages reach this view through
    // m_Notify; the session's relay holds a synchronous one from the worker
    // until this thread drains it.
    platform::QtViewNotify m_Notify;
    platform::StoredSettingsGroup m_UsbMarks;
    CDeviceSession m_Session;
    CFirmwareFeature m_Firmware{m_Session, m_ViewSettings};
    CLockFeature m_Lock{*this, *m_Data};
    CConnectionFeature m_Connection{*this, m_Session, *m_Data};
    CPresetsFeature m_Presets{*this, m_Session, *m_Data, m_Doc, m_ViewSettings, m_Lock};
    COutputsFeature m_Outputs{*this, m_Session, *m_Data};
    CSourcesFeature m_Sources{*this};

    std::string m_ProgramFolder;
    std::string m_FileDialogPaths[6];
    QFont m_EditFont;
    QFont m_BoldEditFont;
    int m_Closing = 0;
    bool m_LinkShutDown = false;

    QRect m_DragRect;
    bool m_Dragging = false;
    QPoint m_DragStart;

    std::map<int, int> m_Timers; // program id -> Qt timer id

    // The menus' way to the preset commands and the language.
    bool RunFileCommand(int id) override { return m_Presets.OnFileCommand(id); }
    void OpenDevicePresets(int mode) override { m_Presets.OpenMachinePresetDialog(mode); }
    void ToggleLanguage() override { SwitchLanguage(true); }
    CSystemFeature m_System{*this,
                            {*this, m_Outputs, m_Outputs, m_Connection, m_Session, m_ViewSettings},
                            *this,
                            *m_Data};
    CProgramMenus m_Menus{*this, *this, m_System, m_Firmware};
};

// The main view for the pages and dialogs.
extern UiThreadOnly<CLumaraView*> g_ActiveView;
extern UiThreadOnly<CKTVCommand*> g_CommandEngine;
extern UiThreadOnly<std::string> g_StartDirectory;
