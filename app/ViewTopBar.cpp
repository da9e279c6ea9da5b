// The top bar's switches, each handed to the feature it belongs to: the
// source lists' stereo/bridge switch to the sources, the left/right link to
// the outputs, the scene buttons to the presets; the mode pages and the
// page toggle are the view's.
#include "app/LumaraView.h"

bool CLumaraView::OnTopBarCommand(int id) {
    switch (id) {
    case IDC_MIX_TOGGLE:
        OnPageToggle();
        return true;
    case IDC_BRIDGE:
        m_Sources.OnBridgeModeButton();
        return true;
    case IDC_LR_LINK:
        m_Outputs.OnLRLinkButton();
        return true;
    case IDC_SCENE_LOAD:
        m_Presets.OpenScenePicker(1);
        return true;
    case IDC_SCENE_STORE:
        m_Presets.OpenScenePicker(0);
        return true;
    default:
        break;
    }
    if (id >= IDC_MODE_PAGE0 && id < IDC_MODE_PAGE0 + 4) {
        OnModePageButton(id - IDC_MODE_PAGE0);
        return true;
    }
    return false;
}
