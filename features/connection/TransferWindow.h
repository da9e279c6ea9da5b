// The transfer window: floats over the main view while a transfer of many
// packets runs, shows its progress and blinks its line of text, and keeps the
// window that started the transfer disabled meanwhile (but for the main
// window's close button). A second look counts up while the device works on
// a long command (factory defaults). The user cannot close it: it hides
// itself when the transfer has ended. When the program is closed meanwhile
// its heading says so, and a line below the bar that the program ends once
// the device has the rest, since the close waits for it; while the transfer
// waits for its note to reach the disk, the heading and such a line say that.
#pragma once

#include "controls/ModalDialog.h"
#include "link/LinkGlobals.h"

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>

class CFontStatic;
class CGradientProgressCtrl;

class CTransferWindow : public QDialog {
public:
    static constexpr int kBlinkTimerMs = 200;

    // owner: the main view (disabled while a transfer it started runs).
    explicit CTransferWindow(QWidget* owner);
    ~CTransferWindow() override;

    // fromDialog 0: disables the owner; 1: the open device preset dialog, or
    // in the long-command look the open advanced settings dialog.
    void ShowTransfer(int fromDialog);
    // The dialogs it may disable, while they are open (each forgotten when it goes).
    void SetPresetDialog(QWidget* dialog) { m_PresetDialog = dialog; }
    // The open advanced settings dialog, asked for when a transfer starts (its
    // owner is built before the connection, so it is handed a way to ask).
    void SetAdvancedDialogSource(std::function<QWidget*()> source) {
        m_AdvancedDialog = std::move(source);
    }
    QWidget* PresetDialog() const { return m_PresetDialog; }
    QWidget* AdvancedDialog() const { return m_AdvancedDialog ? m_AdvancedDialog() : nullptr; }
    void HideTransfer();
    // The long-command look: the bar counts from 0 to 110.
    void SetFactoryMode();
    // The program is closing and waits for the transfer shown: the heading
    // and the caption say "Closing", and the window grows a line below the
    // bar that says why, until it hides; the next transfer shows the plain
    // window again.
    void ShowClosing();
    bool IsClosing() const { return m_Closing; }
    // The transfer waits for its note of unfinished work to reach the disk:
    // the heading says so, with a line below the bar (the window is shown
    // for it when no transfer shows it, and stays while it waits); or no
    // longer. The closing look, when both, is the one shown.
    void ShowDiskWait(bool waiting);
    bool InDiskWait() const { return m_DiskWait; }
    // Stops the timer and destroys the window's contents; the object stays.
    void Close();

    int GetFromDialog() const { return m_FromDialog; }
    bool IsShown() const { return isVisible(); }
    CGradientProgressCtrl* Progress() const { return m_Progress; }
    CFontStatic* Text() const { return m_Text; }

    // One tick of the 200 ms timer (public for tests that do not wait).
    void OnTimerTick();

    // Texts of the two looks.
    static QString EndText();
    static QString FactoryDoneText();
    static QString ClosingHeading();
    static QString ClosingText();
    static QString WaitingHeading();
    static QString WaitingText();
    // Where the closing line (or the waiting one) is drawn.
    static QRect ClosingTextRect();

protected:
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

public:
    void reject() override {} // Escape does not close the window

private:
    void StopTimer();
    void SetLine(const QString& text);
    // The heading a transfer shows, and the size with or without a line below the bar.
    void ShowHeading();
    void FitLineBelow();

    CGradientProgressCtrl* m_Progress = nullptr;
    CFontStatic* m_Text = nullptr;
    const QColor m_Background{229, 229, 229};
    const QString m_TitleCn = QStringLiteral("数据正在传输中");
    const QString m_TitleEn = QStringLiteral("Data transmission");
    int m_Blink = 0;
    int m_FromDialog = 0;
    int m_LongCommand = 0;
    int m_Creep = 0;
    bool m_EndSeen = false; // the long command has ended: the bar stands at its end
    bool m_Closing = false;
    bool m_DiskWait = false;
    int m_TimerId = 0;
    ctl::DisabledHold m_Disabled; // the window that waits for the transfer
    QPointer<QWidget> m_PresetDialog;
    std::function<QWidget*()> m_AdvancedDialog;
};

// What the link's reply dispatcher moves (the session's transfer progress):
// it lives as long as the process and passes positions to the bar of the
// transfer window while one exists, so a worker still running while the
// window goes away never reaches a destroyed bar.
ITransferProgress* TransferProgressSink();
