#include "features/connection/TransferWindow.h"

#include "controls/FontStatic.h"
#include "controls/GradientProgressCtrl.h"
#include "controls/MessageBox.h"
#include "model/Globals.h"
#include "platform/Fonts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>

#include <mutex>
#include <vector>

namespace {

class Sink : public ITransferProgress {
public:
    void Attach(CGradientProgressCtrl* bar) {
        std::lock_guard<std::mutex> lock(mutex_);
        bar_ = bar;
    }
    void Detach(CGradientProgressCtrl* bar) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (bar_ == bar) bar_ = nullptr;
    }
    void SetPos(int pos) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (bar_) bar_->SetPos(pos);
    }

private:
    std::mutex mutex_;
    CGradientProgressCtrl* bar_ = nullptr;
};

Sink& TheSink() {
    static Sink sink;
    return sink;
}

const QColor kTextBlue(0, 0, 128);
const QColor kTextRed(255, 0, 0);

// The template's size (caption "Data transmission", a line of text over the bar).
constexpr int kWidth = 300;
constexpr int kHeight = 86;
// The closing look's line below the bar, two lines of 13 px at most.
constexpr int kClosingTextHeight = 36;
constexpr int kClosingFontHeight = 13;
constexpr int kClosingHeight = kHeight + kClosingTextHeight + 4;

} // namespace

ITransferProgress* TransferProgressSink() {
    return &TheSink();
}

CTransferWindow::CTransferWindow(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QStringLiteral("Data transmission"));
    setFixedSize(kWidth, kHeight);
    m_Text = new CFontStatic(this);
    m_Text->setObjectName(QStringLiteral("1433"));
    m_Text->setGeometry(10, 10, kWidth - 20, 30);
    m_Progress = new CGradientProgressCtrl(this);
    m_Progress->setObjectName(QStringLiteral("2777"));
    m_Progress->setGeometry(10, 50, kWidth - 20, 20);

    // OnInitDialog.
    m_Text->SetFontStyle(QString(), 18, kTextBlue, CFontStatic::kStyleCentre | 0x01);
    m_Text->SetBackgroundColor(QColor(230, 230, 230));
    TheSink().Attach(m_Progress);
}

CTransferWindow::~CTransferWindow() {
    TheSink().Detach(m_Progress);
}

QString CTransferWindow::EndText() {
    return g_LanguageFlag.load() ? QStringLiteral("数据传输结束")
                                 : QStringLiteral("End of data transmission");
}

QString CTransferWindow::FactoryDoneText() {
    return g_LanguageFlag.load() ? QStringLiteral("恢复出厂设置成功")
                                 : QStringLiteral("Load factory default success");
}

QString CTransferWindow::ClosingHeading() {
    return g_LanguageFlag.load() ? QStringLiteral("正在关闭") : QStringLiteral("Closing");
}

QString CTransferWindow::ClosingText() {
    return g_LanguageFlag.load()
               ? QStringLiteral("设备收到它还缺少的数据后，程序即关闭。")
               : QStringLiteral("The program ends once the device\nhas what it still lacks.");
}

QString CTransferWindow::WaitingHeading() {
    return g_LanguageFlag.load() ? QStringLiteral("正在等待磁盘")
                                 : QStringLiteral("Waiting for the disk");
}

QString CTransferWindow::WaitingText() {
    return g_LanguageFlag.load()
               ? QStringLiteral("未完成传输的记录写入磁盘后，传输即继续。")
               : QStringLiteral(
                     "The transfer goes on once its note\nof unfinished work is on disk.");
}

QRect CTransferWindow::ClosingTextRect() {
    return {10, kHeight - 6, kWidth - 20, kClosingTextHeight};
}

void CTransferWindow::ShowClosing() {
    m_Closing = true;
    // The heading over the bar said what the transfer does; now it is the close's.
    ShowHeading();
    FitLineBelow();
}

void CTransferWindow::ShowDiskWait(bool waiting) {
    if (m_DiskWait == waiting) return;
    m_DiskWait = waiting;
    // A step without a window of its own (Reset EQ) shows this one while it waits.
    if (waiting && !IsShown()) ShowTransfer(0);
    ShowHeading();
    FitLineBelow();
}

void CTransferWindow::FitLineBelow() {
    // Grown downwards: the line and the bar stay where the user saw them.
    setFixedSize(kWidth, m_Closing || m_DiskWait ? kClosingHeight : kHeight);
    update();
}

void CTransferWindow::ShowHeading() {
    const bool cn = g_LanguageFlag.load() != 0;
    if (m_Closing) {
        // A transfer of several parts shows the window again for each: once
        // the program is closing, that is what it says.
        SetLine(ClosingHeading());
        setWindowTitle(ClosingHeading());
    } else if (m_DiskWait) {
        SetLine(WaitingHeading());
        setWindowTitle(WaitingHeading());
    } else if (m_LongCommand) {
        SetLine(cn ? QStringLiteral("正在恢复出厂设置") : QStringLiteral("Load factory defaults"));
        setWindowTitle(cn ? QStringLiteral("高级") : QStringLiteral("Advanced"));
    } else {
        SetLine(cn ? m_TitleCn : m_TitleEn);
        setWindowTitle(cn ? QStringLiteral("数据传输") : QStringLiteral("Data transmission"));
    }
}

void CTransferWindow::SetLine(const QString& text) {
    m_Text->SetText(text);
}

void CTransferWindow::ShowTransfer(int fromDialog) {
    m_FromDialog = fromDialog;
    ShowHeading();

    QWidget* disable = nullptr;
    if (fromDialog == 0)
        disable = parentWidget();
    else if (fromDialog == 1)
        disable = m_LongCommand && AdvancedDialog() ? AdvancedDialog() : m_PresetDialog.data();
    if (disable) m_Disabled.Hold(disable);

    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Centred over the owner's window (the screen when there is none).
    const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect area = over ? over->frameGeometry() : screen()->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
    // The dialog that started the transfer (the scene picker) stands there
    // too: the window goes beside it, where it shows what the dialog waits for.
    // A message already up (a warning of the start, as the first connection
    // reads) stays readable too: this window stays on top, so it goes clear
    // of it.
    std::vector<const QWidget*> clearOf;
    if (fromDialog == 1 && disable && disable->isWindow()) clearOf.push_back(disable);
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && dynamic_cast<const CMessageBox*>(w))
            clearOf.push_back(w);
    if (!clearOf.empty()) ctl::PlaceClearOf(*this, clearOf);
    m_Blink = 1;
    m_Text->SetTextColor(kTextBlue);
    show();
    StopTimer();
    m_TimerId = startTimer(kBlinkTimerMs);
}

void CTransferWindow::StopTimer() {
    if (m_TimerId) killTimer(m_TimerId);
    m_TimerId = 0;
}

void CTransferWindow::HideTransfer() {
    StopTimer();
    m_Disabled.Release();
    m_FromDialog = 0;
    m_LongCommand = 0;
    m_Blink = 0;
    m_EndSeen = false;
    hide();
    if (m_Closing || m_DiskWait) {
        m_Closing = false;
        m_DiskWait = false;
        setFixedSize(kWidth, kHeight);
    }
}

void CTransferWindow::SetFactoryMode() {
    m_LongCommand = 1;
    m_EndSeen = false;
    m_Progress->SetRange(0, 110);
    m_Progress->SetPos(0);
}

void CTransferWindow::Close() {
    StopTimer();
    TheSink().Detach(m_Progress);
    m_Disabled.Release();
    hide();
}

void CTransferWindow::OnTimerTick() {
    const int upper = m_Progress->GetUpperRange();
    if (g_TransferRunning.load() || m_DiskWait) {
        m_Blink = !m_Blink;
        m_Text->SetTextColor(m_Blink ? kTextBlue : kTextRed);
        if (m_LongCommand) {
            const int pos = m_Progress->GetPos();
            m_Creep = pos < upper - 2 ? pos + 1 : pos;
            m_Progress->SetPos(m_Creep);
        }
        return;
    }
    if (m_LongCommand) {
        // The bar stands at its end for a while before the window goes.
        if (!m_EndSeen) {
            m_EndSeen = true;
            m_Creep = upper;
            m_Progress->SetPos(upper);
            return;
        }
        if (++m_Creep > upper + 10) {
            SetLine(FactoryDoneText());
            HideTransfer();
        }
        return;
    }
    SetLine(EndText());
    HideTransfer();
}

void CTransferWindow::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_TimerId)
        OnTimerTick();
    else
        QDialog::timerEvent(event);
}

void CTransferWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
}

void CTransferWindow::keyPressEvent(QKeyEvent* event) {
    // Keys never reach the dialog's own handling; Enter and Escape only
    // put the focus on the window.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Escape)
        setFocus();
    event->accept();
}

void CTransferWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), m_Background);
    if (!m_Closing && !m_DiskWait) return;
    p.setFont(platform::ArialFont(kClosingFontHeight, 400));
    p.setPen(kTextBlue);
    p.drawText(ClosingTextRect(), Qt::AlignCenter | Qt::TextWordWrap,
               m_Closing ? ClosingText() : WaitingText());
}
