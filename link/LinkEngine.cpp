/*
 * Assembles the link engine from the given environment, falling back to its own HID backend,
 * network adapters and pinger where the environment gives none. It ties the model's reports to the
 * main endpoint for the engine's lifetime. It shows warnings through the session host, deferred
 * past the current call when a deferrer is set.
 */
#include "link/LinkEngine.h"

#include "link/LinkGlobals.h"
#include "model/Globals.h"
#include "model/PresetModel.h"

#include <cstdio>
#include <utility>

// The own* holders are declared before usb and net, so they are built first, and the dereferences
// of ownHid_, ownAdapters_ and ownPinger_ below see live objects whenever env leaves those
// pointers null.
CLinkEngine::CLinkEngine(CPresetModel& model, ISettingsGroup& usbMarks, IViewNotify& notify,
                         std::function<void()> wake, const LinkEnvironment& env)
    : model(model), notify(notify), timings(env.timings), watchHotplug(env.watchHotplug),
      relay(notify, std::move(wake)),
      ownHid_(env.hid ? nullptr : std::make_unique<CHidApiBackend>()),
      ownAdapters_(env.adapters ? nullptr : std::make_unique<CSystemAdapters>()),
      ownPinger_(env.pinger ? nullptr : std::make_unique<CSystemPinger>()), command(&mainView),
      usb(env.hid ? *env.hid : *ownHid_, usbMarks),
      net(env.adapters ? *env.adapters : *ownAdapters_, env.pinger ? *env.pinger : *ownPinger_,
          mainView, env.timings),
      worker(command, usb, net, model, mainView, env.timings),
      firmware(command, usb, net, worker, mainView, env.timings) {
    // While StopIo waits for the worker, what the worker sends is delivered meanwhile.
    worker.SetWaitPump([this] { relay.Drain(); });
    model.AttachViewNotify(&mainView);
}

CLinkEngine::~CLinkEngine() {
    // The probe may be waiting for the module's restart after an update and
    // then clears the update's end: it ends while the update is still here.
    net.StopProbe(false);
    model.DetachViewNotify(&mainView);
}

void CLinkEngine::Say(const char* text, SayCaption caption, SayClose close) {
    if (host) host->Say(text, caption, close);
}

void CLinkEngine::WarnAfterThisCall(const std::string& text, std::function<void()> afterShown) {
    std::fprintf(stderr, "lumara: %s\n", text.c_str());
    SayAfterThisCall(text, {}, std::move(afterShown));
}

void CLinkEngine::SayAfterThisCall(const std::string& text, std::function<void()> whileShown,
                                   std::function<void()> afterShown) {
    // The host is read once here, so the deferred call uses the host of this moment even if host
    // changes before it runs.
    ISessionHost* const sayer = host;
    if (text.empty() || !sayer) return;
    if (defer) {
        defer(0, [this, sayer, text, whileShown = std::move(whileShown),
                  afterShown = std::move(afterShown)] {
            // Queued before the box opens, so it runs from the deferrer while the box is up;
            // afterShown waits for Say's result.
            if (whileShown) defer(0, whileShown);
            if (sayer->Say(text.c_str(), SayCaption::Warning, SayClose::ByUser) && afterShown)
                afterShown();
        });
    } else {
        // Without a deferrer everything runs now, and whileShown runs only once Say has returned.
        const bool shown = sayer->Say(text.c_str(), SayCaption::Warning, SayClose::ByUser);
        if (whileShown) whileShown();
        if (shown && afterShown) afterShown();
    }
}

void CLinkEngine::ShowConnectionFailure() {
    Say(ConnectionFailureText());
}

const char* CLinkEngine::ConnectionFailureText() const {
    return g_ConnectionKind.load() == kLinkNetwork ? g_NetFailText.Pick() : usb.UsbFailureText();
}
