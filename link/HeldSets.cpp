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

std::optional<BacklogNote> CHeldSets::TakeFor(const CLinkIdentity& identity) {
    const auto it = std::find_if(sets_.begin(), sets_.end(), [&](const BacklogNote& set) {
        return identity.SameDevice(set.origin);
    });
    if (it == sets_.end()) return std::nullopt;
    BacklogNote set = std::move(*it);
    sets_.erase(it);
    return set;
}

bool CHeldSets::AnyGivenUpOf(const NoteOrigin& device) const {
    return std::any_of(givenUp_.begin(), givenUp_.end(),
                       [&](const GivenUpStep& g) { return SameDeviceAs(g.device, device); });
}

std::vector<GivenUpStep> CHeldSets::TakeGivenUpOf(const NoteOrigin& device) {
    const auto mine = [&](const GivenUpStep& g) { return SameDeviceAs(g.device, device); };
    std::vector<GivenUpStep> taken;
    std::copy_if(givenUp_.begin(), givenUp_.end(), std::back_inserter(taken), mine);
    givenUp_.erase(std::remove_if(givenUp_.begin(), givenUp_.end(), mine), givenUp_.end());
    return taken;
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
        if (SameDeviceAs(m.origin, set.origin) && m.step == step) told = m.givenUp = true;
    underWay_.SetLeftMuted(std::move(muted));
    // Past the note's room the oldest word goes (KeepWithinTheNotesRoom).
    if (!told) givenUp_.push_back({DeviceOf(set.origin), step});
    e_.WarnAfterThisCall(HeldGivenUpText(set.origin, step));
}
