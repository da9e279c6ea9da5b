/*
 * Keeps the speaker-type byte of each of 12 outputs and a state per type (held, excluded or free)
 * that says which types the outputs may still take. TypeRules wraps the state table and the bytes
 * for one call: Take holds a type and excludes the types it cannot go with, while Release frees a
 * type and frees again whatever no held type still excludes. Front and rear changes on one side
 * are mirrored to the other, so both sides offer the same bands. ChangeOutputType releases the old
 * byte before it sets and takes the new one. SearchPairs matches outputs through each type's
 * mirror to build the left/right pairs.
 */
#include "model/SpeakerTypes.h"

#include "model/Globals.h"

#include <algorithm>

namespace {

// The mirror is the same band on the other side (1 with 7, 22 with 23); the centre types and the
// plain subwoofer have -1 and never pair.
const SpeakerTypeInfo kTypes[kSpeakerTypeCount] = {
    {"NULL", "空", -1},
    {"FL-Tweeter", "前置左高频", 7},
    {"FL-Midrange", "前置左中频", 8},
    {"FL-Woofer", "前置左低频", 9},
    {"FL-M && T", "前置左中高频", 10},
    {"FL-M && WF", "前置左中低频", 11},
    {"FL-Full", "前置左全频", 12},
    {"FR-Tweeter", "前置右高频", 1},
    {"FR-Midrange", "前置右中频", 2},
    {"FR-Woofer", "前置右低频", 3},
    {"FR-M && T", "前置右中高频", 4},
    {"FR-M && WF", "前置右中低频", 5},
    {"FR-Full", "前置右全频", 6},
    {"RL-Tweeter", "后置左高频", 16},
    {"RL-Woofer", "后置左低频", 17},
    {"RL-Full", "后置左全频", 18},
    {"RR-Tweeter", "后置右高频", 13},
    {"RR-Woofer", "后置右低频", 14},
    {"RR-Full", "后置右全频", 15},
    {"C-Tweeter", "中置高频", -1},
    {"C-Woofer", "中置低频", -1},
    {"C-Full", "中置全频", -1},
    {"L-Subwoofer", "左超低频", 23},
    {"R-Subwoofer", "右超低频", 22},
    {"Subwoofer", "超低频", -1},
};

// A type that may go with the one just taken keeps a held state and otherwise becomes free,
// whether it was excluded or free.
uint8_t Keep(uint8_t x) {
    return x == kTypeHeld ? kTypeHeld : kTypeFree;
}

// Output 0..11's type as the rules take it; 0 for an output outside 0..11.
int TypeOfOutput(const OutputTypeBytes& outputs, int output) {
    if (output < 0 || output >= kTypedOutputCount) return 0;
    return EffectiveSpeakerType(outputs[static_cast<size_t>(output)]);
}

// Left is front 1..6, rear 13..15 and subwoofer 22; right is 7..12, 16..18 and 23; centre,
// subwoofer 24 and none have no side.
int SideOfOutput(const OutputTypeBytes& outputs, int output) {
    if (output < 0 || output >= kTypedOutputCount) return -1;
    const int t = TypeOfOutput(outputs, output);
    if ((t >= 1 && t <= 6) || (t >= 13 && t <= 15) || t == 22) return 0;
    if ((t >= 7 && t <= 12) || (t >= 16 && t <= 18) || t == 23) return 1;
    return -1;
}

// The take and release rules on one table of states; the release of none
// looks at the other outputs' types.
class TypeRules {
public:
    TypeRules(CSpeakerTypes::States& states, const OutputTypeBytes& outputs)
        : S(states), outputs_(outputs) {}

    void Take(int type);
    void Release(int type, int output);

private:
    bool Held(int t) { return S[t] == kTypeHeld; }

    // Each test looks at both sides, so a part held on one side constrains the other; NoTweeter is
    // true only when neither 1 nor 7 is held.
    bool NoTweeter() { return !Held(1) && !Held(7); }
    bool NoMid() { return !Held(2) && !Held(8); }
    bool NoWoofer() { return !Held(3) && !Held(9); }
    bool NoMidTweeter() { return !Held(4) && !Held(10); }
    bool NoMidWoofer() { return !Held(5) && !Held(11); }
    // The full types 6 and 12 are not in the list, so a held full does not count as a part.
    bool NoFrontPart() {
        for (int t : {1, 2, 3, 4, 5, 7, 8, 9, 10, 11})
            if (Held(t)) return false;
        return true;
    }
    bool NoRearPart() { return !Held(13) && !Held(14) && !Held(16) && !Held(17); }

    // Copies the states of one side's types (from..from+count-1) to the other
    // side (offset away), leaving held partners alone.
    void Mirror(int from, int count, int offset) {
        for (int k = from; k < from + count; ++k) {
            const int partner = k + offset;
            // A held partner is left alone, and a held source is copied as free. For example,
            // after type 1 is taken, S[7] becomes free and S[10] becomes excluded like S[4].
            if (Held(partner)) continue;
            S[partner] = S[k] == kTypeHeld ? kTypeFree : S[k];
        }
    }

    // Front side: base 0 for the left types 1..6, 6 for the right types 7..12.
    void TakeFront(int type, int base) {
        // By the table, k is 1 tweeter, 2 mid, 3 woofer, 4 mid and tweeter, 5 mid and woofer, 6
        // full.
        const int k = type - base; // 1..6
        auto s = [&](int i) -> uint8_t& { return S[base + i]; };
        switch (k) {
        case 1:
            s(1) = kTypeHeld;
            // Mid and woofer stay open with a tweeter only while no mid-and-woofer is held on
            // either side; with 5 held, taking 1 excludes 2 and 3.
            s(2) = NoMidWoofer() ? Keep(s(2)) : kTypeExcluded;
            s(3) = NoMidWoofer() ? Keep(s(3)) : kTypeExcluded;
            s(4) = kTypeExcluded;
            // Mid-and-woofer stays open with the tweeter only while neither mid nor woofer is held
            // on either side.
            s(5) = NoMid() && NoWoofer() ? Keep(s(5)) : kTypeExcluded;
            s(6) = kTypeExcluded;
            break;
        case 2:
            s(1) = Keep(s(1));
            s(2) = kTypeHeld;
            s(3) = Keep(s(3));
            s(4) = kTypeExcluded;
            s(5) = kTypeExcluded;
            s(6) = kTypeExcluded;
            break;
        case 3:
            s(1) = NoMidTweeter() ? Keep(s(1)) : kTypeExcluded;
            s(2) = NoMidTweeter() ? Keep(s(2)) : kTypeExcluded;
            s(3) = kTypeHeld;
            s(4) = NoMid() && NoTweeter() ? Keep(s(4)) : kTypeExcluded;
            s(5) = kTypeExcluded;
            s(6) = kTypeExcluded;
            break;
        case 4:
            s(1) = kTypeExcluded;
            s(2) = kTypeExcluded;
            s(3) = Keep(s(3));
            s(4) = kTypeHeld;
            s(5) = kTypeExcluded;
            s(6) = kTypeExcluded;
            break;
        case 5:
            s(1) = Keep(s(1));
            s(2) = kTypeExcluded;
            s(3) = kTypeExcluded;
            s(4) = kTypeExcluded;
            s(5) = kTypeHeld;
            s(6) = kTypeExcluded;
            break;
        case 6:
            for (int i = 1; i <= 5; ++i)
                s(i) = kTypeExcluded;
            s(6) = kTypeHeld;
            break;
        default:
            return;
        }
        if (base == 0)
            Mirror(1, 6, 6);
        else
            Mirror(7, 6, -6);
    }

    void ReleaseFront(int type, int base) {
        const int k = type - base;
        auto s = [&](int i) -> uint8_t& { return S[base + i]; };
        // While the other side's full type is held, releasing this side's full leaves parts 1..5
        // excluded, matching the mirror.
        const int otherFull = base == 0 ? 12 : 6;
        switch (k) {
        case 1:
            s(1) = kTypeFree;
            // The combined mid-and-tweeter is freed only when no mid, tweeter or mid-and-woofer is
            // held on either side.
            if (NoMid() && NoTweeter() && NoMidWoofer()) s(4) = kTypeFree;
            break;
        case 2:
            s(2) = kTypeFree;
            if (NoMid()) {
                if (s(1) == kTypeFree) s(4) = kTypeFree;
                if (s(3) == kTypeFree) s(5) = kTypeFree;
            }
            break;
        case 3:
            s(3) = kTypeFree;
            if (NoMid() && NoWoofer() && NoMidTweeter()) s(5) = kTypeFree;
            break;
        case 4:
            s(4) = kTypeFree;
            if (NoMidTweeter()) {
                s(1) = kTypeFree;
                s(2) = kTypeFree;
            }
            if (NoMidTweeter() && NoWoofer()) s(5) = kTypeFree;
            break;
        case 5:
            s(5) = kTypeFree;
            if (NoMidWoofer()) {
                s(2) = kTypeFree;
                s(3) = kTypeFree;
            }
            if (NoMidWoofer() && NoTweeter()) s(4) = kTypeFree;
            break;
        case 6:
            if (!Held(otherFull))
                for (int i = 1; i <= 5; ++i)
                    s(i) = kTypeFree;
            s(6) = kTypeFree;
            break;
        default:
            return;
        }
        // After any part is released, the full type is free only when no front part is held on
        // either side; otherwise it stays excluded.
        if (k >= 1 && k <= 5) s(6) = NoFrontPart() ? kTypeFree : kTypeExcluded;
        if (base == 0)
            Mirror(1, 6, 6);
        else
            Mirror(7, 6, -6);
    }

    // Rear side: base 12 for the left types 13..15, 15 for the right 16..18.
    void TakeRear(int type, int base) {
        // For base 12 the tweeter is 13, the woofer 14 and the full type 15; for base 15 they are
        // 16, 17 and 18.
        const int tw = base + 1, wf = base + 2, full = base + 3;
        if (type == tw) {
            S[wf] = Keep(S[wf]);
            S[tw] = kTypeHeld;
            S[full] = kTypeExcluded;
        } else if (type == wf) {
            S[wf] = kTypeHeld;
            S[tw] = Keep(S[tw]);
            S[full] = kTypeExcluded;
        } else {
            S[wf] = kTypeExcluded;
            S[tw] = kTypeExcluded;
            S[full] = kTypeHeld;
        }
        if (base == 12)
            Mirror(13, 3, 3);
        else
            Mirror(16, 3, -3);
    }

    void ReleaseRear(int type, int base) {
        const int tw = base + 1, wf = base + 2, full = base + 3;
        const int otherFull = base == 12 ? 18 : 15;
        if (type == tw || type == wf) {
            S[type] = kTypeFree;
            S[full] = NoRearPart() ? kTypeFree : kTypeExcluded;
        } else {
            // The parts stay excluded while the other side's full type is held.
            if (!Held(otherFull)) S[tw] = S[wf] = kTypeFree;
            S[full] = kTypeFree;
        }
        if (base == 12)
            Mirror(13, 3, 3);
        else
            Mirror(16, 3, -3);
    }

    // Centre (19, 20, 21) and subwoofers (22, 23, 24): two parts and a full type.
    void TakeTriple(int type, int a) {
        // These groups are not mirrored; taking left subwoofer 22 keeps 23 open and excludes only
        // 24.
        const int b = a + 1, full = a + 2;
        if (type == a) {
            S[a] = kTypeHeld;
            S[b] = Keep(S[b]);
            S[full] = kTypeExcluded;
        } else if (type == b) {
            S[a] = Keep(S[a]);
            S[b] = kTypeHeld;
            S[full] = kTypeExcluded;
        } else {
            S[a] = kTypeExcluded;
            S[b] = kTypeExcluded;
            S[full] = kTypeHeld;
        }
    }

    void ReleaseTriple(int type, int a) {
        const int b = a + 1, full = a + 2;
        if (type == a) {
            S[a] = kTypeFree;
            // The full type comes back only when the other part is not held either.
            S[full] = Held(b) ? kTypeExcluded : kTypeFree;
        } else if (type == b) {
            S[b] = kTypeFree;
            S[full] = Held(a) ? kTypeExcluded : kTypeFree;
        } else {
            S[a] = S[b] = S[full] = kTypeFree;
        }
    }

    CSpeakerTypes::States& S;
    const OutputTypeBytes& outputs_;
};

void TypeRules::Take(int type) {
    // A byte above 24 counts as none, so taking it holds type 0.
    type = EffectiveSpeakerType(type);
    if (type == 0)
        S[0] = kTypeHeld;
    else if (type >= 1 && type <= 6)
        TakeFront(type, 0);
    else if (type >= 7 && type <= 12)
        TakeFront(type, 6);
    else if (type >= 13 && type <= 15)
        TakeRear(type, 12);
    else if (type >= 16 && type <= 18)
        TakeRear(type, 15);
    else if (type >= 19 && type <= 21)
        TakeTriple(type, 19);
    else if (type >= 22 && type <= 24)
        TakeTriple(type, 22);
}

void TypeRules::Release(int type, int output) {
    type = EffectiveSpeakerType(type);
    // The released output's own byte is skipped. With the default bytes, outputs 4..7, 10 and 11
    // have none, so releasing output 4's none keeps type 0 held.
    if (type == 0) {
        bool other = false;
        for (int o = 0; o < kTypedOutputCount; ++o)
            if (o != output && TypeOfOutput(outputs_, o) == 0) other = true;
        S[0] = other ? kTypeHeld : kTypeFree;
    } else if (type >= 1 && type <= 6)
        ReleaseFront(type, 0);
    else if (type >= 7 && type <= 12)
        ReleaseFront(type, 6);
    else if (type >= 13 && type <= 15)
        ReleaseRear(type, 12);
    else if (type >= 16 && type <= 18)
        ReleaseRear(type, 15);
    else if (type >= 19 && type <= 21)
        ReleaseTriple(type, 19);
    else if (type >= 22 && type <= 24)
        ReleaseTriple(type, 22);
}

bool SearchPairs(const OutputTypeBytes& outputs, SpeakerPair (&pairs)[6]) {
    for (auto& p : pairs)
        p.used = 0;
    // Output 11 is never a first member: no later output is left for it to pair with.
    for (int i = 0; i <= 10; ++i) {
        const SpeakerTypeInfo* info = GetSpeakerTypeInfo(TypeOfOutput(outputs, i));
        if (!info || info->mirror < 0) continue;
        // Only the first later output with the mirror type pairs with i; the pair takes the first
        // unused of the six slots.
        for (int j = i + 1; j < kTypedOutputCount; ++j) {
            if (TypeOfOutput(outputs, j) != info->mirror) continue;
            for (auto& p : pairs) {
                if (p.used) continue;
                p = {i, j, 1};
                break;
            }
            break;
        }
    }
    bool any = false;
    for (auto& p : pairs) {
        if (!p.used) continue;
        any = true;
        // With the default bytes the pairs are (0,1), (2,3) and (8,9); each first output is on the
        // left, so none is swapped.
        if (SideOfOutput(outputs, p.left) == 1) std::swap(p.left, p.right);
    }
    return any;
}

} // namespace

const SpeakerTypeInfo* GetSpeakerTypeInfo(int type) {
    if (type < 0 || type >= kSpeakerTypeCount) return nullptr;
    return &kTypes[type];
}

const char* SpeakerTypeName(int type) {
    const SpeakerTypeInfo* info = GetSpeakerTypeInfo(type);
    if (!info) return "";
    // A nonzero language flag picks the cn name and zero picks the en name.
    return g_LanguageFlag.load() ? info->cn : info->en;
}

CSpeakerTypes::CSpeakerTypes() {
    // Every state starts free before the default bytes are taken one by one.
    state_.fill(kTypeFree);
    Recompute();
}

uint8_t CSpeakerTypes::OutputByte(int output) const {
    return output >= 0 && output < kTypedOutputCount ? outputs_[static_cast<size_t>(output)] : 0;
}

int CSpeakerTypes::OutputType(int output) const {
    return TypeOfOutput(outputs_, output);
}

void CSpeakerTypes::SetOutputByte(int output, int type) {
    if (output < 0 || output >= kTypedOutputCount) return;
    outputs_[static_cast<size_t>(output)] = static_cast<uint8_t>(type);
}

void CSpeakerTypes::SetOutputBytes(const OutputTypeBytes& types, int count) {
    // A count outside 0..12 is clamped, so copying never runs past either array.
    count = std::clamp(count, 0, kTypedOutputCount);
    std::copy(types.begin(), types.begin() + count, outputs_.begin());
}

int CSpeakerTypes::ChangeOutputType(int output, int type) {
    if (output < 0 || output >= kTypedOutputCount) return -1;
    const int old = OutputByte(output);
    // The old type is released before the byte changes. Taking the new type after the write lets a
    // later release of none see the new byte.
    Release(old, output);
    SetOutputByte(output, type);
    Take(type);
    return old;
}

int CSpeakerTypes::OutputSide(int output) const {
    return SideOfOutput(outputs_, output);
}

bool CSpeakerTypes::AnyOutputTyped() const {
    // A byte above 24 counts as none here.
    for (int o = 0; o < kTypedOutputCount; ++o)
        if (OutputType(o) != 0) return true;
    return false;
}

bool CSpeakerTypes::HasPairs() const {
    // The search writes into scratch, so PairsLR keeps its last result.
    SpeakerPair scratch[6];
    return SearchPairs(outputs_, scratch);
}

bool CSpeakerTypes::ClearDuplicates() {
    bool cleared = false;
    // The comparison is on raw bytes, and the states are not updated here. With bytes {6, 6, ...},
    // output 1 becomes 0.
    for (size_t i = 0; i + 1 < outputs_.size(); ++i) {
        const uint8_t t = outputs_[i];
        if (EffectiveSpeakerType(t) == 0) continue;
        for (size_t j = i + 1; j < outputs_.size(); ++j) {
            if (outputs_[j] == t) {
                outputs_[j] = 0;
                cleared = true;
            }
        }
    }
    return cleared;
}

uint8_t CSpeakerTypes::State(int type) const {
    // Index 25 is the unused byte and reads whatever state it holds.
    return type >= 0 && type < kSpeakerTypeStateCount ? state_[static_cast<size_t>(type)]
                                                      : kTypeExcluded;
}

void CSpeakerTypes::Reset() {
    state_.fill(kTypeFree);
    outputs_.fill(kTypeFree);
}

void CSpeakerTypes::Recompute() {
    // Each take applies on top of the current states; nothing is freed first.
    for (const uint8_t type : outputs_)
        Take(type);
}

void CSpeakerTypes::Take(int type) {
    // A TypeRules is built for each call, over this table's states and bytes.
    TypeRules(state_, outputs_).Take(type);
}

void CSpeakerTypes::Release(int type, int output) {
    TypeRules(state_, outputs_).Release(type, output);
}

bool CSpeakerTypes::FindPairsLeftFirst() {
    return SearchPairs(outputs_, pairs_);
}

int SpeakerTypeMenuPosition(int type) {
    // The position is the item's index within its submenu; type 9 gives 2, type 24 gives 2, and
    // any type above 24 gives -1.
    if (type == 0) return 0;
    if (type >= 1 && type <= 6) return type - 1;
    if (type >= 7 && type <= 12) return type - 7;
    if (type >= 13 && type <= 15) return type - 13;
    if (type >= 16 && type <= 18) return type - 16;
    if (type >= 19 && type <= 21) return type - 19;
    if (type >= 22 && type <= 24) return type - 22;
    return -1;
}
