#include "features/inputs/InputsFeature.h"

#include "controls/MessageBox.h"
#include "features/inputs/core/InputSteps.h"

void CInputsFeature::ResetInputEq(int input, EqReset why) {
    steps::ResetInputEq(m_Session, m_Data, input, why);
}

void CInputsFeature::SendInputChannelBlock(int input) {
    // What a field could not hold is said once the session has released the lock.
    CTextFieldMessages refused;
    steps::SendInputBypass(m_Session, input, refused.Errors());
}
