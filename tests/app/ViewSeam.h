// What tests and tools reach of the main view beyond its public face: its
// device session, which the view keeps to itself and hands its features only
// as their face. The view names this seam its friend; nothing but tests and
// tools includes it.
#pragma once

#include "app/LumaraView.h"
#include "link/DeviceSession.h"
#include "tests/link/SessionSeam.h"

class ViewSeam {
public:
    static CDeviceSession& Session(CLumaraView& view) { return view.m_Session; }
};

// The view's session.
inline CDeviceSession& SessionOf(CLumaraView& view) {
    return ViewSeam::Session(view);
}

// The seam of the view's session, as tests write it: Seam(*view).QueuedCount().
inline SessionSeam Seam(CLumaraView& view) {
    return SessionSeam(SessionOf(view));
}
