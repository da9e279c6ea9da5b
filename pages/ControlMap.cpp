// A page's controls by id (see the header).
#include "pages/ControlMap.h"

#include "controls/BitmapSlider.h"
#include "controls/ControlNotify.h"
#include "controls/DropListButton.h"
#include "controls/NumEdit.h"
#include "controls/NumSpin.h"
#include "controls/PictureButton.h"
#include "controls/PngButton.h"
#include "controls/StateButton.h"

// Sets the control's id and files it under that id; registering a second control under the same id
// replaces the first in the map.
void CControlMap::Register(QWidget* control, int id) {
    SetControlId(control, id);
    m_Controls[id] = control;
}

// Null for an id never registered; the map only points at controls and does not own them.
QWidget* CControlMap::Control(int id) const {
    const auto it = m_Controls.find(id);
    return it == m_Controls.end() ? nullptr : it->second;
}

// Each typed look-up casts the control under id, so null means either no control there or one of
// another kind.
CNumEdit* CControlMap::Field(int id) const {
    return dynamic_cast<CNumEdit*>(Control(id));
}
CNumSpin* CControlMap::Spin(int id) const {
    return dynamic_cast<CNumSpin*>(Control(id));
}
CBitmapSlider* CControlMap::Slider(int id) const {
    return dynamic_cast<CBitmapSlider*>(Control(id));
}
CPictureButton* CControlMap::PictureButton(int id) const {
    return dynamic_cast<CPictureButton*>(Control(id));
}
CStateButton* CControlMap::StateButton(int id) const {
    return dynamic_cast<CStateButton*>(Control(id));
}
CPngButton* CControlMap::PngButton(int id) const {
    return dynamic_cast<CPngButton*>(Control(id));
}
CDropListButton* CControlMap::List(int id) const {
    return dynamic_cast<CDropListButton*>(Control(id));
}
