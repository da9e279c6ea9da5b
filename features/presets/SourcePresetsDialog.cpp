/*
 * Edits the presets the device recalls for each input source, plus the switch that links them. The
 * constructor sizes the dialog to the English background picture and places the switch and five
 * drop lists at fixed pixel positions. OnInitDialog reads the link flag and each row's preset
 * under g_DeviceLock, then fills every list from Entries(). List choices arrive as WM_DROP_CHOICE
 * and the switch as WM_COMMAND. Each handler writes g_DeviceRecords under the lock and has the
 * host send kRecordDeviceKept.
 */
#include "features/presets/SourcePresetsDialog.h"

#include "controls/DropListButton.h"
#include "controls/SkinControl.h"
#include "controls/StateButton.h"
#include "controls/StaticControls.h"
#include "model/DataDefine.h"
#include "model/DeviceRecords.h"
#include "model/Globals.h"
#include "pages/PageHost.h"
#include "platform/Skin.h"
#include "platform/UiGlobals.h"

#include <QPainter>

namespace {

// ---- the source-linked presets (template 1339) ------------------------------

constexpr int kBackgroundCn = 1340;
constexpr int kBackgroundEn = 1341;
constexpr unsigned kSwitchOff = 1342;
constexpr unsigned kSwitchOn = 1343;
constexpr unsigned kRowNormal = 1344;
constexpr unsigned kRowHover = 1345;
// Where the background leaves room for them (pixels): the switch beside the
// title, the lists beside the row labels.
constexpr QPoint kSwitchAt(214, 12);
constexpr int kRowLeft = 140;
constexpr int kRowTop = 63;
// Row i sits at y = 63 + 29 * i, so the last row (i = 4) is at 179.
constexpr int kRowPitch = 29;

// Rows top to bottom by source code: high level, AUX, S/PDIF, phone, player.
constexpr int kRowSources[CSourcePresetsDialog::kRows] = {1, 3, 0, 2, 5};

// An id whose skin size is invalid falls back to 80 by 20 pixels.
QSize PictureSize(int id) {
    const QSize size = skin::Size(id);
    return size.isValid() ? size : QSize(80, 20);
}

} // namespace

// ---------------------------------------------------------------------------
// CSourcePresetsDialog
// ---------------------------------------------------------------------------

int CSourcePresetsDialog::SourceOfRow(int row) {
    return row >= 0 && row < kRows ? kRowSources[row] : -1;
}

QStringList CSourcePresetsDialog::Entries() {
    const bool cn = g_LanguageFlag.load() != 0;
    // Entry 0 is "none" and entry k is stored preset k, so an entry's index equals the preset
    // number.
    QStringList entries{cn ? QStringLiteral("无") : QStringLiteral("none")};
    for (int j = 0; j < kStoredPresetCount; ++j) {
        const std::string name = g_DeviceRecords.StoredPresetName(j + 1);
        // An empty stored name falls back to a numbered default: j = 0 gives "Memory1".
        entries << (name.empty()
                        ? (cn ? QStringLiteral("场景%1") : QStringLiteral("Memory%1")).arg(j + 1)
                        : QString::fromStdString(name));
    }
    return entries;
}

CSourcePresetsDialog::CSourcePresetsDialog(ISettingsDialogHost* view, QWidget* parent)
    : CSkinDialog(parent, platform::kArial8, QSize(), Keys::StayOpen), m_View(view) {
    setFixedSize(PictureSize(kBackgroundEn));
    m_Background = skin::LanguagePixmap(kBackgroundEn, kBackgroundCn);
    m_Switch = new CStateButton(this, IDC_SWITCH);
    Name(m_Switch, IDC_SWITCH);
    m_Switch->move(kSwitchAt);
    for (int i = 0; i < kRows; ++i) {
        CDropListButton* row = m_Rows[static_cast<size_t>(i)] =
            new CDropListButton(this, IDC_ROW + i);
        Name(row, IDC_ROW + i);
        row->move(kRowLeft, kRowTop + i * kRowPitch);
    }
}

void CSourcePresetsDialog::OnInitDialog() {
    const bool cn = g_LanguageFlag.load() != 0;
    setWindowTitle(cn ? QStringLiteral("音源联动音效设置")
                      : QStringLiteral("Audio source settings"));
    m_Switch->SetBitmaps(kSwitchOff, kSwitchOff, kSwitchOff, kSwitchOn, kSwitchOn, kSwitchOn);
    // The record values are copied out under the lock, so the widgets are filled after it is
    // released.
    int link = 0;
    std::array<int, kRows> presets{};
    {
        DeviceLockGuard lock(g_DeviceLock);
        link = g_DeviceRecords.SourcePresetLink();
        for (int i = 0; i < kRows; ++i)
            presets[static_cast<size_t>(i)] = g_DeviceRecords.SourcePreset(kRowSources[i]);
    }
    m_Switch->SetCheck(link);
    const QStringList entries = Entries();
    for (int i = 0; i < kRows; ++i) {
        CDropListButton* row = RowList(i);
        row->SetBitmaps(kRowNormal, kRowHover);
        // The lists get ids 8880 to 8884 in row order; OnDropListChoice subtracts kFirstListId to
        // find the row again.
        row->CreateDropList(this, kFirstListId + i);
        // Emptied before filling, so the list holds exactly the entries from Entries().
        row->ResetContent();
        for (const QString& entry : entries)
            row->AddString(entry);
        row->EnableMoveNotify(true);
        // The stored preset number is the entry index, with 0 selecting "none".
        row->SetCurSel(presets[static_cast<size_t>(i)]);
    }
}

void CSourcePresetsDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(0, 0, m_Background.In(g_LanguageFlag.load() != 0));
}

LRESULT CSourcePresetsDialog::WindowProc(unsigned msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DROP_CHOICE) {
        OnDropListChoice(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    }
    // Only a notification code of 0 from the switch toggles the link.
    if (msg == WM_COMMAND && (wParam >> 16) == 0 && static_cast<int>(wParam & 0xFFFF) == IDC_SWITCH)
        OnLinkSwitch();
    return 0;
}

void CSourcePresetsDialog::OnDropListChoice(int listId, int entry) {
    const int row = listId - kFirstListId;
    DeviceLockGuard lock(g_DeviceLock);
    // An out-of-range row or entry writes nothing, but the record command is still sent.
    if (row >= 0 && row < kRows && entry >= 0 && entry <= kStoredPresetCount)
        g_DeviceRecords.SetSourcePreset(kRowSources[row], entry);
    if (m_View) m_View->SendCommand(kRecordDeviceKept, 0);
}

void CSourcePresetsDialog::OnLinkSwitch() {
    // The handler flips the check itself: a check of 0 becomes 1, anything else becomes 0. The
    // record then gets the same value.
    const bool on = m_Switch->GetCheck() == 0;
    m_Switch->SetCheck(on ? 1 : 0);
    DeviceLockGuard lock(g_DeviceLock);
    g_DeviceRecords.SetSourcePresetLink(on ? 1 : 0);
    if (m_View) m_View->SendCommand(kRecordDeviceKept, 0);
}
