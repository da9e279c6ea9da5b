// The program started for a test: the application's start-up with a private
// settings file, a simulated USB device and network doubles (nothing leaves
// the machine), and a main view that records what it is asked to do.
#pragma once

#include "app/LumaraApp.h"
#include "app/MainWindow.h"
#include "controls/MessageBox.h"
#include "link/LinkGlobals.h"
#include "model/DataDefine.h"
#include "model/Globals.h"
#include "model/LinkGroups.h"
#include "platform/QtTranslations.h"
#include "platform/UiGlobals.h"
#include "tests/link/LinkTestSupport.h"
#include "tests/platform/GuiTestSupport.h"
#include "tools/sim/SimDevice.h"
#include "tools/sim/SimServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <string>
#include <vector>

// The main view with its connection's shutdown steps and its messages recorded.
class ShellView : public CLumaraView {
public:
    ShellView(CLumaraDoc& doc, platform::SettingsStore& settings, const LinkEnvironment& env,
              QWidget* parent)
        : CLumaraView(doc, settings, env, parent) {
        sinceCreated.start();
        Connection().SetStepObserver([this](CConnectionFeature::ShutdownStep step, bool flag) {
            const char* const names[] = {"StopIo", "UnmarkUsbDevice", "StopProbe"};
            std::string call = names[static_cast<int>(step)];
            if (step != CConnectionFeature::ShutdownStep::UnmarkUsbDevice)
                call += flag ? "(1)" : "(0)";
            calls.push_back(call);
        });
    }
    // The view's own destructor shuts the link down once calls is gone.
    ~ShellView() override { Connection().SetStepObserver(nullptr); }
    LRESULT WindowProc(unsigned msg, WPARAM w, LPARAM l) override {
        messages.push_back(msg);
        return CLumaraView::WindowProc(msg, w, l);
    }

    std::vector<std::string> calls;
    std::vector<unsigned> messages;
    QElapsedTimer sinceCreated;
};

inline void ResetShellGlobals() {
    ResetLinkGlobals();
    g_LanguageFlag = 0;
    platform::FollowLanguageInQt(false); // Qt's texts English again
    g_DeviceSynced = 0;
    for (auto& f : g_StateFlags)
        f = 0;
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetShellGlobals();
        ASSERT_TRUE(dir.isValid());
        app.m_SettingsPath = dir.filePath(QStringLiteral("lumara.ini"));
        adapters.Set({});
        pinger.answers = false;
        app.m_LinkEnvironment.hid = &hid;
        app.m_LinkEnvironment.adapters = &adapters;
        app.m_LinkEnvironment.pinger = &pinger;
        app.m_LinkEnvironment.watchHotplug = false;
        app.m_LinkEnvironment.timings.linkDownSleep = 5;
        app.m_ViewFactory = [this](CLumaraDoc& doc, QWidget* parent) {
            view = new ShellView(doc, app.Settings(), app.m_LinkEnvironment, parent);
            return view;
        };
        previousResponder_ = CMessageBox::SetResponder([this](const CMessageBox::Shown& s) {
            boxes.push_back(s);
            return answer ? answer(s) : CMessageBox::Action::Ok;
        });
    }
    void TearDown() override {
        app.ExitInstance();
        CMessageBox::SetResponder(previousResponder_);
        ResetShellGlobals();
    }

    // Starts the program; the stored language first when one is given.
    void Start(const char* language = nullptr, const QStringList& args = {}) {
        if (language) app.Settings().Write("DspMcu", "Language", language);
        ASSERT_TRUE(app.InitInstance(args));
        ASSERT_NE(view, nullptr);
        QApplication::processEvents();
    }

    // Starts the program without its first connection attempt, for a test
    // that links the device itself: the attempt's timer goes before any
    // event is handled, however long a loaded machine took over the start.
    void StartWithoutFirstAttempt() {
        ASSERT_TRUE(app.InitInstance({}));
        ASSERT_NE(view, nullptr);
        view->Timers().Kill(CConnectionFeature::kFirstConnectTimer);
        QApplication::processEvents();
    }

    // The environment of the program started as a process of its own,
    // offscreen: its settings (lumara/lumara.ini) and its state folder in this
    // test's folder, so that it never takes or leaves a note of the user's.
    QProcessEnvironment OwnProcessEnvironment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
        env.insert(QStringLiteral("XDG_STATE_HOME"), dir.filePath(QStringLiteral("xdg-state")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

    static std::vector<QWidget*> VisibleWindows() {
        std::vector<QWidget*> shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) shown.push_back(w);
        return shown;
    }

    // The signals a test sends the program, as from a terminal; first, so
    // that they outlive the program.
    SignalAtDefault term{SIGTERM}, interrupt{SIGINT};
    QTemporaryDir dir;
    sim::SimHidBackend hid;
    AdaptersDouble adapters;
    PingerDouble pinger;
    CLumaraApp app;
    ShellView* view = nullptr;
    std::vector<CMessageBox::Shown> boxes;
    // How the boxes are answered (none: OK, or Yes).
    CMessageBox::Responder answer;

private:
    CMessageBox::Responder previousResponder_;
};
