// Compiled, not run (see LockCheck.h): every way to the stored presets and
// the device's preset memories, and what reads them.
#include "model/DataDefine.h"
#include "tests/model/LockCheck.h"

#include <cstdint>
#include <cstring>

#if LUMARA_CASE == 0 || LUMARA_CASE == 1
uint8_t ReadStoredPresetByte() {
    LUMARA_MAYBE_LOCKED;
    return StoredPreset(2)[kPresetNameOffset];
}
#endif

// A view into a stored preset's block is as far from the bytes as the preset.
#if LUMARA_CASE == 0 || LUMARA_CASE == 2
void WriteStoredOutputByte() {
    LUMARA_MAYBE_LOCKED;
    OutputBlock(4, StoredPreset(6))[kOutLockMarkByte] = '!';
}
#endif

#if LUMARA_CASE == 0 || LUMARA_CASE == 3
void CopyAllStoredPresets(uint8_t* to) {
    LUMARA_MAYBE_LOCKED;
    std::memcpy(to, StoredPresets(), kStoredPresetsSize);
}
#endif

#if LUMARA_CASE == 0 || LUMARA_CASE == 4
uint8_t ReadDevicePresetByte() {
    LUMARA_MAYBE_LOCKED;
    return DevicePresetMemory(20)[kDevicePresetSize - 1];
}
#endif

#if LUMARA_CASE == 0 || LUMARA_CASE == 5
void NameDevicePreset() {
    LUMARA_MAYBE_LOCKED;
    std::memcpy(DevicePresetMemory(1), "Club", 5);
}
#endif

#if LUMARA_CASE == 0 || LUMARA_CASE == 6
int StoredNameTaken(const uint8_t* name) {
    LUMARA_MAYBE_LOCKED;
    return IsPresetNameUsed(0, name, 1, kPresetNameSize);
}
#endif

#if LUMARA_CASE == 0 || LUMARA_CASE == 7
int DeviceNameTaken(const uint8_t* name) {
    LUMARA_MAYBE_LOCKED;
    return IsPresetNameUsed(19, name, 0, kPresetNameSize);
}
#endif

// The arrays themselves are out of reach: no names to subscript.
#if LUMARA_CASE == 8
uint8_t ReadStoredPresetDirectly() {
    return g_PcPresets[0][0];
}
#endif

#if LUMARA_CASE == 9
void ClearDevicePresetsDirectly() {
    std::memset(g_DevicePresets, 0, kDevicePresetCount * kDevicePresetSize);
}
#endif
