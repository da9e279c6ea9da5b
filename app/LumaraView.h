// The main view: everything inside the main window, composed of its parts.
// It owns the pages of its page area, the row of the level bar and the output
// strips (StripRow.h), the top bar (TopBar.h), the device session (the link
// engine, link/DeviceSession.h) and the features, which it hands to one
// another; it switches pages, applies the language, has the borderless main
// window dragged (WindowDrag.h) and the keys filtered (ViewKeyFilter.h), and
// on its close button stops the link before the window goes. 300 ms after its
// initial update the connection feature makes the first connection attempt.
//
// The connect button, what the user sees of the connection and the
// transfers, the link's life cycle, and what happens when the device's data
// arrives are the connection feature's (Connection()); what the features then
// show is DeviceData()'s, every page shown again from the model ShownPages()'s.
#pragma once

#include "app/BuildOrder.h"
#include "app/DeviceDataDisplay.h"
#include "app/ShownPages.h"
#include "app/StripRow.h"
#include "app/TopBar.h"
#include "app/ViewKeyFilter.h"
#include "app/ViewPages.h"
#include "app/WindowDrag.h"
#include "controls/DropListButton.h"
#include "controls/LinkIndicator.h"
#include "controls/PictureButton.h"
#include "controls/SkinTabCtrl.h"
#include "controls/StateButton.h"
#include "features/connection/ConnectionFeature.h"
#include "features/firmware/FirmwareFeature.h"
#include "features/inputs/InputsFeature.h"
#include "features/outputs/OutputsFeature.h"
#include "features/presets/LockFeature.h"
#include "features/presets/PresetsFeature.h"
#include "features/sources/SourcesFeature.h"
#include "features/system/ProgramMenus.h"
#include "features/system/SystemFeature.h"
#include "link/DeviceSession.h"
#include "link/SessionHost.h"
#include "platform/Message.h"
#include "platform/Settings.h"
#include "platform/Skin.h"
#include "platform/StoredSettingsGroup.h"
#include "platform/TimerMap.h"
#include "platform/ViewNotify.h"

#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <map>
#include <memory>
#include <string>

class CPresetModel;
class COutputChannel;
class CLumaraDoc;
class CPositionButtons;
class QMenu;

class CLumaraView : public platform::MessageTarget<QWidget>,
                    public IPageSender,
                    public IViewMessages,
                    private ILockHost,
                    private IPresetsHost,
                    private IMenuHost,
                    private ITopBarHost {
public:
    CLumaraView(CLumaraDoc& doc, platform::SettingsStore& settings, const LinkEnvironment& env,
                QWidget* parent = nullptr);
    ~CLumaraView() override;

    // Builds and lays out everything, restores the settings and has the
    // connection start its first-connection timer.
    void OnInitialUpdate();

    // page 0..2; leaveOld: the old page's button goes off first.
    void SelectPage(int page, bool leaveOld) override;
    // The page chosen last (1, the output page, at start).
    int CurrentPage() const override { return m_CurrentPage; }
    // The lock panel, or the output page or the mix page (mix) in front.
    void ShowMixPage(bool mix) override;

    // Applies the language (toggle: switch it first) to the view's own
    // pictures and texts and to the windows it holds.
    void SwitchLanguage(bool toggle);
    void ApplyLanguage() override;

    // The link as the pages see it: the session's, and the connection's edit guard.
    bool IsConnected() override { return m_Session.Link().IsConnected(); }
    void SendCommand(int record, int index) override {
        m_Session.Edits().SendCommand(record, index);
    }
    void RequestDataResync() override { m_Session.Edits().RequestDataResync(); }
    void StartEditGuardTimer() override;
    void FlushViewMessages() override;

    // The program's timers (the connection's ids are in ConnectionFeature.h).
    platform::TimerMap& Timers() { return m_Timers; }

    // WM_DESTROY (also run by the destructor): stops the timers and the
    // link and closes the view's own windows.
    void OnDestroy();
    // Button 2773: closes the windows of the view, stops the link and
    // closes the main window.
    void OnCloseButton() override;

    // The desktop's work area changed: the main window's title again.
    void OnWorkAreaChanged();

    LRESULT WindowProc(unsigned msg, WPARAM wParam, LPARAM lParam) override;

    // The parts, for the program's windows, the tests and the gallery.
    CConnectionFeature& Connection() { return m_Connection; }
    CDeviceDataDisplay& DeviceData() { return m_DeviceData; }
    CShownPages& ShownPages() { return m_ShownPages; }
    COutputsFeature& Outputs() { return m_Outputs; }
    CInputsFeature& Inputs() { return m_Inputs; }
    CSourcesFeature& Sources() { return m_Sources; }
    CFirmwareFeature& Firmware() { return m_Firmware; }
    CPresetsFeature& Presets() { return m_Presets; }
    CLockFeature& Lock() { return m_Lock; }
    CProgramMenus& Menus() { return m_Menus; }
    CSystemFeature& System() { return m_System; }
    CPresetModel* Data() const { return m_Data; }
    platform::ViewSettings& Settings() { return m_ViewSettings; }
    COutputPage* OutputPage() const { return m_OutputPage; }
    CMixPage* MixPage() const { return m_MixPage; }
    CViewPage* LockPanel() const { return m_LockPanel; }
    CStripRow& StripRow() { return m_StripRow; }
    CTopBar& TopBar() { return m_TopBar; }
    const CWindowDrag& WindowDrag() const { return m_WindowDrag; }
    bool IsClosing() const { return m_Closing != 0; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The session is the view's own: tests and tools reach it through
    // tests/app/ViewSeam.h.
    friend class ViewSeam;

    // The top bar's controls, the pages, the strip row and the hidden windows.
    void LayoutControls();
    // The pages shown after a load: the lock panel, or the output or mix page.
    void ShowPagesForLockState() override;
    void ToggleLanguage() override { SwitchLanguage(true); }
    void DestroyOwnedWindows();
    // Asks this thread to deliver what the session's relay holds, soon.
    void WakeForRelay();

    CLumaraDoc& m_Doc;
    CPresetModel* m_Data = nullptr;
    const LinkEnvironment m_LinkEnvironment; // what the session below talks to

    // The pages cover most of it: kept only where it shows.
    skin::PartedPixmap m_Background{284, 285};

    COutputPage* m_OutputPage = nullptr;
    CViewPage* m_LockPanel = nullptr;
    CMixPage* m_MixPage = nullptr;
    CPositionButtons* m_PositionButtons = nullptr; // on the output page
    int m_Closing = 0;
    int m_CurrentPage = 1; // 0..2, as the top bar's page buttons

    // The view's parts and the features, wired here in the one place: each
    // is built after what it is handed and destroyed before it, which the
    // compiler checks (BuildOrder.h). The session's host, the connection,
    // comes later and is set and cleared by the view.
    Declared<platform::ViewSettings, __LINE__> m_ViewSettings;
    Declared<CStripRow, __LINE__> m_StripRow{*this};
    CWindowDrag m_WindowDrag{*this};
    CViewKeyFilter m_KeyFilter{*this, m_CurrentPage};
    // The program's timers (the connection's ids are in ConnectionFeature.h).
    Declared<platform::TimerMap, __LINE__> m_Timers;
    // The device session. The engine's messages reach this view through
    // m_Notify; the session's relay holds a synchronous one from the worker
    // until this thread drains it.
    Declared<platform::QtViewNotify, __LINE__> m_Notify{this};
    Declared<platform::StoredSettingsGroup, __LINE__> m_UsbMarks;
    Declared<CDeviceSession, __LINE__> m_Session{*m_Data, Built<__LINE__>(m_UsbMarks),
                                                 Built<__LINE__>(m_Notify),
                                                 [this] { WakeForRelay(); }, m_LinkEnvironment};
    // Each feature holds the session's faces it uses, and no other.
    Declared<CFirmwareFeature, __LINE__> m_Firmware{Built<__LINE__>(m_Session).Firmware(),
                                                    Built<__LINE__>(m_Session).Finder(),
                                                    Built<__LINE__>(m_ViewSettings)};
    Declared<CShownPages, __LINE__> m_ShownPages{Built<__LINE__>(m_StripRow), *m_Data};
    Declared<COutputsFeature, __LINE__> m_Outputs{Built<__LINE__>(m_ShownPages),
                                                  {Built<__LINE__>(m_Session).Edits(),
                                                   Built<__LINE__>(m_Session).Transfers(),
                                                   Built<__LINE__>(m_Session).Steps()},
                                                  *m_Data};
    Declared<CInputsFeature, __LINE__> m_Inputs{Built<__LINE__>(m_Session).Steps(), *m_Data};
    Declared<CSourcesFeature, __LINE__> m_Sources{*this, Built<__LINE__>(m_Outputs), *m_Data};
    Declared<CLockFeature, __LINE__> m_Lock{*this,
                                            *this,
                                            *m_Data,
                                            Built<__LINE__>(m_ShownPages),
                                            Built<__LINE__>(m_Outputs),
                                            Built<__LINE__>(m_Session).Steps()};
    Declared<CSystemFeature, __LINE__> m_System{
        {*this, Built<__LINE__>(m_Outputs), Built<__LINE__>(m_Session).Edits(),
         Built<__LINE__>(m_Session).UserMaster(), Built<__LINE__>(m_Session).Finder(),
         Built<__LINE__>(m_ViewSettings)},
        *this,
        *m_Data};
    Declared<CDeviceDataDisplay, __LINE__> m_DeviceData{
        Built<__LINE__>(m_StripRow),
        Built<__LINE__>(m_ShownPages),
        {Built<__LINE__>(m_Lock), Built<__LINE__>(m_System), Built<__LINE__>(m_Outputs),
         Built<__LINE__>(m_Sources)}};
    Declared<CConnectionFeature, __LINE__> m_Connection{
        Built<__LINE__>(m_DeviceData),
        {Built<__LINE__>(m_Session).Link(), Built<__LINE__>(m_Session).Finder(),
         Built<__LINE__>(m_Session).Edits(), Built<__LINE__>(m_Session).Transfers(),
         Built<__LINE__>(m_Session).Answers(), Built<__LINE__>(m_Session).End()},
        *m_Data,
        Built<__LINE__>(m_Timers)};
    Declared<CPresetsFeature, __LINE__> m_Presets{
        *this,
        *this,
        {Built<__LINE__>(m_Session).Link(), Built<__LINE__>(m_Session).Edits(),
         Built<__LINE__>(m_Session).Transfers()},
        *m_Data,
        m_Doc,
        Built<__LINE__>(m_ViewSettings),
        {Built<__LINE__>(m_Lock), Built<__LINE__>(m_Connection), Built<__LINE__>(m_Outputs),
         Built<__LINE__>(m_Sources), Built<__LINE__>(m_ShownPages)}};
    Declared<CProgramMenus, __LINE__> m_Menus{*this, *this, Built<__LINE__>(m_System),
                                              Built<__LINE__>(m_Firmware),
                                              Built<__LINE__>(m_Presets)};
    CTopBar m_TopBar{*this,
                     *this,
                     {Built<__LINE__>(m_Connection), Built<__LINE__>(m_Lock),
                      Built<__LINE__>(m_Presets), Built<__LINE__>(m_System),
                      Built<__LINE__>(m_Menus), Built<__LINE__>(m_Sources),
                      Built<__LINE__>(m_Outputs), Built<__LINE__>(m_Session).Link(),
                      Built<__LINE__>(m_Session).Edits()}};
};
