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
