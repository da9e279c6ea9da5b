// The output page from the model: the refresh of every control of the
// current output, the checks of stored values against the fields' ranges,
// the selection of an output and the speaker-position buttons.
#include "controls/BitmapSlider.h"
#include "controls/ControlNotify.h"
#include "controls/DropListButton.h"
#include "controls/EqGraph.h"
#include "controls/FontStatic.h"
#include "controls/NumEdit.h"
#include "controls/NumSpin.h"
#include "controls/PictureButton.h"
#include "controls/PngButton.h"
#include "controls/StateButton.h"
#include "controls/core/SliderCore.h"
#include "model/DeviceLock.h"
#include "model/EditorState.h"
#include "model/Filter.h"
#include "model/FilterResponse.h"
#include "model/LinkedEdits.h"
#include "model/OutputChannel.h"
#include "model/PresetModel.h"
#include "model/SpeakerTypes.h"
#include "pages/output/OutputBandPanel.h"
#include "pages/output/OutputControls.h"
#include "pages/output/OutputCrossoverPanel.h"
#include "pages/output/OutputLevelPanel.h"
#include "pages/output/OutputPage.h"
#include "pages/output/PositionButtons.h"

#include <QPointer>

#include <algorithm>

// ---------------------------------------------------------------------------
// Model access
// ---------------------------------------------------------------------------

int COutputPage::CurrentOutput() const {
    return Editor().currentOutput;
}

COutputChannel* COutputPage::CurrentOut() const {
    return m_Data ? m_Data->GetOut(CurrentOutput()) : nullptr;
}

std::vector<COutputChannel*> COutputPage::LinkedOutputs() const {
    if (!m_Data) return {};
    DeviceLockGuard lock(g_DeviceLock); // the keys are the frame builders' too
    return LinkedOutputsOf(*m_Data, CurrentOutput());
}

int COutputPage::PageSpeakerType(int output) const {
    // A type the program does not know (from the device or a file) is none.
    return m_Data ? m_Data->SpeakerTypes().OutputType(output) : 0;
}

void COutputPage::RequestResync() {
    if (m_View) m_View->RequestDataResync();
}

bool COutputPage::Offer(CNumSpin* spin, int value) {
    if (spin->SetValueChecked(value)) return true;
    RequestResync();
    return false;
}

// ---------------------------------------------------------------------------
// Stored values against the fields' ranges
//
// A value outside its field's range (damaged data in the device or a file)
// is shown clamped. The user is asked once per refresh whether to read the
// device's data again, and only about values the last refresh of that output
// did not meet: when the device sends the same bytes back, the page shows
// them clamped without asking again, so the question never loops.
// ---------------------------------------------------------------------------

void COutputPage::OfferStored(RefreshCheck& check, CNumSpin* spin, int value) {
    int lo = 0, hi = 0;
    spin->GetRange32(lo, hi);
    if (value >= lo && value <= hi) {
        spin->SetValueChecked(value);
        return;
    }
    const std::pair<int, int> key(ControlId(spin), value);
    check.found.insert(key);
    const auto before = m_AskedOutOfRange.find(check.output);
    const bool known = before != m_AskedOutOfRange.end() && before->second.count(key) != 0;
    if (!check.asked && !known) {
        check.asked = true;
        if (!spin->SetValueChecked(value)) check.refused = true; // asks, then shows it clamped
        return;
    }
    spin->SetValueChecked(std::clamp(value, lo, hi));
}

void COutputPage::FinishRefresh(RefreshCheck& check) {
    m_AskedOutOfRange[check.output] = check.found;
    if (check.refused) RequestResync();
}

// ---------------------------------------------------------------------------
// Refresh
// ---------------------------------------------------------------------------

int COutputPage::RefreshAll() {
    if (!RefreshChannelChecked()) return 0;
    m_Positions->ShowPositionButtons();
    return 1;
}

bool COutputPage::RefreshChannelChecked() {
    COutputChannel* out = CurrentOut();
    if (!out) return false;
    RefreshCheck check;
    check.output = CurrentOutput();

    m_BandPanel->Refresh(check, *out);
    m_CrossoverPanel->Refresh(&check);
    m_BandPanel->MarkOutsideCrossover();
    m_BandPanel->HighlightLabel(0, false);
    m_BandPanel->HighlightEdit(0, 0, false);

    m_LevelPanel->Refresh(check, *out);

    m_Graph->ShowOutput(CurrentOutput());
    ShowSourcePicture(Editor().activeSource);
    m_LevelPanel->UpdateDelayFieldsLock();
    if (auto* caption = dynamic_cast<CFontStatic*>(m_ControlMap->Control(IDC_CAPTION)))
        caption->SetText(QStringLiteral("CH%1").arg(CurrentOutput() + 1));
    FinishRefresh(check);
    return !check.refused;
}

void COutputPage::RefreshBands() {
    COutputChannel* out = CurrentOut();
    if (!out) return;
    RefreshCheck check;
    check.output = CurrentOutput();
    m_BandPanel->Refresh(check, *out);
    m_BandPanel->HighlightLabel(0, false);
    m_BandPanel->HighlightEdit(0, 0, false);
    // The bands alone: the other fields' values of the last full refresh stay known.
    auto& known = m_AskedOutOfRange[check.output];
    check.found.insert(known.begin(), known.end());
    FinishRefresh(check);
}

void COutputPage::RefreshCrossover() {
    if (!CurrentOut()) return;
    m_CrossoverPanel->Refresh(nullptr);
    m_BandPanel->MarkOutsideCrossover();
    m_Graph->Redraw(-1);
}

void COutputPage::ClearBandSelection() {
    m_BandPanel->ClearSelection();
}

void COutputPage::CheckTopBand(int band) {
    if (band != kBandCount - 1) return;
    COutputChannel* out = CurrentOut();
    if (!out) return;
    CFilter* top = out->GetFilter(band);
    {
        DeviceLockGuard lock(g_DeviceLock);
        if (top->GetKind() != FilterKind::Peaking) top->SetKind(FilterKind::Peaking);
    }
    m_LevelPanel->ShowPhaseOff();
}

// ---------------------------------------------------------------------------
// Selecting an output
// ---------------------------------------------------------------------------

void COutputPage::SelectOutput(int output) {
    if (output < 0 || output >= 12 || output == CurrentOutput()) return;
    const int old = CurrentOutput();
    m_Positions->CheckPositionButton(PageSpeakerType(old), false);
    Editor().currentOutput = output;
    m_Positions->CheckPositionButton(PageSpeakerType(output), true);
    // Once, whichever output and whatever its mask holds.
    RefreshChannel();
}

void COutputPage::RedrawGraph() {
    if (m_Graph) m_Graph->update();
}

void COutputPage::MarkGroupMember(int output, bool on) {
    m_Graph->Redraw(-1);
    m_Positions->CheckPositionButton(PageSpeakerType(output), on);
}
