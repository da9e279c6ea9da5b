// The switches of the top bar that act on the whole device: the input-source
// and mix-source lists, the stereo/bridge switch and the scene buttons; the
// left/right link button is the outputs'.
#include "app/LumaraView.h"

#include "app/ShellMessages.h"
#include "model/DataDefine.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr int kSourceOff = 6;

// The entries of the two lists, by their source codes.
constexpr int kInputSourceCodes[] = {0, 2, 5, 3, 1};
constexpr int kMixSourceCodes[] = {0, 2, 5, 3, 1, kSourceOff};
const char* const kSourceNamesCn[] = {"光纤", "蓝牙", "播放器", "低电平", "高电平"};
const char* const kSourceNamesEn[] = {"Optical", "Phone", "Player", "AUX", "Hi.Level"};

// The entry of a source code in the lists; -1 for a code without one.
int SourceEntry(int source) {
    for (int e = 0; e < static_cast<int>(std::size(kInputSourceCodes)); ++e)
        if (kInputSourceCodes[e] == source) return e;
    return -1;
}

// 1: the mix source (column) cannot go with the input source (row): a digital
// input mixes only with an analogue one and the other way round.
constexpr int kMixUnavailable[6][7] = {
    {1, 0, 1, 0, 1, 1, 1}, {0, 1, 0, 1, 0, 0, 1}, {1, 0, 1, 0, 1, 1, 1},
    {0, 1, 0, 1, 0, 0, 1}, {1, 0, 1, 0, 1, 1, 1}, {1, 0, 1, 0, 1, 1, 1},
};

} // namespace

int CLumaraView::MixSourceUnavailable(int input, int mix) {
    const int s = std::clamp(input, 0, kSourceOff);
    const int m = std::clamp(mix, 0, kSourceOff);
    return s < kSourceOff ? kMixUnavailable[s][m] : 0;
}

// ---------------------------------------------------------------------------
// The source lists
// ---------------------------------------------------------------------------

void CLumaraView::FillInputSourceList() {
    const bool cn = g_LanguageFlag.load() != 0;
    m_InputSourceList->ResetContent();
    for (const char* name : cn ? kSourceNamesCn : kSourceNamesEn)
        m_InputSourceList->AddString(QString::fromUtf8(name));
    const int entry = SourceEntry(g_DeviceRecords.ActiveSource());
    if (entry >= 0) m_InputSourceList->SetCurSel(entry);
}

void CLumaraView::SelectSource(int source, int send) {
    const int entry = SourceEntry(source);
    if (entry >= 0) m_InputSourceList->SetCurSel(entry);
    if (send) {
        g_ActiveSource = source;
        {
            DeviceLockGuard lock(g_DeviceLock);
            g_DeviceRecords.SetActiveSource(source);
        }
        SendCommand(kRecordSources, 0);
    }
    if (m_MixPage) m_MixPage->LayoutForInputMode(g_DeviceRecords.ActiveSource());
    RefillMixSourceList();
}

void CLumaraView::RefillMixSourceList() {
    const bool cn = g_LanguageFlag.load() != 0;
    m_MixSourceList->ResetContent();
    for (const char* name : cn ? kSourceNamesCn : kSourceNamesEn)
        m_MixSourceList->AddString(QString::fromUtf8(name));
    m_MixSourceList->AddString(cn ? QStringLiteral("关闭") : QStringLiteral("OFF"));
    const int entry = SourceEntry(g_DeviceRecords.SecondSource());
    m_MixSourceList->SetCurSel(entry >= 0 ? entry
                                          : static_cast<int>(std::size(kMixSourceCodes)) - 1);
    UpdateMixSourceWarning();
}

void CLumaraView::UpdateMixSourceWarning() {
    const int m = std::min<int>(g_DeviceRecords.SecondSource(), kSourceOff);
    g_StateFlags[kFlagMixWarning] = MixSourceUnavailable(g_DeviceRecords.ActiveSource(), m);
    const bool warn = g_StateFlags[kFlagMixWarning].load() != 0;
    m_MixWarning->setVisible(warn && m != kSourceOff);
    // The list is told its look: red while the pair does not go, struck out
    // unless the mix source is off.
    m_MixSourceList->SetWarning(warn, m != kSourceOff);
    m_MixSourceList->update();
}

void CLumaraView::OnDropListChoice(int listId, int index) {
    if (listId == kMixSourceNotify) {
        if (index < 0 || index >= static_cast<int>(std::size(kMixSourceCodes))) return;
        const int code = kMixSourceCodes[index];
        if (code == g_DeviceRecords.SecondSource()) return;
        g_StateFlags[kFlagStatusGuard] = 1;
        StartEditGuardTimer();
        {
            DeviceLockGuard lock(g_DeviceLock);
            g_DeviceRecords.SetSecondSource(code);
        }
        SendCommand(kRecordSourceSetup, 0);
        UpdateMixSourceWarning();
    } else if (listId == kInputSourceNotify) {
        if (index < 0 || index >= static_cast<int>(std::size(kInputSourceCodes))) return;
        const int code = kInputSourceCodes[index];
        if (code == g_DeviceRecords.ActiveSource()) return;
        g_StateFlags[kFlagStatusGuard] = 1;
        StartEditGuardTimer();
        SelectSource(code, 1);
    }
}

bool CLumaraView::OnTopBarCommand(int id) {
    switch (id) {
    case IDC_MIX_TOGGLE:
        OnPageToggle();
        return true;
    case IDC_BRIDGE:
        OnBridgeModeButton();
        return true;
    case IDC_LR_LINK:
        m_Outputs.OnLRLinkButton();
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
    if (id >= IDC_MODE_PAGE0 && id < IDC_MODE_PAGE0 + 4) {
        OnModePageButton(id - IDC_MODE_PAGE0);
        return true;
    }
    return false;
}

void CLumaraView::OnBridgeModeButton() {
    const int bridge = m_BridgeButton->GetCheck() ? 0 : 1;
    {
        DeviceLockGuard lock(g_DeviceLock);
        g_DeviceRecords.SetBridgeMode(bridge);
    }
    SendCommand(kRecordSourceSetup, 0);
    m_BridgeButton->SetCheck(bridge);
}
