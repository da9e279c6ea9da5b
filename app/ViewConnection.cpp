// The main view's side of the link: the connect button and its popups and
// what the user sees of the connection. The device session connects, checks
// the version, closes links and queues the reads (link/DeviceSession.h).
#include "features/connection/TransferWindow.h"
#include "app/LumaraView.h"
#include "app/ShellMessages.h"
#include "controls/ColorMenu.h"
#include "controls/GradientProgressCtrl.h"
#include "controls/MessageBox.h"
#include "model/Globals.h"

#include <QLineEdit>
#include <QMenu>

namespace {

const BiText kNothingToOpenText{"没有连接可以打开", "No connection can be opened"};
const BiText kUnsentChangesText{"未连接设备时修改的数据还没有发送到设备.\n是否把这些数据发送到设备?"
                                "\n(否: 使用设备的数据, 这些修改将丢失)",
                                "Settings were changed while offline.\nSend them to the "
                                "device?\n(NO: the device's data replaces them)"};

} // namespace

// ---------------------------------------------------------------------------
// The connect button and its popups
// ---------------------------------------------------------------------------

int CLumaraView::TrackConnectPopup(QMenu& menu, const QPoint& at) {
    // exec blocks until the menu closes and returns the chosen action, or null when it is
    // dismissed; each action's data holds its command id, and 0 means no choice.
    const QAction* chosen = menu.exec(at);
    return chosen ? chosen->data().toInt() : 0;
}

void CLumaraView::OnConnectButton() {
    // This flag is cleared on every press, whether the press connects or disconnects.
    g_StateFlags[kFlagInitialRead] = 0;
    // While connected, a press only disconnects and shows no popup.
    if (IsConnected()) {
        m_Session.Disconnect();
        return;
    }
    const std::vector<std::string> free = m_Session.FreeUsbDevices();
    const size_t devices = free.size();
    const bool network = m_Session.Net().IsReachable();

    // With no free USB device, the network is used if it is reachable; otherwise a message shows
    // for 2000 ms.
    if (devices == 0) {
        if (network)
            m_Session.NetConnect();
        else
            Say(kNothingToOpenText.Pick(), 2000);
        return;
    }
    // A single USB device with no network connects directly, without a menu.
    if (devices == 1 && !network) {
        if (!m_Session.ConnectUsbPath(free[0])) Say(m_Session.Usb().UsbFailureText(), 2000);
        return;
    }
    // Just below the connect button, at its left edge.
    const QRect button = m_ConnectButton->geometry();
    // QRect::bottom() is the last row inside the button, so +1 is the first row below it, and +2
    // adds a gap; exec needs screen coordinates, hence mapToGlobal.
    const QPoint at = mapToGlobal(QPoint(button.left(), button.bottom() + 1 + 2));
    CColorMenu menu(this);
    // Stores the command id in the action's data, where TrackConnectPopup reads it back.
    auto add = [&menu](const QString& text, int command) {
        menu.addAction(text)->setData(command);
    };
    if (devices == 1) {
        // Menu 114 with its network item named for the module.
        add(QStringLiteral("USB"), ID_CONNECT_USB);
        add(QStringLiteral("WIFI"), ID_CONNECT_NETWORK);
    } else {
        // Labels count from 1 and ids from ID_USB_DEVICE_FIRST: with two devices and a reachable
        // network, the menu is USB1, USB2 and the device address.
        for (size_t i = 0; i < devices; ++i)
            add(QStringLiteral("USB%1").arg(i + 1), ID_USB_DEVICE_FIRST + static_cast<int>(i));
        if (network) add(QString::fromStdString(DeviceAddress()), ID_CONNECT_NETWORK);
    }
    // Routing the choice through WindowProc as WM_COMMAND sends it to the same handlers as any
    // other command, such as OnUsbDeviceChosen.
    if (const int command = TrackConnectPopup(menu, at))
        WindowProc(WM_COMMAND, static_cast<WPARAM>(command), 0);
}

void CLumaraView::OnUsbDeviceChosen(int command) {
    const size_t i = static_cast<size_t>(command - ID_USB_DEVICE_FIRST);
    // Ids below the first USB item or past the end of the path list are ignored;
    // ID_USB_DEVICE_FIRST + 1 picks the second path.
    if (command < ID_USB_DEVICE_FIRST || i >= g_UsbDevicePathsCopy->size()) return;
    if (!m_Session.ConnectUsbPath(g_UsbDevicePathsCopy[i]))
        Say(m_Session.Usb().UsbFailureText(), 2000);
}

bool CLumaraView::ToggleConnection() {
    // Returns whether the view is connected once the press, and any command chosen from its popup,
    // has been handled.
    OnConnectButton();
    return IsConnected();
}

// ---------------------------------------------------------------------------
// What the user sees of the link
// ---------------------------------------------------------------------------

void CLumaraView::SetLinkStatusDisplay(int connected) {
    // Each state has one bitmap set per language; a nonzero flag picks the first set.
    const bool cn = g_LanguageFlag.load() != 0;
    if (connected) {
        if (cn)
            m_ConnectButton->SetBitmaps(8741, 8750, 8750, 0, 0, 0);
        else
            m_ConnectButton->SetBitmaps(8743, 8752, 8752, 0, 0, 0);
        m_LinkStatus->SetText(QString::fromUtf8(g_ConnectedText.Pick()));
        m_LinkStatus->StopBlink();
    } else {
        if (cn)
            m_ConnectButton->SetBitmaps(8751, 8740, 8740, 0, 0, 0);
        else
            m_ConnectButton->SetBitmaps(8753, 8742, 8742, 0, 0, 0);
        m_LinkStatus->SetText(QString::fromUtf8(g_NotConnectedText.Pick()));
        // The status text blinks only while not connected.
        m_LinkStatus->StartBlink();
    }
    m_LinkStatus->show();
    m_System.RefreshAdvancedDialog(false);
}

// ---------------------------------------------------------------------------
// What the session shows
// ---------------------------------------------------------------------------

void CLumaraView::ClearLinkDisplay(int kind) {
    // Timer 1 belongs to a USB link.
    if (kind == kLinkUsb) KillTimer(kLinkTimer);
    // These fields are cleared for every link kind; only the timer depends on the kind.
    m_Progress->SetPos(0);
    m_PresetNameEdit->clear();
    m_PresetNameButton->setText(QString());
    m_PresetNameButton->SetCheck(0);
}

void CLumaraView::Say(const char* text, int ms) {
    ShowMessageBox(nullptr, text, g_ProductTitle, MB_OK, g_LanguageFlag.load(), ms);
}

bool CLumaraView::AskToSendUnsentChanges() {
    // Returns true only for Yes; the last argument depends on the language, as in the other
    // message boxes.
    const int chinese = g_LanguageFlag.load() ? 1 : 0;
    return ShowMessageBox(nullptr, kUnsentChangesText.Pick(), g_ProductTitle, MB_YESNO, chinese,
                          chinese ? -2 : -3) == IDYES;
}

void CLumaraView::SayRefusedTexts(const TextFieldErrors& refused) {
    // The refused errors are copied into a messages object, which says them; CopyLinkedPairs
    // relies on that happening once the object's scope ends.
    CTextFieldMessages messages;
    *messages.Errors() = refused;
}
