// The main frame's commands, which the start page's buttons send it. Numbers
// keep the program's values.
#pragma once

#include "controls/ControlNotify.h"
#include "platform/Message.h"

#include <QWidget>

// Commands of the main frame (wParam of WM_COMMAND).
enum : int {
    ID_OPEN_MAIN_VIEW = 8000,  // the start page's right button
    ID_OPEN_MAIN_VIEW2 = 8001, // the start page's left button
};

// Sends a command to a frame window; false when the window takes no messages.
inline bool CommandToFrame(QWidget* frame, int command) {
    if (!dynamic_cast<platform::IMessageReceiver*>(frame)) return false;
    platform::SendMessage(frame, WM_COMMAND, static_cast<WPARAM>(command), 0);
    return true;
}
