/*
 * Sorts the typed outputs into six speaker-position groups by the type byte each output carries.
 * Analyse clears the groups and records each output's index in its slot. It then marks a group
 * usable only when it has two or three members. For the two front groups it also derives a pair
 * mode from their first member types. StateOfType and SlotsOfType map a type to its group, and
 * IsSameSpeakerGroup compares type ranges.
 */
#include "model/SpeakerGroups.h"

#include "model/SpeakerTypes.h"

#include <algorithm>
#include <iterator>

namespace {

template <typename G> void ClearGroup(G& g) {
    g.state = -1;
    std::fill(std::begin(g.outputs), std::end(g.outputs), -1);
}

template <typename G> int Members(const G& g) {
    return static_cast<int>(
        std::count_if(std::begin(g.outputs), std::end(g.outputs), [](int s) { return s >= 0; }));
}

// A group of one member, or of four or more, is not usable (-1); 2 or 3 members make it state 0.
template <typename G> void SetAvailability(G& g, int n) {
    g.state = (n == 2 || n == 3) ? 0 : -1;
}

// With two members, the pair mode is 2 for a tweeter+woofer pair, 1 for a tweeter with any other
// type, and 3 without a tweeter. For example, front left {1,3} gives 2, {1,2} gives 1 and {2,4}
// gives 3. Three members give 4, and other counts leave -1.
void SetPairMode(FrontSpeakerGroup& g, int n, int tweeter, int woofer) {
    if (n == 2) {
        const int a = g.memberTypes[0], b = g.memberTypes[1];
        if (a == tweeter || b == tweeter)
            g.pairMode = (a == woofer || b == woofer) ? 2 : 1;
        else
            g.pairMode = 3;
    } else if (n == 3) {
        g.pairMode = 4;
    }
}

// Range of types that link together, by the type of one member.
int RangeOf(int t) {
    // Unlike StateOfType, types 22–23 get range 0 here, so two subwoofer outputs never count as
    // one group.
    if (t >= 1 && t <= 5) return 1;
    if (t >= 7 && t <= 11) return 2;
    if (t >= 13 && t <= 14) return 3;
    if (t >= 16 && t <= 17) return 4;
    if (t >= 19 && t <= 20) return 5;
    return 0;
}

} // namespace

void CSpeakerGroups::Clear() {
    ClearGroup(centre);
    ClearGroup(frontLeft);
    ClearGroup(frontRight);
    ClearGroup(rearLeft);
    ClearGroup(rearRight);
    ClearGroup(subwoofers);
    for (FrontSpeakerGroup* g : {&frontLeft, &frontRight}) {
        g->pairMode = -1;
        std::fill(std::begin(g->memberTypes), std::end(g->memberTypes), -1);
    }
}

void CSpeakerGroups::Analyse(const CSpeakerTypes& types) {
    Clear();
    int frontCount[2] = {0, 0};
    // Front types are counted separately, because only the first three member types fit into
    // memberTypes while n keeps counting. A fourth front member still gets its slot, but it makes
    // the group unusable.
    for (int k = 0; k < kTypedOutputCount; ++k) {
        const int t = types.OutputByte(k);
        if ((t >= 1 && t <= 5) || (t >= 7 && t <= 11)) {
            FrontSpeakerGroup& g = t <= 5 ? frontLeft : frontRight;
            int& n = frontCount[t <= 5 ? 0 : 1];
            g.outputs[k] = k;
            if (n < 3) g.memberTypes[n] = t;
            ++n;
        } else if (int* outputs = SlotsOfType(t)) {
            outputs[k] = k;
        }
    }
    SetAvailability(centre, Members(centre));
    SetAvailability(rearLeft, Members(rearLeft));
    SetAvailability(rearRight, Members(rearRight));
    SetAvailability(subwoofers, Members(subwoofers));
    // Front groups use the full count, so extra members beyond three are not ignored.
    SetAvailability(frontLeft, frontCount[0]);
    SetAvailability(frontRight, frontCount[1]);
    SetPairMode(frontLeft, frontCount[0], 1, 3);
    SetPairMode(frontRight, frontCount[1], 7, 9);
}

int* CSpeakerGroups::StateOfType(int t) {
    if (t >= 1 && t <= 5) return &frontLeft.state;
    if (t >= 7 && t <= 11) return &frontRight.state;
    if (t >= 13 && t <= 14) return &rearLeft.state;
    if (t >= 16 && t <= 17) return &rearRight.state;
    if (t >= 19 && t <= 20) return &centre.state;
    if (t >= 22 && t <= 23) return &subwoofers.state;
    return nullptr;
}

const int* CSpeakerGroups::SlotsOfType(int t) const {
    if (t >= 1 && t <= 5) return frontLeft.outputs;
    if (t >= 7 && t <= 11) return frontRight.outputs;
    if (t >= 13 && t <= 14) return rearLeft.outputs;
    if (t >= 16 && t <= 17) return rearRight.outputs;
    if (t >= 19 && t <= 20) return centre.outputs;
    if (t >= 22 && t <= 23) return subwoofers.outputs;
    return nullptr;
}

bool IsSameSpeakerGroup(const CSpeakerTypes& types, int a, int b) {
    // Out-of-range indices answer false. An output compared with itself answers true whenever its
    // type has a range.
    if (a < 0 || a >= kTypedOutputCount || b < 0 || b >= kTypedOutputCount) return false;
    const int ra = RangeOf(types.OutputByte(a));
    return ra != 0 && ra == RangeOf(types.OutputByte(b));
}
