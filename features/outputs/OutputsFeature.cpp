/*
 * Connects the output strips, the output page, the mix page and the position buttons to the preset
 * model, and expects SetControls to have given it those views first. Strips report a caption click
 * or a chosen speaker type through the handlers installed in SetControls. The feature then changes
 * the model and drives the strips' captions, selection and gain back. Writes that go to the device
 * or to link state happen under g_DeviceLock, and the views are updated once the lock is released.
 * The left/right link is kept in the model's link switches: active means linking is on, and
 * lrLinkOn means the strips are in linked mode.
 */
#include "features/outputs/OutputsFeature.h"

#include "controls/MessageBox.h"
#include "controls/StateButton.h"
#include "features/outputs/LeftRightLinkDialog.h"
#include "features/outputs/OutputStrip.h"
#include "features/outputs/core/OutputSteps.h"
#include "link/DeviceCommands.h"
#include "model/DataDefine.h"
#include "model/DeviceLock.h"
#include "model/DeviceRecords.h"
#include "model/EditorState.h"
#include "model/Equaliser.h"
#include "model/Filter.h"
#include "model/FrameBuilder.h"
#include "model/Globals.h"
#include "model/LinkGroups.h"
#include "model/LinkKeys.h"
#include "model/LinkedEdits.h"
#include "model/OutputChannel.h"
#include "model/PresetModel.h"
#include "model/SpeakerTypeChoice.h"
#include "model/SpeakerTypes.h"
#include "pages/PageBase.h"
#include "pages/input/MixPage.h"
#include "pages/output/OutputPage.h"
#include "pages/output/PositionButtons.h"

#include <algorithm>

namespace {

// Shown by OnLRLinkButton when the speaker types form no left/right pair.
const BiText kNoPairText{"没有左右通道可以联调!", "No link L&R output !"};

// Byte 289 of output 0 carries the link to the device with output 0's name
// item, which the program's title marks for sending.
void WriteLinkByte(CPresetModel& model, uint8_t on) {
    // The byte and output 0's name are written under the one lock, so they are queued together.
    DeviceLockGuard lock(g_DeviceLock);
    OutputBlock(0)[kOutLockMarkByte] = on;
    if (COutputChannel* out0 = model.GetOut(0)) out0->SetName(g_ProductTitle);
}

} // namespace

// Nothing can be shown until SetControls supplies the views.
COutputsFeature::COutputsFeature(IShownData& shown, const Faces& session, CPresetModel& data)
    : m_Shown(shown), m_Edits(session.edits), m_Transfers(session.transfers),
      m_Steps(session.steps), m_Data(data) {}

void COutputsFeature::SetControls(const Controls& controls) {
    m_Controls = controls;
    // Only strips that really are COutputStrip get handlers. The lambdas capture this, so the
    // feature must outlive any click on a strip.
    for (int i = 0; i < kStripCount; ++i)
        if (auto* strip = dynamic_cast<COutputStrip*>(Strip(i)))
            strip->SetHandlers(
                {[this](int output) { SelectOutput(output); },
                 [this](int output, int type) { OnSpeakerTypeChosen(output, type); }});
    // The page reports a level as (output, level) and a switch as (output, on).
    if (COutputPage* page = m_Controls.outputPage)
        page->SetLevelHandlers({[this](int output, int level) { OnOutputLevel(output, level); },
                                [this](int output, int on) { OnOutputOn(output, on); }});
}

IOutputPageView* COutputsFeature::OutputPageWindow() {
    return m_Controls.outputPage;
}

IMixPageView* COutputsFeature::MixPageWindow() {
    return m_Controls.mixPage;
}

CStripBase* COutputsFeature::Strip(int output) const {
    // None before the window has made them.
    if (!m_Controls.strips || output < 0 || output >= kStripCount) return nullptr;
    return m_Controls.strips[output];
}

// ---------------------------------------------------------------------------
// The current output
// ---------------------------------------------------------------------------

int COutputsFeature::CurrentOutput() const {
    return m_Data.Editor().currentOutput;
}

int COutputsFeature::TypeOf(int output) const {
    return m_Data.SpeakerTypes().OutputType(output);
}

// An out-of-range index or a click on the current output does nothing. Everything below runs in a
// fixed order: unselect all strips, warn the mix page, and clear the old output's frame, position
// button and linked marks. Only then is the current output changed, and the new one and its
// link-key partners are selected.
void COutputsFeature::SelectOutput(int n) {
    if (n < 0 || n >= kStripCount || n == CurrentOutput()) return;
    const int old = CurrentOutput();
    for (int i = 0; i < kStripCount; ++i) {
        Strip(i)->SetCaptionChecked(false);
        Strip(i)->SetSelected(false);
    }
    m_Controls.mixPage->ChannelChanging();
    // The view's area under the old strip: its frame goes.
    m_Controls.window->update(Strip(old)->geometry());
    m_Controls.positionButtons->CheckPositionButton(TypeOf(old), false);
    UnmarkLinkedOutputs(old);
    // ChannelChanging sees the old current output and ChannelChanged sees the new one.
    m_Data.Editor().currentOutput = n;
    for (int i = 0; i < kStripCount; ++i) {
        // Every strip whose link key matches n's gets its caption checked, not only n's own.
        if (!SameLinkKey(i, n)) continue;
        Strip(i)->SetCaptionChecked(true);
        Strip(i)->SetSelected(true);
    }
    m_Controls.mixPage->ChannelChanged();
    m_Controls.positionButtons->CheckPositionButton(TypeOf(n), true);
    MarkLinkedOutputs(n);
    m_Controls.outputPage->RefreshChannel();
    m_Controls.outputPage->update();
    m_Controls.mixPage->Refresh();
    m_Controls.mixPage->update();
    RepaintStrips();
}

void COutputsFeature::RepaintStrips() {
    for (int i = 0; i < kStripCount; ++i)
        if (CStripBase* s = Strip(i)) s->update();
}

// Works in two passes. First it decides whether any strip with this key has a checked caption,
// then it gives all of them that state. For example, if outputs 2 and 5 share the key and only 2
// is checked, both end checked and strip 5 shows output n's gain.
void COutputsFeature::SyncLinkGroupStrips(int n, int key) {
    COutputChannel* out = m_Data.GetOut(n);
    if (!out) return;
    bool anyOn = false;
    for (int i = 0; i < kStripCount; ++i)
        if (LinkKeyOf(i) == key && Strip(i)->IsCaptionChecked()) anyOn = true;
    for (int i = 0; i < kStripCount; ++i) {
        if (LinkKeyOf(i) != key) continue;
        Strip(i)->SetCaptionChecked(anyOn);
        if (i != n) Strip(i)->ShowGain(out->GetGain());
    }
}

void COutputsFeature::OnMixSourceSwitch(int output, int source, int level) {
    if (CStripBase* s = Strip(output)) {
        // Sources 1..16 map to the sixteen toggles, and any nonzero level shows as on. Other
        // sources are ignored.
        if (source >= 1 && source <= 16) s->SetToggle(source, level != 0 ? 1 : 0);
    }
}

void COutputsFeature::RequestOutput(int output) {
    if (output < 0 || output >= kOutputCount || !m_Controls.window) return;
    // Queued, so the selection runs after the current event has finished. Qt drops the call if the
    // window is destroyed first.
    QMetaObject::invokeMethod(
        m_Controls.window, [this, output] { SelectOutput(output); }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// Levels
// ---------------------------------------------------------------------------

void COutputsFeature::OnOutputLevel(int n, int level) {
    std::vector<OutputLevel> changed;
    {
        DeviceLockGuard lock(g_DeviceLock);
        // The first entry is the output that was moved, and the rest are the group members that
        // followed it. An empty result leaves the strips and the mute check as they were.
        changed = SpreadLevelOverGroup(m_Data, n, level);
        if (changed.empty()) return;
        for (size_t i = 1; i < changed.size(); ++i)
            if (CStripBase* s = Strip(changed[i].output)) s->ShowGain(changed[i].level);
    }
    // The moved output's own strip is updated after the lock is released.
    if (CStripBase* s = Strip(n)) s->ShowGain(changed.front().level);
    m_Controls.outputPage->ShowMuteCheck(false);
}

void COutputsFeature::OnOutputOn(int output, int on) {
    m_Controls.outputPage->SetChannelOn(output, on);
}

void COutputsFeature::FocusMasterVolumeField() {
    if (m_Controls.levelBar) m_Controls.levelBar->setFocus(Qt::TabFocusReason);
}

void COutputsFeature::SetChannelModified(int output) {
    // Flags the output as edited in the link groups' table. Out-of-range indexes are ignored.
    if (output >= 0 && output < kOutputCount) m_Data.LinkGroups().modified[output] = 1;
}

// ---------------------------------------------------------------------------
// Speaker types
// ---------------------------------------------------------------------------

void COutputsFeature::OnSpeakerTypeChosen(int n, int type) {
    // Valid types run from 0 to kSpeakerTypeCount - 1.
    if (n < 0 || n >= kStripCount || type < 0 || type >= kSpeakerTypeCount) return;
    int old = 0;
    {
        // The link worker sees the type with its crossover and mix only
        // together with the map's and the crossover's frames.
        DeviceLockGuard lock(g_DeviceLock);
        // ChooseSpeakerType returns the previous type, which is used below to hide that type's
        // position button.
        old = ChooseSpeakerType(m_Data, n, type);
        m_Edits.SendOutputMap(n, 0);
    }
    m_Controls.positionButtons->HidePositionButton(EffectiveSpeakerType(old));
    // The new type's position button is shown, and it is checked only when n is the current
    // output.
    m_Controls.positionButtons->ShowPositionButton(type, n == CurrentOutput(), n);
    Strip(n)->UpdateCaption();
    // Only the current output's crossover is on the page, while the graph is redrawn for every
    // output.
    if (n == CurrentOutput()) m_Controls.outputPage->RefreshCrossover();
    m_Controls.outputPage->RedrawGraph();
    ApplyMixPresetForType(n, type);
}

void COutputsFeature::ApplySpeakerTypesAtStart() {
    // Only the visible strips are covered, and outputs without a channel are skipped. Each channel
    // takes the type stored in the model's output byte, then gets the mix preset for that type.
    for (int i = 0; i < kVisibleStrips; ++i) {
        COutputChannel* out = m_Data.GetOut(i);
        if (!out) continue;
        {
            DeviceLockGuard lock(g_DeviceLock);
            out->SetSpeakerType(m_Data.SpeakerTypes().OutputByte(i));
        }
        ApplyMixPresetForType(i, m_Data.SpeakerTypes().OutputByte(i));
    }
}

void COutputsFeature::ApplyMixPresetForType(int output, int type) {
    // The observer hears every call, including those dropped next for an out-of-range output or a
    // negative type.
    if (m_ObserveMixPreset) m_ObserveMixPreset(output, type);
    if (output < 0 || output >= kOutputCount || type < 0) return;
    m_Controls.mixPage->ApplySpeakerTypePreset(output, EffectiveSpeakerType(type));
}

// ---------------------------------------------------------------------------
// The output equaliser
// ---------------------------------------------------------------------------

void COutputsFeature::ResetOutputEq() {
    // The outputs are muted while the reset blocks go, as one step.
    steps::ResetOutputEq(m_Steps, m_Data, CurrentOutput());
    ShowResetEq();
}

void COutputsFeature::SwitchOutputEqMode(int mode) {
    // The mode switch shows its result the same way a reset does.
    steps::SwitchOutputEqMode(m_Steps, m_Data, CurrentOutput(), mode);
    ShowResetEq();
}

void COutputsFeature::ShowResetEq() {
    // The current output's top band is a peaking band again: its phase shows none.
    m_Controls.outputPage->CheckTopBand(steps::kOutputTopBand);
    m_Controls.outputPage->RefreshBands();
}

void COutputsFeature::PasteOutputEq(int from, int to) {
    COutputChannel* a = m_Data.GetOut(from);
    COutputChannel* b = m_Data.GetOut(to);
    // A missing channel or a paste onto itself does nothing.
    if (!a || !b || a == b) return;
    DeviceLockGuard lock(g_DeviceLock);
    b->CopyEqFrom(*a);
    // A target whose type is a tweeter gets its copied crossover record adjusted and reloaded
    // before the items are written.
    if (IsTweeterSpeakerType(TypeOf(to))) {
        ItemRecord crossover = b->GetCrossoverRecord();
        FixTweeterCrossoverRecord(crossover.data());
        b->LoadCrossover(crossover.data());
    }
    b->WriteAllItems();
    // One block packet of the output group carries the target's new settings.
    m_Edits.Send(BuildBlockPacket(0, kGroupOutput, to, 1, 1, m_Data.LockPassword()));
}

// ---------------------------------------------------------------------------
// The left/right link
// ---------------------------------------------------------------------------

void COutputsFeature::UnselectOtherStrips() {
    // Only the current output stays selected.
    for (int i = 0; i < kStripCount; ++i) {
        if (i == CurrentOutput()) continue;
        Strip(i)->SetCaptionChecked(false);
        Strip(i)->SetSelected(false);
    }
}

void COutputsFeature::OnLRLinkButton() {
    OutputLinkSwitches& links = m_Data.LinkSwitches();
    // Switching off: both flags are cleared, byte 289 is set to 0, the type buttons come back, the
    // link table is rebuilt and only the current strip stays selected.
    if (links.active) {
        m_Controls.lrLinkButton->SetCheck(0);
        links.active = 0;
        WriteLinkByte(m_Data, 0);
        links.lrLinkOn = 0;
        ApplyLRLinkState();
        RebuildLinks();
        UnselectOtherStrips();
        return;
    }
    if (!m_Data.SpeakerTypes().HasPairs()) {
        CMessageBox::Show(QString::fromUtf8(kNoPairText.Pick()), 0, g_LanguageFlag.load() ? -2 : -3,
                          m_Controls.window);
        return;
    }
    CLeftRightLinkDialog dialog(m_Controls.window);
    // Cancelling the dialog leaves the link exactly as it was.
    if (dialog.DoModal() != CLeftRightLinkDialog::IDOK) return;
    if (!links.lrLinkOn) {
        links.lrLinkOn = 1;
        m_Controls.lrLinkButton->SetCheck(1);
        ApplyLRLinkState();
    }
    if (m_Data.SpeakerTypes().FindPairsLeftFirst()) {
        // If any pair was copied, every page is refreshed. Otherwise the position buttons read the
        // pair source in the chosen direction.
        if (CopyLinkedPairs(dialog.m_Direction))
            m_Shown.RefreshAllPages();
        else
            m_Controls.positionButtons->ReadPairSource(dialog.m_Direction);
    }
    links.active = 1;
    WriteLinkByte(m_Data, 1);
    MarkLinkedOutputs(CurrentOutput());
}

// Linked mode disables every speaker-type button. If the current output has type 0, the first
// output with a nonzero type is requested instead. For example, with current output 0 of type 0
// and output 3 the first typed one, RequestOutput(3) is queued. If no output is typed, nothing is
// selected.
void COutputsFeature::ApplyLRLinkState() {
    if (!m_Data.LinkSwitches().lrLinkOn) {
        for (int i = 0; i < kStripCount; ++i)
            Strip(i)->EnableSpeakerTypeButton(true);
        RebuildLinks();
        return;
    }
    for (int i = 0; i < kStripCount; ++i)
        Strip(i)->EnableSpeakerTypeButton(false);
    if (TypeOf(CurrentOutput()) != 0) return;
    for (int i = 0; i < kStripCount; ++i) {
        if (TypeOf(i) != 0) {
            RequestOutput(i);
            return;
        }
    }
}

// Direction 0 copies left to right, and any other value copies right to left. Each used pair
// within range gives its target the source's link key and a copy of the source's equaliser.
// Returns true when at least one pair was copied.
bool COutputsFeature::CopyLinkedPairs(int direction) {
    CTextFieldMessages refused; // said once the lock below is released
    DeviceLockGuard lock(g_DeviceLock);
    bool copied = false;
    for (const SpeakerPair& pair : m_Data.SpeakerTypes().PairsLR()) {
        if (!pair.used) continue;
        const int source = direction == 0 ? pair.left : pair.right;
        const int target = direction == 0 ? pair.right : pair.left;
        if (source < 0 || source >= kStripCount || target < 0 || target >= kStripCount) continue;
        SetLinkKey(target, OutputLinkKey(source));
        m_Transfers.CopyOutputEq(source, target, refused.Errors());
        copied = true;
    }
    return copied;
}

void COutputsFeature::RebuildLinks() {
    // The old marks are cleared before InitLinkTable, while the linked set still comes from the
    // old table.
    UnmarkLinkedOutputs(CurrentOutput());
    m_Data.InitLinkTable();
    OutputLinkSwitches& links = m_Data.LinkSwitches();
    if (links.active) {
        if (!links.lrLinkOn) {
            links.lrLinkOn = 1;
            m_Controls.lrLinkButton->SetCheck(1);
            ApplyLRLinkState();
        }
        // A rebuild always copies from the left outputs.
        if (m_Data.SpeakerTypes().FindPairsLeftFirst()) CopyLinkedPairs(0);
        {
            DeviceLockGuard lock(g_DeviceLock);
            // Unlike WriteLinkByte, only the byte is set here, and output 0's name is left alone.
            OutputBlock(0)[kOutLockMarkByte] = 1;
        }
        MarkLinkedOutputs(CurrentOutput());
        m_Controls.lrLinkButton->SetCheck(1);
        return;
    }
    // Link off: all strips and type buttons are enabled again and the band selection is cleared.
    links.lrLinkOn = 0;
    for (int i = 0; i < kStripCount; ++i) {
        Strip(i)->setEnabled(true);
        Strip(i)->EnableSpeakerTypeButton(true);
    }
    m_Controls.lrLinkButton->SetCheck(0);
    m_Controls.outputPage->ClearBandSelection();
    UnselectOtherStrips();
}

void COutputsFeature::MarkLinkedOutputs(int output) {
    // Marks captions, selection, the page's group membership and, when present, the position
    // buttons.
    for (int i : LinkedOutputIndexes(output)) {
        Strip(i)->SetCaptionChecked(true);
        Strip(i)->SetSelected(true);
        m_Controls.outputPage->MarkGroupMember(i, true);
        if (m_Controls.positionButtons)
            m_Controls.positionButtons->CheckPositionButton(TypeOf(i), true);
    }
}

void COutputsFeature::UnmarkLinkedOutputs(int output) {
    // Captions are left alone here, since SelectOutput unchecks them itself.
    for (int i : LinkedOutputIndexes(output)) {
        m_Controls.outputPage->MarkGroupMember(i, false);
        if (m_Controls.positionButtons)
            m_Controls.positionButtons->CheckPositionButton(TypeOf(i), false);
    }
}

void COutputsFeature::ValidateLRLink() {
    // The button follows lrLinkOn after the position buttons have checked the switches.
    m_Controls.positionButtons->ValidateLRLink(m_Data.LinkSwitches());
    m_Controls.lrLinkButton->SetCheck(m_Data.LinkSwitches().lrLinkOn ? 1 : 0);
}

void COutputsFeature::ApplyMapFromDevice(int keepLink) {
    bool cleared = false;
    {
        DeviceLockGuard lock(g_DeviceLock);
        CSpeakerTypes& types = m_Data.SpeakerTypes();
        // The types are rebuilt from the device's map. If ClearDuplicates removed any entry, the
        // corrected bytes go back into the device records.
        types.Reset();
        types.SetOutputBytes(g_DeviceRecords.GetOutputMap());
        cleared = types.ClearDuplicates();
        if (cleared) g_DeviceRecords.SetOutputMap(types.OutputBytes());
    }
    if (cleared) {
        // Both map records are sent only after the lock is released.
        m_Edits.SendCommand(kRecordOutputMapA, 0);
        m_Edits.SendCommand(kRecordOutputMapB, 0);
    }
    m_Data.SpeakerTypes().Recompute();
    // A zero keepLink ends the left/right link.
    if (!keepLink) EndLRLink();
}

void COutputsFeature::EndLRLink() {
    // Does nothing when the link is already off.
    if (!m_Data.LinkSwitches().lrLinkOn) return;
    m_Data.LinkSwitches().lrLinkOn = 0;
    ApplyLRLinkState();
}
