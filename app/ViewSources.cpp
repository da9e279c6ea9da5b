// The switches of the top bar that act on the whole device (the source lists
// and the stereo/bridge switch are the sources feature's), the scene buttons,
// and the left/right link that ties each left output to its right partner.
#include "app/LumaraView.h"

#include "app/ShellMessages.h"
#include "controls/MessageBox.h"
#include "model/DataDefine.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "model/LinkGroups.h"
#include "model/LinkKeys.h"
#include "model/SpeakerTypes.h"
#include "features/outputs/LeftRightLinkDialog.h"
#include "pages/output/PositionButtons.h"

#include <algorithm>
#include <iterator>

namespace {

const BiText kNoPairText{"没有左右通道可以联调!", "No link L&R output !"};

} // namespace

// Returns false for ids it does not handle, so the caller can route them elsewhere.
bool CLumaraView::OnTopBarCommand(int id) {
    switch (id) {
    case IDC_MIX_TOGGLE:
        OnPageToggle();
        return true;
    case IDC_BRIDGE:
        m_Sources.OnBridgeModeButton();
        return true;
    case IDC_LR_LINK:
        OnLRLinkButton();
        return true;
    case IDC_SCENE_LOAD:
        m_Presets.OpenScenePicker(1);
        return true;
    case IDC_SCENE_STORE:
        m_Presets.OpenScenePicker(0);
        return true;
    default:
        break;
    }
    // The four mode-page ids map to pages 0..3; for example, IDC_MODE_PAGE0 + 2 selects page 2.
    if (id >= IDC_MODE_PAGE0 && id < IDC_MODE_PAGE0 + 4) {
        OnModePageButton(id - IDC_MODE_PAGE0);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// The left/right link
// ---------------------------------------------------------------------------

namespace {

// Byte 289 of output 0 carries the link to the device with output 0's name
// item, which the program's title marks for sending.
void WriteLinkByte(CKTV_Data& model, uint8_t on) {
    // The byte and the name are written under the device lock, so the two change together.
    DeviceLockGuard lock(g_DeviceLock);
    OutputBlock(0)[kOutLockMarkByte] = on;
    if (CKTV_OutData* out0 = model.GetOut(0)) out0->SetName(g_ProductTitle);
}

} // namespace

void CLumaraView::OnLRLinkButton() {
    // Switching off unchecks the button, writes 0, rebuilds the links and clears the caption and
    // selection of every strip except the current output.
    if (g_LinkActive) {
        m_LRLinkButton->SetCheck(0);
        g_LinkActive = 0;
        WriteLinkByte(*m_Data, 0);
        g_LRLinkOn = 0;
        ApplyLRLinkState();
        RebuildLinks();
        for (int i = 0; i < kStripCount; ++i) {
            if (i == g_CurrentOutput) continue;
            m_Strips[i]->SetCaptionChecked(false);
            m_Strips[i]->SetSelected(false);
        }
        return;
    }
    if (!FindSpeakerPairs()) {
        CMessageBox::Show(QString::fromUtf8(kNoPairText.Pick()), 0, g_LanguageFlag.load() ? -2 : -3,
                          this);
        return;
    }
    CLeftRightLinkDialog dialog(this);
    // A cancelled dialog leaves the link state unchanged.
    if (dialog.DoModal() != CLeftRightLinkDialog::IDOK) return;
    // The link is turned on and applied only once, even if it is already on.
    if (!g_LRLinkOn) {
        g_LRLinkOn = 1;
        m_LRLinkButton->SetCheck(1);
        ApplyLRLinkState();
    }
    if (FindSpeakerPairsLeftFirst()) {
        // If any pair was copied, every page is refreshed; otherwise the position buttons read the
        // pair's source in the chosen direction.
        if (CopyLinkedPairs(dialog.m_Direction))
            RefreshAllPages();
        else
            m_PositionButtons->ReadPairSource(dialog.m_Direction);
    }
    // The link is marked active and written only after the copy.
    g_LinkActive = 1;
    WriteLinkByte(*m_Data, 1);
    MarkLinkedOutputs(g_CurrentOutput);
}

void CLumaraView::ApplyLRLinkState() {
    if (!g_LRLinkOn) {
        for (CStripBase* s : m_Strips)
            s->EnableSpeakerTypeButton(true);
        RebuildLinks();
        return;
    }
    for (CStripBase* s : m_Strips)
        s->EnableSpeakerTypeButton(false);
    // Nothing more is done if the current output has a type. If it has none, a selection of the
    // first output with a type is posted: with the current output at type 0 and output 3 the first
    // typed output, output 3 is selected later from the queue.
    if (TypeOf(g_CurrentOutput) != 0) return;
    for (int i = 0; i < kStripCount; ++i) {
        if (TypeOf(i) != 0) {
            PostMessage(WM_SELECT_OUTPUT, static_cast<WPARAM>(i), 0);
            return;
        }
    }
}

bool CLumaraView::CopyLinkedPairs(int direction) {
    // Declared before the lock, so it is destroyed, and its messages said, only after the lock is
    // released.
    CTextFieldMessages refused; // said once the lock below is released
    DeviceLockGuard lock(g_DeviceLock);
    bool copied = false;
    for (const SpeakerPair& pair : g_SpeakerPairsLR) {
        if (!pair.used) continue;
        // Direction 0 copies left to right; any other value copies right to left. Unused pairs and
        // pairs with an index outside 0..kStripCount-1 are skipped.
        const int source = direction == 0 ? pair.left : pair.right;
        const int target = direction == 0 ? pair.right : pair.left;
        if (source < 0 || source >= kStripCount || target < 0 || target >= kStripCount) continue;
        SetLinkKey(target, OutputLinkKey(source));
        m_Session.CopyOutputEq(source, target, refused.Errors());
        copied = true;
    }
    // True if at least one pair was copied.
    return copied;
}

void CLumaraView::RebuildLinks() {
    // The current group is unmarked before the link table is reset, then marked again below if the
    // link is active.
    UnmarkLinkedOutputs(g_CurrentOutput);
    m_Data->InitLinkTable();
    if (g_LinkActive) {
        if (!g_LRLinkOn) {
            g_LRLinkOn = 1;
            m_LRLinkButton->SetCheck(1);
            ApplyLRLinkState();
        }
        // A rebuild always copies from the left outputs.
        if (FindSpeakerPairsLeftFirst()) CopyLinkedPairs(0);
        {
            DeviceLockGuard lock(g_DeviceLock);
            // Sets the link byte without renaming output 0, unlike WriteLinkByte.
            OutputBlock(0)[kOutLockMarkByte] = 1;
        }
        MarkLinkedOutputs(g_CurrentOutput);
        m_LRLinkButton->SetCheck(1);
        return;
    }
    // With no active link, the flag is cleared, every strip is enabled and the selections are
    // cleared.
    g_LRLinkOn = 0;
    for (CStripBase* s : m_Strips) {
        s->setEnabled(true);
        s->EnableSpeakerTypeButton(true);
    }
    m_LRLinkButton->SetCheck(0);
    m_OutputPage->ClearBandSelection();
    for (int i = 0; i < kStripCount; ++i) {
        if (i == g_CurrentOutput) continue;
        m_Strips[i]->SetCaptionChecked(false);
        m_Strips[i]->SetSelected(false);
    }
}

void CLumaraView::MarkLinkedOutputs(int output) {
    ForGroupMembers(output, [this](int i) {
        m_Strips[i]->SetCaptionChecked(true);
        m_Strips[i]->SetSelected(true);
        m_OutputPage->MarkGroupMember(i, true);
        if (m_PositionButtons) m_PositionButtons->CheckPositionButton(TypeOf(i), true);
    });
}

void CLumaraView::UnmarkLinkedOutputs(int output) {
    ForGroupMembers(output, [this](int i) {
        // Only the page marks and position buttons are cleared here; captions and selections are
        // reset by RebuildLinks and OnLRLinkButton.
        m_OutputPage->MarkGroupMember(i, false);
        if (m_PositionButtons) m_PositionButtons->CheckPositionButton(TypeOf(i), false);
    });
}

void CLumaraView::ValidateLRLink() {
    m_PositionButtons->ValidateLRLink();
    // Once the position buttons are validated, the button follows g_LRLinkOn.
    m_LRLinkButton->SetCheck(g_LRLinkOn ? 1 : 0);
}
