#include "features/firmware/FirmwareUpdateDialog.h"

#include "controls/ButtonRadio.h"
#include "controls/ColorMenu.h"
#include "controls/ControlNotify.h"
#include "controls/GradientProgressCtrl.h"
#include "controls/GroupBox.h"
#include "controls/MessageBox.h"
#include "controls/StaticControls.h"
#include "features/firmware/PortList.h"
#include "link/DeviceCommands.h"
#include "link/LinkTimings.h"
#include "link/UpdateFile.h"
#include "model/Globals.h"
#include "platform/FileChooser.h"
#include "platform/Settings.h"
#include "platform/UiGlobals.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace {

const BiText kNothingToOpenText{"没有连接可以打开", "No connection can be opened"};
const BiText kForceQuitText{
    "更新未完成，强行退出会损坏设备，是否退出?",
    "Update is not completed, will be forced to exit the damaged equipment, whether to exit?"};
const BiText kInterfaceText{"通信接口", "Communication interface"};
const BiText kFileGroupText{"Hex文件", "Update File"};
const BiText kFileLabelText{"Hex文件", "Hex File"};
const BiText kBrowseText{"浏览文件", "Browse file"};
const BiText kUpdateText{"更新", "Update"};
const BiText kQuitText{"退出", "Quit"};
const BiText kTitleText{"设备固件更新", "Device Firmware Update"};

QString Text(const BiText& t) {
    return QString::fromUtf8(t.Pick());
}

// The warning caption of the language, without closing by itself.
int WarningNoClose() {
    return g_LanguageFlag.load() ? -4 : -5;
}

} // namespace

bool ChooseUpdateFile(platform::ViewSettings& settings, QWidget* parent) {
    platform::FileRequest request;
    request.kind = platform::FileRequest::Open;
    request.parent = parent;
    request.folder = QString::fromStdString(settings.Folder(platform::ViewSettings::kUpdateFolder));
    request.filter = QStringLiteral(".bin (*.bin)");
    request.defaultSuffix = QString::fromUtf8(g_UpdateFileExt);
    const std::optional<QString> chosen = platform::ChooseFile(request);
    if (!chosen) return false;
    settings.SetUpdateFile(chosen->toStdString());
    const QFileInfo file(*chosen);
    if (file.suffix() != QString::fromUtf8(g_UpdateFileExt)) return false;
    settings.Folder(platform::ViewSettings::kUpdateFolder) = file.absolutePath().toStdString();
    settings.SaveDspMcuSettings();
    return true;
}

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------

CFirmwareUpdateDialog::CFirmwareUpdateDialog(IFirmwareCommands& firmware, IDeviceFinder& finder,
                                             platform::ViewSettings& settings, QWidget* parent)
    : MessageTarget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowCloseButtonHint),
      m_Firmware(firmware), m_Finder(finder), m_Settings(settings) {
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("软件升级"));
    setFont(SharedFonts().dialog14);
    CreateControls();
    OnInitDialog();
}

CFirmwareUpdateDialog::~CFirmwareUpdateDialog() {
    EndDialog();
}

void CFirmwareUpdateDialog::CreateControls() {
    auto place = [](QWidget* w, int id, const QRect& r) {
        w->setObjectName(QString::number(id));
        w->setGeometry(r);
    };
    auto button = [&](QPushButton*& member, int id, const QRect& r,
                      void (CFirmwareUpdateDialog::*handler)()) {
        member = new QPushButton(this);
        place(member, id, r);
        member->setAutoDefault(false);
        connect(member, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    auto label = [&](CTransparentStatic*& member, int id, const QRect& r) {
        member = new CTransparentStatic(this);
        place(member, id, r);
    };
    // The radios tell the link's kind; they are no choice (the start asks
    // for the device), so a click puts them back at once.
    auto radio = [&](CButtonRadio*& member, int id, const QString& text, const QRect& r) {
        member = new CButtonRadio(text, this);
        place(member, id, r);
        member->setAutoExclusive(false); // none checked without a link
        member->setFocusPolicy(Qt::NoFocus);
        connect(member, &QAbstractButton::clicked, this, [this] { ShowLinkKind(); });
    };
    // The two frames first, so that what they hold lies over them.
    m_FileGroup = new CGroupBox(this);
    place(m_FileGroup, IDC_FILE_GROUP, QRect(6, 2, 385, 48));
    m_InterfaceGroup = new CGroupBox(this);
    place(m_InterfaceGroup, IDC_INTERFACE_GROUP, QRect(6, 52, 385, 48));

    label(m_FileLabel, IDC_FILE_LABEL, QRect(14, 22, 62, 22));
    m_Path = new QLineEdit(this);
    place(m_Path, IDC_PATH, QRect(80, 22, 224, 22));
    button(m_Browse, IDC_BROWSE, QRect(310, 21, 74, 24), &CFirmwareUpdateDialog::OnBrowse);

    label(m_ToolLabel, IDC_TOOL_LABEL, QRect(14, 72, 150, 22));
    radio(m_UsbRadio, IDC_USB, QStringLiteral("USB"), QRect(166, 72, 50, 22));
    radio(m_WifiRadio, IDC_WIFI, QStringLiteral("WIFI"), QRect(218, 72, 54, 22));
    radio(m_ComRadio, IDC_COM, QStringLiteral("COM"), QRect(274, 72, 52, 22));
    m_Ports = new QComboBox(this);
    place(m_Ports, IDC_PORTS, QRect(328, 71, 56, 24));

    m_Progress = new CGradientProgressCtrl(this);
    place(m_Progress, IDC_PROGRESS, QRect(6, 106, 385, 18));
    label(m_Tip, IDC_TIP, QRect(6, 130, 222, 26));
    button(m_Update, IDC_UPDATE, QRect(234, 130, 76, 26), &CFirmwareUpdateDialog::OnUpdate);
    button(m_Cancel, IDC_CANCEL, QRect(316, 130, 75, 26), &CFirmwareUpdateDialog::OnCancel);
}

void CFirmwareUpdateDialog::OnInitDialog() {
    FillPortList();
    ApplyTexts();
    // The retry: its slow half (the module's ping) on its own thread, the
    // attempt itself here.
    m_Retry = std::make_unique<CUpdateRetryThread>(
        [this](const std::function<bool()>& cancelled) {
            return g_ConnectionKind.load() != kLinkNetwork ||
                   m_Firmware.FirmwareModuleAnswers(cancelled);
        },
        [this](int run, int tick, bool ready) {
            QMetaObject::invokeMethod(
                this, [this, run, tick, ready] { OnRetryTick(run, tick, ready); },
                Qt::QueuedConnection);
        });
    g_StateFlags[kFlagUpdateRetryRunning] = 0;
    m_Path->setText(QString::fromStdString(m_Settings.UpdateFile()));
    m_Progress->SetShowText(true);
    m_Progress->SetRange(0, 100);
    m_Tip->SetTextColor(QColor(255, 0, 0));
    m_Tip->setText(QString());
    // The port shows the link's state of the update from now on.
    CUpdateDisplayPort& display = m_Firmware.FirmwareDisplay();
    display.SetTip(std::string());
    display.Attach(this);
    setFixedSize(kWidth, kHeight);
    ShowLinkKind();
    // The link also ends without the dialog (an update done, a link lost):
    // the radios look again now and then, and the quit question goes.
    auto* follow = new QTimer(this);
    connect(follow, &QTimer::timeout, this, [this] {
        ShowLinkKind();
        FollowUpdateEnd();
    });
    follow->start(kLinkKindPollMs);
}

void CFirmwareUpdateDialog::ShowLinkKind() {
    const int kind = g_ConnectionKind.load();
    m_UsbRadio->setChecked(kind == kLinkUsb);
    m_WifiRadio->setChecked(kind == kLinkNetwork);
    m_ComRadio->setChecked(kind == kLinkSerial);
}

void CFirmwareUpdateDialog::ApplyTexts() {
    const bool cn = g_LanguageFlag.load() != 0;
    m_InterfaceGroup->SetText(Text(kInterfaceText));
    m_ToolLabel->setText(Text(kInterfaceText));
    m_FileGroup->SetText(Text(kFileGroupText));
    m_FileLabel->setText(Text(kFileLabelText));
    m_Cancel->setText(Text(kQuitText));
    setWindowTitle(Text(kTitleText));
    // In English the browse and update buttons keep the template's texts.
    m_Browse->setText(cn ? Text(kBrowseText) : QString::fromUtf8(kBrowseText.en));
    m_Update->setText(cn ? Text(kUpdateText) : QString::fromUtf8(kUpdateText.en));
}

void CFirmwareUpdateDialog::FillPortList() {
    FillPortList(ListSerialPortsOrNone());
}

void CFirmwareUpdateDialog::FillPortList(const std::vector<SerialPortInfo>& ports) {
    FillSerialPortList(*m_Ports, ports, m_PortName);
}

// ---------------------------------------------------------------------------
// File and start
// ---------------------------------------------------------------------------

void CFirmwareUpdateDialog::OnBrowse() {
    ChooseUpdateFile(m_Settings, this);
    m_Path->setText(QString::fromStdString(m_Settings.UpdateFile()));
}

int CFirmwareUpdateDialog::TrackPopup(QMenu& menu, const QPoint& at) {
    const QAction* chosen = menu.exec(at);
    return chosen ? chosen->data().toInt() : 0;
}

void CFirmwareUpdateDialog::OnUpdate() {
    Start();
    // Whatever the start did to the link (closed it, opened another kind, or
    // left it as it was), the radios now say which.
    ShowLinkKind();
}

void CFirmwareUpdateDialog::Start() {
    g_StateFlags[kFlagInitialRead] = 0;
    if (g_StateFlags[kFlagFirmwareMode].load() || g_StateFlags[kFlagUpdateRetryRunning].load())
        return;
    // The file first: one that is refused leaves the link to the device as it was.
    if (!LoadUpdateFile()) return;
    m_Firmware.CloseForFirmware();
    const std::vector<std::string> devices = m_Finder.DetectUsbDevices();
    const bool network = m_Finder.IsModuleReachable();
    auto popup = [&](bool withNetwork) {
        CColorMenu menu(this);
        auto add = [&menu](const QString& text, int command) {
            menu.addAction(text)->setData(command);
        };
        if (devices.size() == 1 && withNetwork) {
            // Menu 114, its network entry named by the module's address.
            add(QStringLiteral("USB"), ID_CONNECT_USB);
            add(QString::fromStdString(DeviceAddress()), ID_CONNECT_NETWORK);
        } else {
            for (size_t i = 0; i < devices.size(); ++i)
                add(QStringLiteral("USB%1").arg(i + 1), ID_USB_DEVICE_FIRST + static_cast<int>(i));
            if (withNetwork) add(QString::fromStdString(DeviceAddress()), ID_CONNECT_NETWORK);
        }
        // At the start button's left edge, 2 pixels below it.
        const QRect b = m_Update->geometry();
        const int command = TrackPopup(menu, mapToGlobal(QPoint(b.left(), b.bottom() + 1 + 2)));
        if (command) OnMenuCommand(command);
    };
    if (!devices.empty() && network) {
        popup(true);
    } else if (devices.empty()) {
        if (network)
            StartOverNetwork();
        else
            ShowMessageBox(nullptr, kNothingToOpenText.Pick(), g_ProductTitle, MB_OK,
                           g_LanguageFlag.load(), 2000);
    } else if (devices.size() == 1) {
        StartOverUsb(devices[0]);
    } else {
        popup(false);
    }
}

void CFirmwareUpdateDialog::OnMenuCommand(int command) {
    if (command >= ID_USB_DEVICE_FIRST && command <= ID_USB_DEVICE_LAST) {
        const std::vector<std::string>& listed = m_Finder.ListedUsbDevices();
        const size_t i = static_cast<size_t>(command - ID_USB_DEVICE_FIRST);
        if (i < listed.size()) StartOverUsb(listed[i]);
    } else if (command == ID_CONNECT_USB) {
        const std::vector<std::string>& listed = m_Finder.ListedUsbDevices();
        if (!listed.empty()) StartOverUsb(listed[0]);
    } else if (command == ID_CONNECT_NETWORK) {
        StartOverNetwork();
    }
}

void CFirmwareUpdateDialog::StartOverUsb(const std::string& path) {
    StartOver(kLinkUsb, path);
    ShowLinkKind();
}

void CFirmwareUpdateDialog::StartOverNetwork() {
    StartOver(kLinkNetwork, std::string());
    ShowLinkKind();
}

bool CFirmwareUpdateDialog::LoadUpdateFile() {
    m_Settings.SetUpdateFile(m_Path->text().toStdString());
    const UpdateFileResult loaded = m_Firmware.LoadUpdateFile(m_Settings.UpdateFile());
    if (loaded == UpdateFileResult::CannotOpen) m_Settings.SetUpdateFile({});
    return loaded == UpdateFileResult::Ok;
}

void CFirmwareUpdateDialog::StartOver(int kind, const std::string& path) {
    g_StateFlags[kFlagUpdateRetryRunning] = 0;
    if (!LoadUpdateFile()) return;
    m_Firmware.CloseForFirmware();
    g_ConnectionKind = kind;
    // Connected: the session has set the bar to this file's steps.
    m_ConnectResult = kind == kLinkUsb ? m_Firmware.ConnectFirmwareUsb(path)
                                       : m_Firmware.ConnectFirmwareNetwork();
    if (!m_ConnectResult) {
        m_Retry->StartTimer(m_Firmware.FirmwareTimes().retryInterval);
        g_StateFlags[kFlagUpdateRetryRunning] = 1;
    }
}

// ---------------------------------------------------------------------------
// Retry
// ---------------------------------------------------------------------------

void CFirmwareUpdateDialog::OnRetryTick(int run, int tick, bool ready) {
    // The next interval is timed from now, when this thread has come to it.
    m_Retry->Taken(run, tick);
    // A tick of an earlier run, or one that comes after the run ended.
    if (m_Ended || run != m_Retry->Run() || !g_StateFlags[kFlagUpdateRetryRunning].load() ||
        g_StateFlags[kFlagFirmwareMode].load())
        return;
    const bool quiet = tick < CUpdateRetryThread::kLastTick;
    const bool result = m_Firmware.RetryFirmwareConnect(quiet, ready);
    if (result || !quiet) {
        m_Retry->StopTimer();
        QMetaObject::invokeMethod(
            this, [this, result] { OnRetryResult(result); }, Qt::QueuedConnection);
    }
}

void CFirmwareUpdateDialog::OnRetryResult(bool connected) {
    // Connected: the session has set the bar to the file's steps.
    if (connected) m_Retry->StopTimer();
    g_StateFlags[kFlagUpdateRetryRunning] = 0;
    if (!connected) m_Firmware.FirmwareDisplay().SetTip(g_UpdateFailedText.Pick());
    ShowLinkKind();
}

// ---------------------------------------------------------------------------
// Ending
// ---------------------------------------------------------------------------

void CFirmwareUpdateDialog::FollowUpdateEnd() {
    // Its last step answered, or ended otherwise (a cancel, a lost link).
    const bool ended = m_Firmware.FirmwareUpdateEnded() || !g_StateFlags[kFlagFirmwareMode].load();
    if (m_QuitQuestion && ended) m_QuitQuestion->Withdraw();
}

void CFirmwareUpdateDialog::OnCancel() {
    if (m_Ended || m_QuitQuestion) return;
    if (g_StateFlags[kFlagFirmwareMode].load()) {
        // The question asks about this update only: when the update ends
        // while it is open (its last step done, a cancel, a lost link), it
        // goes unanswered and the dialog stays on the update's result.
        CMessageBox question(QString::fromUtf8(kForceQuitText.Pick()), MB_YESNO,
                             QString::fromUtf8(g_ProductTitle), WarningNoClose());
        m_QuitQuestion = &question;
        const int answer = question.DoModal();
        m_QuitQuestion = nullptr;
        if (answer != IDYES) return;
        // The update may have ended since the answer.
        if (g_StateFlags[kFlagFirmwareMode].load()) m_Firmware.CancelFirmwareUpdate();
    } else if (g_StateFlags[kFlagUpdateRetryRunning].load()) {
        m_Retry->StopTimer();
    }
    EndDialog();
    done(QDialog::Rejected);
}

void CFirmwareUpdateDialog::EndDialog() {
    if (m_Ended) return;
    m_Ended = true;
    if (m_Retry) m_Retry->Quit();
    // From now on no status text or bar position reaches this dialog.
    CUpdateDisplayPort& display = m_Firmware.FirmwareDisplay();
    display.Attach(nullptr);
}

void CFirmwareUpdateDialog::reject() {
    // Esc does not close the dialog; the close box goes through the cancel.
}

void CFirmwareUpdateDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
    // Queued: the close box's question must not run inside the close event.
    if (!m_Ended)
        QMetaObject::invokeMethod(
            this, [this] { OnCancel(); }, Qt::QueuedConnection);
}

void CFirmwareUpdateDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // Neither closes the dialog: the focus goes to the dialog itself.
        setFocus();
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void CFirmwareUpdateDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), g_DialogBkBrush);
}

LRESULT CFirmwareUpdateDialog::WindowProc(unsigned msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_COMMAND:
        switch (static_cast<int>(wParam & 0xFFFF)) {
        case IDC_CANCEL:
            OnCancel();
            break;
        case IDC_UPDATE:
            OnUpdate();
            break;
        case IDC_BROWSE:
            OnBrowse();
            break;
        default:
            OnMenuCommand(static_cast<int>(wParam & 0xFFFF));
            break;
        }
        return 0;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// What the link shows
// ---------------------------------------------------------------------------

void CFirmwareUpdateDialog::ShowTip(const std::string& text) {
    QMetaObject::invokeMethod(
        this,
        [this, t = QString::fromStdString(text)] {
            m_Tip->setText(t);
            FollowUpdateEnd();
        },
        Qt::QueuedConnection);
}

void CFirmwareUpdateDialog::ShowProgress(int pos, int upper) {
    m_LatestPos = pos;
    m_LatestUpper = upper;
    if (m_ProgressQueued.exchange(true)) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_ProgressQueued = false;
            const int upper = m_LatestUpper.load();
            if (upper != m_Progress->GetUpperRange()) m_Progress->SetRange(0, upper);
            m_Progress->SetPos(m_LatestPos.load());
        },
        Qt::QueuedConnection);
}
