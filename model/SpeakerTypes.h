// Speaker types of the outputs (0 none, 1..24 positions and bands), the
// availability of each type, left/right pairs and duplicate removal.
#pragma once

#include "model/DeviceLock.h"

#include <array>
#include <cstdint>

constexpr int kSpeakerTypeCount = 25;
// The type bytes of outputs 0..11 as the device's output map gives them.
constexpr int kTypedOutputCount = 12;
using OutputTypeBytes = std::array<uint8_t, kTypedOutputCount>;
// The states of types 0..24 (and an unused byte), then the types of outputs
// 0..11: the speaker-type table as one snapshot.
constexpr int kSpeakerTypeStateCount = 26;
constexpr int kSpeakerTypeTableSize = kSpeakerTypeStateCount + kTypedOutputCount;

// States of a type in a CSpeakerTypes table.
constexpr uint8_t kTypeExcluded = 1;
constexpr uint8_t kTypeHeld = 2;
constexpr uint8_t kTypeFree = 3;

// The speaker types of outputs 0..11 at start-up (the output-map reset puts them back).
constexpr OutputTypeBytes kDefaultOutputSpeakerTypes = {6, 12, 15, 18, 0, 0, 0, 0, 22, 23, 0, 0};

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
// The tweeter types (front, rear and centre), whose high-pass is never off.
inline bool IsTweeterSpeakerType(int type) {
    return type == 1 || type == 7 || type == 13 || type == 16 || type == 19;
}

// Name and mirror of type t; null for a type outside 0..24.
const SpeakerTypeInfo* GetSpeakerTypeInfo(int type);
// The name in the current language; "" for a type outside 0..24.
const char* SpeakerTypeName(int type);

// The type byte of each output and what follows from them: which types the
// outputs may still take (a state per type: held by an output, excluded by a
// held type it cannot go with, or free) and the left/right pairs the L/R link
// copies between. The model's, reached as CPresetModel::SpeakerTypes (UI
// thread); whatever reads the types without the model is handed this table.
class CSpeakerTypes {
public:
    using States = std::array<uint8_t, kSpeakerTypeStateCount>;

    // The outputs' start-up types (kDefaultOutputSpeakerTypes) and the states
    // they give; the pairs unused.
    CSpeakerTypes();

    // ---- the outputs' type bytes ------------------------------------------
    // Output 0..11's byte as the map holds it (one above 24 stays); 0 for an
    // output outside 0..11.
    uint8_t OutputByte(int output) const;
    // Output 0..11's type as the rules take it (a byte above 24 is none); 0
    // for an output outside 0..11.
    int OutputType(int output) const;
    const OutputTypeBytes& OutputBytes() const { return outputs_; }
    // Output n's byte alone (nothing for an output outside 0..11): the states
    // stay as they are.
    void SetOutputByte(int output, int type);
    // The bytes of outputs 0..count-1 from a map; the others and the states
    // stay as they are.
    void SetOutputBytes(const OutputTypeBytes& types, int count = kTypedOutputCount);
    // Output n gives up its type for the byte `type`: the old type released,
    // the byte set, the new type taken. Returns the byte the output had; -1,
    // with nothing changed, for an output outside 0..11.
    int ChangeOutputType(int output, int type);
    // 0 left, 1 right, -1 no side (or an output outside 0..11).
    int OutputSide(int output) const;
    bool AnyOutputTyped() const;
    // Whether the outputs' types hold any left/right pair (PairsLR unchanged).
    bool HasPairs() const;
    // Clears each later output's byte that repeats an earlier one's type; a
    // byte above 24 is no type and stays. Returns whether any was cleared.
    bool ClearDuplicates();

    // ---- the states -------------------------------------------------------
    // Type t's state; kTypeExcluded for a type outside the table.
    uint8_t State(int type) const;
    const States& AllStates() const { return state_; }
    // Every type free. The outputs' type bytes are set free (3) with them, as
    // the two were one table: the caller writes the map over them.
    void Reset();
    // Takes the type of every output in turn.
    void Recompute();
    void Take(int type);
    // Output `output`'s type `type` is given up (type 0 stays held while
    // another output has none).
    void Release(int type, int output);
    // The left/right pairs of the outputs' types, the left output first.
    bool FindPairsLeftFirst();
    const SpeakerPair (&PairsLR() const)[6] { return pairs_; }
    SpeakerPair (&PairsLR())[6] { return pairs_; }

private:
    States state_{};
    OutputTypeBytes outputs_ = kDefaultOutputSpeakerTypes;
    SpeakerPair pairs_[6];
};

// Popup-menu command of a type, and the position of its item in its submenu.
constexpr int kSpeakerTypeCommandBase = 4100;
int SpeakerTypeMenuPosition(int type);
