// The main view's side of the mix page: the page's request for another
// output (the Mixer button, the set-up, the strips' mix switches and a
// speaker type's mix levels are the output operations').
#include "app/LumaraView.h"
#include "model/DataDefine.h"

void CLumaraView::RequestOutput(int output) {
    if (output < 0 || output >= kOutputCount) return;
    QMetaObject::invokeMethod(
        this, [this, output] { SelectOutput(output); }, Qt::QueuedConnection);
}
