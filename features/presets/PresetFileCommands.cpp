// The preset-file commands: one preset (".jssh") or the whole device
// (".jsah") saved to and loaded from the computer, and the output map
// through the document's archive.
#include "controls/MessageBox.h"
#include "controls/SaveFileChooser.h"
#include "features/connection/ConnectionFeature.h"
#include "features/outputs/OutputsFeature.h"
#include "features/presets/LockFeature.h"
#include "features/presets/PresetsFeature.h"
#include "features/sources/SourcesFeature.h"
#include "files/LumaraDoc.h"
#include "link/DeviceCommands.h"
#include "model/Archive.h"
#include "model/DataDefine.h"
#include "model/DeviceRecords.h"
#include "model/EditorState.h"
#include "model/Globals.h"
#include "model/PresetModel.h"
#include "model/RenameMarks.h"
#include "model/SourceTable.h"
#include "model/UserFiles.h"
#include "platform/FileChooser.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <vector>

namespace {

using platform::ViewSettings;

const BiText kSavePresetErrorText{"保存场景文件错误!", "Save presets file error!"};
const BiText kReadPresetErrorText{"读场景文件错误!", "Read presets file  error!"};
const BiText kSaveAllErrorText{"保存整机场景文件错误!", "Save all presets file error!"};
const BiText kReadAllErrorText{"读整机场景文件错误!", "Read all presets file error!"};
const BiText kSaveMapErrorText{"保存输出配置错误!", "Save output map error!"};
const BiText kReadMapErrorText{"读输出配置错误!", "Read output map error!"};

// The output map's files carry no extension of their own.
const char* const kOutputMapFileExt = "jssh";

// A file command's failure: its message, then why (the codec's words).
void SayFileError(const BiText& text, const std::string& why) {
    std::string message = text.Pick();
    if (!why.empty()) message += "\n" + why;
    const int chinese = g_LanguageFlag.load() ? 1 : 0;
    ShowMessageBox(nullptr, message, g_ProductTitle, MB_OK, chinese, chinese ? -2 : -3);
}

platform::FileRequest Request(platform::FileRequest::Kind kind, QWidget* parent,
                              const QString& folder, const char* suffix) {
    platform::FileRequest r;
    r.kind = kind;
    r.parent = parent;
    r.folder = folder;
    r.filter = QStringLiteral("*.") + QString::fromUtf8(suffix);
    r.defaultSuffix = QString::fromUtf8(suffix);
    return r;
}

std::optional<QString> ChooseFileToOpen(QWidget* parent, const std::string& folder,
                                        const char* suffix) {
    return platform::ChooseFile(
        Request(platform::FileRequest::Open, parent, QString::fromStdString(folder), suffix));
}

// The name to write, asked before an existing file is replaced.
std::optional<QString> ChooseFileToSave(QWidget* parent, const std::string& folder,
                                        const char* suffix) {
    return ctl::ChooseSaveFile(
        Request(platform::FileRequest::Save, parent, QString::fromStdString(folder), suffix));
}

std::string FolderOf(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absolutePath()).toStdString();
}

// The file's name without its folder and its last extension.
std::string TitleOf(const QString& path) {
    return QFileInfo(path).completeBaseName().toStdString();
}

// The name as the file system takes it.
std::string FileSystemName(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

enum class Dialog { Open, Save };
enum class Folder { Keep, Leave };

// Asks for a file of a kind in the folder the settings keep for it; with
// Keep, the chosen file's folder is kept for the next time.
std::optional<QString> AskForFile(QWidget* parent, ViewSettings& settings, int kind,
                                  const char* suffix, Dialog dialog, Folder folder) {
    settings.LoadFileFolder(kind);
    const std::optional<QString> path =
        dialog == Dialog::Open ? ChooseFileToOpen(parent, settings.Folder(kind), suffix)
                               : ChooseFileToSave(parent, settings.Folder(kind), suffix);
    if (path && folder == Folder::Keep) {
        settings.Folder(kind) = FolderOf(*path);
        settings.SaveFileFolder(kind);
    }
    return path;
}

} // namespace

// ---------------------------------------------------------------------------
// The commands
// ---------------------------------------------------------------------------

bool CPresetsFeature::OnFileCommand(int id) {
    switch (id) {
    case ID_FILE_LOAD_PRESET:
        LoadPresetFile();
        return true;
    case ID_FILE_LOAD_ALL_PRESETS:
        LoadAllPresetsFile();
        return true;
    case ID_FILE_SAVE_PRESET:
        SavePresetFile();
        return true;
    case ID_FILE_SAVE_ALL_PRESETS:
        SaveAllDevicePresetsToFile();
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// One preset
// ---------------------------------------------------------------------------

bool CPresetsFeature::SavePresetFile() {
    // The folder of a saved preset is not kept.
    const std::optional<QString> path = AskForFile(&m_View, m_Settings, ViewSettings::kPresetFolder,
                                                   g_PresetFileExt, Dialog::Save, Folder::Leave);
    if (!path) return false;
    bool saved;
    {
        CTextFieldMessages refused; // said once the lock below is released
        refused.Add(m_Data.WriteAllToImage());
        DeviceLockGuard lock(g_DeviceLock);
        saved = m_PresetJson.SavePresetFile(FileSystemName(*path));
    }
    if (!saved) {
        SayFileError(kSavePresetErrorText, m_PresetJson.ErrorText());
        return false;
    }
    SetCurrentPresetName(TitleOf(*path));
    g_RenameMarks.DataAsLoaded();
    return true;
}

bool CPresetsFeature::LoadPresetFile() {
    const std::optional<QString> path = AskForFile(&m_View, m_Settings, ViewSettings::kPresetFolder,
                                                   g_PresetFileExt, Dialog::Open, Folder::Keep);
    if (!path) return false;
    bool loaded;
    {
        DeviceLockGuard lock(g_DeviceLock);
        loaded = m_PresetJson.LoadPresetFile(FileSystemName(*path));
        if (loaded) {
            TakeFilesMaster();
            // The edits made before are gone with the data they changed: the
            // poller must not rename the loaded data "Custom" meanwhile.
            g_RenameMarks.DataAsLoaded();
        }
    }
    if (!loaded) {
        // The codec stored nothing: the image, the model and the device are as they were.
        SayFileError(kReadPresetErrorText, m_PresetJson.ErrorText());
        return false;
    }
    m_Data.LoadFromCurrentImage(-1);
    m_Features.outputs.RebuildLinks();
    m_Features.outputs.ApplyMapFromDevice(0);
    m_Features.sources.SelectSource(g_DeviceRecords.ActiveSource(), 0);
    SetCurrentPresetName(TitleOf(*path));
    // The transfer packs the lock password into output 0's block: the file's,
    // not the one of the data it replaces.
    m_Features.lock.RefreshFromImage();
    m_Features.connection.SendPresetToDevice(0, false);
    m_Features.lock.QueueStateAfterFileLoad();
    return true;
}

// ---------------------------------------------------------------------------
// The whole device
// ---------------------------------------------------------------------------

bool CPresetsFeature::SaveAllDevicePresetsToFile() {
    if (!IsConnected()) {
        m_Link.ShowConnectionFailure();
        return false;
    }
    if (!ChooseAllPresetsFile()) return false;
    m_Transfers.ReadAllPresetsForFile([this] { WriteAllPresetsFile(); });
    return true;
}

bool CPresetsFeature::ChooseAllPresetsFile() {
    const std::optional<QString> path =
        AskForFile(&m_View, m_Settings, ViewSettings::kAllPresetsFolder, g_AllPresetsFileExt,
                   Dialog::Save, Folder::Keep);
    if (!path) return false;
    m_AllPresetsFilePath = FileSystemName(*path);
    return true;
}

bool CPresetsFeature::WriteAllPresetsFile() {
    bool saved;
    {
        DeviceLockGuard lock(g_DeviceLock);
        saved = m_PresetJson.SaveAllPresetsFile(m_AllPresetsFilePath);
    }
    if (saved) return true;
    SayFileError(kSaveAllErrorText, m_PresetJson.ErrorText());
    return false;
}

bool CPresetsFeature::LoadAllPresetsFile() {
    const std::optional<QString> path =
        AskForFile(&m_View, m_Settings, ViewSettings::kAllPresetsFolder, g_AllPresetsFileExt,
                   Dialog::Open, Folder::Keep);
    if (!path) return false;
    bool loaded;
    {
        DeviceLockGuard lock(g_DeviceLock);
        loaded = m_PresetJson.LoadAllPresetsFile(FileSystemName(*path));
        if (loaded) {
            TakeFilesMaster();
            g_RenameMarks.DataAsLoaded(); // as for one preset
        }
    }
    if (!loaded) {
        SayFileError(kReadAllErrorText, m_PresetJson.ErrorText());
        return false;
    }
    TakeLoadedWholeDevice();
    // Only the presets the file holds: a stored preset it lacks keeps what
    // the device has (the program's copy of it was never read).
    const int held = m_PresetJson.PresetsRead();
    uint8_t presets = 0;
    for (int k = 0; k < held && k <= kStoredPresetCount; ++k)
        presets = static_cast<uint8_t>(presets | (1u << k));
    // The transfer ends with the current preset's name, when it writes that preset.
    m_Features.connection.SendPresetsToDevice(presets);
    ShowTakenWholeDevice();
    return true;
}

void CPresetsFeature::TakeFilesMaster() {
    m_Transfers.TakeFileMaster(m_PresetJson.MasterRead());
}

void CPresetsFeature::ShowLoadedWholeDevice() {
    TakeLoadedWholeDevice();
    ShowTakenWholeDevice();
}

void CPresetsFeature::TakeLoadedWholeDevice() {
    int mixSource;
    {
        DeviceLockGuard lock(g_DeviceLock);
        m_Data.Editor().activeSource = g_DeviceRecords.ActiveSource();
        mixSource = g_DeviceRecords.SecondSource();
    }
    m_Data.Sources().SetCurrent(mixSource == 0xFF ? 6 : mixSource);
    m_Data.LoadFromCurrentImage(-1);
    m_Features.sources.SelectSource(g_DeviceRecords.ActiveSource(), 0);
    m_Features.outputs.RebuildLinks();
    m_Features.outputs.ApplyMapFromDevice(0);
    m_Features.lock.RefreshFromImage(); // the file's password for output 0's blocks
}

void CPresetsFeature::ShowTakenWholeDevice() {
    m_Features.shown.RefreshAllPages();
    RefreshPresetName();
    m_Features.lock.QueueStateAfterFileLoad();
}

// ---------------------------------------------------------------------------
// The output map (no command of the program uses these)
// ---------------------------------------------------------------------------

bool CPresetsFeature::SaveOutputMapFile() {
    const std::optional<QString> path = AskForFile(&m_View, m_Settings, ViewSettings::kMapFolder,
                                                   kOutputMapFileExt, Dialog::Save, Folder::Keep);
    if (!path) return false;
    CArchive ar;
    m_Doc.SerializeOutputMap(ar);
    const std::vector<uint8_t>& bytes = ar.Bytes();
    // Through a link, the file it names; a FIFO, a folder or a device is not
    // written over, and a failed write keeps the old file.
    std::string why;
    if (!ReplaceFileWhole(FileSystemName(*path), std::string(bytes.begin(), bytes.end()), why)) {
        SayFileError(kSaveMapErrorText, why);
        return false;
    }
    return true;
}

bool CPresetsFeature::LoadOutputMapFile() {
    const std::optional<QString> path = AskForFile(&m_View, m_Settings, ViewSettings::kMapFolder,
                                                   kOutputMapFileExt, Dialog::Open, Folder::Keep);
    if (!path) return false;
    // The map file is a few hundred bytes: anything far larger is not one.
    constexpr size_t kMaxMapFile = 64 * 1024;
    std::string data;
    const FileReadResult read = ReadRegularFile(FileSystemName(*path), kMaxMapFile, data);
    if (!read.Ok()) {
        SayFileError(kReadMapErrorText, read.Why());
        return false;
    }
    CArchive ar(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    if (!m_Doc.SerializeOutputMap(ar)) {
        SayFileError(kReadMapErrorText, {});
        return false;
    }
    return true;
}
