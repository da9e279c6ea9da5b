#include "features/inputs/InputsFeature.h"

#include "controls/MessageBox.h"
#include "features/inputs/core/InputSteps.h"

CInputsFeature::CInputsFeature(IStepCommands& steps, CPresetModel& data)
    : m_Steps(steps), m_Data(data) {}

void CInputsFeature::ResetInputEq(int input) {
    steps::ResetInputEq(m_Steps, m_Data, input);
}

void CInputsFeature::SwitchInputEqMode(int input, int mode) {
    steps::SwitchInputEqMode(m_Steps, m_Data, input, mode);
}

void CInputsFeature::BypassInputEq(int input, int on) {
    // What a field could not hold is said once the session has released the lock.
    CTextFieldMessages refused;
    steps::BypassInputEq(m_Steps, m_Data, input, on, refused.Errors());
}
