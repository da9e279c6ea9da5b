// The preset-file readers on arbitrary bytes (PresetFileInput.h), and every
// file they accept written again: it must read back to the same model and
// header. Its seeds are accepted files, so that mutations stay near them.
#include "tools/fuzz/presetfile/NodeArena.h"
#include "tools/fuzz/presetfile/PresetFileInput.h"

using presetfuzz::Check;

// Each accepted whole-device file costs strings of some 150 KB (the file
// written again); with the default 256 MB quarantine every one of them lands
// on fresh pages, whose faults cost more than the code under test. 16 MB
// still holds several inputs' frees, so a use after free within an input is
// still caught. Options in ASAN_OPTIONS still win.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=16";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    presetfuzz::ArenaScope arena;
    CPresetJson codec;
    bool complete = false;
    if (!presetfuzz::ReadInput(data, size, codec, complete)) return 0;

    static presetfuzz::Model loaded;
    std::string again;
    Check(complete ? codec.WriteAllPresetsBytes(again) : codec.WritePresetBytes(again));
    loaded.Take();
    CPresetJson reader;
    Check(complete ? reader.ReadAllPresetsBytes(again) : reader.ReadPresetBytes(again));
    Check(loaded.Holds());
    // Files are always written unencrypted.
    codec.m_Header.encrypted = 0;
    Check(reader.m_Header == codec.m_Header);
    return 0;
}
