// The main view's side of the device preset transfers: the pages' transfers
// go to the connection (features/connection/ConnectionFeature.h), and the
// read of the six stored presets for a whole-device file (its name is chosen
// and the file written in ViewPresetFiles.cpp).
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

// ---------------------------------------------------------------------------
// The whole-device file
// ---------------------------------------------------------------------------

bool CLumaraView::SaveAllDevicePresetsToFile() {
    if (!IsConnected()) {
        m_Session.ShowConnectionFailure();
        return false;
    }
    if (!ChooseAllPresetsFile()) return false;
    m_Session.ReadAllPresetsForFile();
    return true;
}
