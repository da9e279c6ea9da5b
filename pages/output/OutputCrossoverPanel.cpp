// The output page's crossover (see the header).
#include "pages/output/OutputCrossoverPanel.h"

#include "controls/DropListButton.h"
#include "controls/EqGraph.h"
#include "controls/NumEdit.h"
#include "controls/NumSpin.h"
#include "controls/core/NumValue.h"
#include "model/Filter.h"
#include "model/FilterResponse.h"
#include "model/Globals.h"
#include "model/LinkedEdits.h"
#include "model/OutputChannel.h"
#include "model/PresetModel.h"
#include "model/SpeakerTypes.h"
#include "pages/output/OutputBandPanel.h"
#include "pages/output/OutputControls.h"
#include "platform/UiGlobals.h"

#include <QStringList>

#include <algorithm>
#include <tuple>

namespace {

using P = COutputPage;

// A high-pass on a tweeter output is never set below this.
constexpr int kTweeterFloorHz = 20;

// high selects the high-pass filter, otherwise the low-pass one; the id helpers below follow the
// same flag.
CFilter* Side(COutputChannel& out, bool high) {
    return high ? out.GetHighPass() : out.GetLowPass();
}

int SpinOf(bool high) {
    return high ? P::IDC_HPF_SPIN : P::IDC_LPF_SPIN;
}
int FamilyOf(bool high) {
    return high ? P::IDC_HPF_FAMILY : P::IDC_LPF_FAMILY;
}
int SlopeOf(bool high) {
    return high ? P::IDC_HPF_SLOPE : P::IDC_LPF_SLOPE;
}

// Built once for each language. The order matches the family codes, since ShowSide selects entries
// by the filter's family.
const QStringList& FamilyTexts(bool chinese) {
    static const QStringList cn = {QString::fromUtf8("宁克-锐"), QString::fromUtf8("贝塞尔"),
                                   QString::fromUtf8("巴特沃斯")};
    static const QStringList en = {QStringLiteral("Link-Ril"), QStringLiteral("Bessel"),
                                   QStringLiteral("Butter-W")};
    return chinese ? cn : en;
}

} // namespace

void COutputCrossoverPanel::Create() {
    // Frequency fields: the type before the range, so their spins step
    // through the frequency table.
    for (const auto& f : {std::tuple{P::IDC_HPF_FREQ, P::IDC_HPF_SPIN, 15},
                          std::tuple{P::IDC_LPF_FREQ, P::IDC_LPF_SPIN, 105}}) {
        // Both fields sit at y 285 and are 60 by 12 units, at x 15 for the high-pass and 105 for
        // the low-pass.
        CNumEdit* field =
            m_Page.Controls().NewField(std::get<0>(f), QRect(std::get<2>(f), 285, 60, 12));
        field->SetType(numfield::kFrequency);
        // The spins step through 20..20000.
        m_Page.Controls().NewSpin(std::get<1>(f), field)->SetRange32(20, 20000);
    }
    const struct {
        int id, notify;
        QPoint dlu;
    } lists[] = {{P::IDC_HPF_SLOPE, P::kListHpfSlope, {13, 315}},
                 {P::IDC_LPF_SLOPE, P::kListLpfSlope, {103, 315}},
                 {P::IDC_HPF_FAMILY, P::kListHpfFamily, {13, 347}},
                 {P::IDC_LPF_FAMILY, P::kListLpfFamily, {103, 347}}};
    for (const auto& l : lists) {
        // All four lists use the same bitmaps and report moves as well as choices.
        CDropListButton* list = m_Page.Controls().NewList(l.id, l.notify, l.dlu, 701, 702);
        list->EnableMoveNotify(true);
        list->setFont(SharedFonts().dialog14);
    }
}

// The language flag picks the family texts and the off entry.
void COutputCrossoverPanel::FillLists() {
    const bool cn = g_LanguageFlag.load() != 0;
    // The lists keep their choices across the new texts.
    const auto keep = [](CDropListButton* list, int& stored) {
        // An unselected list (-1) keeps the stored choice instead of overwriting it.
        if (list->GetCurSel() >= 0) stored = list->GetCurSel();
    };
    keep(m_Page.Controls().List(P::IDC_HPF_FAMILY), m_HpfFamily);
    keep(m_Page.Controls().List(P::IDC_LPF_FAMILY), m_LpfFamily);
    keep(m_Page.Controls().List(P::IDC_HPF_SLOPE), m_HpfSlope);
    keep(m_Page.Controls().List(P::IDC_LPF_SLOPE), m_LpfSlope);
    for (int id : {P::IDC_HPF_FAMILY, P::IDC_LPF_FAMILY})
        COutputControls::FillList(m_Page.Controls().List(id),
                                  {FamilyTexts(cn).begin(), FamilyTexts(cn).end()});
    FillHpfSlopeList();
    CDropListButton* lpfSlope = m_Page.Controls().List(P::IDC_LPF_SLOPE);
    lpfSlope->ResetContent();
    // Eight slopes in 6 dB steps: k 0 gives "6dB/Oct" and k 7 gives "48dB/Oct", followed by the
    // off entry.
    for (int k = 0; k < 8; ++k)
        lpfSlope->AddString(QStringLiteral("%1dB/Oct").arg(6 * (k + 1)));
    lpfSlope->AddString(QString::fromUtf8(numfield::OffText(cn)));
    // The kept choices are restored after refilling, so a language change does not move them.
    m_Page.Controls().List(P::IDC_HPF_FAMILY)->SetCurSel(m_HpfFamily);
    m_Page.Controls().List(P::IDC_LPF_FAMILY)->SetCurSel(m_LpfFamily);
    m_Page.Controls().List(P::IDC_HPF_SLOPE)->SetCurSel(m_HpfSlope);
    lpfSlope->SetCurSel(m_LpfSlope);
}

void COutputCrossoverPanel::FillHpfSlopeList() {
    CDropListButton* list = m_Page.Controls().List(P::IDC_HPF_SLOPE);
    const QString off = QString::fromUtf8(numfield::OffText(g_LanguageFlag.load() != 0));
    // The list is the same for every output: a refill that would change nothing is left out.
    if (list->GetCount() == kCrossoverSlopeOff + 1 && list->DropWindow() &&
        list->DropWindow()->List()->item(kCrossoverSlopeOff)->text() == off)
        return;
    list->ResetContent();
    for (int k = 0; k < 8; ++k)
        list->AddString(QStringLiteral("%1dB/Oct").arg(6 * (k + 1)));
    list->AddString(off);
}

void COutputCrossoverPanel::ShowSide(OutputRefreshCheck* check, CFilter& filter, bool high) {
    CNumSpin* spin = m_Page.Controls().Spin(SpinOf(high));
    CDropListButton* family = m_Page.Controls().List(FamilyOf(high));
    CDropListButton* slope = m_Page.Controls().List(SlopeOf(high));
    const int freq = filter.GetFreq();
    // With a check the frequency goes through OfferStored. Without one, a refused offer returns
    // before the lists change.
    if (check)
        m_Page.OfferStored(*check, spin, freq);
    else if (!m_Page.Offer(spin, freq))
        return;
    // A stored family or slope outside its list shows its first or last entry.
    const int f = std::clamp(filter.GetFamily(), 0, std::max(0, family->GetCount() - 1));
    const int s = std::clamp(filter.GetSlope(), 0, std::max(0, slope->GetCount() - 1));
    COutputControls::SelectListEntry(family, f);
    COutputControls::SelectListEntry(slope, s);
    // The family list is hidden whenever the slope index is 0.
    family->setVisible(s != 0);
    (high ? m_HpfFreq : m_LpfFreq) = freq;
    (high ? m_HpfFamily : m_LpfFamily) = f;
    (high ? m_HpfSlope : m_LpfSlope) = s;
}

void COutputCrossoverPanel::Refresh(OutputRefreshCheck* check) {
    COutputChannel* out = m_Page.CurrentOut();
    if (!out) return;
    // The high-pass slope list is refilled first, so ShowSide clamps against its current count.
    FillHpfSlopeList();
    ShowSide(check, *out->GetHighPass(), true);
    ShowSide(check, *out->GetLowPass(), false);
}

void COutputCrossoverPanel::OnFreq(bool high) {
    COutputChannel* out = m_Page.CurrentOut();
    if (!out) return;
    CFilter* edited = Side(*out, high);
    CFilter* other = Side(*out, !high);
    CNumSpin* spin = m_Page.Controls().Spin(SpinOf(high));
    // The typed value is read from the spin's buddy field.
    int freq = spin->GetBuddyValue();
    if (high && m_Page.Data() &&
        IsTweeterSpeakerType(m_Page.Data()->SpeakerTypes().OutputType(m_Page.CurrentOutput())) &&
        freq < kTweeterFloorHz) {
        freq = kTweeterFloorHz;
        if (!m_Page.Offer(spin, freq)) return;
    }
    // An unchanged frequency writes nothing, but the graph still redraws and the output is still
    // marked modified.
    if (freq != edited->GetFreq()) {
        // The two crossovers may meet but never cross.
        const int bound = other->GetDisplayFreq();
        // For example, with the low-pass shown at 2000 Hz, a high-pass of 3000 is cut to 2000.
        if ((high && freq > bound) || (!high && freq < bound)) {
            freq = bound;
            if (!m_Page.Offer(spin, freq)) return;
        }
        {
            DeviceLockGuard lock(g_DeviceLock);
            edited->SetFreq(freq, 1);
            CopyToLinked(high, kCopyFreq);
        }
        // The band thumbs depend on both crossover frequencies, so they are re-marked after each
        // change.
        m_Page.Bands().MarkOutsideCrossover();
        (high ? m_HpfFreq : m_LpfFreq) = freq;
    }
    m_Page.Graph()->Redraw(high ? 31 : 32);
    m_Page.Bands().HighlightLabel(-1, false);
    if (m_Page.Edits()) m_Page.Edits()->SetChannelModified(m_Page.CurrentOutput());
}

void COutputCrossoverPanel::OnList(bool high, bool slope) {
    // Every handler works on the output current now.
    COutputChannel* out = m_Page.CurrentOut();
    if (!out) return;
    CFilter* filter = Side(*out, high);
    CDropListButton* list = m_Page.Controls().List(slope ? SlopeOf(high) : FamilyOf(high));
    const int choice = list->GetCurSel();
    // No selection (-1), or a choice equal to the filter's, writes nothing.
    if (choice >= 0 && choice != (slope ? filter->GetSlope() : filter->GetFamily())) {
        // Choosing slope index 0 hides the family list, matching ShowSide.
        if (slope) m_Page.Controls().List(FamilyOf(high))->setVisible(choice != 0);
        {
            DeviceLockGuard lock(g_DeviceLock);
            if (slope)
                filter->SetSlope(choice, 1);
            else
                filter->SetFamily(choice, 1);
            // The copy reads the value back from the filter inside the same lock hold.
            CopyToLinked(high, slope ? kCopySlope : kCopyFamily);
        }
        (slope ? (high ? m_HpfSlope : m_LpfSlope) : (high ? m_HpfFamily : m_LpfFamily)) = choice;
    }
    m_Page.Graph()->Redraw(high ? 31 : 32);
    if (m_Page.Edits()) m_Page.Edits()->SetChannelModified(m_Page.CurrentOutput());
}

void COutputCrossoverPanel::OnThirdOctaveList() {
    COutputChannel* out = m_Page.CurrentOut();
    const int choice = m_Page.Controls().List(P::IDC_HPF_LIST)->GetCurSel();
    // The choice must index the table's kBandCount frequencies.
    if (!out || choice < 0 || choice >= P::kBandCount) return;
    int freq = g_ThirdOctaveFreqs[choice];
    CFilter* hp = out->GetHighPass();
    if (freq != hp->GetFreq()) {
        // The high-pass is capped at the low-pass's shown frequency, as in OnFreq.
        freq = std::min(freq, out->GetLowPass()->GetDisplayFreq());
        {
            DeviceLockGuard lock(g_DeviceLock);
            hp->SetFreq(freq, 1);
            // The capped frequency is copied to the linked outputs directly.
            CopyCrossoverEdit(true, CrossoverEdit::Freq, freq, m_Page.LinkedOutputs());
        }
        m_HpfFreq = freq;
        // SetValueChecked is used here rather than Offer, so the spin is never asked to accept the
        // value.
        m_Page.Controls().Spin(P::IDC_HPF_SPIN)->SetValueChecked(freq);
        m_Page.Bands().MarkOutsideCrossover();
    }
    m_Page.Graph()->Redraw(31);
    m_Page.Bands().HighlightLabel(-1, false);
    if (m_Page.Edits()) m_Page.Edits()->SetChannelModified(m_Page.CurrentOutput());
}

void COutputCrossoverPanel::ApplyGraphEdit(bool high) {
    COutputChannel* out = m_Page.CurrentOut();
    if (!out) return;
    m_Page.Bands().HighlightLabel(-1, false);
    // The graph has already written the filter, so this only shows, copies and re-marks.
    const int freq = Side(*out, high)->GetFreq();
    // A refused offer stops before the linked copy.
    if (!m_Page.Offer(m_Page.Controls().Spin(SpinOf(high)), freq)) return;
    {
        DeviceLockGuard lock(g_DeviceLock);
        CopyCrossoverEdit(high, CrossoverEdit::Freq, freq, m_Page.LinkedOutputs());
    }
    (high ? m_HpfFreq : m_LpfFreq) = freq;
    m_Page.Bands().MarkOutsideCrossover();
    CEqGraph* graph = m_Page.Graph();
    graph->Redraw(high ? 31 : 32);
    CNumEdit* field = m_Page.Controls().Field(high ? P::IDC_HPF_FREQ : P::IDC_LPF_FREQ);
    // HighlightField moves the field highlight off any band field but leaves label and slider
    // state alone.
    m_Page.Bands().HighlightField(field);
    // The focus moves only once per release; the flag is cleared before focusing.
    if (graph->IsReleased()) {
        graph->ClearReleased();
        field->setFocus(Qt::OtherFocusReason);
    }
}

// Each case copies the value stored in the filter after its setter ran, not the value typed or
// chosen.
void COutputCrossoverPanel::CopyToLinked(bool high, CopyKind kind) {
    COutputChannel* out = m_Page.CurrentOut();
    if (!out) return;
    const CFilter* source = Side(*out, high);
    DeviceLockGuard lock(g_DeviceLock);
    switch (kind) {
    case kCopyFreq:
        CopyCrossoverEdit(high, CrossoverEdit::Freq, source->GetFreq(), m_Page.LinkedOutputs());
        break;
    case kCopyFamily:
        CopyCrossoverEdit(high, CrossoverEdit::Family, source->GetFamily(), m_Page.LinkedOutputs());
        break;
    case kCopySlope:
        CopyCrossoverEdit(high, CrossoverEdit::Slope, source->GetSlope(), m_Page.LinkedOutputs());
        break;
    }
}
