// The input page's steps with the device: a music input's Reset EQ, its
// equaliser's mode change and its Bypass All, each sent with the outputs
// muted. The steps themselves are Qt-free (core/InputSteps.h); this
// feature hands them the session's step face and the model, offers them to the session
// to run again on another device's data, and says what a text field could
// not hold.
#pragma once

#include "pages/PageHost.h"

class IStepCommands;
class CPresetModel;

class CInputsFeature : public IInputTransfers {
public:
    CInputsFeature(IStepCommands& steps, CPresetModel& data);
    CInputsFeature(const CInputsFeature&) = delete;
    CInputsFeature& operator=(const CInputsFeature&) = delete;

    // A music input's equaliser back to its reset bands, or its mode switched
    // with them; its Bypass All.
    void ResetInputEq(int input) override;
    void SwitchInputEqMode(int input, int mode) override;
    void BypassInputEq(int input, int on) override;

private:
    IStepCommands& m_Steps;
    CPresetModel& m_Data;
};
