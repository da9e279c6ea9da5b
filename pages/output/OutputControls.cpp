// The output page's controls by id (see the header).
#include "pages/output/OutputControls.h"

#include "controls/DropListButton.h"
#include "controls/NumEdit.h"
#include "controls/NumSpin.h"
#include "platform/DialogUnits.h"
#include "platform/UiGlobals.h"

using platform::DluToPixels;
using platform::kArial7;

// The field is registered before it is placed. Its rectangle comes in dialog units and is
// converted with the Arial 7 metrics.
CNumEdit* COutputControls::NewField(int id, const QRect& dlu) {
    auto* field = new CNumEdit(&m_Page);
    Register(field, id);
    field->setGeometry(DluToPixels(dlu, kArial7));
    field->setAlignment(Qt::AlignCenter);
    field->setFont(SharedFonts().dialog14);
    return field;
}

CNumSpin* COutputControls::NewSpin(int id, CNumEdit* field) {
    // The arrows stay hidden: the field's Up and Down keys step it.
    auto* spin = new CNumSpin(&m_Page);
    // Registered under its own id so it can be found later as the field's spin.
    Register(spin, id);
    spin->hide();
    spin->SetBuddy(field);
    return spin;
}

CDropListButton* COutputControls::NewList(int id, int notifyId, const QPoint& dlu, unsigned normal,
                                          unsigned hover) {
    // The list is registered under its id. Its drop list notifies with notifyId, which is a
    // different id.
    auto* list = new CDropListButton(&m_Page, id);
    Register(list, id);
    list->SetBitmaps(normal, hover);
    list->move(DluToPixels(dlu, kArial7));
    list->CreateDropList(&m_Page, notifyId);
    // Every new list starts empty; FillList supplies its entries.
    list->ResetContent();
    return list;
}

void COutputControls::FillList(CDropListButton* list, const std::vector<QString>& texts) {
    // Replaces every entry; an empty vector leaves the list empty.
    list->ResetContent();
    for (const QString& t : texts)
        list->AddString(t);
}

void COutputControls::SelectListEntry(CDropListButton* list, int index) {
    // An empty shown text forces the choice to be set again, even when the index already matches,
    // for example after a refill.
    if (list->GetCurSel() != index || list->text().isEmpty()) list->SetCurSel(index);
}
