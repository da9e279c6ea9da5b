// The output page's controls by id (see the header).
#include "pages/output/OutputControls.h"

#include "controls/StateButton.h"
#include "controls/BitmapSlider.h"
#include "controls/ControlNotify.h"
#include "controls/DropListButton.h"
#include "controls/NumEdit.h"
#include "controls/NumSpin.h"
#include "controls/PictureButton.h"
#include "platform/DialogUnits.h"
#include "platform/UiGlobals.h"

using platform::DluToPixels;
using platform::kArial7;

void COutputControls::Register(QWidget* control, int id) {
    SetControlId(control, id);
    m_Controls[id] = control;
}

QWidget* COutputControls::Control(int id) const {
    const auto it = m_Controls.find(id);
    return it == m_Controls.end() ? nullptr : it->second;
}

CNumEdit* COutputControls::Field(int id) const {
    return dynamic_cast<CNumEdit*>(Control(id));
}
CNumSpin* COutputControls::Spin(int id) const {
    return dynamic_cast<CNumSpin*>(Control(id));
}
CBitmapSlider* COutputControls::Slider(int id) const {
    return dynamic_cast<CBitmapSlider*>(Control(id));
}
CPictureButton* COutputControls::PictureButton(int id) const {
    return dynamic_cast<CPictureButton*>(Control(id));
}
CStateButton* COutputControls::StateButton(int id) const {
    return dynamic_cast<CStateButton*>(Control(id));
}
CDropListButton* COutputControls::List(int id) const {
    return dynamic_cast<CDropListButton*>(Control(id));
}

CNumEdit* COutputControls::NewField(int id, const QRect& dlu) {
    auto* field = new CNumEdit(&m_Page);
    Register(field, id);
    field->setGeometry(DluToPixels(dlu, kArial7));
    field->setAlignment(Qt::AlignCenter);
    field->setFont(g_FontDialog14);
    return field;
}

CNumSpin* COutputControls::NewSpin(int id, CNumEdit* field) {
    // The arrows stay hidden: the field's Up and Down keys step it.
    auto* spin = new CNumSpin(&m_Page);
    Register(spin, id);
    spin->hide();
    spin->SetBuddy(field);
    return spin;
}

CDropListButton* COutputControls::NewList(int id, int notifyId, const QPoint& dlu, unsigned normal,
                                          unsigned hover) {
    auto* list = new CDropListButton(&m_Page, id);
    Register(list, id);
    list->SetBitmaps(normal, hover);
    list->move(DluToPixels(dlu, kArial7));
    list->CreateDropList(&m_Page, notifyId);
    list->ResetContent();
    return list;
}

void COutputControls::FillList(CDropListButton* list, const std::vector<QString>& texts) {
    list->ResetContent();
    for (const QString& t : texts)
        list->AddString(t);
}

void COutputControls::SelectListEntry(CDropListButton* list, int index) {
    if (list->GetCurSel() != index || list->text().isEmpty()) list->SetCurSel(index);
}
