// The main view's side of the device preset transfers: the pages' transfers
// go to the connection (features/connection/ConnectionFeature.h); the
// whole-device file is the presets' (features/presets/PresetsFeature.h).
#include "app/LumaraView.h"
#include "model/Globals.h"

// ---------------------------------------------------------------------------
// The pages' transfers
// ---------------------------------------------------------------------------

void CLumaraView::SendPresetToDevice(int preset, bool fromModel) {
    m_Connection.SendPresetToDevice(preset, fromModel);
}

void CLumaraView::SendInputChannelBlock(int input) {
    m_Connection.SendInputChannelBlock(input);
}

void CLumaraView::SendOutputBlock(int output) {
    m_Connection.SendOutputBlock(output);
}

void CLumaraView::CopyOutputEq(int from, int to) {
    m_Connection.CopyOutputEq(from, to);
}
