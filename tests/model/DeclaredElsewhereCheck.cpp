// Linked, not run: every free function declared REQUIRES_DEVICE_LOCK (those of
// model/DataDefine.h, model/LinkedEdits.h, files/PresetNames.h and
// link/TransferUnderWay.h), declared by a file that does not include its
// header (and so without the lock's annotation) and called without the lock.
// tests/model/CMakeLists.txt links the file with the libraries that define
// them once for each declaration (each call must be an undefined reference:
// the header's function has another link name) and once with the headers'
// declarations and the lock held, which must link, so that a failure is the
// declaration's and not a slip in the file. LUMARA_CASE picks the function; 0
// is all of them.
#include <cstdint>
#include <string>
#include <vector>

#if LUMARA_CASE == 0
#include "files/PresetNames.h"
#include "link/TransferUnderWay.h"
#include "model/DataDefine.h"
#include "model/LinkedEdits.h"
// With every header included, the macro declares a guard named lock over g_DeviceLock that holds
// it until the wrapper returns, so each call below runs with the lock held and the headers'
// declarations are the ones used.
#define LUMARA_MAYBE_LOCKED DeviceLockGuard lock(g_DeviceLock)
#else
// Without the headers the macro is a no-op expression; the semicolon after each use still ends a
// complete statement, so the wrappers read the same in every case.
#define LUMARA_MAYBE_LOCKED (void)0
// What a file that copies the declarations would copy of their types.
enum class BandEdit : int;
// Opaque declarations with a fixed underlying type are complete types, so these enums can be
// passed and returned by value without their enumerators.
enum class CrossoverEdit : int;
// A scoped enum declared without a type gets int as its underlying type, so this is also complete
// and can be value-initialised in comparisons below.
enum class SceneNameRefusal;
// Returned by value in case 17, so its members must be spelled out; only changed is read.
struct BandFieldEdit {
    bool changed = false;
    bool phaseOff = false;
};
// Returned by value in case 22, where only state is read.
struct AllBypassStep {
    bool allFlat = false;
    int state = 0;
};
#endif

// Forward declarations suffice because these types are only named through references, pointers or
// vectors of pointers.
class CSpeakerTypes;
class COutputChannel;
class CPresetModel;
struct BacklogNote;
struct TransferWrites;

#if LUMARA_CASE == 1
// Each case declares exactly one function, matching its header's signature but without the lock
// annotation.
uint8_t* ParamImage();
#elif LUMARA_CASE == 2
uint8_t* StoredPreset(int n);
#elif LUMARA_CASE == 3
uint8_t* StoredPresets();
#elif LUMARA_CASE == 4
uint8_t* DevicePresetMemory(int n);
#elif LUMARA_CASE == 5
uint8_t* EffectBlock();
#elif LUMARA_CASE == 6
uint8_t* MicBlock();
#elif LUMARA_CASE == 7
uint8_t* MusicInBlock(int ch);
#elif LUMARA_CASE == 8
uint8_t* OutputBlock(int ch);
#elif LUMARA_CASE == 9
uint8_t* CurrentOutputBlock(int ch);
#elif LUMARA_CASE == 10
void FixTweeterCrossovers(const CSpeakerTypes& types);
#elif LUMARA_CASE == 11
int IsPresetNameUsed(int index, const uint8_t* name, int stored, int length);
#elif LUMARA_CASE == 12
int IsAnyOutputLocked();
#elif LUMARA_CASE == 13
void SetOutputLockMarks(int flag);
#elif LUMARA_CASE == 14
// The field parameter is a reference to exactly 16 bytes, so the caller must pass an array of that
// size, as the local in SceneNameFits does.
SceneNameRefusal CheckSceneName(const std::string& utf8, int n, uint8_t (&field)[16]);
#elif LUMARA_CASE == 15
SceneNameRefusal StoreSceneName(const std::string& utf8, int n);
#elif LUMARA_CASE == 16
void TakeWindowData(BacklogNote& note, const TransferWrites& what);
#elif LUMARA_CASE == 17
BandFieldEdit EditBandFreqOrQ(COutputChannel& out, int band, BandEdit edit, int value);
#elif LUMARA_CASE == 18
void CopyBandEdit(const COutputChannel& source, int band, BandEdit edit, int bypass,
                  const std::vector<COutputChannel*>& targets);
#elif LUMARA_CASE == 19
void CopyDraggedBand(const COutputChannel& source, int band,
                     const std::vector<COutputChannel*>& targets);
#elif LUMARA_CASE == 20
void CopyCrossoverEdit(bool high, CrossoverEdit edit, int value,
                       const std::vector<COutputChannel*>& targets);
#elif LUMARA_CASE == 21
void ApplyPhaseToTopBand(COutputChannel& out, int phase);
#elif LUMARA_CASE == 22
AllBypassStep SwitchAllBandsBypass(COutputChannel& out, int wanted);
#elif LUMARA_CASE == 23
std::vector<int> ApplyAllBypassToGroup(const CPresetModel& data, int current, int option);
#endif

#if LUMARA_CASE == 0 || LUMARA_CASE == 1
// Each wrapper makes one call through the declaration in scope; the pointer-returning functions
// are written through at index 0 so the call is used.
void ClearImageName() {
    LUMARA_MAYBE_LOCKED;
    ParamImage()[0] = 0;
}
#endif

#if LUMARA_CASE == 0 || LUMARA_CASE == 2
void ClearStoredPresetName() {
    LUMARA_MAYBE_LOCKED;
    StoredPreset(1)[0] = 0;
}
#endif

#if LUMARA_CASE == 0 || LUMARA_CASE == 3
void ClearStoredPresetsName() {
    LUMARA_MAYBE_LOCKED;
    StoredPresets()[0] = 0;
}
#endif

#if LUMARA_CASE == 0 || LUMARA_CASE == 4
void ClearDevicePresetName() {
    LUMARA_MAYBE_LOCKED;
    DevicePresetMemory(1)[0] = 0;
}
#endif

#if LUMARA_CASE == 0 || LUMARA_CASE == 5
void WriteEffectByte() {
    LUMARA_MAYBE_LOCKED;
    EffectBlock()[0] = 1;
}
#endif

#if LUMARA_CASE == 0 || LUMARA_CASE == 6
void WriteMicByte() {
    LUMARA_MAYBE_LOCKED;
    MicBlock()[0] = 1;
}
#endif

#if LUMARA_CASE == 0 || LUMARA_CASE == 7
void WriteMusicByte() {
    LUMARA_MAYBE_LOCKED;
    MusicInBlock(1)[0] = 1;
}
#endif

#if LUMARA_CASE == 0 || LUMARA_CASE == 8
void WriteOutputByte() {
    LUMARA_MAYBE_LOCKED;
    OutputBlock(2)[0] = 1;
}
#endif

#if LUMARA_CASE == 0 || LUMARA_CASE == 9
void WriteCurrentOutputByte() {
    LUMARA_MAYBE_LOCKED;
    CurrentOutputBlock(3)[0] = 1;
}
#endif

#if LUMARA_CASE == 0 || LUMARA_CASE == 10
void FixCrossovers(const CSpeakerTypes& types) {
    LUMARA_MAYBE_LOCKED;
    FixTweeterCrossovers(types);
}
#endif

#if LUMARA_CASE == 0 || LUMARA_CASE == 11
int NameTaken(const uint8_t* name) {
    LUMARA_MAYBE_LOCKED;
    return IsPresetNameUsed(0, name, 1, 16);
}
#endif

#if LUMARA_CASE == 0 || LUMARA_CASE == 12
int AnyLocked() {
    LUMARA_MAYBE_LOCKED;
    return IsAnyOutputLocked();
}
#endif

#if LUMARA_CASE == 0 || LUMARA_CASE == 13
void MarkOutputsLocked() {
    LUMARA_MAYBE_LOCKED;
    SetOutputLockMarks(1);
}
#endif

#if LUMARA_CASE == 0 || LUMARA_CASE == 14
bool SceneNameFits(const std::string& name) {
    LUMARA_MAYBE_LOCKED;
    uint8_t field[16] = {};
    // Compares the result with the value-initialised enumerator, whose underlying value is zero,
    // so the wrapper needs no enumerator names.
    return CheckSceneName(name, 1, field) == SceneNameRefusal{};
}
#endif

#if LUMARA_CASE == 0 || LUMARA_CASE == 15
bool StoreName(const std::string& name) {
    LUMARA_MAYBE_LOCKED;
    // Same zero comparison as SceneNameFits, with scene 2 instead of 1.
    return StoreSceneName(name, 2) == SceneNameRefusal{};
}
#endif

#if LUMARA_CASE == 0 || LUMARA_CASE == 16
void KeepWindowData(BacklogNote& note, const TransferWrites& what) {
    LUMARA_MAYBE_LOCKED;
    // The arguments pass straight through by reference, so neither incomplete type needs a
    // definition.
    TakeWindowData(note, what);
}
#endif

#if LUMARA_CASE == 0 || LUMARA_CASE == 17
bool EditFreq(COutputChannel& out, BandEdit freq) {
    LUMARA_MAYBE_LOCKED;
    // Band 3 and value 1000 only give the call concrete arguments; reading changed needs the
    // complete BandFieldEdit.
    return EditBandFreqOrQ(out, 3, freq, 1000).changed;
}
#endif

#if LUMARA_CASE == 0 || LUMARA_CASE == 18
void SpreadBandEdit(const COutputChannel& out, BandEdit gain,
                    const std::vector<COutputChannel*>& linked) {
    LUMARA_MAYBE_LOCKED;
    // The bypass argument is 0 and band 3; the linked targets are forwarded unchanged.
    CopyBandEdit(out, 3, gain, 0, linked);
}
#endif

#if LUMARA_CASE == 0 || LUMARA_CASE == 19
void SpreadDrag(const COutputChannel& out, const std::vector<COutputChannel*>& linked) {
    LUMARA_MAYBE_LOCKED;
    CopyDraggedBand(out, 3, linked);
}
#endif

#if LUMARA_CASE == 0 || LUMARA_CASE == 20
void SpreadCrossover(CrossoverEdit slope, const std::vector<COutputChannel*>& linked) {
    LUMARA_MAYBE_LOCKED;
    // Passes true for the high flag with value 2 and the caller's slope edit.
    CopyCrossoverEdit(true, slope, 2, linked);
}
#endif

#if LUMARA_CASE == 0 || LUMARA_CASE == 21
void PhaseOff(COutputChannel& out) {
    LUMARA_MAYBE_LOCKED;
    ApplyPhaseToTopBand(out, 20);
}
#endif

#if LUMARA_CASE == 0 || LUMARA_CASE == 22
int BypassAll(COutputChannel& out) {
    LUMARA_MAYBE_LOCKED;
    // Reading state needs the complete AllBypassStep from case 22 or from the header.
    return SwitchAllBandsBypass(out, 1).state;
}
#endif

#if LUMARA_CASE == 0 || LUMARA_CASE == 23
size_t BypassGroup(const CPresetModel& data) {
    LUMARA_MAYBE_LOCKED;
    // The vector is returned by value, so only its size leaves the wrapper.
    return ApplyAllBypassToGroup(data, 0, 1).size();
}
#endif

// The program only needs an entry point so the linker builds an executable and resolves every
// wrapper's call; main itself does nothing.
int main() {
    return 0;
}
