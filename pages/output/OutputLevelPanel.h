// COutputLevelPanel: the output page's level, mute, polarity, phase and delay
// controls of the current output, the delay unit (drop list and the hidden
// selector) and the delay step that spreads over a linked speaker-type
// group. The level and the mute go through the main view, which changes the
// outputs of the link group; the phase lives in the output's top band.
#pragma once

#include "pages/output/OutputPage.h"

class COutputChannel;

class COutputLevelPanel {
public:
    explicit COutputLevelPanel(IOutputPanelHost& page);
    ~COutputLevelPanel();

    // The level, delay, phase, polarity and mute controls at their places.
    void Create();
    // The hidden delay unit selector (created after the curve bar).
    void CreateDelaySelector();
    // Level, delay, polarity, mute and phase from `out`.
    void Refresh(OutputRefreshCheck& check, COutputChannel& out);
    // The selector's pictures in the current language.
    void ApplyLanguage();

    // A command of one of the panel's controls (others are left alone).
    void OnCommand(int id);
    // The level sliders moved (ended: let go).
    void OnSlider(int id, bool ended);
    // The drop list's unit (0 ms, 1 cm, 2 inch): the page's unit from now on.
    void OnDelayUnitList(int unit);
    // The selector's unit (1 ms, 2 cm, 3 inch): the field shows it.
    void OnDelayUnitChoice(int unit);
    // A delay step of spin spinId spread over the linked speaker-type group.
    void OnLinkedSpinDelta(int spinId, int step);
    void LoadDelayFromModeTable();
    // The top band became a peaking band: the phase shows 0 degrees.
    void ShowPhaseOff();
    // The delay fields locked while the lock mark shows.
    void UpdateDelayFieldsLock();

    CDelayUnitStrip* DelaySelector() const { return m_DelaySelector; }
    ControlTimer& PhaseTimer() { return *m_PhaseTimer; }
    int PhaseValue() const { return m_PhaseValue; }

private:
    void OnGainField();
    void OnLevelField();
    void OnMuteButton();
    void OnPolarityButton();
    void OnPhase(bool fromSpin);
    // The top band's fields shown again after a phase change.
    void OnPhaseTimer();
    void OnPhaseFreq(bool fromSpin);
    void OnDelayField();
    void OnDelaySpin();
    // The delay field of one unit of the hidden triplet (0 ms, 1 cm, 2 inch).
    void OnDelayTriplet(int unit);
    void StepLinkedDelay(int output, int step, int spinId);

    IOutputPanelHost& m_Page;
    CDelayUnitStrip* m_DelaySelector = nullptr;
    std::unique_ptr<ControlTimer> m_PhaseTimer;
    // Values last shown or taken.
    int m_Level = 0, m_Delay = 0, m_Polarity = 0;
    int m_PhaseValue = COutputPage::kPhaseOff;
};
