#include "features/connection/ConnectionFeature.h"

#include "controls/ColorMenu.h"
#include "controls/GradientProgressCtrl.h"
#include "controls/LinkIndicator.h"
#include "controls/MessageBox.h"
#include "controls/PictureButton.h"
#include "controls/StateButton.h"
#include "features/connection/LinkMonitorWindow.h"
#include "features/connection/TransferWindow.h"
#include "link/BacklogNote.h"
#include "link/DeviceCommands.h"
#include "link/SessionHost.h"
#include "link/StepWords.h"
#include "model/DataDefine.h"
#include "model/DeviceRecords.h"
#include "model/DeviceRules.h"
#include "model/Filter.h"
#include "model/FrameBuilder.h"
#include "model/Globals.h"
#include "model/MusicInput.h"
#include "model/OutputChannel.h"
#include "model/PresetModel.h"
#include "model/SendRequests.h"
#include "model/SourceTable.h"
#include "model/SpeakerTypes.h"
#include "platform/TimerMap.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <utility>

namespace {

const BiText kNothingToOpenText{"没有连接可以打开", "No connection can be opened"};
const BiText kSendUnsentText{"\n是否把这些数据发送到设备？\n（否：使用设备的数据，这些修改将丢失）",
                             "\nSend them to the device?\n(NO: the device's data replaces them)"};
// The same on a device reached another way or of another version: this one.
const BiText kSendUnsentHereText{
    "\n是否把这些数据发送到此设备？\n（否：保留设备现有的数据）",
    "\nSend them to this device?\n(NO: keep the device's data as it is)"};
// A step the device did not get whole (named as StepWords.h names it), then the question.
const BiText kSendAgainText{"\n是否重新把这些数据发送到设备？\n（否：保留设备现有的数据）",
                            "\nSend it to the device again?\n(NO: keep the device's data as it "
                            "is)"};
// When and from which device it was kept, and a device reached otherwise.
const BiText kKeptSinceText{"\n记录于 %s，", "\nKept since %s, "};
const BiText kKeptWithoutDeviceText{"未连接设备。", "without a device."};
const BiText kOtherPlaceText{"\n此设备的连接方式不同，可能是另一台设备！",
                             "\nThis device is reached another way: it may be another device."};
const BiText kOtherVersionText{"\n此设备的版本不同，可能是另一台设备！",
                               "\nThis device reports another version: it may be another device."};
// Settings changed offline that an earlier version's note kept without the
// fields changed: what YES sends, before the question.
const BiText kFieldsNotKnownText{
    "\n这条早期版本的记录没有保存修改了哪些设置：选择“是”会发送窗口中与设备不同的全部数据"
    "（名称、音乐输入和输出），以及与它们一起保存的其他设置（整条发送）。",
    "\nThis earlier version's note does not say which settings were changed: YES sends all the "
    "window holds unlike the device (the name, the music inputs and the outputs), and the other "
    "settings kept with them whole."};
const BiText kOtherBothText{"\n此设备的连接方式和版本都不同，可能是另一台设备！",
                            "\nThis device is reached another way and reports another version: it "
                            "may be another device."};

// Where nothing a device says tells whether it is the one a step was cut on:
// what the program sees of this device, and the user's choice. Clauses short
// enough that a line of the box holds one whole.
const BiText kThisDeviceText{"\n此设备：%s，", "\nThis device, %s: "};
const BiText kMasterOffHereText{"主音量开关处于关闭状态；", "its master is off; "};
const BiText kMasterOnHereText{"主音量开关处于打开状态；", "its master is on; "};
const BiText kHoldsStartText{"它保存的数据，与操作中断的设备在操作开始时相同，没有这次操作的数据。",
                             "it holds what the device the step was cut on held as the step "
                             "began, and nothing of the step."};
const BiText kHoldsEndText{"它保存的数据与这次操作完成时相同，完整执行过这次操作的设备也是如此。",
                           "it holds just what the step leaves at its end, as a unit that ran it "
                           "whole does."};
const BiText kHoldsStepText{"它保存有这次操作写入的部分数据，也有其他数据。",
                            "it holds some of what the step writes, among other data."};
const BiText kHoldsOtherText{"它保存的数据，与操作中断的设备在操作开始时不同。",
                             "it holds other data than the device the step was cut on held as "
                             "the step began."};
const BiText kHoldsNotKnownText{"这条早期版本的记录，没有保存可供比较的数据。",
                                "this earlier version's note kept nothing of the device the step "
                                "was cut on to compare."};
const BiText kWhichDeviceText{
    "\n同型号的设备，无法根据它们报告的信息区分。\n此设备是操作中断的那台设备吗？\n",
    "\nUnits of this kind cannot be told apart by what they report.\nIs this the device the "
    "step was cut on?\n"};
// What each button does, on the last line: This device leads to the question
// on what is left, or gives a master alone back, or ends the step; where
// this device's master is off, Another device and Drop the step leave it so.
const BiText kHelpOpen{"（", "("};
const BiText kHelpClose{"）", ")"};
const BiText kThisAskedHelp{"是这台设备：接着询问如何处理；",
                            "This device: then asked what to do there. "};
const BiText kThisMasterBackHelp{"是这台设备：它的主音量开关恢复原来的状态，不写入其他数据；",
                                 "This device: its master is switched back as it was, and "
                                 "nothing else is written. "};
const BiText kThisEndedHelp{"是这台设备：此操作在这台设备上结束，主音量开关保持设备现有的状态；",
                            "This device: the step is ended there, its master left as the device "
                            "has it. "};
const BiText kAnotherHelp{"另一台设备：不向此设备写入任何数据，此操作为它自己的设备保留；",
                          "Another device: nothing is written here, and the step is kept for its "
                          "own device. "};
const BiText kAnotherOffHelp{
    "另一台设备：不向此设备写入任何数据，它的主音量开关保持关闭，此操作为它自己的设备保留；",
    "Another device: nothing is written here, its master stays off, and the step is kept for "
    "its own device. "};
const BiText kDropHelp{"放弃此操作：不写入任何数据，也不再询问任何设备。",
                       "Drop the step: nothing is written, and no device is asked about it "
                       "again."};
const BiText kDropOffHelp{
    "放弃此操作：不写入任何数据，此设备的主音量开关保持关闭，也不再询问任何设备。",
    "Drop the step: nothing is written, this device's master stays off, "
    "and no device is asked about it again."};
const BiText kThisDeviceButton{"是这台设备", "This device"};
const BiText kAnotherDeviceButton{"另一台设备", "Another device"};
const BiText kDropButton{"放弃此操作", "Drop the step"};

constexpr uint8_t kMixSourceOff = 6;

} // namespace

CConnectionFeature::CConnectionFeature(IConnectionHost& host, const Faces& session,
                                       CPresetModel& data, platform::TimerMap& timers)
    : m_Host(host), m_Link(session.link), m_Finder(session.finder), m_Edits(session.edits),
      m_Transfers(session.transfers), m_Answers(session.answers), m_End(session.end), m_Data(data),
      m_Timers(timers) {}

// ---------------------------------------------------------------------------
// The link's life cycle
// ---------------------------------------------------------------------------

void CConnectionFeature::WatchHotplug(QObject* window) {
    m_Finder.WatchHotplug([window](std::function<void()> deliver) {
        QMetaObject::invokeMethod(window, std::move(deliver), Qt::QueuedConnection);
    });
}

void CConnectionFeature::StartFirstConnectTimer() {
    m_Timers.Start(kFirstConnectTimer, kFirstConnectMs, [this] {
        m_Timers.Kill(kFirstConnectTimer);
        m_Link.FirstConnect();
    });
}

void CConnectionFeature::StartEditGuard() {
    m_StatusWaits = true;
    m_Timers.Start(kEditGuardTimer, kEditGuardMs, [this] {
        m_Timers.Kill(kEditGuardTimer);
        m_StatusWaits = false;
        // The device's next report is taken over even when it did not change
        // meanwhile: it may differ from what the user set.
        m_Link.AskForStatus();
    });
}

void CConnectionFeature::ShutDown(bool drawMeanwhile) {
    if (m_ShutDown) {
        // A second close (a second signal) while the first waits ends the wait.
        m_EndWaitNow = true;
        return;
    }
    m_ShutDown = true;
    // A hot-plug event or the first attempt still to come must not connect a
    // window that is going.
    m_Finder.StopWatchingHotplug();
    m_Timers.Kill(kFirstConnectTimer);
    // What the device has not had (a transfer's rest, a stepping change, the
    // name a transfer ends with) goes out first, within a bound; the window,
    // the transfer window's progress included, goes on drawing meanwhile.
    const auto draw = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    // A transfer's window shown meanwhile says why the program does not end yet.
    if (drawMeanwhile && m_TransferWindow && m_TransferWindow->IsShown())
        m_TransferWindow->ShowClosing();
    m_End.DeliverBeforeClose(drawMeanwhile ? std::function<void()>(draw) : nullptr,
                             [this] { return m_EndWaitNow; });
    Step(ShutdownStep::StopIo, false);
    m_End.StopExchanges();
    // What it could not deliver is kept for the next start.
    m_End.KeepForNextStart();
    Step(ShutdownStep::UnmarkUsbDevice, false);
    m_Finder.UnmarkUsbDevice();
    Step(ShutdownStep::StopProbe, false);
    m_Finder.StopWatchingModule(false);
}

// ---------------------------------------------------------------------------
// The connect button and its popups
// ---------------------------------------------------------------------------

void CConnectionFeature::OnConnectButton() {
    g_StateFlags[kFlagInitialRead] = 0;
    if (m_Link.IsConnected()) {
        m_Link.Disconnect();
        return;
    }
    const std::vector<std::string> free = m_Finder.FreeUsbDevices();
    const size_t devices = free.size();
    const bool network = m_Finder.IsModuleReachable();

    if (devices == 0) {
        if (network)
            m_Link.ConnectNetwork(false);
        else
            Say(kNothingToOpenText.Pick(), SayCaption::Prompt, SayClose::ByItself);
        return;
    }
    if (devices == 1 && !network) {
        if (!m_Link.ConnectUsbPath(free[0]))
            Say(m_Finder.UsbFailureText(), SayCaption::Prompt, SayClose::ByItself);
        return;
    }
    // Just below the connect button, at its left edge.
    CPictureButton* button = m_Controls.connectButton;
    QWidget* window = button->parentWidget();
    const QRect place = button->geometry();
    const QPoint at = window->mapToGlobal(QPoint(place.left(), place.bottom() + 1 + 2));
    CColorMenu menu(window);
    auto add = [&menu](const QString& text, int command) {
        menu.addAction(text)->setData(command);
    };
    if (devices == 1) {
        // Menu 114 with its network item named for the module.
        add(QStringLiteral("USB"), ID_CONNECT_USB);
        add(QStringLiteral("WIFI"), ID_CONNECT_NETWORK);
    } else {
        for (size_t i = 0; i < devices; ++i)
            add(QStringLiteral("USB%1").arg(i + 1), ID_USB_DEVICE_FIRST + static_cast<int>(i));
        if (network) add(QString::fromStdString(DeviceAddress()), ID_CONNECT_NETWORK);
    }
    if (const int command = m_RunPopup ? m_RunPopup(menu, at) : ExecPopup(menu, at))
        OnConnectCommand(command);
}

int CConnectionFeature::ExecPopup(QMenu& menu, const QPoint& at) {
    const QAction* chosen = menu.exec(at);
    return chosen ? chosen->data().toInt() : 0;
}

bool CConnectionFeature::OnConnectCommand(int command) {
    if (command >= ID_USB_DEVICE_FIRST && command <= ID_USB_DEVICE_LAST) {
        ConnectUsbDevice(static_cast<size_t>(command - ID_USB_DEVICE_FIRST));
        return true;
    }
    switch (command) {
    case ID_CONNECT_USB:
        m_Link.ConnectUsb();
        return true;
    case ID_CONNECT_NETWORK:
        m_Link.ConnectNetwork(false);
        return true;
    default:
        return false;
    }
}

void CConnectionFeature::ConnectUsbDevice(size_t index) {
    const std::vector<std::string>& listed = m_Finder.ListedUsbDevices();
    if (index >= listed.size()) return;
    if (!m_Link.ConnectUsbPath(listed[index]))
        Say(m_Finder.UsbFailureText(), SayCaption::Prompt, SayClose::ByItself);
}

bool CConnectionFeature::ToggleConnection() {
    OnConnectButton();
    return m_Link.IsConnected();
}

// ---------------------------------------------------------------------------
// What the user sees of the link
// ---------------------------------------------------------------------------

void CConnectionFeature::SetLinkStatusDisplay(int connected) {
    const bool cn = g_LanguageFlag.load() != 0;
    CPictureButton* button = m_Controls.connectButton;
    CLinkStateText* status = m_Controls.linkStatus;
    if (connected) {
        if (cn)
            button->SetBitmaps(8741, 8750, 8750, 0, 0, 0);
        else
            button->SetBitmaps(8743, 8752, 8752, 0, 0, 0);
        status->SetText(QString::fromUtf8(g_ConnectedText.Pick()));
        status->StopBlink();
    } else {
        if (cn)
            button->SetBitmaps(8751, 8740, 8740, 0, 0, 0);
        else
            button->SetBitmaps(8753, 8742, 8742, 0, 0, 0);
        status->SetText(QString::fromUtf8(g_NotConnectedText.Pick()));
        status->StartBlink();
    }
    status->show();
    m_Host.FollowLinkState();
}

void CConnectionFeature::ClearLinkDisplay(int /*kind*/) {
    // A store the link did not deliver shows nothing of its own.
    m_StoreUnderWay = nullptr;
    m_Controls.progress->SetPos(0);
    m_Controls.presetNameEdit->clear();
    m_Controls.presetNameButton->setText(QString());
    m_Controls.presetNameButton->SetCheck(0);
}

bool CConnectionFeature::Say(const char* text, SayCaption caption, SayClose close) {
    // A window that is closing says nothing more of its link.
    if (m_ShutDown) return false;
    // The message box's third value picks the caption: a time of 2000 (prompt)
    // or 2001 (warning) closes the box by itself, a caption code of the
    // language keeps it open.
    const bool cn = g_LanguageFlag.load() != 0;
    const bool warning = caption == SayCaption::Warning;
    const int code = close == SayClose::ByItself ? (warning ? 2001 : 2000)
                     : warning                   ? (cn ? -4 : -5)
                                                 : (cn ? -2 : -3);
    // A box of one button answers OK once closed, by the user or by itself;
    // one the program's close kept from the screen answers 0.
    return ShowMessageBox(nullptr, text, g_ProductTitle, MB_OK, g_LanguageFlag.load(), code) != 0;
}

namespace {

// A question's box answered: YES, NO, or closed without an answer.
QuestionAnswer AnswerOf(int box) {
    switch (box) {
    case IDYES:
        return QuestionAnswer::Yes;
    case IDNO:
        return QuestionAnswer::No;
    default:
        return QuestionAnswer::None;
    }
}

// When, and from which device, a step or settings were kept ("" for a note
// of an earlier version, which says neither).
std::string KeptText(const NoteOrigin& o) {
    if (o.madeAt <= 0) return {};
    const bool cn = g_LanguageFlag.load() != 0;
    char when[32] = {};
    const std::time_t t = static_cast<std::time_t>(o.madeAt);
    std::tm local{};
    if (localtime_r(&t, &local)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &local);
    std::string text = WithText(kKeptSinceText, when);
    if (o.link == NoteLink::None) return text + kKeptWithoutDeviceText.Pick();
    return text + KeptFromText(o) + (cn ? "。" : ".");
}

// The same, and a word when the device now connected is reached another way
// or reports another version.
std::string OriginText(const UnsentQuestion& q) {
    const NoteOrigin& o = q.origin;
    if (o.madeAt <= 0) return {}; // a note of an earlier version: nothing known
    std::string text = KeptText(o);
    if (o.link == NoteLink::None) return text;
    if (q.otherPlace && q.otherVersion)
        text += kOtherBothText.Pick();
    else if (q.otherPlace)
        text += kOtherPlaceText.Pick();
    else if (q.otherVersion)
        text += kOtherVersionText.Pick();
    return text;
}

} // namespace

std::string CConnectionFeature::UnsentQuestionText(const UnsentQuestion& question) {
    const StepName step{question.cut, question.scene, question.step, question.channel};
    const std::string master = QuestionMasterText(question);
    // A master alone: what YES and NO do to it is the whole question.
    if (!question.toSend) return MutingStepText(step) + OriginText(question) + master;
    // Edits made without a link are sent; a cut step is sent again.
    const BiText& ask = !(step == StepName{})  ? kSendAgainText
                        : question.Elsewhere() ? kSendUnsentHereText
                                               : kSendUnsentText;
    const std::string fields = question.fieldsNotKnown ? kFieldsNotKnownText.Pick() : "";
    return CutStepText(step) + OriginText(question) + master + fields + ask.Pick();
}

std::string CConnectionFeature::WhichDeviceText(const WhichDeviceQuestion& question) {
    std::string text =
        MutingStepText(question.step, question.memoryName) + KeptText(question.keptFrom);
    text += WithText(kThisDeviceText, DeviceText(question.here));
    text += (question.masterOff ? kMasterOffHereText : kMasterOnHereText).Pick();
    switch (question.holds) {
    case WhichDeviceQuestion::Holds::Start:
        text += kHoldsStartText.Pick();
        break;
    case WhichDeviceQuestion::Holds::End:
        text += kHoldsEndText.Pick();
        break;
    case WhichDeviceQuestion::Holds::Step:
        text += kHoldsStepText.Pick();
        break;
    case WhichDeviceQuestion::Holds::Other:
        text += kHoldsOtherText.Pick();
        break;
    case WhichDeviceQuestion::Holds::NotKnown:
        text += kHoldsNotKnownText.Pick();
        break;
    }
    text += kWhichDeviceText.Pick();
    text += kHelpOpen.Pick();
    switch (question.then) {
    case WhichDeviceQuestion::Then::Asked:
        text += kThisAskedHelp.Pick();
        break;
    case WhichDeviceQuestion::Then::MasterBack:
        text += kThisMasterBackHelp.Pick();
        break;
    case WhichDeviceQuestion::Then::Ended:
        text += kThisEndedHelp.Pick();
        break;
    }
    text += (question.masterOff ? kAnotherOffHelp : kAnotherHelp).Pick();
    text += (question.masterOff ? kDropOffHelp : kDropHelp).Pick();
    return text + kHelpClose.Pick();
}

unsigned CConnectionFeature::WhichDeviceBoxType() {
    // Enter, and the focus as it opens, take the answer that writes nothing.
    return MB_CHOICE3 | MB_DEFBUTTON2 | MB_NODISMISS;
}

std::array<std::string, 3> CConnectionFeature::WhichDeviceButtons() {
    return {kThisDeviceButton.Pick(), kAnotherDeviceButton.Pick(), kDropButton.Pick()};
}

void CConnectionFeature::SayAtStart(const std::string& said) {
    std::istringstream lines(said);
    for (std::string line; std::getline(lines, line);)
        std::fprintf(stderr, "lumara: %s\n", line.c_str());
    // The window's first message of this start, once the window is up.
    QTimer::singleShot(0, m_Controls.connectButton,
                       [this, said] { Say(said.c_str(), SayCaption::Warning, SayClose::ByUser); });
}

namespace {

// The device's master as its status last reported it.
bool DevicesMasterOff() {
    return g_DeviceRecords.Status()[kStatusMasterOnWord] == 0;
}

} // namespace

int CConnectionFeature::AskShowingDevicesMaster(CMessageBox& box) {
    // The window behind the question holds what was left to send; its
    // master's switch is the device's, which a remote may turn meanwhile.
    m_ShowingDevicesMaster = true;
    m_Host.ShowDevicesMasterSwitch(DevicesMasterOff());
    QWidget* waits = WindowThatWaits();
    const int answer = waits ? box.DoModalBesideClose(*waits) : box.DoModal();
    m_ShowingDevicesMaster = false;
    m_Host.ShowDevicesMasterSwitch(std::nullopt);
    return answer;
}

QuestionAnswer CConnectionFeature::AskToSendUnsentChanges(const UnsentQuestion& question) {
    const int chinese = g_LanguageFlag.load() ? 1 : 0;
    // Either answer writes to the device: Esc and the close box are neither.
    // The program's close still ends it, unanswered: nothing is written and
    // the next start asks again.
    QWidget* waits = WindowThatWaits();
    CMessageBox box(QString::fromStdString(UnsentQuestionText(question)), MB_YESNO | MB_NODISMISS,
                    QString::fromUtf8(g_ProductTitle), chinese ? -2 : -3,
                    waits ? waits->window() : nullptr);
    return AnswerOf(AskShowingDevicesMaster(box));
}

WhichDevice CConnectionFeature::AskWhichDevice(const WhichDeviceQuestion& question) {
    const int chinese = g_LanguageFlag.load() ? 1 : 0;
    // Each button decides: Esc and the close box are none of them. The
    // program's close still ends it, unanswered: nothing is decided.
    QWidget* waits = WindowThatWaits();
    CMessageBox box(QString::fromStdString(WhichDeviceText(question)), WhichDeviceBoxType(),
                    QString::fromUtf8(g_ProductTitle), chinese ? -2 : -3,
                    waits ? waits->window() : nullptr);
    const std::array<std::string, 3> buttons = WhichDeviceButtons();
    box.SetChoices(QString::fromStdString(buttons[0]), QString::fromStdString(buttons[1]),
                   QString::fromStdString(buttons[2]));
    const int answer = AskShowingDevicesMaster(box);
    switch (answer) {
    case IDYES:
        return WhichDevice::This;
    case IDNO:
        return WhichDevice::Another;
    case IDCANCEL:
        return WhichDevice::Drop;
    default:
        return WhichDevice::None;
    }
}

void CConnectionFeature::SayRefusedTexts(const TextFieldErrors& refused) {
    CTextFieldMessages messages;
    *messages.Errors() = refused;
}

QWidget* CConnectionFeature::WindowThatWaits() const {
    return m_TransferWindow ? m_TransferWindow->parentWidget() : nullptr;
}

QuestionAnswer CConnectionFeature::AskDiskQuestion(int seconds) {
    if (m_ShutDown || m_DiskQuestion) return QuestionAnswer::None;
    const bool cn = g_LanguageFlag.load() != 0;
    QWidget* waits = WindowThatWaits();
    CMessageBox question(QString::fromStdString(DiskQuestionText(seconds)), MB_YESNO,
                         QString::fromUtf8(g_ProductTitle), cn ? -4 : -5,
                         waits ? waits->window() : nullptr);
    m_DiskQuestion = &question;
    int answer = 0;
    if (waits) {
        // Beside the transfer window it is about, which says what waits.
        question.KeepClearOf({m_TransferWindow.data(), m_TransferWindow->PresetDialog()});
        answer = question.DoModalBesideClose(*waits);
    } else {
        answer = question.DoModal();
    }
    m_DiskQuestion = nullptr;
    return AnswerOf(answer);
}

void CConnectionFeature::ShowDiskWait(bool waiting) {
    if (m_TransferWindow) m_TransferWindow->ShowDiskWait(waiting);
    if (!waiting && m_DiskQuestion) m_DiskQuestion->Withdraw();
}

// ---------------------------------------------------------------------------
// The transfer window and the progress bars
// ---------------------------------------------------------------------------

void CConnectionFeature::CreateTransferWindow(QWidget* owner) {
    m_TransferWindow = new CTransferWindow(owner);
    m_TransferWindow->hide();
}

void CConnectionFeature::CreateMonitorWindow(QWidget* owner) {
    m_MonitorWindow = new CLinkMonitorWindow(owner);
    m_MonitorWindow->hide();
}

void CConnectionFeature::DestroyLinkWindows() {
    delete m_MonitorWindow.data();
    delete m_TransferWindow.data();
}

void CConnectionFeature::ShowTransfer(int modal) {
    if (m_TransferWindow) m_TransferWindow->ShowTransfer(modal);
}

void CConnectionFeature::HideTransfer() {
    if (m_TransferWindow) m_TransferWindow->HideTransfer();
}

void CConnectionFeature::ShowPresetTransfer() {
    // The open device preset dialog, when the transfer comes from it, else the window, waits.
    ShowTransfer(m_TransferWindow && m_TransferWindow->PresetDialog() ? 1 : 0);
}

void CConnectionFeature::ShowFactoryTransfer() {
    if (!m_TransferWindow) return;
    m_TransferWindow->SetFactoryMode();
    m_TransferWindow->ShowTransfer(1);
}

void CConnectionFeature::ResetTransferProgress(int count, bool viewBar) {
    if (viewBar) {
        m_Controls.progress->SetRange(0, count);
        m_Controls.progress->SetPos(0);
    }
    if (!m_TransferWindow) return;
    m_TransferWindow->Progress()->SetRange(0, count);
    m_TransferWindow->Progress()->SetPos(0);
}

void CConnectionFeature::ShowUpdateRange(int range) {
    m_Controls.progress->SetRange(0, range);
}

// ---------------------------------------------------------------------------
// Transfers that pack the model's texts: the refusals are said after the
// session has released the lock.
// ---------------------------------------------------------------------------

void CConnectionFeature::SendPresetToDevice(int preset, bool fromModel) {
    CTextFieldMessages refused;
    m_Transfers.SendPresetToDevice(preset, fromModel, refused.Errors());
}

void CConnectionFeature::SendPresetsToDevice(uint8_t presets) {
    CTextFieldMessages refused;
    m_Transfers.SendPresetsToDevice(presets, refused.Errors());
}

void CConnectionFeature::SendOutputBlock(int output) {
    CTextFieldMessages refused;
    m_Transfers.SendOutputBlock(output, refused.Errors());
}

void CConnectionFeature::CopyOutputEq(int from, int to) {
    CTextFieldMessages refused;
    m_Transfers.CopyOutputEq(from, to, refused.Errors());
}

// ---------------------------------------------------------------------------
// A whole preset has arrived
// ---------------------------------------------------------------------------

void CConnectionFeature::OnDeviceDataLoaded(int preset) {
    m_Host.ShowImageLockState();
    TakeDeviceData(m_Data, preset, [this] {
        // A step a cut ended left this device muted: its master goes back.
        m_Answers.GiveBackMasterAfterData();
        m_Host.RefreshAfterLoad();
        ShowLoadedPresetName();
    });
    m_Host.ShowLoadedSettings();
    // The window shows the device's data: nothing waits to be sent.
    m_Answers.ForgetWhatWasLeft();
    // What the device is owed to hear speaks of the data the window shows now.
    m_Answers.SayWhatTheDeviceIsOwed();
}

void CConnectionFeature::ShowLoadedPresetName() {
    std::string name;
    {
        DeviceLockGuard lock(g_DeviceLock);
        name = FieldToString(ParamImage() + kPresetNameOffset, kPresetNameSize);
    }
    CStateButton* button = m_Controls.presetNameButton;
    if (name.empty()) {
        button->SetCheck(0);
        button->setText(QString());
        return;
    }
    button->SetCheck(1);
    if (g_DeviceRecords.CurrentStoredPreset() == 0 && name == g_CustomName && g_LanguageFlag.load())
        name = g_CustomNameText.cn;
    button->setText(QString::fromStdString(name));
}

void CConnectionFeature::OnPresetNameChanged() {
    // The poller has renamed edited data "Custom". A load since then has
    // given the data a name of its own, which reaches the device after the
    // rename: the window keeps showing that one. Data that is being read
    // afresh (a recall, a factory reset) names itself.
    if (!g_DeviceSynced.load()) return;
    {
        DeviceLockGuard lock(g_DeviceLock);
        if (FieldToString(ParamImage() + kPresetNameOffset, kPresetNameSize) != g_CustomName)
            return;
    }
    m_Controls.presetNameButton->SetCheck(1);
    m_Controls.presetNameButton->setText(QString::fromUtf8(g_CustomNameText.Pick()));
    m_Data.Requests().Ask(SendRequest::Name);
}

void CConnectionFeature::OnStoreUnderWay() {
    if (const std::function<void()> then = std::exchange(m_StoreUnderWay, nullptr)) then();
}

// ---------------------------------------------------------------------------
// The output map
// ---------------------------------------------------------------------------

// The link worker waits while this runs: it holds no lock meanwhile, so the
// lock taken here is free. The session has taken the map's arrival (the
// input lock it leaves cleared) before.
void CConnectionFeature::OnOutputMapLoaded(int half) {
    {
        DeviceLockGuard lock(g_DeviceLock);
        const int second = g_DeviceRecords.SecondSource();
        m_Data.Sources().SetCurrent(second == 255 ? kMixSourceOff : second);
        m_Data.SpeakerTypes().Reset();
        m_Data.SpeakerTypes().SetOutputBytes(g_DeviceRecords.GetOutputMap(), half == 1 ? 12 : 8);
    }
    // Strips 10 and 11 are hidden: the second half updates 8 and 9 only.
    m_Host.ShowMapCaptions(half == 1 ? 8 : 0, half == 1 ? 9 : 7);
    ApplySpeakerTypesToOutputs();
    m_Data.SpeakerTypes().Recompute();
    m_Host.ShowMapLinksAndSource();
    DeviceLockGuard lock(g_DeviceLock);
    m_Edits.Send(BuildSystemPacket(kRecordPresetName, 0));
}

void CConnectionFeature::ApplySpeakerTypesToOutputs() {
    DeviceLockGuard lock(g_DeviceLock);
    for (int i = 0; i < kOutputCount; ++i)
        if (COutputChannel* out = m_Data.GetOut(i))
            out->SetSpeakerTypeKeepCrossover(m_Data.SpeakerTypes().OutputByte(i));
}

// ---------------------------------------------------------------------------
// Device status
// ---------------------------------------------------------------------------

void CConnectionFeature::OnDeviceStatus() {
    // While a question of the connection is open, its master's switch shows
    // what the device reports now, whatever else waits.
    if (m_ShowingDevicesMaster) m_Host.ShowDevicesMasterSwitch(DevicesMasterOff());
    // While the user is changing these controls, or deciding about settings
    // the device has not had, or a transfer writes the window's data, the
    // device's report waits.
    if (!m_Link.IsConnected() || m_StatusWaits || m_Answers.DeviceReportsMustWait()) {
        // The link tells only of changes: this one must come again.
        m_Link.AskForStatus();
        return;
    }
    // The session takes the report into the records (the master's switch
    // through the master's owner).
    const DeviceStatusTaken taken = m_Link.TakeDeviceStatus();
    m_Host.ShowDeviceStatus(taken.source, taken.volumes, taken.mixSource);
}
