// Compiled, not run (see LockCheck.h): every way to the parameter image.
#include "model/DataDefine.h"
#include "tests/model/LockCheck.h"

#include <cstdint>
#include <cstring>

#if LUMARA_CASE == 0 || LUMARA_CASE == 1
uint8_t ReadImageByte() {
    LUMARA_MAYBE_LOCKED;
    return ParamImage()[kPresetNameOffset];
}
#endif

#if LUMARA_CASE == 0 || LUMARA_CASE == 2
void CopyImage(uint8_t* to) {
    LUMARA_MAYBE_LOCKED;
    std::memcpy(to, ParamImage(), kParamBlockSize);
}
#endif

#if LUMARA_CASE == 0 || LUMARA_CASE == 3
void WriteEffectByte() {
    LUMARA_MAYBE_LOCKED;
    EffectBlock()[0] = 1;
}
#endif

#if LUMARA_CASE == 0 || LUMARA_CASE == 4
uint8_t ReadMicByte() {
    LUMARA_MAYBE_LOCKED;
    return MicBlock()[0];
}
#endif

#if LUMARA_CASE == 0 || LUMARA_CASE == 5
void ClearMusicBlock() {
    LUMARA_MAYBE_LOCKED;
    std::memset(MusicInBlock(1), 0, kMusicBlockSize);
}
#endif

#if LUMARA_CASE == 0 || LUMARA_CASE == 6
void MarkOutputLocked() {
    LUMARA_MAYBE_LOCKED;
    OutputBlock(2)[kOutLockMarkByte] = '!';
}
#endif

#if LUMARA_CASE == 0 || LUMARA_CASE == 7
uint8_t* OutputView() {
    LUMARA_MAYBE_LOCKED;
    return CurrentOutputBlock(3);
}
#endif

// The bytes themselves are out of reach: no name to take a pointer from.
#if LUMARA_CASE == 8
void ClearImage() {
    std::memset(g_ParamImage, 0, kParamBlockSize);
}
#endif
