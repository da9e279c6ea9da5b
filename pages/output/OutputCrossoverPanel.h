// COutputCrossoverPanel: the output page's high-pass and low-pass of the
// current output (frequency field, family and slope lists, the hidden
// third-octave list), copied to the outputs that share its link key. The
// high-pass never lies above the low-pass (and the other way round), and a
// tweeter's high-pass never below 20 Hz.
#pragma once

#include "pages/output/OutputPage.h"

class CFilter;

class COutputCrossoverPanel {
public:
    explicit COutputCrossoverPanel(IOutputPanelHost& page) : m_Page(page) {}

    // The fields and lists at their template places.
    void Create();
    // The lists' texts in the current language; they keep their choices.
    void FillLists();
    void FillHpfSlopeList();
    // Both sides from the current output; check set: a refresh's range check.
    void Refresh(OutputRefreshCheck* check);

    // ---- edits of the current output ----------------------------------------
    void OnFreq(bool high);
    // The family (slope false) or slope list of one side.
    void OnList(bool high, bool slope);
    // The hidden third-octave list of the high-pass frequency.
    void OnThirdOctaveList();
    // The graph moved a crossover (high: the high-pass) in the model.
    void ApplyGraphEdit(bool high);

private:
    enum CopyKind { kCopyFreq, kCopyFamily, kCopySlope };
    void CopyToLinked(bool high, CopyKind kind);
    void ShowSide(OutputRefreshCheck* check, CFilter& filter, bool high);

    IOutputPanelHost& m_Page;
    // Values last shown or taken.
    int m_HpfFamily = 0, m_HpfSlope = 0, m_LpfFamily = 0, m_LpfSlope = 0;
    int m_HpfFreq = 20, m_LpfFreq = 20000;
};
