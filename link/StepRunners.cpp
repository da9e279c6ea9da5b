/*
 * Looks up a step's runner by its step and calls its valueNow or run; a step without a runner, or
 * a runner lacking that function, gives 0 or does nothing.
 */
#include "link/StepRunners.h"

int CStepRunners::ValueNow(WindowStep step, int channel) const {
    const auto runner = runners_.find(step);
    // Both the map entry and its function are tested, because an offered runner may carry only one
    // of the two.
    return runner != runners_.end() && runner->second.valueNow ? runner->second.valueNow(channel)
                                                               : 0;
}

void CStepRunners::Run(WindowStep step, int channel, int value, TextFieldErrors* refused) const {
    const auto runner = runners_.find(step);
    if (runner != runners_.end() && runner->second.run) runner->second.run(channel, value, refused);
}
