/*
 * Builds the session's parts and wires them to the engine, then tears the link down when the
 * session ends. Each part is given only parts declared before it in the header, so each is built
 * after those it takes. Reordering those members would hand a part a reference to one not yet
 * constructed.
 */
#include "link/DeviceSession.h"

#include <utility>

CDeviceSession::CDeviceSession(CPresetModel& model, ISettingsGroup& usbMarks, IViewNotify& notify,
                               std::function<void()> wake, const LinkEnvironment& env)
    : engine_(model, usbMarks, notify, std::move(wake), env), entry_(engine_),
      underWay_(engine_, identity_), transfers_(engine_, underWay_, entry_),
      closeWait_(engine_, underWay_),
      backlog_(engine_, identity_, entry_, underWay_, transfers_, closeWait_),
      senders_(engine_, entry_, backlog_), userMaster_(entry_, backlog_),
      closer_(engine_, transfers_, backlog_),
      opener_(engine_, identity_, transfers_, backlog_, closer_), finder_(engine_),
      life_(engine_, opener_, closer_, backlog_, closeWait_),
      firmwareStart_(engine_, closer_, backlog_),
      router_(engine_, opener_, life_, transfers_, backlog_, firmwareStart_),
      linkFace_(engine_, opener_, closer_), stepFace_(transfers_, senders_),
      transferFace_(transfers_), answersFace_(backlog_), endFace_(closeWait_, closer_, backlog_) {
    // Hot-plug arrivals and removals act on this session from now on.
    engine_.usb.SetHost(&life_);
    backlog_.SetNotePlace(env.noteFolder, env.noStateHome, env.noteClock);
    identity_.SetClock(env.clock);
    closeWait_.SetClock(env.closeClock);
}

// Stopping hot-plug also clears the USB link's host, which the constructor set to life_. Exchanges
// stop before the held link closes, and Detach comes last.
CDeviceSession::~CDeviceSession() {
    // No hot-plug, no worker, no connection held from here on.
    finder_.StopWatchingHotplug();
    closer_.StopExchanges();
    closer_.CloseHeldLink();
    Detach();
}

void CDeviceSession::Attach() {
    AttachReplies();
    engine_.mainView.Attach(&engine_.relay);
}

void CDeviceSession::AttachReplies() {
    engine_.command.SetNotifyWnd(&engine_.relay);
}

void CDeviceSession::Detach() {
    engine_.mainView.Detach(&engine_.relay);
    // Cleared only while it is still the relay, so an endpoint set elsewhere is left in place.
    if (engine_.command.GetNotifyWnd() == &engine_.relay) engine_.command.SetNotifyWnd(nullptr);
}
