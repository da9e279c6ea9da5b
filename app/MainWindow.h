// The main frame: the program's one window, 1283 x 732 pixels, without
// caption, menu or sizing border, its region cut 2 pixels inside every edge.
// It holds one child frame, maximised, with the main view (or the start page).
#pragma once

#include "platform/Message.h"

#include <QWidget>

#include <memory>

class CDocumentFrame;
class CLumaraApp;
class CLumaraView;

class CMainWindow : public platform::MessageTarget<QWidget> {
public:
    static constexpr int kWidth = 1283;
    static constexpr int kHeight = 732;
    static constexpr int kRegionInset = 2;

    explicit CMainWindow(CLumaraApp& app);
    ~CMainWindow() override;

    CDocumentFrame* ActiveChild() const { return m_Child; }
    // The main view of the active child frame; null with the start page or none.
    CLumaraView* ActiveView() const;
    // Display mode 1 or 2; only the start page's commands change it. Each new
    // document's model is handed it, for the graphs of its main view.
    int DisplayMode() const { return m_DisplayMode; }
    // Makes child the frame's one child frame (the previous one is closed).
    void SetActiveChild(CDocumentFrame* child);
    // Closes the active document with its child frame.
    void CloseActiveDocument();
    // Commands 8000 (mode 1) and 8001 (mode 2): a new main view in English.
    void OnOpenMainView(int mode);
    // The start page in a new child frame (nothing of the program opens it).
    void OnOpenStartPage();
    // The display changed: back to the top-left corner at the fixed size.
    void OnDisplayChange();

    LRESULT WindowProc(unsigned msg, WPARAM wParam, LPARAM lParam) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    // The window manager's close (a logout, Alt+F4) takes the close button's
    // way: the device has what it lacks, within its bound, while the window
    // still shows it.
    void closeEvent(QCloseEvent* event) override;

private:
    CLumaraApp& m_App;
    CDocumentFrame* m_Child = nullptr;
    int m_DisplayMode = 1;
};

// A child frame: borderless, maximised in the main frame; owns its document
// and holds its view.
class CDocumentFrame : public QWidget {
public:
    CDocumentFrame(CMainWindow* frame, std::unique_ptr<class CLumaraDoc> doc);
    ~CDocumentFrame() override;

    void SetView(QWidget* view);
    QWidget* View() const { return m_View; }
    CLumaraDoc* Document() const { return m_Doc.get(); }
    // Fills the main frame's client area.
    void Maximize();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<CLumaraDoc> m_Doc;
    QWidget* m_View = nullptr;
};
