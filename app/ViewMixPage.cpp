// The main view's side of the mix page: a speaker type's mix levels on
// request and the page's request for another output (the Mixer button, the
// set-up and the strips' mix switches are the output operations').
#include "app/LumaraView.h"
#include "model/DataDefine.h"

void CLumaraView::OnApplyMixPreset(int output, int type) {
    if (output < 0 || output >= kOutputCount || type < 0) return;
    ApplyMixPresetForType(output, type);
}

void CLumaraView::RequestOutput(int output) {
    if (output < 0 || output >= kOutputCount) return;
    QMetaObject::invokeMethod(
        this, [this, output] { SelectOutput(output); }, Qt::QueuedConnection);
}
