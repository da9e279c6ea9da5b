// The main view's side of the mix page: a speaker type's mix levels on
// request (the Mixer button, the set-up, the strips' mix switches and the
// page's request for another output are the outputs').
#include "app/LumaraView.h"
#include "model/DataDefine.h"

void CLumaraView::OnApplyMixPreset(int output, int type) {
    if (output < 0 || output >= kOutputCount || type < 0) return;
    ApplyMixPresetForType(output, type);
}
