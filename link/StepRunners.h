// The runners of the steps of the window's own, one for each step, which
// their features offer from their core/ folders (IStepCommands::
// OfferStepRunner): YES on a device that may be another one, when such a
// step is all that was left, runs it again there on that device's own data
// (CDeviceBacklog). The session owns them; its step face offers them and
// its backlog runs them. UI thread.
#pragma once

#include "link/BacklogNote.h"
#include "link/StepCommands.h"
#include "model/DataDefine.h"

#include <map>

class CStepRunners {
public:
    // The step's runner, in place of one offered before.
    void Offer(WindowStep step, StepRunner runner) { runners_[step] = std::move(runner); }
    bool Has(WindowStep step) const { return runners_.count(step) != 0; }
    // The value the step switches to as the window's data holds it now (0
    // for a step without one, or without a runner).
    int ValueNow(WindowStep step, int channel) const;
    // The step run with that value on the window's data as it is (nothing
    // without a runner); what a text field could not hold goes to *refused.
    void Run(WindowStep step, int channel, int value, TextFieldErrors* refused) const;

private:
    std::map<WindowStep, StepRunner> runners_;
};
