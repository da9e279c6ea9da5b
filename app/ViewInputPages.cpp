// The main view's side of the input page and the level and delay page: the
// flush of its waiting messages after a source change (the source-setup
// controls that follow a change made on those pages are the sources feature's).
#include "app/LumaraView.h"
#include "model/Notify.h"

void CLumaraView::FlushViewMessages() {
    // A status report queued before the change carries the old source.
    platform::DeliverPostedMessages(this, WM_DEVICE_STATUS);
}
