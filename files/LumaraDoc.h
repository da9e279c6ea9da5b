// The program's one document: it owns the model of the current preset and
// reads and writes the program's own archive files (the whole device, one
// preset, one page of the output-mode table, the output map with the
// crossovers). Plain C++: the document never sees Qt.
//
// Archive files: a string is one length byte and its characters, a byte is a
// byte, a word two bytes, least significant first; no padding, no checksum.
// Readers take the whole file first and store nothing unless all of it was
// there and valid, so a short or foreign file changes nothing.
#pragma once

#include "model/DeviceLock.h"
#include "model/DeviceRecords.h"
#include "model/PresetModel.h"

#include <cstdint>
#include <optional>
#include <string>

class CArchive;

// File magics.
extern const std::string g_MagicAllPresets; // "Tolvern_ALLFile_2.0"
extern const std::string g_MagicPreset;     // "Tolvern_File_2.0"
extern const std::string g_MagicOutputMap;  // "Tolvern_Map"
extern const std::string g_MagicModeFile;   // "Mode_File"

constexpr int kCrossoverRecordSize = 8;

// Sizes of the files as written.
constexpr size_t kAllPresetsFileSize = 35057;
constexpr size_t kPresetFileSize = 5017;
constexpr size_t kModeFileSize = 35;
constexpr size_t kOutputMapFileSize = 124;

class CLumaraDoc {
public:
    CLumaraDoc();
    CLumaraDoc(const CLumaraDoc&) = delete;
    CLumaraDoc& operator=(const CLumaraDoc&) = delete;

    CPresetModel& Data() { return data_; }

    // The outputs' crossovers as 8-byte records: high-pass frequency (LE16),
    // family, slope, then the same for the low-pass. Filled from the outputs
    // by CopyCrossoverTable; the output-map file reads into it.
    using CrossoverTable = uint8_t[12][kCrossoverRecordSize];
    CrossoverTable& Crossovers() { return crossovers_; }
    // Copies each output's crossover into the table.
    void CopyCrossoverTable();

    // A new, unnamed document: its title becomes empty.
    bool OnNewDocument();
    const std::string& Title() const { return title_; }

    // The standard document storage does nothing: the program's files are
    // the preset files and the archives below.
    void Serialize(CArchive& ar);

    // Each writes with a storing archive and reads with a loading one;
    // false when a file is refused (nothing is changed then).
    bool SerializeAllPresets(CArchive& ar);
    bool SerializePreset(CArchive& ar);
    // The master record the last whole-device file read held (the window's
    // own bytes where the file has none), which the read does not store:
    // its owner alone writes it (link/MasterOwner.h), so the caller hands
    // it, as returned here, to the session (ITransferCommands::TakeFileMaster).
    // None after a refused read.
    FileMaster MasterRead() const { return FileMaster(masterRead_); }
    // What the last write of either refused to pack (new names, the lock
    // password): the file holds the fields as they were (the password as
    // zeros), and the caller shows a message for each once it holds no lock.
    const TextFieldErrors& RefusedTexts() const { return refused_; }
    // Writing needs a current page 0..3; reading refuses a page outside the
    // table (the table has four pages).
    bool SerializeModePage(CArchive& ar);
    bool SerializeOutputMap(CArchive& ar);

private:
    CPresetModel data_;
    CrossoverTable crossovers_ = {};
    std::string title_;
    TextFieldErrors refused_;
    std::optional<MasterRecord> masterRead_;
};
