/*
 * Handles the system-level commands: the system settings, source and mix-parameter dialogs, the
 * factory reset and the reset of the twelve-output speaker-type map. It works on the shared
 * CPresetModel and reaches the rest of the program through the SystemLinks bundle (edits,
 * settings, outputs, sender, finder). The mix-parameter and advanced dialogs are stored in
 * m_MixParamDlg and m_AdvancedDlg so that the refresh calls can reach them while they are open.
 * The output-map reset changes types, mix presets, crossovers and link state under g_DeviceLock,
 * so the link worker sees all of those changes together.
 */
#include "features/system/SystemFeature.h"

#include "controls/MessageBox.h"
#include "controls/ModalDialog.h"
#include "controls/StateButton.h"
#include "features/connection/ConnectionFeature.h"
#include "features/outputs/OutputMapResetPrompt.h"
#include "features/outputs/OutputsFeature.h"
#include "features/presets/SourcePresetsDialog.h"
#include "features/sources/DefaultSourceDialog.h"
#include "features/sources/SourceVolumesDialog.h"
#include "features/system/AdvancedSettingsDialog.h"
#include "features/system/FactoryResetPrompt.h"
#include "features/system/MixAccessCodePrompt.h"
#include "features/system/MixParametersDialog.h"
#include "features/system/SystemSettingsDialog.h"
#include "link/DeviceCommands.h"
#include "model/DataDefine.h"
#include "model/DeviceRecords.h"
#include "model/EditorState.h"
#include "model/FrameBuilder.h"
#include "model/Globals.h"
#include "model/LinkGroups.h"
#include "model/LinkKeys.h"
#include "model/OutputChannel.h"
#include "model/PresetModel.h"
#include "model/SpeakerTypeChoice.h"
#include "model/SpeakerTypes.h"
#include "pages/PageBase.h"
#include "pages/output/PositionButtons.h"
#include "platform/Settings.h"

namespace {

const BiText kWrongCodeText{"验证失败,密码错误", "Validation failure,password error"};
const BiText kNoConnectionText{"没有连接可以打开", "No connection can be opened"};
// The wrong-code and no-connection message boxes close on their own after 2 seconds.
constexpr int kAutoCloseMs = 2000;

// The speaker type output i had when the model was set up (the default map).
int DefaultSpeakerType(int output) {
    // There is no range check, so output must lie from 0 to kOutputCount - 1.
    return kDefaultOutputSpeakerTypes[output];
}

} // namespace

CSystemFeature::CSystemFeature(const SystemLinks& links, QWidget& owner, CPresetModel& data)
    : m_Links(links), m_Owner(owner), m_Data(data) {}

int CSystemFeature::CurrentOutput() const {
    return m_Data.Editor().currentOutput;
}

// ---------------------------------------------------------------------------
// What the settings dialogs ask
// ---------------------------------------------------------------------------

void CSystemFeature::MarkSourceChanged(int flag) {
    // Any nonzero flag counts as a change.
    m_Links.edits.AskSourcesRecord(flag != 0);
}

int CSystemFeature::LineSetting() {
    return m_Links.settings.LineSetting();
}

void CSystemFeature::SetLineSetting(int value) {
    m_Links.settings.SetLineSetting(value);
    // The value is saved as soon as it is set, and the output page is repainted only if it is
    // open.
    m_Links.settings.SaveLineSetting();
    if (IOutputPageView* page = m_Links.outputs.OutputPageWindow()) page->PageWindow()->update();
}

// ---------------------------------------------------------------------------
// Dialogs
// ---------------------------------------------------------------------------

void CSystemFeature::OnSystemButton() {
    CSystemSettingsDialog dialog(&m_Owner);
    dialog.SetData(&m_Data);
    ctl::RunModal(dialog);
}

void CSystemFeature::OnAdvancedCommand() {
    // The code is asked for once per feature object: after one correct entry, later calls go
    // straight to the dialog.
    if (!m_AccessGranted) {
        CMixAccessCodePrompt prompt(&m_Owner);
        // Cancelling or giving no entry returns without a message; only a wrong entry shows one.
        if (ctl::RunModal(prompt) != QDialog::Accepted || !prompt.EntryGiven()) return;
        if (prompt.Entered() != QString::fromLatin1(g_AccessCode)) {
            CMessageBox::Show(QString::fromUtf8(kWrongCodeText.Pick()), MB_OK, kAutoCloseMs,
                              &m_Owner);
            return;
        }
        m_AccessGranted = true;
    }
    CMixParametersDialog dialog(this, &m_Owner);
    dialog.SetData(&m_Data);
    // Stored before the modal loop, so RefreshMixParamDialog, called while the dialog runs,
    // reaches it.
    m_MixParamDlg = &dialog;
    ctl::RunModal(dialog);
}

CMixParametersDialog* CSystemFeature::MixParamDialog() const {
    return m_MixParamDlg.data();
}

void CSystemFeature::RefreshMixParamDialog() {
    if (CMixParametersDialog* dialog = m_MixParamDlg.data()) dialog->Refresh();
}

void CSystemFeature::OnSourceVolumeCommand() {
    CSourceVolumesDialog dialog(this, &m_Owner);
    ctl::RunModal(dialog);
}

void CSystemFeature::OnSourcePresetCommand() {
    CSourcePresetsDialog dialog(this, &m_Owner);
    ctl::RunModal(dialog);
}

void CSystemFeature::OnDefaultSourceCommand() {
    CDefaultSourceDialog dialog(this, &m_Owner);
    ctl::RunModal(dialog);
}

// ---------------------------------------------------------------------------
// Factory reset
// ---------------------------------------------------------------------------

void CSystemFeature::OnFactoryResetCommand() {
    CFactoryResetPrompt warning(&m_Owner);
    if (ctl::RunModal(warning) != QDialog::Accepted) return;
    // Sent only while a device is connected; the image stays as it is until
    // the device's new state is read.
    m_Links.sender.SendCommand(kRecordFactoryReset, 0);
    // The message follows the send attempt, and is shown only when no device is connected.
    if (!m_Links.sender.IsConnected())
        CMessageBox::Show(QString::fromUtf8(kNoConnectionText.Pick()), MB_OK, kAutoCloseMs,
                          &m_Owner);
}

// ---------------------------------------------------------------------------
// Output-map reset
// ---------------------------------------------------------------------------

void CSystemFeature::ReleaseAllSpeakerTypes() {
    DeviceLockGuard lock(g_DeviceLock);
    CPositionButtons* positions = m_Links.outputs.PositionButtons();
    for (int i = 0; i < kOutputCount; ++i) {
        const int type = m_Data.SpeakerTypes().OutputByte(i);
        m_Data.SpeakerTypes().Release(type, i);
        // The old type's position button is hidden, and the button of type 0 is shown for this
        // output, highlighted only on the current output.
        positions->HidePositionButton(EffectiveSpeakerType(type));
        positions->ShowPositionButton(0, i == CurrentOutput(), i);
    }
}

void CSystemFeature::ResetOutputSpeakerType(int output, int type, bool refreshCrossover) {
    CPositionButtons* positions = m_Links.outputs.PositionButtons();
    // AssignSpeakerType returns the output's previous type, whose position button must be hidden.
    const int old = AssignSpeakerType(m_Data, output, type);
    positions->HidePositionButton(EffectiveSpeakerType(old));
    positions->ShowPositionButton(type, output == CurrentOutput(), output);
    if (CStripBase* strip = m_Links.outputs.OutputStrip(output)) {
        strip->m_OutputIndex = output;
        strip->UpdateCaption();
    }
    // Only the current output's crossover is on screen, so only that one is redrawn.
    if (refreshCrossover && output == CurrentOutput())
        m_Links.outputs.OutputPageWindow()->RefreshCrossover();
}

void CSystemFeature::OnOutputMapReset() {
    COutputMapResetPrompt question(&m_Owner);
    ctl::RunModal(question);
    const int choice = question.Choice();
    // Any choice other than empty or default cancels the reset with nothing changed.
    if (choice != COutputMapResetPrompt::kEmpty && choice != COutputMapResetPrompt::kDefault)
        return;

    // The link worker sees the whole reset or none of it: the types, the map
    // bytes, the outputs' crossovers and mix levels and the queued map.
    DeviceLockGuard lock(g_DeviceLock);
    // Empty sets every output's mix preset to type 0 before it releases the types, and refreshes
    // the crossovers as each output is set. Default assigns each output's type from the default
    // map first, then applies the mix preset of the type that was actually stored.
    if (choice == COutputMapResetPrompt::kEmpty) {
        g_MixItemsFirst = 1; // the silenced mix goes out before the crossovers
        for (int i = 0; i < kOutputCount; ++i)
            m_Links.outputs.ApplyMixPresetForType(i, 0);
        ReleaseAllSpeakerTypes();
        for (int i = 0; i < kOutputCount; ++i)
            ResetOutputSpeakerType(i, 0, true);
    } else {
        g_MixItemsFirst = 0;
        ReleaseAllSpeakerTypes();
        for (int i = 0; i < kOutputCount; ++i)
            ResetOutputSpeakerType(i, DefaultSpeakerType(i), false);
        for (int i = 0; i < kOutputCount; ++i)
            m_Links.outputs.ApplyMixPresetForType(i, m_Data.SpeakerTypes().OutputByte(i));
    }
    // Both halves of the map are queued after the local types have changed, so they carry the new
    // map.
    m_Links.edits.Send(BuildSystemPacket(kRecordOutputMapA, 0));
    m_Links.edits.Send(BuildSystemPacket(kRecordOutputMapB, 0));
    m_Links.outputs.ApplyMixPresetForType(CurrentOutput(),
                                          m_Data.SpeakerTypes().OutputByte(CurrentOutput()));

    // Every link of the outputs is undone.
    IOutputPageView* outputPage = m_Links.outputs.OutputPageWindow();
    outputPage->RefreshCrossover();
    OutputLinkSwitches& links = m_Data.LinkSwitches();
    // The speaker-type buttons are re-enabled only when the L/R link was on.
    if (links.lrLinkOn) {
        links.lrLinkOn = 0;
        for (int i = 0; i < kOutputCount; ++i)
            m_Links.outputs.OutputStrip(i)->EnableSpeakerTypeButton(true);
    }
    // m_LRLinkButton is dereferenced, so it must be set before a reset.
    m_LRLinkButton->SetCheck(0);
    outputPage->RedrawGraph();
    OutputBlock(0)[kOutLockMarkByte] = 0; // the L/R link state the device keeps
    links.active = 0;
    // Output 0's name item carries that byte to the device.
    if (COutputChannel* out = m_Data.GetOut(0)) out->SetName(g_ProductTitle);
    // Each output gets back its own link key, and only the current output's strip is checked and
    // selected.
    for (int i = 0; i < kOutputCount; ++i) {
        SetLinkKey(i, OutputLinkKey(i));
        CStripBase* s = m_Links.outputs.OutputStrip(i);
        s->SetCaptionChecked(i == CurrentOutput());
        s->SetSelected(i == CurrentOutput());
        s->ShowLinkGroup(i);
    }
}

// ---------------------------------------------------------------------------
// The advanced settings dialog
// ---------------------------------------------------------------------------

void CSystemFeature::RefreshAdvancedDialog(bool reload) {
    // Nothing opens the dialog by default: without one there is nothing to do.
    auto* dialog = dynamic_cast<CAdvancedSettingsDialog*>(m_AdvancedDlg.data());
    // The stored widget is used only if it is an advanced settings dialog; anything else, or
    // nothing, leaves this a no-op.
    if (!dialog) return;
    // reload re-reads every global value, otherwise only the network address shown is updated.
    if (reload)
        dialog->RefreshFromGlobals();
    else
        dialog->RefreshNetworkAddress();
}

void CSystemFeature::AdvancedDialogShown(QWidget* dialog) {
    // Later refresh calls depend on this being set when the dialog is shown.
    m_AdvancedDlg = dialog;
}

int CSystemFeature::ModulePort() {
    // The port is held by the finder, not by this feature.
    return m_Links.finder.ModulePort();
}

void CSystemFeature::SetModulePort(int port) {
    m_Links.finder.SetModulePort(port);
}
