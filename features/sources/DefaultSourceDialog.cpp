/*
 * Chooses the input source the device selects at power-up, using one drop list of four entries
 * that kDefSources maps to source codes. OnInitDialog fills the list in the current language and
 * selects the entry of the stored source. A WM_DROP_CHOICE from this list is mapped back to a
 * source code. Only when the code differs from the stored one is it written under g_DeviceLock,
 * and the host asked to send kRecordSourceSetup.
 */
#include "features/sources/DefaultSourceDialog.h"

#include "controls/DropListButton.h"
#include "controls/SkinControl.h"
#include "controls/StaticControls.h"
#include "model/DeviceRecords.h"
#include "model/Globals.h"
#include "pages/PageHost.h"
#include "platform/UiGlobals.h"

namespace {

// Template 1327 in dialog units of Arial 8.
constexpr platform::TemplateFont kDefFont = platform::kArial8;
const QSize kDefSize(150, 66);
const QRect kDefPromptPlace(10, 8, 130, 24);
constexpr QPoint kDefListAt(45, 38); // dialog units
// The source lists' pictures: the list's entries need their width.
constexpr unsigned kDefListNormal = 1273;
constexpr unsigned kDefListHover = 1274;
const QColor kDefPromptColor(73, 72, 72);

// Entry index to source code: entry 1 gives 5, and EntryOfSource(5) gives 1. A code absent from
// the table, such as 2, gives -1.
constexpr int kDefSources[4] = {0, 5, 3, 1}; // entries: optical, player, AUX, high level
const char* const kDefEntriesCn[4] = {"光纤", "播放器", "低电平", "高电平"};
const char* const kDefEntriesEn[4] = {"Optical", "Player", "AUX", "Hi.Level"};

} // namespace

int CDefaultSourceDialog::SourceOfEntry(int entry) {
    return entry >= 0 && entry < 4 ? kDefSources[entry] : -1;
}

int CDefaultSourceDialog::EntryOfSource(int source) {
    for (int e = 0; e < 4; ++e)
        if (kDefSources[e] == source) return e;
    return -1;
}

CDefaultSourceDialog::CDefaultSourceDialog(ISettingsDialogHost* view, QWidget* parent)
    : CSkinDialog(parent, kDefFont, kDefSize, Keys::Dialog), m_View(view) {
    m_Prompt = Place<CTransparentStatic>(IDC_PROMPT, kDefPromptPlace);
    m_List = new CDropListButton(this, IDC_SOURCE);
    Name(m_List, IDC_SOURCE);
    // The list's dialog-unit position is converted to pixels with the template font.
    m_List->move(platform::DluToPixels(kDefListAt, kDefFont));
}

void CDefaultSourceDialog::OnInitDialog() {
    m_List->SetBitmaps(kDefListNormal, kDefListHover);
    m_List->CreateDropList(this, kListId);
    m_List->ResetContent();
    m_List->EnableMoveNotify(true);
    m_Prompt->setFont(SharedFonts().dialog14);
    m_Prompt->SetTextColor(kDefPromptColor);
    const bool cn = g_LanguageFlag.load() != 0;
    m_Prompt->setText(cn ? QStringLiteral("请选择开机默认音源：")
                         : QStringLiteral("Please select the default source \nfor powering up:"));
    setWindowTitle(cn ? QStringLiteral("开机默认音源") : QStringLiteral("Boot default source"));
    for (const char* entry : cn ? kDefEntriesCn : kDefEntriesEn)
        m_List->AddString(QString::fromUtf8(entry));
    const int entry = EntryOfSource(g_DeviceRecords.PowerOnSource());
    // A stored source with no entry leaves the list without a selection.
    if (entry >= 0) m_List->SetCurSel(entry);
}

LRESULT CDefaultSourceDialog::WindowProc(unsigned msg, WPARAM wParam, LPARAM lParam) {
    // Every message returns 0; only drop choices are handled.
    if (msg == WM_DROP_CHOICE) OnDropListChoice(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
}

void CDefaultSourceDialog::OnDropListChoice(int listId, int entry) {
    const int source = SourceOfEntry(entry);
    // Choices from other lists, and entries outside 0..3, are ignored.
    if (listId != kListId || source < 0) return;
    DeviceLockGuard lock(g_DeviceLock);
    // The comparison is made under the lock; choosing the current source again sends nothing.
    if (g_DeviceRecords.PowerOnSource() == source) return;
    g_DeviceRecords.SetPowerOnSource(source);
    if (m_View) m_View->SendCommand(kRecordSourceSetup, 0);
}
