// Starts every model test from a freshly initialised image.
#pragma once

#include "model/DataDefine.h"
#include "model/FrameBuilder.h"
#include "model/Globals.h"
#include "model/LinkGroups.h"
#include "model/PresetModel.h"
#include "model/RenameMarks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

inline void ResetModelState() {
    std::memset(ParamImage(), 0, kParamBlockSize);
    std::memset(StoredPresets(), 0, kStoredPresetsSize);
    for (int n = 1; n <= kDevicePresetCount; ++n)
        std::memset(DevicePresetMemory(n), 0, kDevicePresetSize);
    // The master record, which only its owner writes, is the start's again
    // below (InitParamModel writes it whole).
    for (uint8_t* rec : {g_DeviceRecords.Bytes().sources, g_DeviceRecords.Bytes().outputMapA,
                         g_DeviceRecords.Bytes().outputMapB, g_DeviceRecords.Bytes().sourceSetup,
                         g_DeviceRecords.Bytes().deviceKept, g_DeviceRecords.Bytes().presetSelect,
                         g_DeviceRecords.Bytes().transferMarker})
        std::memset(rec, 0, 8);
    std::memset(g_DeviceRecords.Bytes().pageTable, 0, sizeof g_DeviceRecords.Bytes().pageTable);
    for (auto& f : g_StateFlags)
        f = 0;
    for (int i = 0; i < 12; ++i)
        g_LinkKey[i] = i;
    g_LanguageFlag = 0;
    g_DeviceSynced = 0;
    g_UnsentEdits = 0;
    g_ConnectionKind = 0;
    g_RenameMarks.DataAsLoaded();
    InitParamModel();
}

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override { ResetModelState(); }
};

// A whole model loaded from the default image, with the device not synchronised.
class LoadedModelTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        model = std::make_unique<CPresetModel>();
        model->LoadFromImage(ParamImage(), 0);
    }
    COutputChannel& Out(int i) { return *model->GetOut(i); }

    std::unique_ptr<CPresetModel> model;
};

// "6B 6B EE" -> bytes
inline std::vector<uint8_t> Hex(const std::string& text) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

inline std::vector<uint8_t> Bytes(const uint8_t* p, size_t n) {
    return std::vector<uint8_t>(p, p + n);
}

// A frame as it stands with the payload bytes given (byte 0 at frame byte
// 14) changed, its checksum made again: what a writer of those bytes alone
// makes of it.
inline std::vector<uint8_t> WithPayloadBytes(std::vector<uint8_t> frame,
                                             const std::vector<std::pair<int, uint8_t>>& bytes) {
    for (const auto& [byte, value] : bytes)
        frame[static_cast<size_t>(14 + byte)] = value;
    frame[frame.size() - 2] = FrameChecksum(frame.data() + 4, static_cast<int>(frame.size()) - 6);
    return frame;
}

// Everything a load may write, to prove what it changed and what it left.
struct ModelBytes {
    std::vector<uint8_t> image, presets, sys;

    static ModelBytes Take() {
        ModelBytes m;
        m.image = Bytes(ParamImage(), kParamBlockSize);
        m.presets = Bytes(StoredPresets(), kStoredPresetsSize);
        const SystemRecordBytes& b = g_DeviceRecords.Bytes();
        for (const uint8_t* rec :
             {b.sources, static_cast<const uint8_t*>(b.master), b.outputMapA, b.outputMapB,
              b.sourceSetup, b.deviceKept, b.presetSelect, b.transferMarker})
            m.sys.insert(m.sys.end(), rec, rec + 8);
        m.sys.insert(m.sys.end(), std::begin(g_DeviceRecords.Bytes().pageTable),
                     std::end(g_DeviceRecords.Bytes().pageTable));
        return m;
    }
    bool operator==(const ModelBytes& o) const {
        return image == o.image && presets == o.presets && sys == o.sys;
    }
};

// Fills every byte a file can carry with a pattern that differs per seed, but
// the master record's, which only its owner writes (a test that needs it
// patterned hands it in through one of the owner's doors).
inline void FillModel(int seed) {
    auto fill = [seed](uint8_t* p, size_t n, int salt) {
        for (size_t i = 0; i < n; ++i)
            p[i] = static_cast<uint8_t>((i * 7 + static_cast<size_t>(seed * 31 + salt)) & 0xFF);
    };
    fill(ParamImage(), kParamBlockSize, 0);
    for (int k = 0; k < kStoredPresetCount; ++k)
        fill(StoredPreset(k + 1), kParamBlockSize, k + 1);
    // Each record its own salt (11 was the master's).
    SystemRecordBytes& b = g_DeviceRecords.Bytes();
    const std::pair<uint8_t*, int> records[] = {{b.sources, 10},    {b.outputMapA, 12},
                                                {b.outputMapB, 13}, {b.sourceSetup, 14},
                                                {b.deviceKept, 15}, {b.presetSelect, 16}};
    for (const auto& [rec, salt] : records)
        fill(rec, 8, salt);
    fill(b.pageTable, sizeof b.pageTable, 17);
    // No stray lock marks: the tests set them where they mean to.
    for (uint8_t* block : {ParamImage(), StoredPreset(1), StoredPreset(2), StoredPreset(3),
                           StoredPreset(4), StoredPreset(5), StoredPreset(6)})
        for (int c = 0; c < kOutputCount; ++c)
            OutputBlock(c, block)[kOutLockMarkByte] = 0;
}
