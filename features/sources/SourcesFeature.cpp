#include "features/sources/SourcesFeature.h"

#include "controls/DropListButton.h"
#include "controls/StateButton.h"
#include "model/DeviceLock.h"
#include "model/DeviceRecords.h"
#include "model/EditorState.h"
#include "model/Globals.h"
#include "model/PresetModel.h"
#include "pages/PageBase.h"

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

// The list emptied and given the five sources' names in the language.
void FillSourceNames(CDropListButton& list, bool cn) {
    list.ResetContent();
    for (const char* name : cn ? kSourceNamesCn : kSourceNamesEn)
        list.AddString(QString::fromUtf8(name));
}

// 1: the mix source (column) cannot go with the input source (row): a digital
// input mixes only with an analogue one and the other way round.
constexpr int kMixUnavailable[6][7] = {
    {1, 0, 1, 0, 1, 1, 1}, {0, 1, 0, 1, 0, 0, 1}, {1, 0, 1, 0, 1, 1, 1},
    {0, 1, 0, 1, 0, 0, 1}, {1, 0, 1, 0, 1, 1, 1}, {1, 0, 1, 0, 1, 1, 1},
};

} // namespace

int CSourcesFeature::MixSourceUnavailable(int input, int mix) {
    const int s = std::clamp(input, 0, kSourceOff);
    const int m = std::clamp(mix, 0, kSourceOff);
    return s < kSourceOff ? kMixUnavailable[s][m] : 0;
}

void CSourcesFeature::FillInputSourceList() {
    FillSourceNames(*m_Controls.inputList, g_LanguageFlag.load() != 0);
    const int entry = SourceEntry(g_DeviceRecords.ActiveSource());
    if (entry >= 0) m_Controls.inputList->SetCurSel(entry);
}

void CSourcesFeature::SelectSource(int source, int send) {
    const int entry = SourceEntry(source);
    if (entry >= 0) m_Controls.inputList->SetCurSel(entry);
    if (send) {
        m_Data.Editor().activeSource = source;
        {
            DeviceLockGuard lock(g_DeviceLock);
            g_DeviceRecords.SetActiveSource(source);
        }
        m_Sender.SendCommand(kRecordSources, 0);
    }
    if (IMixPageView* mix = m_Windows.MixPageWindow())
        mix->LayoutForInputMode(g_DeviceRecords.ActiveSource());
    RefillMixSourceList();
}

void CSourcesFeature::ShowDeviceSource() {
    m_Data.Editor().activeSource = g_DeviceRecords.ActiveSource();
    SelectSource(m_Data.Editor().activeSource, 0);
}

void CSourcesFeature::RefillMixSourceList() {
    const bool cn = g_LanguageFlag.load() != 0;
    CDropListButton* list = m_Controls.mixList;
    FillSourceNames(*list, cn);
    list->AddString(cn ? QStringLiteral("关闭") : QStringLiteral("OFF"));
    const int entry = SourceEntry(g_DeviceRecords.SecondSource());
    list->SetCurSel(entry >= 0 ? entry : static_cast<int>(std::size(kMixSourceCodes)) - 1);
    UpdateMixSourceWarning();
}

void CSourcesFeature::UpdateMixSourceWarning() {
    const int m = std::min<int>(g_DeviceRecords.SecondSource(), kSourceOff);
    const bool unavailable = MixSourceUnavailable(g_DeviceRecords.ActiveSource(), m) != 0;
    // The pair is the device's rule: while the link is up the records are the
    // device's (a recall or file load under way included, whose data replaces
    // them and shows again), without it nothing says its mix source is
    // unavailable. The sync flag would not do: it is cleared while a recall
    // runs and set only after its data has been shown.
    const bool warn = unavailable && m_Sender.IsConnected();
    m_Controls.mixWarning->setVisible(warn && m != kSourceOff);
    // The list is told its look: red while the pair does not go, struck out
    // unless the mix source is off.
    m_Controls.mixList->SetWarning(warn, m != kSourceOff);
    m_Controls.mixList->update();
}

void CSourcesFeature::SetControls(const Controls& controls) {
    m_Controls = controls;
    m_Controls.inputList->SetChoiceHandler([this](int index) { OnInputSourceChoice(index); });
    m_Controls.mixList->SetChoiceHandler([this](int index) { OnMixSourceChoice(index); });
}

void CSourcesFeature::OnMixSourceChoice(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(kMixSourceCodes))) return;
    const int code = kMixSourceCodes[index];
    if (code == g_DeviceRecords.SecondSource()) return;
    m_Sender.StartEditGuardTimer();
    {
        DeviceLockGuard lock(g_DeviceLock);
        g_DeviceRecords.SetSecondSource(code);
    }
    m_Sender.SendCommand(kRecordSourceSetup, 0);
    UpdateMixSourceWarning();
}

void CSourcesFeature::OnInputSourceChoice(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(kInputSourceCodes))) return;
    const int code = kInputSourceCodes[index];
    if (code == g_DeviceRecords.ActiveSource()) return;
    m_Sender.StartEditGuardTimer();
    SelectSource(code, 1);
}

void CSourcesFeature::OnBridgeModeButton() {
    const int bridge = m_Controls.bridgeButton->GetCheck() ? 0 : 1;
    {
        DeviceLockGuard lock(g_DeviceLock);
        g_DeviceRecords.SetBridgeMode(bridge);
    }
    m_Sender.SendCommand(kRecordSourceSetup, 0);
    m_Controls.bridgeButton->SetCheck(bridge);
}

void CSourcesFeature::ShowSourceSetup() {
    RefillMixSourceList();
    const int bridge = g_DeviceRecords.BridgeMode();
    m_Controls.bridgeButton->SetCheck(bridge);
}
