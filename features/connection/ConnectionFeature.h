// The connection as the user sees it, and what the window does when the
// device's data arrives: the connect button and its popups, the link status
// text, the transfer window and the progress bars, the messages the session
// says and asks, the transfers that pack the model's texts, and the device's
// whole preset, output map and status records taken into the model; and the
// link's life cycle in the window: the hot-plug watch, the first connection
// attempt, the guard on the device's status while the user edits, and the
// shutdown when the window goes. The session does the link work
// (link/DeviceSession.h); what the pages show of the new data is asked
// through IConnectionHost (app/DeviceDataDisplay.h).
#pragma once

#include "features/connection/LinkMonitorWindow.h"
#include "features/connection/TransferWindow.h"
#include "link/DeviceCommands.h"
#include "link/SessionHost.h"
#include "model/DataDefine.h"
#include "model/Packet.h"
#include "pages/PageHost.h"

#include <QPointer>

#include <array>
#include <functional>
#include <optional>

namespace platform {
class TimerMap;
}

class CStateButton;
class CGradientProgressCtrl;
class CMessageBox;
class CPresetModel;
class CLinkStateText;
class CPictureButton;
class QLineEdit;
class QMenu;
class QObject;
class QPoint;

// What the connection asks of the window that shows the device's data.
class IConnectionHost {
public:
    virtual ~IConnectionHost() = default;
    // The link state has been shown: the open advanced dialog shows its
    // address afresh.
    virtual void FollowLinkState() = 0;
    // A whole preset has arrived: the lock panel or the pages, as the
    // image's lock state says ...
    virtual void ShowImageLockState() = 0;
    // ... then, the model rebuilt, every page, the links and the input source ...
    virtual void RefreshAfterLoad() = 0;
    // ... and last the bridge button and every value of the open advanced dialog.
    virtual void ShowLoadedSettings() = 0;
    // The output map has arrived: the captions of strips first..last; then
    // the left/right link off and the device's input source shown.
    virtual void ShowMapCaptions(int first, int last) = 0;
    virtual void ShowMapLinksAndSource() = 0;
    // The device's status records changed the input source, the volumes or
    // the mix source.
    virtual void ShowDeviceStatus(bool source, bool volumes, bool mixSource) = 0;
    // While a question of a new connection is open, the level bar's switch
    // shows the device's master as the device last reported it (off: muted),
    // whatever the window's data says; then (nullopt) the window's again.
    virtual void ShowDevicesMasterSwitch(std::optional<bool> off) = 0;
};

class CConnectionFeature : public ISessionHost, public IOutputTransfers {
public:
    // Commands of the connection popups.
    static constexpr int ID_CONNECT_USB = 732;
    static constexpr int ID_CONNECT_NETWORK = 733;
    static constexpr int ID_USB_DEVICE_FIRST = 6600; // ... 6700: the free devices in order
    static constexpr int ID_USB_DEVICE_LAST = 6700;

    // The window's controls the connection shows its state in.
    struct Controls {
        CPictureButton* connectButton = nullptr;
        CLinkStateText* linkStatus = nullptr;
        CGradientProgressCtrl* progress = nullptr;
        QLineEdit* presetNameEdit = nullptr;
        CStateButton* presetNameButton = nullptr;
    };

    // Timers of the window's map (platform/TimerMap.h) the connection starts.
    static constexpr int kFirstConnectTimer = 1024;
    static constexpr int kFirstConnectMs = 300;
    static constexpr int kEditGuardTimer = 9999;
    static constexpr int kEditGuardMs = 1000;

    // The steps that end the link, in the order ShutDown takes them.
    enum class ShutdownStep { StopIo, UnmarkUsbDevice, StopProbe };
    // Told of each step (with its argument) just before it runs.
    using StepObserver = std::function<void(ShutdownStep step, bool flag)>;

    // The session's faces it uses: the link and where the device is, the
    // frames of the pages, the transfers, the answers about what the device
    // has not had, and the program's end.
    struct Faces {
        ILinkCommands& link;
        IDeviceFinder& finder;
        IEditCommands& edits;
        ITransferCommands& transfers;
        IBacklogAnswers& answers;
        IProgramEnd& end;
    };
    CConnectionFeature(IConnectionHost& host, const Faces& session, CPresetModel& data,
                       platform::TimerMap& timers);
    CConnectionFeature(const CConnectionFeature&) = delete;
    CConnectionFeature& operator=(const CConnectionFeature&) = delete;
    // The controls are created with the window's others, after the feature.
    void SetControls(const Controls& controls) { m_Controls = controls; }

    // ---- the link's windows ------------------------------------------------
    // The transfer window and the communication monitor, hidden, over owner;
    // null before they are created and once destroyed.
    void CreateTransferWindow(QWidget* owner);
    void CreateMonitorWindow(QWidget* owner);
    void DestroyLinkWindows();
    CTransferWindow* TransferWindow() const { return m_TransferWindow; }
    CLinkMonitorWindow* MonitorWindow() const { return m_MonitorWindow; }

    // ---- the link's life cycle ---------------------------------------------
    // Watches USB arrival and removal; each event reaches the session queued
    // on the window's thread.
    void WatchHotplug(QObject* window);
    // kFirstConnectMs from now the first connection attempt, once.
    void StartFirstConnectTimer();
    // The device's status reports wait until kEditGuardMs after the user's
    // last change to the controls they show.
    void StartEditGuard();
    // The edit guard holds: status reports wait.
    bool StatusWaits() const { return m_StatusWaits; }
    // Once only: lets the device take what it has not had yet (a transfer
    // under way, a stepping change, the name a transfer ends with: the
    // session's backlog, within its bound; a second call meanwhile ends the
    // wait), then stops the link, keeps what is left for the next start,
    // releases this copy's mark on the device and ends the probe; a hot-plug
    // event or a first attempt still to come connects nothing. drawMeanwhile:
    // the window goes on handling its events but the user's (the close
    // button's way; a window being destroyed does not).
    void ShutDown(bool drawMeanwhile = false);
    void SetStepObserver(StepObserver observe) { m_ObserveStep = std::move(observe); }

    // ---- the connect button ------------------------------------------------
    // Reconnects with the current connection kind (the start page's commands
    // open a new view and ask for it).
    void ConnectDevice() { m_Link.ConnectChosenKind(); }
    // Disconnects, or offers or makes a connection.
    void OnConnectButton();
    // Runs the connect button's action; the connected flag afterwards.
    bool ToggleConnection();
    void SetLinkStatusDisplay(int connected);
    // Opens a connection popup (the window's menu just below the connect
    // button) and returns the chosen command, 0 for none. Tests and the
    // gallery choose without a menu on screen.
    using PopupRunner = std::function<int(QMenu&, const QPoint&)>;
    void SetPopupRunner(PopupRunner run) { m_RunPopup = std::move(run); }
    // The popup on screen, as it runs without a runner.
    static int ExecPopup(QMenu& menu, const QPoint& at);

    // ---- transfers that pack the model's texts -------------------------------
    // What a field could not hold is said once the session has released the lock.
    void SendPresetToDevice(int preset, bool fromModel);
    // The current preset and the stored ones of presets (bit 0 the current,
    // bit n stored preset n).
    void SendPresetsToDevice(uint8_t presets);
    void SendOutputBlock(int output) override;
    void CopyOutputEq(int from, int to) override;
    // Frames the pages build, to the session's queue.
    void Send(PacketPtr packet) override { m_Edits.Send(std::move(packet)); }

    // ---- the device's data, from the session's router ----------------------
    // A whole preset (0 current, 1..6 stored) is in the image.
    void OnDeviceDataLoaded(int preset) override;
    // Half 1 of the output map: outputs 0..11, else 0..7.
    void OnOutputMapLoaded(int half) override;
    // The device's status records, unless the user is changing the same
    // controls or deciding about unsent settings.
    void OnDeviceStatus() override;
    // The poller has renamed edited data "Custom".
    void OnPresetNameChanged() override;
    // The device has taken the first frame of the store queued last: then
    // runs once (never, when the link ends first).
    void WhenStoreUnderWay(std::function<void()> then) { m_StoreUnderWay = std::move(then); }
    void OnStoreUnderWay() override;
    // The image's preset name on the preset-name button.
    void ShowLoadedPresetName();

    // ---- ISessionHost ------------------------------------------------------
    void ShowLinkState(bool connected) override { SetLinkStatusDisplay(connected ? 1 : 0); }
    void ClearLinkDisplay(int kind) override;
    bool Say(const char* text, SayCaption caption, SayClose close) override;
    void ShowTransfer(int modal) override;
    void HideTransfer() override;
    void ShowPresetTransfer() override;
    void ShowFactoryTransfer() override;
    void ResetTransferProgress(int count, bool viewBar) override;
    void ShowUpdateRange(int range) override;
    QuestionAnswer AskToSendUnsentChanges(const UnsentQuestion& question) override;
    // The question's text in the window's language.
    static std::string UnsentQuestionText(const UnsentQuestion& question);
    // Whether this device is the one a step was cut on: three buttons (this
    // device, another device, drop the step), none of them Esc's.
    WhichDevice AskWhichDevice(const WhichDeviceQuestion& question) override;
    // Its text and its buttons, left to right, in the window's language.
    static std::string WhichDeviceText(const WhichDeviceQuestion& question);
    static std::array<std::string, 3> WhichDeviceButtons();
    // Its box: three buttons, the second ("Another device", which writes
    // nothing) the default, no answer but a button.
    static unsigned WhichDeviceBoxType();
    // What the start found of the note's place and of a note an earlier run
    // left (its lines whole, in the window's language: NoteKeeper.h): said on
    // stderr and in the window's first message.
    void SayAtStart(const std::string& said);
    void SayRefusedTexts(const TextFieldErrors& refused) override;
    // A transfer waits for its note past the gate's time: YES lets it go on
    // without it; NO, Esc and the box's close keep it waiting. The box goes
    // unanswered once the wait is over.
    QuestionAnswer AskDiskQuestion(int seconds) override;
    // The transfer window says the transfer waits for the disk (shown for it
    // when no transfer shows it), or no longer, and the question closes.
    void ShowDiskWait(bool waiting) override;

private:
    // A command of the connection popups; false for another id.
    bool OnConnectCommand(int command);
    void ConnectUsbDevice(size_t index);
    // The speaker types of the output map into the model's outputs.
    void ApplySpeakerTypesToOutputs();
    // The window that waits for the link's questions as for a transfer (the
    // one the transfer window stands over), the program's close excepted,
    // which ends them first; null while there is none.
    QWidget* WindowThatWaits() const;
    // Runs a question of a new connection (its box's answer): meanwhile the
    // level bar's switch shows the device's master as it reports it.
    int AskShowingDevicesMaster(CMessageBox& box);

    void Step(ShutdownStep step, bool flag) {
        if (m_ObserveStep) m_ObserveStep(step, flag);
    }

    IConnectionHost& m_Host;
    ILinkCommands& m_Link;
    IDeviceFinder& m_Finder;
    IEditCommands& m_Edits;
    ITransferCommands& m_Transfers;
    IBacklogAnswers& m_Answers;
    IProgramEnd& m_End;
    CPresetModel& m_Data;
    platform::TimerMap& m_Timers;
    Controls m_Controls;
    QPointer<CTransferWindow> m_TransferWindow;
    QPointer<CLinkMonitorWindow> m_MonitorWindow;
    PopupRunner m_RunPopup;
    StepObserver m_ObserveStep;
    bool m_ShutDown = false;
    bool m_EndWaitNow = false;
    // A question of a new connection is open: the level bar's switch follows
    // the device's reports of its master (ShowDevicesMasterSwitch).
    bool m_ShowingDevicesMaster = false;
    // The question of a transfer that waits for the disk, while it is open.
    CMessageBox* m_DiskQuestion = nullptr;
    // Set by StartEditGuard, cleared when its timer fires.
    bool m_StatusWaits = false;
    // What the window shows once the device takes the store queued last.
    std::function<void()> m_StoreUnderWay;
};
