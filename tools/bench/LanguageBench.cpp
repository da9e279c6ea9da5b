// The language switch of the whole main window at run time, as the user sees
// it: the view's re-skin (its buttons, lists, menus, strips, level bar and
// pages), then the event loop until the program is idle again, with every
// paint the switch left pending done; on Qt's offscreen platform, without a
// device (nothing leaves the machine). The counters: the paints of the
// window's widgets per switch, and the most paints one widget had in a switch
// (1 when the window is painted once).
#include "app/LumaraApp.h"
#include "app/LumaraView.h"
#include "app/MainWindow.h"
#include "model/Globals.h"
#include "tools/bench/PaintLog.h"
#include "tools/bench/QtBenchMain.h"
#include "tools/sim/Offline.h"
#include "tools/sim/SimServer.h"

#include <QTemporaryDir>

#include <algorithm>

namespace {

void BM_LanguageSwitchOfTheWholeWindow(benchmark::State& state) {
    QTemporaryDir settings;
    sim::SimHidBackend hid; // nothing plugged
    sim::NoAdapters adapters;
    sim::NoPinger pinger;
    CLumaraApp app;
    app.m_SettingsPath = settings.filePath(QStringLiteral("lumara.ini"));
    app.m_LinkEnvironment = sim::ToolEnvironment(hid, adapters, pinger);
    CLumaraView* view = app.InitInstance({}) ? app.MainFrame()->ActiveView() : nullptr;
    if (!view) {
        state.SkipWithError("the program did not start");
        return;
    }
    QWidget* window = app.MainFrame();
    window->show();
    PaintLog paints(window);
    if (!paints.RunUntilIdle()) {
        state.SkipWithError("the program did not come to rest");
        app.ExitInstance();
        return;
    }
    int total = 0;
    int mostOfOneWidget = 0;
    for (auto _ : state) {
        paints.Clear();
        view->SwitchLanguage(true);
        if (!paints.RunUntilIdle()) {
            state.SkipWithError("the program did not come to rest after a switch");
            break;
        }
        // A few microseconds against the switch's milliseconds.
        total += paints.Total();
        if (const QWidget* most = paints.MostPainted())
            mostOfOneWidget = std::max(mostOfOneWidget, paints.Of(most));
    }
    state.counters["language"] = g_LanguageFlag.load();
    state.counters["paints"] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
    state.counters["most_paints_of_a_widget"] = mostOfOneWidget;
    app.ExitInstance();
}
BENCHMARK(BM_LanguageSwitchOfTheWholeWindow)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv);
}
