// The main view: everything inside the main window. It owns the pages of
// its page area, the level bar, the twelve output strips, the top bar
// (TopBar.h) and the device session (the link engine, the connection and the
// transfers, link/DeviceSession.h), lays them out, switches
// pages, drags the borderless main window, and on its close button stops the
// link before the window goes. 300 ms after its initial update the
// connection feature posts it the first connection attempt (WM_FIRST_CONNECT).
//
// Its link operations keep their names as a facade over the session; the
// session does the work without a widget. The connect button, what the user
// sees of the connection and the transfers, the link's life cycle, and what
// happens when the device's data arrives are the connection feature's
// (Connection()); what the window then shows is DeviceData()'s.
#pragma once

#include "model/DeviceLock.h"
#include "model/Globals.h"
#include "model/LinkKeys.h"

#include "features/connection/ConnectionFeature.h"
#include "app/DeviceDataDisplay.h"
#include "features/firmware/FirmwareFeature.h"
#include "features/outputs/OutputsFeature.h"
#include "features/presets/LockFeature.h"
#include "features/presets/PresetsFeature.h"
#include "features/sources/SourcesFeature.h"
#include "features/system/ProgramMenus.h"
#include "features/system/SystemFeature.h"
#include "app/TopBar.h"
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
#include "platform/TimerMap.h"
#include "platform/ViewNotify.h"
#include "model/ThreadRole.h"

#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <map>
#include <memory>
#include <string>

class CKTV_Data;
class CKTV_OutData;
class CLumaraDoc;
class CPositionButtons;
class QMenu;

class CLumaraView : public platform::MessageTarget<QWidget>,
                    public IPageSender,
                    public IViewMessages,
                    private ILockHost,
                    private IPresetsHost,
                    private ISystemHost,
                    private IMenuHost,
                    private IDeviceDataWindow,
                    private IOutputsHost,
                    private ISourcesHost,
                    private ITopBarHost {
public:
    // The master volume word: 0..66 (60 is 0 dB); any other word shows as 60.
    static constexpr int kMasterVolumeMax = 66;
    static constexpr int kMasterVolumeFallback = 60;
    static bool IsMasterVolume(int word) { return word >= 0 && word <= kMasterVolumeMax; }
    // Places of the strips and the level bar.
    static constexpr int kStripCount = 12;
    static constexpr int kVisibleStrips = 10;
    static QRect StripRect(int i) { return QRect(128 * i + 15, 67, 99, 47); }
    static QRect LevelBarRect() { return QRect(830, 29, 438, 31); }

    CLumaraView(CLumaraDoc& doc, platform::SettingsStore& settings, const LinkEnvironment& env,
                QWidget* parent = nullptr);
    ~CLumaraView() override;

    // Builds and lays out everything, restores the settings and has the
    // connection start its first-connection timer.
    void OnInitialUpdate();
    void LayoutControls();

    // page 0..2; leaveOld: the old page's button goes off first.
    void SelectPage(int page, bool leaveOld) override;

    // Applies the language (toggle: switch it first) to the view's own
    // pictures and texts and to the windows it holds.
    void SwitchLanguage(bool toggle);
    void ApplyLanguage() override;

    // The level bar shows the master volume (a word outside 0..66 as 60).
    void RefreshMasterControls() override;
    void StartEditGuardTimer() override;
    void RefreshTitleAndPaths();
    void InitFileDialogPaths();

    // ---- the link engine (the session's) ------------------------------------
    // The view's connected flag: a link is open and the worker runs.
    bool IsConnected() override { return m_Session.IsConnected(); }

    // ---- timers (the program's ids; the connection's are in ConnectionFeature.h)
    platform::TimerMap& Timers() { return m_Timers; }

    // WM_DESTROY (also run by the destructor): stops the timers and the
    // link and closes the view's own windows.
    void OnDestroy();
    // Button 2773: closes the windows of the view, stops the link and
    // closes the main window.
    void OnCloseButton() override;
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

    // ---- what the window shows of the device's data (DeviceDataDisplay.h) ----
    CDeviceDataDisplay& DeviceData() { return m_DeviceData; }
    bool RefreshAllPages() override { return m_DeviceData.RefreshAllPages(); }
    void ApplyMapFromDevice(int keepLink) override { m_DeviceData.ApplyMapFromDevice(keepLink); }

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
    void ShowMixPage(int unused, bool mix) override;
    // WM_SETTINGCHANGE: the work area (47) or any setting (0) changed.
    void OnSettingChange(int setting);

    // ---- the mix page (ViewMixPage.cpp) ------------------------------------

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

    // ---- preset lock (LockFeature.h) -----------------------------------------
    CLockFeature& Lock() { return m_Lock; }

    // ---- what the output page asks -------------------------------------------

    // ---- the menus, the system dialogs and resets (features/system) --------
    CProgramMenus& Menus() { return m_Menus; }
    CSystemFeature& System() { return m_System; }

    // ---- members others reach ----------------------------------------------
    CKTV_Data* Data() const { return m_Data; }
    CDeviceSession& Session() { return m_Session; }
    platform::ViewSettings& Settings() { return m_ViewSettings; }
    COutputPage* OutputPage() const { return m_OutputPage; }
    CMixPage* MixPage() const { return m_MixPage; }
    CViewPage* LockPanel() const { return m_LockPanel; }
    CLevelBarBase* LevelBar() const { return m_LevelBar; }
    CStripBase* Strip(int i) const { return i >= 0 && i < kStripCount ? m_Strips[i] : nullptr; }
    CPositionButtons* PositionButtons() const override { return m_PositionButtons; }
    // The top bar's controls (TopBar.h).
    CTopBar& TopBar() { return m_TopBar; }
    QRect DragRect() const { return m_DragRect; }
    bool IsClosing() const { return m_Closing != 0; }
    const std::string& ProgramFolder() const { return m_ProgramFolder; }
    const std::string& FileDialogPath(int i) const { return m_FileDialogPaths[i]; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The pages shown after a load: the lock panel, or the output or mix page.
    void ShowPagesForLockState() override;
    void RepaintView() override { update(); }
    QWidget* DialogParent() override { return window(); }
    QWidget* FileDialogParent() override { return this; }
    void PostLockStateAfterFileLoad() override;
    bool ToggleConnection() override { return m_Connection.ToggleConnection(); }
    void SelectSource(int source, int send) override { m_Sources.SelectSource(source, send); }
    IMixPageView* MixPageWindow() override { return m_MixPage; }
    // What the outputs ask of the window.
    void RepaintStripArea(int output) override;
    void PostSelectOutput(int output) override;
    // Enter, Escape and Tab anywhere in the view (the view's key filter).
    bool PreTranslateKey(QWidget* target, QKeyEvent* key);
    void DestroyOwnedWindows();

    CLumaraDoc& m_Doc;
    CKTV_Data* m_Data = nullptr;
    platform::SettingsStore& m_Store;
    platform::ViewSettings m_ViewSettings;

    // The pages cover most of it: kept only where it shows.
    skin::PartedPixmap m_Background{284, 285};
    QRect m_StripRects[kStripCount];

    // Pages, level bar and strips.
    COutputPage* m_OutputPage = nullptr;
    CViewPage* m_LockPanel = nullptr;
    CMixPage* m_MixPage = nullptr;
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
    CDeviceDataDisplay m_DeviceData{
        *this, m_Session, *m_Data, {m_Lock, m_System, m_Outputs, m_Sources, m_Presets}};
    CConnectionFeature m_Connection{m_DeviceData, m_Session, *m_Data, m_Timers};
    CPresetsFeature m_Presets{*this, m_Session, *m_Data, m_Doc, m_ViewSettings, m_Lock};
    COutputsFeature m_Outputs{*this, m_Session, *m_Data};
    CSourcesFeature m_Sources{*this};

    std::string m_ProgramFolder;
    std::string m_FileDialogPaths[6];
    int m_Closing = 0;

    QRect m_DragRect;
    bool m_Dragging = false;
    QPoint m_DragStart;

    platform::TimerMap m_Timers;

    // The menus' way to the preset commands and the language.
    bool RunFileCommand(int id) override { return m_Presets.OnFileCommand(id); }
    void OpenDevicePresets(int mode) override { m_Presets.OpenMachinePresetDialog(mode); }
    void ToggleLanguage() override { SwitchLanguage(true); }
    CSystemFeature m_System{*this,
                            {*this, m_Outputs, m_Outputs, m_Connection, m_Session, m_ViewSettings},
                            *this,
                            *m_Data};
    CProgramMenus m_Menus{*this, *this, m_System, m_Firmware};
    CTopBar m_TopBar{
        *this,
        *this,
        {m_Connection, m_Lock, m_Presets, m_System, m_Menus, m_Sources, m_Outputs, m_Session}};
};

// The main view for the pages and dialogs.
extern UiThreadOnly<CLumaraView*> g_ActiveView;
extern UiThreadOnly<CKTVCommand*> g_CommandEngine;
extern UiThreadOnly<std::string> g_StartDirectory;
