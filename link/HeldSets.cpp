#include "link/HeldSets.h"

#include "link/LinkEngine.h"
#include "link/LinkIdentity.h"
#include "link/StepWords.h"
#include "link/TransferUnderWay.h"

#include <algorithm>
#include <iterator>
#include <utility>

void CHeldSets::Hold(BacklogNote set) {
    sets_.push_back(std::move(set));
    KeepWithinTheNotesRoom();
}

BacklogNote CHeldSets::Take(size_t index) {
    BacklogNote set = std::move(sets_.at(index));
    sets_.erase(sets_.begin() + static_cast<long>(index));
    return set;
}

std::vector<GivenUpStep> CHeldSets::TakeGivenUp(const std::vector<GivenUpStep>& steps) {
    const auto asked = [&](const GivenUpStep& g) {
        return std::find(steps.begin(), steps.end(), g) != steps.end();
    };
    std::vector<GivenUpStep> taken;
    std::copy_if(givenUp_.begin(), givenUp_.end(), std::back_inserter(taken), asked);
    givenUp_.erase(std::remove_if(givenUp_.begin(), givenUp_.end(), asked), givenUp_.end());
    return taken;
}

void CHeldSets::Drop(const std::function<bool(const BacklogNote&)>& ofTheStep) {
    sets_.erase(std::remove_if(sets_.begin(), sets_.end(), ofTheStep), sets_.end());
}

void CHeldSets::KeepWithinTheNotesRoom() {
    while (sets_.size() > kMostHeldSets)
        GiveUpOldest();
    // The step given up longest ago is not told at its device (it was said
    // when given up).
    if (givenUp_.size() > kMostGivenUp)
        givenUp_.erase(givenUp_.begin(), givenUp_.end() - static_cast<long>(kMostGivenUp));
}

void CHeldSets::GiveUpOldest() {
    const BacklogNote set = std::move(sets_.front());
    sets_.erase(sets_.begin());
    const StepName step{set.cut, set.scene, set.step, set.channel};
    // The device's next connection says so: with the master that step left
    // muted there, or, without one, as a step given up of its own.
    std::vector<MutedMaster> muted = underWay_.LeftMuted();
    bool told = false;
    for (MutedMaster& m : muted)
        if (SameDeviceAs(m.origin, set.origin) && m.step == step && m.course == set.course) {
            if (m.owed == OwedWord::None) m.owed = OwedWord::GivenUp;
            told = true;
        }
    underWay_.SetLeftMuted(std::move(muted));
    // Past the note's room the oldest word goes (KeepWithinTheNotesRoom).
    if (!told) givenUp_.push_back({DeviceOf(set.origin), step, set.course});
    e_.WarnAfterThisCall(HeldGivenUpText(set.origin, step));
}
