// Edits a user makes while no device is connected, as the tests and the
// program driver make them alike: a gain typed into band 6 of output 3 (the
// field then gives up the focus), unless the master alone is edited, and
// the master one step up.
#pragma once

#include "app/LumaraView.h"
#include "controls/NumEdit.h"
#include "controls/StateButton.h"
#include "features/outputs/MasterStrip.h"
#include "model/DeviceRecords.h"
#include "model/PresetModel.h"
#include "pages/output/OutputControls.h"
#include "pages/output/OutputPage.h"

#include <QApplication>
#include <QFocusEvent>

// The band's gain as the window packs it after the edit.
constexpr int kOfflineBandGain = 245;

// False when a control is not there.
inline bool EditOffline(CLumaraView& view, bool band = true) {
    view.Outputs().SelectOutput(2);
    COutputPage* page = view.OutputPage();
    CNumEdit* field = page ? page->Controls().Field(COutputPage::kBandGain + 5) : nullptr;
    auto* master = dynamic_cast<CMasterStrip*>(view.StripRow().LevelBar());
    if (!field || !master) return false;
    if (band) {
        field->setText(QStringLiteral("4.5"));
        field->SetModified(true);
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        QApplication::sendEvent(field, &out);
    }
    const int volume = g_DeviceRecords.MasterVolume();
    master->PlusButton()->click();
    // The strip hands its value on once the click is through.
    QApplication::processEvents();
    return g_DeviceRecords.MasterVolume() == volume + 1 &&
           (!band || view.Data()->GetOut(2)->GetFilter(5)->GetGainCode() == kOfflineBandGain);
}
