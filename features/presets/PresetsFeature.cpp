// The preset names and scenes: the current preset's name on the
// preset-name button, a file's title taken as that name, and the scene
// picker's operations (recall a stored preset, store the current settings
// under a new name, delete a stored preset's name) with the naming rules.
#include "features/presets/PresetsFeature.h"

#include "controls/MessageBox.h"
#include "controls/ModalDialog.h"
#include "controls/StateButton.h"
#include "features/connection/ConnectionFeature.h"
#include "features/connection/TransferWindow.h"
#include "features/presets/MachinePresetDialog.h"
#include "features/presets/PresetNamePrompt.h"
#include "features/presets/ScenePickerDialog.h"
#include "files/PresetNames.h"
#include "link/DeviceCommands.h"
#include "model/DataDefine.h"
#include "model/DeviceRecords.h"
#include "model/Globals.h"
#include "model/PresetModel.h"
#include "model/RenameMarks.h"
#include "model/SendRequests.h"

#include <QLineEdit>
#include <QWidget>

#include <cstring>

namespace {

const BiText kNotConnectedText{"未连接设备!", "Not connected to device!"};
const char* const kEmptyNameText = "请输入场景名!"; // in both languages

// A message with OK under the prompt caption of the language; it stays until answered.
void Prompt(const std::string& text) {
    const int chinese = g_LanguageFlag.load() ? 1 : 0;
    ShowMessageBox(nullptr, text, g_ProductTitle, MB_OK, chinese, chinese ? -2 : -3);
}

std::string ImageName() {
    DeviceLockGuard lock(g_DeviceLock);
    return FieldToString(ParamImage() + kPresetNameOffset, kPresetNameSize);
}

} // namespace

CPresetsFeature::CPresetsFeature(IPresetsHost& host, QWidget& view, const Faces& session,
                                 CPresetModel& data, CLumaraDoc& doc,
                                 platform::ViewSettings& settings, const Features& features)
    : m_Host(host), m_View(view), m_Link(session.link), m_Edits(session.edits),
      m_Transfers(session.transfers), m_Data(data), m_Doc(doc), m_Settings(settings),
      m_Features(features) {}

void CPresetsFeature::SendPresetToDevice(int preset, bool fromModel) {
    m_Features.connection.SendPresetToDevice(preset, fromModel);
}

bool CPresetsFeature::ToggleConnection() {
    return m_Features.connection.ToggleConnection();
}

bool CPresetsFeature::IsConnected() const {
    return m_Link.IsConnected();
}

void CPresetsFeature::LoadDevicePreset(int preset) {
    m_Transfers.LoadDevicePreset(preset);
}

// ---------------------------------------------------------------------------
// The current preset's name
// ---------------------------------------------------------------------------

void CPresetsFeature::SetCurrentPresetName(const std::string& title) {
    const TitleName name = PresetNameFromTitle(title);
    const QString shown = QString::fromStdString(name.shown);
    m_NameEdit->setText(shown);
    m_NameButton->SetCheck(name.shown.empty() ? 0 : 1);
    m_NameButton->setText(shown);
    {
        DeviceLockGuard lock(g_DeviceLock);
        // Single-byte characters only, at most 13: the field always takes them.
        (void)StringToField(ParamImage() + kPresetNameOffset, kPresetNameSize,
                            name.stored.empty() ? std::string(g_CustomName) : name.stored);
        g_RenameMarks.Announce(name.shown);
    }
    m_Data.Requests().Ask(SendRequest::Name);
}

void CPresetsFeature::ShowPresetName(int sendName) {
    ShowImageName();
    m_Data.Requests().Ask(SendRequest::Name, sendName != 0);
}

void CPresetsFeature::ShowImageName() {
    const QString name = QString::fromStdString(ImageName());
    m_NameButton->SetCheck(name.isEmpty() ? 0 : 1);
    m_NameEdit->setText(name);
    m_NameButton->setText(name);
}

void CPresetsFeature::RefreshPresetName() {
    std::string name = ImageName();
    m_NameButton->SetCheck(name.empty() ? 0 : 1);
    if (name == g_CustomName) name = g_CustomNameText.Pick();
    m_NameButton->setText(QString::fromStdString(name));
}

// ---------------------------------------------------------------------------
// Scenes
// ---------------------------------------------------------------------------

void CPresetsFeature::OpenScenePicker(int mode) {
    CScenePickerDialog picker(m_View.window());
    picker.m_Presets = this;
    picker.SetMode(mode);
    // A recall or store it starts keeps it waiting (a second click would
    // start another), with the transfer window beside it.
    SetOpenPresetDialog(&picker);
    m_OpenPicker = &picker;
    // Its recalls and stores are transfers, which the program's close must
    // be able to end: the window waits for the picker but for that close.
    ctl::RunModalBesideClose(picker, m_View);
    m_OpenPicker = nullptr;
    SetOpenPresetDialog(nullptr);
}

void CPresetsFeature::OpenMachinePresetDialog(int mode) {
    CMachinePresetDialog dialog(this, m_View.window());
    dialog.SetMode(mode);
    ctl::RunModal(dialog);
    SetOpenPresetDialog(nullptr);
}

CTransferWindow* CPresetsFeature::TransferWindow() const {
    return m_Features.connection.TransferWindow();
}

void CPresetsFeature::SetOpenPresetDialog(QWidget* dialog) {
    if (CTransferWindow* transfer = TransferWindow()) transfer->SetPresetDialog(dialog);
}

std::string CPresetsFeature::LoadOrSaveScene(bool load, int n) {
    if (n < 1 || n > kStoredPresetCount) return {};
    if (!g_DeviceSynced.load()) {
        ShowMessageBox(nullptr, kNotConnectedText.Pick(), g_ProductTitle, MB_OK,
                       g_LanguageFlag.load(), 0);
        return {};
    }
    if (load) {
        {
            DeviceLockGuard lock(g_DeviceLock);
            const PresetNameField name = g_DeviceRecords.StoredPresetNameField(n);
            std::memcpy(ParamImage() + kPresetNameOffset, name.data(), name.size());
        }
        LoadDevicePreset(n);
        return {};
    }
    CPresetNamePrompt prompt(m_View.window());
    prompt.SetPresetNumber(n);
    if (ctl::RunModal(prompt) != QDialog::Accepted) return {};
    const std::string name = prompt.Name();

    SceneNameRefusal refusal;
    {
        DeviceLockGuard lock(g_DeviceLock);
        refusal = StoreSceneName(name, n);
    }
    // A refused name leaves the presets, the image and the device as they were.
    if (refusal == SceneNameRefusal::Empty) {
        ShowMessageBox(nullptr, kEmptyNameText, g_ProductTitle, MB_OK, g_LanguageFlag.load(), 2000);
        return {};
    }
    if (refusal != SceneNameRefusal::None) {
        Prompt(SceneNameRefusalText(refusal));
        return {};
    }
    // The transfer names the current data as the stored preset it now is.
    SendPresetToDevice(n, true);
    m_Data.Requests().Ask(SendRequest::Name, false);
    // Nothing has reached the device yet (the store's note may wait for a
    // slow disk, and the user's word on it): the names it has stay shown
    // until it takes the store.
    m_Features.connection.WhenStoreUnderWay([this, n, name] {
        ShowImageName();
        if (m_OpenPicker) m_OpenPicker->ShowSceneName(n, name);
    });
    return name;
}

bool CPresetsFeature::DeleteScene(const std::string& /*name*/, int n) {
    if (n < 1 || n > kStoredPresetCount) return false;
    // Without the device's data there is nothing to delete: say so rather
    // than ask, and leave the caption.
    if (!g_DeviceSynced.load()) {
        ShowMessageBox(nullptr, kNotConnectedText.Pick(), g_ProductTitle, MB_OK,
                       g_LanguageFlag.load(), 0);
        return false;
    }
    const bool cn = g_LanguageFlag.load() != 0;
    const std::string question = DeletePresetQuestion(n, cn);
    if (ShowMessageBox(nullptr, question, g_ProductTitle, MB_YESNO, cn, cn ? -2 : -3) != IDYES)
        return false;
    EraseStoredPresetName(n);
    return true;
}

void CPresetsFeature::EraseStoredPresetName(int n) {
    if (n < 1 || n > kStoredPresetCount) return;
    // The emptied name and its packets under one hold of the lock, so the
    // link worker never sends the name half changed.
    DeviceLockGuard lock(g_DeviceLock);
    g_DeviceRecords.SetStoredPresetNameField(n, PresetNameField{});
    if (g_DeviceRecords.CurrentStoredPreset() == n)
        m_Edits.SendPresetSelect(n); // the empty name, and no preset current any more
    else
        m_Edits.SendCommand(kRecordPresetName, n);
}
