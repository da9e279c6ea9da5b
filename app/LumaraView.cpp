#include "app/LumaraView.h"

#include "app/MainWindow.h"
#include "controls/ControlNotify.h"
#include "controls/ModalDialog.h"
#include "features/connection/LinkMonitorWindow.h"
#include "features/connection/TransferWindow.h"
#include "files/LumaraDoc.h"
#include "link/SessionHost.h"
#include "model/DataDefine.h"
#include "model/DeviceRecords.h"
#include "model/Globals.h"
#include "model/LinkKeys.h"
#include "model/PresetModel.h"
#include "pages/input/MixPage.h"
#include "pages/output/OutputPage.h"
#include "pages/output/PositionButtons.h"
#include "platform/QtTranslations.h"
#include "platform/Skin.h"
#include "platform/UiGlobals.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <algorithm>

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------

CLumaraView::CLumaraView(CLumaraDoc& doc, platform::SettingsStore& settings,
                         const LinkEnvironment& env, QWidget* parent)
    : MessageTarget(parent), m_Doc(doc), m_Data(&doc.Data()), m_LinkEnvironment(env),
      m_ViewSettings(settings), m_UsbMarks(settings, platform::settings::kUsb) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    m_Session.SetHost(&m_Connection);
    m_Session.SetDeferrer([this](int ms, std::function<void()> task) {
        QTimer::singleShot(ms, this, std::move(task));
    });
    m_TopBar.Create();
    m_Background.SetCovered(m_TopBar.PageArea()->geometry().translated(-2, 0));
}

void CLumaraView::WakeForRelay() {
    QMetaObject::invokeMethod(
        this, [this] { m_Session.DrainRelay(); }, Qt::QueuedConnection);
}

CLumaraView::~CLumaraView() {
    OnDestroy();
    m_Session.SetHost(nullptr);
    m_Session.Detach();
}

void CLumaraView::OnDestroy() {
    m_KeyFilter.Remove();
    // The close button has emptied the list already.
    if (!m_Closing && m_TopBar.InputSourceList()) m_TopBar.InputSourceList()->ResetContent();
    m_Timers.KillAll();
    m_Connection.ShutDown();
    DestroyOwnedWindows();
}

void CLumaraView::DestroyOwnedWindows() {
    m_Connection.DestroyLinkWindows();
}

// ---------------------------------------------------------------------------
// Initial update and layout
// ---------------------------------------------------------------------------

void CLumaraView::OnInitialUpdate() {
    m_Session.AttachReplies();
    const std::string programFolder = QDir::currentPath().toStdString();
    for (int i = 0; i < kOutputCount; ++i)
        SetLinkKey(i, i);
    m_Menus.SetHelpFolder(programFolder);
    // The update folder and file, and the stored language (which wins
    // over the system's).
    m_ViewSettings.StartUpLanguage();
    m_Data->LoadFromCurrentImage(0); // every channel, the effect unit too
    LayoutControls();
    SwitchLanguage(false);
    m_TopBar.SetModePage(0, 0);
    SelectPage(m_CurrentPage, false);
    m_Sources.SelectSource(g_DeviceRecords.ActiveSource(), 0);
    m_Connection.WatchHotplug(this);
    window()->setWindowTitle(QString::fromUtf8(g_ProductTitle));
    m_Session.Attach();
    // The communication monitor, hidden.
    m_Connection.CreateMonitorWindow(this);
    m_ViewSettings.StartUpOthers();
    m_WindowDrag.SetRect(rect());
    m_KeyFilter.Install();
    // A new work area of the desktop, once the screen's own handling is through.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        connect(
            screen, &QScreen::availableGeometryChanged, this, [this] { OnWorkAreaChanged(); },
            Qt::QueuedConnection);
    m_Connection.StartFirstConnectTimer();
    // Once the start's own queued steps have run (the mix page writes its
    // levels into the image a moment later), so that the note's data is
    // what the window holds: what the window starts with is nothing the
    // device has missed, unless an earlier run left data it had not
    // delivered, which the window shows and the first connection asks about.
    QMetaObject::invokeMethod(
        this,
        [this] {
            const NoteOfLastRun last = m_Session.Answers().TakeNoteOfLastRun(
                [this] { m_Presets.ShowLoadedWholeDevice(); });
            if (!last.said.empty()) m_Connection.SayAtStart(last.said);
        },
        Qt::QueuedConnection);
}

void CLumaraView::LayoutControls() {
    m_TopBar.Layout();
    // The pages overlap in the page area.
    QWidget* const pageArea = m_TopBar.PageArea();
    m_OutputPage = CreateOutputPage(pageArea);
    m_LockPanel = CreateLockPanel(pageArea);
    m_MixPage = CreateMixPage(pageArea);
    for (CViewPage* page :
         std::initializer_list<CViewPage*>{m_OutputPage, m_LockPanel, m_MixPage}) {
        page->hide();
        page->setGeometry(pageArea->rect());
    }
    // The speaker-position buttons lie on the output page; the strips and the
    // level bar below the page area.
    m_PositionButtons = m_OutputPage->PositionLayer();
    m_StripRow.Create({*m_Data, m_Outputs, m_Connection, *this, m_Session.UserMaster()});
    // The outputs answer the pages, the strips and the level bar from here on.
    m_Outputs.SetControls({this, m_StripRow.Strips(), m_OutputPage, m_MixPage, m_PositionButtons,
                           m_StripRow.LevelBar(), m_TopBar.StateButton(CTopBar::IDC_LR_LINK)});
    m_OutputPage->SetHosts(this, &m_Outputs, &m_Connection, &m_Outputs);
    m_OutputPage->SetChannelArray(m_Data);
    m_OutputPage->RefreshAll();
    m_OutputPage->SetPageRequestHandler([this] { SelectPage(2, true); });
    m_MixPage->SetView(this);
    m_MixPage->SetOutputs(&m_Outputs);
    m_MixPage->SetChannelArray(m_Data);
    m_MixPage->Init();
    m_PositionButtons->ShowPositionButtons();
    CShownPages::Controls shown;
    shown.outputPage = m_OutputPage;
    shown.mixPage = m_MixPage;
    shown.positionButtons = m_PositionButtons;
    shown.bridgeButton = m_TopBar.StateButton(CTopBar::IDC_BRIDGE);
    m_ShownPages.SetControls(shown);
    m_KeyFilter.SetPages(m_OutputPage, m_MixPage);
    // The transfer window, hidden; its bar receives the replies' progress.
    m_Connection.CreateTransferWindow(this);
    m_Connection.TransferWindow()->SetAdvancedDialogSource(
        [this]() -> QWidget* { return m_System.AdvancedDialog(); });
    m_Session.SetTransferProgress(TransferProgressSink());
    m_Outputs.ApplySpeakerTypesAtStart();
    update();
}

// ---------------------------------------------------------------------------
// Pages
// ---------------------------------------------------------------------------

void CLumaraView::SelectPage(int page, bool leaveOld) {
    if (!m_TopBar.PageButton(page)) return;
    if (leaveOld) {
        const int old = m_CurrentPage;
        if (CStateButton* b = m_TopBar.PageButton(old)) b->SetCheck(0);
        if (old == 1) m_OutputPage->hide();
        m_CurrentPage = page;
    }
    m_TopBar.PageButton(page)->SetCheck(1);
    if (page == 1) {
        m_OutputPage->show();
        m_Background.ReleaseCovered();
        m_OutputPage->RefreshChannel();
    }
}

// The pages shown after a load.
void CLumaraView::ShowPagesForLockState() {
    const int locked = g_StateFlags[kFlagDataLocked].load() == 1 ? 1 : 0;
    m_TopBar.StateButton(CTopBar::IDC_LOCK)->SetCheck(locked);
    ShowMixPage(m_TopBar.MixToggle()->GetCheck() != 0);
}

// ---------------------------------------------------------------------------
// Language
// ---------------------------------------------------------------------------

void CLumaraView::SwitchLanguage(bool toggle) {
    const bool statusShown = !m_TopBar.LinkStatus()->isHidden();
    if (toggle) g_LanguageFlag = g_LanguageFlag.load() ? 0 : 1;
    ApplyLanguage();
    // The re-skin hides the connection text; a switch at run time shows it
    // again in the new language, so the state does not go out of sight.
    if (toggle) m_TopBar.LinkStatus()->setVisible(statusShown);
    update();
}

void CLumaraView::ApplyLanguage() {
    const bool cn = g_LanguageFlag.load() != 0;
    m_ViewSettings.SetLanguage(cn ? "Chinese" : "English");
    platform::FollowLanguageInQt(cn); // the file dialog and Qt's other texts
    m_TopBar.ApplyLanguage();

    m_StripRow.ApplyLanguage(cn);
    m_Sources.RefillMixSourceList();
    m_ViewSettings.SaveDspMcuSettings();
    if (m_OutputPage) m_OutputPage->ApplyLanguage();
    if (m_MixPage) m_MixPage->ApplyLanguage();
    if (m_LockPanel) m_LockPanel->ApplyLanguage();
    if (CLevelBarBase* levelBar = m_StripRow.LevelBar()) levelBar->ApplyLanguage();
    // The other language's pictures go: the window holds only the one shown
    // (its background takes the new captions into the same pixels).
    skin::ReleaseOtherLanguage(cn);
}

void CLumaraView::StartEditGuardTimer() {
    m_Connection.StartEditGuard();
}

// ---------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------

LRESULT CLumaraView::WindowProc(unsigned msg, WPARAM wParam, LPARAM lParam) {
    // The engine's messages, to the session's router.
    if (m_Session.OnMessage(msg, wParam, lParam)) return 0;
    if (msg != WM_COMMAND) return 0;
    const int id = static_cast<int>(wParam & 0xFFFF);
    if (m_TopBar.OnCommand(id)) return 0;
    if (m_Presets.OnFileCommand(id)) return 0;
    m_Menus.RunCommand(id);
    return 0;
}

void CLumaraView::OnWorkAreaChanged() {
    window()->setWindowTitle(QString::fromUtf8(g_ProductTitle));
    window()->update();
}

// ---------------------------------------------------------------------------
// Window behaviour
// ---------------------------------------------------------------------------

void CLumaraView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    m_Background.Draw(p, QPoint(2, 0), event->region(), g_LanguageFlag.load() != 0);
}

void CLumaraView::OnCloseButton() {
    // A second close while the first waits for the device ends that wait.
    if (m_Closing) {
        m_Connection.ShutDown();
        return;
    }
    m_Closing = 1;
    {
        // A dialog open beside the close (the scene picker, a question of the
        // link) ends with it, and none opened meanwhile holds it.
        const ctl::ProgramCloses closes;
        // The link ends first, while its windows still show how far the device has got.
        m_Connection.ShutDown(true);
    }
    DestroyOwnedWindows();
    m_TopBar.InputSourceList()->ResetContent();
    if (window() != this) window()->close();
}
