// Speaker types of the outputs (0 none, 1..24 positions and bands), the
// availability of each type, left/right pairs and duplicate removal.
#pragma once

#include "model/DeviceLock.h"

#include <array>
#include <cstdint>

constexpr int kSpeakerTypeCount = 25;
// The states of types 0..24 (and an unused byte), then the types of outputs
// 0..11: the speaker-type table as one snapshot.
constexpr int kSpeakerTypeStateCount = 26;
constexpr int kSpeakerTypeTableSize = kSpeakerTypeStateCount + 12;

// States of a type in a CSpeakerTypes table.
constexpr uint8_t kTypeExcluded = 1;
constexpr uint8_t kTypeHeld = 2;
constexpr uint8_t kTypeFree = 3;

// The type of outputs 0..11 (UI thread), as the device's output map gives
// them; the model's CSpeakerTypes keeps the states that follow from them.
extern uint8_t* const g_OutputSpeakerType; // 12 bytes
// The speaker types of outputs 0..11 at start-up (the output-map reset puts them back).
constexpr uint8_t kDefaultOutputSpeakerTypes[12] = {6, 12, 15, 18, 0, 0, 0, 0, 22, 23, 0, 0};

struct SpeakerPair {
    int left = 0;
    int right = 0;
    int used = 0;
};

struct SpeakerTypeInfo {
    const char* en;
    const char* cn;
    int mirror; // the same band on the other side, -1 for none
};
// The type as every rule and picture takes it: a byte above 24 (from the
// device or a file) counts as 0, none, while the map keeps the byte itself.
inline int EffectiveSpeakerType(int type) {
    return type >= 0 && type < kSpeakerTypeCount ? type : 0;
}
// Output 0..11's type as the rules take it; 0 for an output outside 0..11.
int OutputSpeakerType(int output);
// The tweeter types (front, rear and centre), whose high-pass is never off.
inline bool IsTweeterSpeakerType(int type) {
    return type == 1 || type == 7 || type == 13 || type == 16 || type == 19;
}

// Name and mirror of type t; null for a type outside 0..24.
const SpeakerTypeInfo* GetSpeakerTypeInfo(int type);
// The name in the current language; "" for a type outside 0..24.
const char* SpeakerTypeName(int type);

// Which types the outputs may still take (a state per type: held by an
// output, excluded by a held type it cannot go with, or free) and the
// left/right pairs the L/R link copies between: the model's, reached as
// CPresetModel::SpeakerTypes (UI thread).
class CSpeakerTypes {
public:
    using States = std::array<uint8_t, kSpeakerTypeStateCount>;

    // Every state free; the pairs unused.
    CSpeakerTypes();

    // Type t's state; kTypeExcluded for a type outside the table.
    uint8_t State(int type) const;
    const States& AllStates() const { return state_; }
    // Every type free. The outputs' type bytes are set free (3) with them, as
    // the two were one table: the caller writes the map over them.
    void Reset();
    // Takes the type of every output in turn.
    void Recompute();
    void Take(int type);
    void Release(int type, int output);
    // The left/right pairs of the outputs' types, the left output first.
    bool FindPairsLeftFirst();
    const SpeakerPair (&PairsLR() const)[6] { return pairs_; }
    SpeakerPair (&PairsLR())[6] { return pairs_; }

private:
    States state_{};
    SpeakerPair pairs_[6];
};

// Whether the outputs' types hold any left/right pair.
bool FindSpeakerPairs();
bool ClearDuplicateSpeakerTypes();
// 0 left, 1 right, -1 no side (or an output outside 0..11).
int GetOutputSide(int output);
bool AnyOutputTyped();

// Popup-menu command of a type, and the position of its item in its submenu.
constexpr int kSpeakerTypeCommandBase = 4100;
int SpeakerTypeMenuPosition(int type);
