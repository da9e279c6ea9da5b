// What the device's data takes from a speaker type given to an output: the
// type tables, the output's map byte, the channel object's type with the
// type's crossover, the mix levels the type starts from, and whether the
// device gets the mix before the crossover. Kept here so the rule holds
// without a window; the outputs feature sends the map and redraws.
#pragma once

#include <array>
#include <cstdint>

class CPresetModel;
class COutputChannel;

// The levels 0..100 of mix sources 1..16 a speaker type 0..24 starts from,
// by the type's place (front or rear, left or right, centre, subwoofer);
// none and any type above 24 give every source 0.
constexpr int kSpeakerMixSourceCount = 16;
using SpeakerMixLevels = std::array<uint8_t, kSpeakerMixSourceCount>;
SpeakerMixLevels SpeakerTypeMixLevels(unsigned type);

// Output 0..11 gives up its type for the byte `type`: the type tables release
// the old type and take the new one, the output-map byte and the channel
// object take the byte, the channel object the type's crossover. A byte above
// 24 counts as none in the tables and has no crossover, while the map keeps
// it. Returns the byte the output had; -1, with nothing changed, for an
// output outside 0..11.
int AssignSpeakerType(CPresetModel& data, int output, int type);

// A type 0..24 chosen for an output on its strip: the output takes it as
// AssignSpeakerType says and its mix levels of sources 1..16 become the
// type's (sources 17 and 18 keep theirs); the device gets the silenced mix of
// no type before the crossover, any other type's mix after it. Returns the
// byte the output had; -1, with nothing changed, for an output outside 0..11
// or a type outside 0..24.
int ChooseSpeakerType(CPresetModel& data, int output, int type);
