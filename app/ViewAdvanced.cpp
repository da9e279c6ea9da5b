// The main view's side of the advanced settings dialog: the pending sources
// record and the EQ-display setting.
#include "app/LumaraView.h"

void CLumaraView::MarkSourceChanged(int flag) {
    g_SendCmd2Pending = flag && IsConnected() ? 1 : 0;
    if (flag && !IsConnected()) m_Session.NoteUnsentRecord(kRecordSources);
}

void CLumaraView::SaveLineSetting() {
    m_ViewSettings.SaveLineSetting();
    if (m_OutputPage) m_OutputPage->update();
}
