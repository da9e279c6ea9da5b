// Linked, not run: every function of model/DataDefine.h that requires
// g_DeviceLock, declared by a file that does not include the header (and so
// without the lock's annotation) and called without the lock.
// tests/model/CMakeLists.txt links the file with the model library once for
// each declaration (each call must be an undefined reference: the header's
// function has another link name) and once with the header's declarations and
// the lock held, which must link, so that a failure is the declaration's and
// not a slip in the file. LUMARA_CASE picks the function; 0 is all of them.
#include <cstdint>

#if LUMARA_CASE == 0
#include "model/DataDefine.h"
#define LUMARA_MAYBE_LOCKED DeviceLockGuard lock(g_DeviceLock)
#else
#define LUMARA_MAYBE_LOCKED (void)0
#endif

class CSpeakerTypes;

#if LUMARA_CASE == 1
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
#endif

#if LUMARA_CASE == 0 || LUMARA_CASE == 1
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

int main() {
    return 0;
}
