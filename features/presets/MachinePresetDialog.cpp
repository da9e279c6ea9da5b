/*
 * Shows the device's stored presets in a grid and runs one action on them: load a preset, save the
 * current settings under a new name, or delete a name. The mode set by the opener picks the
 * caption and the action button's text. The button, a double click, the grid's end-edit and
 * text-deleted notifications and the right-click menu all lead to LoadFrom, SaveAsFrom or
 * DeleteFrom. These keep the cell, check its row, set m_CurrentPreset and call the worker. Device
 * work goes through CPresetsFeature, while the shared records and the parameter image are read or
 * written under g_DeviceLock.
 */
#include "features/presets/MachinePresetDialog.h"

#include "controls/ControlNotify.h"
#include "controls/MessageBox.h"
#include "controls/ModalDialog.h"
#include "controls/TemplateDialog.h"
#include "controls/grid/GridCtrl.h"
#include "features/presets/PresetNamePrompt.h"
#include "features/presets/PresetsFeature.h"
#include "files/PresetNames.h"
#include "model/ChannelColors.h"
#include "model/DataDefine.h"
#include "model/DeviceRecords.h"
#include "model/Globals.h"
#include "platform/UiGlobals.h"

#include <QKeyEvent>
#include <QPushButton>

#include <cstring>

namespace {

// Template 170 in dialog units of MS Sans Serif 8.
constexpr platform::TemplateFont kMachinePresetFont = platform::kMsSansSerif8;
const QSize kMachinePresetSize(245, 120);
const QRect kGridPlace(21, 4, 201, 92);
const QRect kActionPlace(52, 101, 50, 14);
const QRect kQuitPlace(141, 101, 50, 14);

// DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS.
constexpr uint32_t kCellFormat = dt::kCenter | dt::kVCenter | dt::kSingleLine | dt::kEndEllipsis;

const BiText kEmptyNameText{"机器预置场景名不能为空!", "The machine preset name can not be empty!"};

struct ModeTexts {
    BiText caption;
    BiText action;
};
// Indexed by Mode (kLoad 0, kSaveAs 1, kDelete 2); ApplyModeTexts uses entry 0 for any other
// value.
const ModeTexts kModeTexts[3] = {
    {{"加载 机器预置场景", "Load Machine Preset"}, {"加载", "Load"}},
    {{"另存为 机器预置场景", "Save As Machine Preset"}, {"保存", "Save"}},
    {{"删除 机器预置场景", "Delete Machine Preset"}, {"删除", "Delete"}},
};

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace

CMachinePresetDialog::CMachinePresetDialog(CPresetsFeature* presets, QWidget* parent)
    : MessageTarget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowCloseButtonHint),
      m_Presets(presets) {
    SetUpTemplateDialog(*this, kMachinePresetFont, kMachinePresetSize);
    // The grid is created here but only subclassed in OnInitDialog, on the first show.
    m_Grid = new CComboGridCtrl(this);
    m_Grid->setObjectName(QString::number(IDC_GRID));
    // This id is what WindowProc compares with hdr.idFrom, so notifications are taken only from
    // this grid.
    SetControlId(m_Grid, IDC_GRID);
    m_Grid->setGeometry(platform::DluToPixels(kGridPlace, kMachinePresetFont));
    // Neither button answers Enter: the keys reach the grid or the dialog.
    m_Action = PlaceButton(this, IDC_ACTION, kActionPlace, kMachinePresetFont, false);
    m_Quit = PlaceButton(this, IDC_QUIT, kQuitPlace, kMachinePresetFont, false);
    connect(m_Action, &QPushButton::clicked, this, &CMachinePresetDialog::OnAction);
    // Quit only rejects; no preset work runs on the way out.
    connect(m_Quit, &QPushButton::clicked, this, &QDialog::reject);
}

CMachinePresetDialog::~CMachinePresetDialog() = default;

void CMachinePresetDialog::showEvent(QShowEvent* event) {
    OnInitDialog();
    MessageTarget::showEvent(event);
}

void CMachinePresetDialog::OnInitDialog() {
    if (m_Initialised) return;
    m_Initialised = true;
    // Subclassing comes first, then the layout, then the names, which need the rows SetupGrid
    // creates.
    m_Grid->SubclassWindow();
    // Preset 1 stays current until an action picks a row.
    m_CurrentPreset = 1;
    SetupGrid();
    FillPresetNames();
    // The transfer window disables this dialog while a transfer it started runs.
    if (m_Presets) m_Presets->SetOpenPresetDialog(this);
}

void CMachinePresetDialog::SetupGrid() {
    CComboGridCtrl& g = *m_Grid;
    g.SetRowCount(kRows);
    g.SetFixedRowCount(1);
    g.SetColumnCount(kColumns);
    g.SetFixedColumnCount(1);
    g.Sizes().SetColumnWidth(1, kNameColumnWidth);
    g.View().ResetScrollBars();
    g.Options().rowResize = false;
    g.Options().singleSelection = true;
    g.SetEditable(false);
    // Every cell, headings included, gets centred single-line text that ends in an ellipsis when
    // it is too long.
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            GridItem item;
            item.row = r;
            item.col = c;
            item.mask = GIM_TEXT | GIM_FORMAT;
            item.format = kCellFormat;
            g.SetItem(&item);
        }
    g.SetItemText(0, 0, "No.");
    g.SetItemText(0, 1, "Name");
    // Row 1 starts selected across both columns, matching the focus cell that FillPresetNames puts
    // on row 1.
    g.Selection().SetSelectedRange(1, 0, 1, 1);
    g.View().EnsureVisible(1, 0);
    g.Colours().gridLine = RgbColor(51, 154, 255);
    g.SetGridFont(SharedFonts().dialog16);
}

std::string CMachinePresetDialog::StoredName(int preset) {
    return g_DeviceRecords.StoredPresetName(preset);
}

void CMachinePresetDialog::FillPresetNames() {
    // Row n shows preset n, so a grid row number and a preset number are the same value throughout
    // the actions.
    for (int n = 1; n <= kStoredPresetCount; ++n) {
        m_Grid->SetItemText(n, 1, StoredName(n));
        m_Grid->SetItemText(n, 0, std::to_string(n));
    }
    // OnAction acts on the focus cell, so before any click the button acts on preset 1.
    m_Grid->Selection().SetFocusCellAt(1, 1);
    // The mode texts are set after the names, so the heading row's language-specific labels
    // replace SetupGrid's English ones.
    ApplyModeTexts();
    update();
}

void CMachinePresetDialog::ApplyModeTexts() {
    m_Grid->SetEditable(false);
    const bool cn = g_LanguageFlag.load() != 0;
    const ModeTexts& t = kModeTexts[m_Mode >= kLoad && m_Mode <= kDelete ? m_Mode : kLoad];
    auto pick = [cn](const BiText& b) { return Text(cn ? b.cn : b.en); };
    setWindowTitle(pick(t.caption));
    m_Action->setText(pick(t.action));
    m_Grid->SetItemText(0, 0, cn ? "序号" : "No.");
    m_Grid->SetItemText(0, 1, cn ? "场景名" : "Preset");
    m_Quit->setText(cn ? QStringLiteral("退出") : QStringLiteral("Quit"));
}

bool CMachinePresetDialog::IsPresetRow(int row) const {
    // Rows 1 to 6: never the heading, never beyond the six presets.
    return row > 0 && row <= kStoredPresetCount && row < m_Grid->GetRowCount();
}

// ---------------------------------------------------------------------------
// Actions
// ---------------------------------------------------------------------------

void CMachinePresetDialog::OnAction() {
    // The action follows the focus cell, not the selected range.
    const CellId focus = m_Grid->Selection().GetFocusCell();
    switch (m_Mode) {
    case kLoad:
        LoadFrom(focus);
        break;
    case kSaveAs:
        SaveAsFrom(focus);
        break;
    case kDelete:
        DeleteFrom(focus);
        break;
    default:
        break;
    }
}

void CMachinePresetDialog::LoadFrom(const CellId& cell) {
    m_LoadCell = cell;
    if (!IsPresetRow(cell.row)) return;
    m_CurrentPreset = cell.row;
    LoadPreset();
}

void CMachinePresetDialog::SaveAsFrom(const CellId& cell) {
    m_SaveAsCell = cell;
    if (IsPresetRow(cell.row)) SaveAsPrompt(cell.row);
}

void CMachinePresetDialog::DeleteFrom(const CellId& cell) {
    m_DeleteCell = cell;
    if (!IsPresetRow(cell.row)) return;
    m_CurrentPreset = cell.row;
    DeletePreset();
}

void CMachinePresetDialog::SaveAsPrompt(int row) {
    if (!IsPresetRow(row)) return;
    CPresetNamePrompt prompt(this);
    prompt.SetPresetNumber(row);
    // Cancelling the prompt changes nothing: m_Name and m_CurrentPreset keep their earlier values.
    if (ctl::RunModal(prompt) != QDialog::Accepted) return;
    m_Name = prompt.Name();
    m_CurrentPreset = row;
    SavePresetName();
}

void CMachinePresetDialog::Prompt(const std::string& text) {
    const int cn = g_LanguageFlag.load() ? 1 : 0;
    ShowMessageBox(nullptr, text, g_ProductTitle, MB_OK, cn, cn ? -2 : -3);
}

void CMachinePresetDialog::SavePresetName() {
    const int n = m_CurrentPreset;
    // An out-of-range preset number returns without a message.
    if (n < 1 || n > kStoredPresetCount) return;
    SceneNameRefusal refusal;
    {
        DeviceLockGuard lock(g_DeviceLock);
        // The name is stored while the device lock is held, and the refusal is shown only after
        // the lock is released, so the message box never runs under the lock.
        refusal = StoreSceneName(m_Name, n);
    }
    // The first failing check ends it, with nothing changed.
    if (refusal != SceneNameRefusal::None) {
        // An empty name gets this dialog's own wording; any other refusal gets the shared wording.
        Prompt(refusal == SceneNameRefusal::Empty ? std::string(kEmptyNameText.Pick())
                                                  : SceneNameRefusalText(refusal));
        return;
    }
    // The kept save-as row is refreshed from the records, so it shows the name as stored rather
    // than as typed.
    m_Grid->SetItemText(m_SaveAsCell.row, 1, StoredName(n));
    if (!m_Presets) return;
    // The transfer names the current data as the stored preset it now is.
    m_Presets->SendPresetToDevice(n, true);
    m_Presets->ShowPresetName(0);
}

void CMachinePresetDialog::LoadPreset() {
    const int n = m_CurrentPreset;
    // Loading needs a synced device; without one nothing happens and no message shows.
    if (n < 1 || n > kStoredPresetCount || !g_DeviceSynced.load()) return;
    {
        DeviceLockGuard lock(g_DeviceLock);
        const PresetNameField name = g_DeviceRecords.StoredPresetNameField(n);
        // The stored name field is copied into the parameter image at the preset-name offset, so
        // the loaded data carries that preset's name.
        std::memcpy(ParamImage() + kPresetNameOffset, name.data(), name.size());
    }
    if (m_Presets) m_Presets->LoadDevicePreset(n);
}

void CMachinePresetDialog::DeletePreset() {
    const int n = m_CurrentPreset;
    if (n < 1 || n > kStoredPresetCount) return;
    const bool cn = g_LanguageFlag.load() != 0;
    const int answer = ShowMessageBox(nullptr, DeletePresetQuestion(n, cn), g_ProductTitle,
                                      MB_YESNO, cn ? 1 : 0, cn ? -2 : -3);
    // A No, an unsynced device or a missing presets owner leaves the name stored; the row below is
    // refreshed either way.
    if (answer == IDYES && g_DeviceSynced.load() && m_Presets) m_Presets->EraseStoredPresetName(n);
    // The row shows the stored name: empty once deleted, and back again when
    // the Delete key emptied the cell but nothing was deleted.
    if (IsPresetRow(m_DeleteCell.row)) m_Grid->SetItemText(m_DeleteCell.row, 1, StoredName(n));
}

// ---------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------

void CMachinePresetDialog::Later(void (CMachinePresetDialog::*action)(const CellId&),
                                 const CellId& cell) {
    // Queued behind the events already waiting, and with the cell as it is then.
    QMetaObject::invokeMethod(
        this, [this, action, &cell] { (this->*action)(cell); }, Qt::QueuedConnection);
}

// Double clicks and ended edits run only after the notification has returned; a text deletion runs
// at once.
void CMachinePresetDialog::OnGridNotify(int code, const CellId& cell) {
    switch (code) {
    case NM_DBLCLK:
        switch (m_Mode) {
        case kLoad:
            m_LoadCell = cell;
            // The member is passed rather than the argument, because the queued call reads it by
            // reference when it finally runs.
            Later(&CMachinePresetDialog::LoadFrom, m_LoadCell);
            break;
        case kSaveAs:
            m_SaveAsCell = cell;
            Later(&CMachinePresetDialog::SaveAsFrom, m_SaveAsCell);
            break;
        case kDelete:
            m_DeleteCell = cell;
            Later(&CMachinePresetDialog::DeleteFrom, m_DeleteCell);
            break;
        default:
            break;
        }
        break;
    case GRIDN_END_EDIT:
        // An ended edit saves under that row's name whatever the mode is.
        m_SaveAsCell = cell;
        Later(&CMachinePresetDialog::SaveAsFrom, m_SaveAsCell);
        break;
    case GRIDN_TEXT_DELETED:
        // The Delete key deletes in any mode; on a No, DeletePreset puts the stored name back into
        // the emptied cell.
        DeleteFrom(cell);
        break;
    default:
        break;
    }
}

void CMachinePresetDialog::OnMenuCommand(int command) {
    // Menu commands act on the cell that was right-clicked, not on the focus cell.
    const CellId cell = m_Grid->Mouse().rightClickCell;
    switch (command) {
    case CGridCtrl::ID_GRID_SAVE_AS_PRESET:
        SaveAsFrom(cell);
        break;
    case CGridCtrl::ID_GRID_LOAD_PRESET:
        LoadFrom(cell);
        break;
    case CGridCtrl::ID_GRID_DELETE_PRESET:
        DeleteFrom(cell);
        break;
    default:
        break;
    }
}

LRESULT CMachinePresetDialog::WindowProc(unsigned msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_NOTIFY: {
        const auto* n = reinterpret_cast<const GridNotify*>(lParam);
        // Notifications from other controls are ignored; the row and column come from the grid's
        // notification.
        if (n && n->hdr.idFrom == IDC_GRID) OnGridNotify(n->hdr.code, {n->row, n->col});
        return 0;
    }
    case WM_COMMAND:
        // Only the low 16 bits of wParam hold the command id.
        OnMenuCommand(static_cast<int>(wParam & 0xFFFF));
        return 0;
    default:
        // Every message returns 0, whether it was handled or not.
        return 0;
    }
}

void CMachinePresetDialog::keyPressEvent(QKeyEvent* event) {
    // Keys the helper does not take go on to the base handling.
    if (!KeepDialogOnEnterOrEscape(*this, event)) MessageTarget::keyPressEvent(event);
}

bool CMachinePresetDialog::focusNextPrevChild(bool) {
    return true; // Tab belongs to the grid; it moves nothing else
}
