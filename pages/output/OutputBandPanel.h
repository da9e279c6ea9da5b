// COutputBandPanel: the output page's 31 equaliser band columns of the
// current output (number, frequency, Q, gain, gain slider, bypass lamp),
// bypass-all, EQ mode and EQ reset, the bands the graph drags, the look of
// the bands (lamps, thumbs outside the crossover, the highlighted label and
// field) and the copies of each edit to the outputs that share the current
// output's link key.
#pragma once

#include "pages/BandColumn.h"
#include "pages/output/OutputPage.h"

class CFilter;
class COutputChannel;
enum class BandEdit : int;

class COutputBandPanel {
public:
    explicit COutputBandPanel(IOutputPanelHost& page) : m_Page(page) {}

    // The columns at their template places.
    void Create();
    // Every column, bypass-all and the EQ mode from `out`.
    void Refresh(OutputRefreshCheck& check, COutputChannel& out);

    // ---- edits of the current output ----------------------------------------
    // The worker of one field kind (COutputPage::BandField) of a column.
    void OnField(int band, int field);
    void OnBypass(int band);
    void ToggleAllBypass();
    // A band (0..30) the graph has moved in the model.
    void ApplyGraphBand(int band);
    // A band's gain slider moved (ended: let go).
    void ApplySlider(int band, bool ended);
    void OnEqModeButton();
    void OnEqResetButton();

    // ---- the look of the bands ----------------------------------------------
    void ShowBypass(bool bypassed, int band);
    // The band's slider at a gain code.
    void ShowSlider(int band, int code);
    void ShowEqMode(int mode);
    void ShowAllBypass();
    void MarkOutsideCrossover();
    void HighlightLabel(int band, bool on);
    void HighlightEdit(int band, int field, bool on);
    // A field outside the columns (a crossover frequency) highlighted instead.
    void HighlightField(CNumEdit* field);
    void Select(int band);
    void ClearSelection();
    // The band's gain field (or a crossover's frequency, codes 31 and 32) focused.
    void FocusBand(int code);

    CFontStatic* Label(int band) const;
    CFontStatic* HighlightedLabel() const { return m_HighlightedLabel; }
    CNumEdit* HighlightedField() const { return m_HighlightedField; }
    CNumSpin* FreqSpin(int band) const { return m_Bands[band].freqSpin; }
    CNumSpin* QSpin(int band) const { return m_Bands[band].qSpin; }

private:
    // A gain code from the band's field or slider, when it differs from the
    // filter's: into the filter and the linked outputs, the lamps following.
    void TakeGain(int band, CFilter& f, int code);
    void CopyToLinked(int band, BandEdit edit);
    // The other outputs of the current one's link group take its Bypass All
    // choice, and their blocks go to the device.
    void ApplyAllBypassToLinked();
    void PropagateToLinked(int band);

    IOutputPanelHost& m_Page;
    std::array<BandColumn, COutputPage::kBandCount> m_Bands;
    CFontStatic* m_HighlightedLabel = nullptr;
    CNumEdit* m_HighlightedField = nullptr;
    CBitmapSlider* m_FocusedSlider = nullptr;
    // Values last shown or taken.
    int m_AllBypass = 0;
    int m_EqMode = 0;
    int m_BandBypass = 0;
    std::array<bool, COutputPage::kBandCount>
        m_OutsideThumb{}; // the slider shows the outside thumb
};
