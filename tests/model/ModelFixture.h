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
    // Every record but the master, which only its owner writes (neither this
    // nor the start-up defaults below: a test that changes it puts it back
    // through one of its owner's doors, tests/link/MasterDoors.h).
    const std::vector<uint8_t> zeros(sizeof(SystemRecordBytes::pageTable), 0);
    for (SystemRecord record :
         {kRecordSources, kRecordOutputMapA, kRecordOutputMapB, kRecordSourceSetup,
          kRecordDeviceKept, kRecordPresetSelect, kRecordPageTable, kRecordTransferMarker})
        g_DeviceRecords.StoreRecord(record, zeros.data(), zeros.size());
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
        for (int record : {kRecordSources, kRecordMaster, kRecordOutputMapA, kRecordOutputMapB,
                           kRecordSourceSetup, kRecordDeviceKept, kRecordPresetSelect,
                           kRecordTransferMarker, kRecordPageTable}) {
            const std::vector<uint8_t> bytes = g_DeviceRecords.Record(record);
            m.sys.insert(m.sys.end(), bytes.begin(), bytes.end());
        }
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
    // Each record its own salt (11 was the master's), written as any writer
    // of the records writes it.
    const std::pair<SystemRecord, int> records[] = {
        {kRecordSources, 10},     {kRecordOutputMapA, 12}, {kRecordOutputMapB, 13},
        {kRecordSourceSetup, 14}, {kRecordDeviceKept, 15}, {kRecordPresetSelect, 16},
        {kRecordPageTable, 17}};
    for (const auto& [record, salt] : records) {
        std::vector<uint8_t> bytes = g_DeviceRecords.Record(record);
        fill(bytes.data(), bytes.size(), salt);
        g_DeviceRecords.StoreRecord(record, bytes.data(), bytes.size());
    }
    // No stray lock marks: the tests set them where they mean to.
    for (uint8_t* block : {ParamImage(), StoredPreset(1), StoredPreset(2), StoredPreset(3),
                           StoredPreset(4), StoredPreset(5), StoredPreset(6)})
        for (int c = 0; c < kOutputCount; ++c)
            OutputBlock(c, block)[kOutLockMarkByte] = 0;
}
