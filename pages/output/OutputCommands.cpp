// The output page's control notices handed to their parts.
#include "pages/output/OutputCommands.h"

#include "controls/DropListButton.h"
#include "pages/output/OutputBandPanel.h"
#include "pages/output/OutputControls.h"
#include "pages/output/OutputCrossoverPanel.h"
#include "pages/output/OutputLevelPanel.h"
#include "pages/output/OutputPage.h"

namespace {

using P = COutputPage;

// A band column's fields have the ids base + band, their spins the ids
// base + kSpinIdOffset + band.
constexpr int kSpinIdOffset = P::kBandFreqSpin - P::kBandFreq;
// Every kind has the same field-to-spin distance, and that distance is at least the band count, so
// a field id and a spin id of one kind never overlap.
static_assert(P::kBandQSpin - P::kBandQ == kSpinIdOffset &&
              P::kBandGainSpin - P::kBandGain == kSpinIdOffset && kSpinIdOffset >= P::kBandCount);

// The band of a field or its spin, from its id and the fields' base.
int BandOfControl(int id, int fieldBase) {
    // For example, kBandQ + 5 gives offset 5, band 5; kBandQSpin + 5 gives offset kSpinIdOffset +
    // 5, also band 5.
    const int offset = id - fieldBase;
    return offset >= kSpinIdOffset ? offset - kSpinIdOffset : offset;
}

} // namespace

void COutputCommands::OnCommand(int id, int code) {
    // Notices with any other code are dropped.
    if (code != 0 && code != 1) return;
    // True for ids base through base + kBandCount - 1.
    const auto in = [id](int base) { return id >= base && id < base + P::kBandCount; };
    if (code == 0) {
        if (in(P::kBandFreq) || in(P::kBandFreqSpin))
            return m_Page.Bands().OnField(BandOfControl(id, P::kBandFreq), P::kFieldFreq);
        if (in(P::kBandQ) || in(P::kBandQSpin))
            return m_Page.Bands().OnField(BandOfControl(id, P::kBandQ), P::kFieldQ);
        if (in(P::kBandGain) || in(P::kBandGainSpin))
            return m_Page.Bands().OnField(BandOfControl(id, P::kBandGain), P::kFieldGain);
        // The lamp ids have no spins, so the band is the plain offset.
        if (in(P::kBandBypass)) return m_Page.Bands().OnBypass(id - P::kBandBypass);
        switch (id) {
        case P::IDC_ALL_BYPASS:
            return m_Page.Bands().ToggleAllBypass();
        case P::IDC_HPF_FREQ:
        case P::IDC_HPF_SPIN:
            return m_Page.Crossover().OnFreq(true);
        case P::IDC_LPF_FREQ:
        case P::IDC_LPF_SPIN:
            return m_Page.Crossover().OnFreq(false);
        // Code 0 ids not matched here go on to OnPageCommand.
        default:
            break;
        }
    }
    // Only the four crossover lists are handled here; other list notices reach OnPageCommand.
    if (code == 1) {
        switch (id) {
        case P::IDC_HPF_FAMILY:
            return m_Page.Crossover().OnList(true, false);
        case P::IDC_HPF_SLOPE:
            return m_Page.Crossover().OnList(true, true);
        case P::IDC_LPF_FAMILY:
            return m_Page.Crossover().OnList(false, false);
        case P::IDC_LPF_SLOPE:
            return m_Page.Crossover().OnList(false, true);
        default:
            break;
        }
    }
    // Every id not routed above ends here with its code.
    OnPageCommand(id, code);
}

// The crossover lists are re-read through OnList rather than using the index; other lists get the
// index through OnPageListChoice.
void COutputCommands::OnDropListChoice(int listId, int index) {
    switch (listId) {
    case P::kListHpfFamily:
        m_Page.Crossover().OnList(true, false);
        break;
    case P::kListHpfSlope:
        m_Page.Crossover().OnList(true, true);
        break;
    case P::kListLpfFamily:
        m_Page.Crossover().OnList(false, false);
        break;
    case P::kListLpfSlope:
        m_Page.Crossover().OnList(false, true);
        break;
    default:
        OnPageListChoice(listId, index);
        break;
    }
    // Any drop-list choice clears the band label highlight.
    m_Page.Bands().HighlightLabel(-1, false);
}

void COutputCommands::OnPageCommand(int id, int code) {
    // For lists, only the third-octave list and the delay unit are acted on; other lists are
    // dropped.
    if (code == 1) {
        if (id == P::IDC_HPF_LIST) m_Page.Crossover().OnThirdOctaveList();
        if (id == P::IDC_DELAY_UNIT)
            m_Page.Levels().OnDelayUnitList(m_Page.Controls().List(P::IDC_DELAY_UNIT)->GetCurSel());
        return;
    }
    // Code 0 ids not claimed by the bands or the crossover end up with the level panel.
    switch (id) {
    case P::IDC_EQ_MODE:
        return m_Page.Bands().OnEqModeButton();
    case P::IDC_EQ_RESET:
        return m_Page.Bands().OnEqResetButton();
    case P::IDC_PAGE_BUTTON:
        return m_Page.QueuePageRequest();
    default:
        return m_Page.Levels().OnCommand(id);
    }
}

// Both checks run; an unknown list id does nothing.
void COutputCommands::OnPageListChoice(int listId, int index) {
    if (listId == P::kListHpfFreq) m_Page.Crossover().OnThirdOctaveList();
    if (listId == P::kListDelayUnit) m_Page.Levels().OnDelayUnitList(index);
}

// Slider ids in the band range map to a band; any other slider goes to the level panel.
void COutputCommands::OnSlider(int id, bool ended) {
    if (id >= P::kBandSlider && id < P::kBandSlider + P::kBandCount)
        m_Page.Bands().ApplySlider(id - P::kBandSlider, ended);
    else
        m_Page.Levels().OnSlider(id, ended);
}
