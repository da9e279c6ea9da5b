// The per-user settings: string values in named groups (the former registry
// keys "PC_File", "DspMcu", "Line_Set" and "USB"), kept by QSettings in an
// INI file under the user's configuration folder (XDG_CONFIG_HOME, else
// ~/.config): lumara/lumara.ini. Reads take a buffer size in bytes, as the
// values' readers always did, and refuse a value that does not fit with its
// terminating zero. Value names are escaped, so that a device path's '/' or
// '\' is not taken for a group separator. Safe to use from several threads;
// every write reaches the file at once, so that other running copies see it.
#pragma once

#include <QString>

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QSettings;
class QTemporaryFile;

namespace platform {

class SettingsStore {
public:
    static constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1);

    // The file under the configuration folder.
    static QString DefaultPath();
    // The program's state folder: "lumara" under XDG_STATE_HOME (when it is
    // an absolute path), else under $HOME/.local/state; "" when neither
    // names a folder below the root (nothing is made at the root).
    static QString StateFolder();

    // A path that names a FIFO, a folder or a device is not used (Qt would wait
    // in open() on a FIFO at every read and write): the settings then go to a
    // file of their own for this run only, which stderr says in one line.
    explicit SettingsStore(const QString& path = DefaultPath());
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // A group exists while it holds a value: an empty group is a missing one.
    bool HasGroup(const std::string& group) const;
    // The value, or nothing when it is missing, not a plain text, or needs more
    // than bufferBytes with its terminating zero.
    std::optional<std::string> Read(const std::string& group, const std::string& name,
                                    std::size_t bufferBytes = kNoLimit) const;
    // False when the file cannot be written.
    bool Write(const std::string& group, const std::string& name, const std::string& value);
    // Several values of a group, the file written once for all.
    bool Write(const std::string& group,
               std::initializer_list<std::pair<std::string, std::string>> values);
    bool Remove(const std::string& group, const std::string& name);
    bool RemoveGroup(const std::string& group);
    // The value names of a group, as they were written.
    std::vector<std::string> ValueNames(const std::string& group) const;

    QString FilePath() const;

    // The escaping of value names (a round trip).
    static QString EscapeName(const std::string& name);
    static std::string UnescapeName(const QString& key);

private:
    bool Commit();

    mutable std::mutex mutex_;
    // Where the settings go when the file is no file (see the constructor).
    std::unique_ptr<QTemporaryFile> standIn_;
    std::unique_ptr<QSettings> settings_;
};

// Names of the groups and values.
namespace settings {
constexpr const char* kPcFile = "PC_File";
constexpr const char* kDspMcu = "DspMcu";
constexpr const char* kLineSet = "Line_Set";
constexpr const char* kUsb = "USB";
constexpr const char* kFilePath = "File_Path";
constexpr const char* kAllFilePath = "AllFile_Path";
constexpr const char* kMapPath = "Map_Path";
constexpr const char* kHex = "Hex";
constexpr const char* kName = "Name";
constexpr const char* kPath = "Path";
constexpr const char* kLanguage = "Language";
// Read buffers, in bytes.
constexpr std::size_t kPathBuffer = 260;
constexpr std::size_t kNameBuffer = 300;
constexpr std::size_t kShortBuffer = 10;
} // namespace settings

// The main view's settings operations and the buffers they fill (the "USB"
// group and its reset belong to the link: see StoredSettingsGroup.h): the four
// last folders (1 single-preset files, 2 whole-device files, 3 output-map
// files, 4 update files), the update file, the stored language and the
// equaliser display number.
class ViewSettings {
public:
    enum FolderKind { kPresetFolder = 1, kAllPresetsFolder = 2, kMapFolder = 3, kUpdateFolder = 4 };

    // documents: the default folder (empty: the user's documents folder, or
    // the home folder when there is none).
    explicit ViewSettings(SettingsStore& store, QString documents = {});

    // Each returns 1, as the view's operations always did.
    int LoadFileFolder(int kind);
    int SaveFileFolder(int kind);
    int LoadDspMcuSettings();
    int SaveDspMcuSettings();
    int LoadLineSetting();
    int SaveLineSetting();
    static bool IsMissingFolder(const std::string& path);

    // The start-up steps, in the view's order: the update folder starts as
    // the documents folder, the update-file settings are read, and the stored
    // language wins over the locale's (an empty one is stored from it).
    void StartUpLanguage();
    // Later in the start-up: the update-file settings again, the "PC_File"
    // group made sure of, the display number read.
    void StartUpOthers();

    std::string& Folder(int kind); // kinds 1..4
    const std::string& Documents() const { return documents_; }
    // The firmware update file's path ("DspMcu", "Name"): what the update
    // dialog shows and loads, empty until one is chosen or read.
    const std::string& UpdateFile() const { return updateFile_; }
    void SetUpdateFile(std::string path) { updateFile_ = std::move(path); }
    // The stored language choice ("Chinese", "English", or empty until read).
    const std::string& Language() const { return language_; }
    void SetLanguage(const std::string& language) { language_ = language; }
    // The stored equaliser display number ("Line_Set", 1 until read).
    int LineSetting() const { return lineSetting_; }
    void SetLineSetting(int value) { lineSetting_ = value; }

private:
    // Creates the "PC_File" group with the documents folder in every value
    // when it is missing; returns whether it did.
    bool CreateFolderGroup();

    SettingsStore& store_;
    std::string documents_;
    std::string folders_[4];
    std::string updateFile_;
    std::string language_;
    int lineSetting_ = 1;
};

} // namespace platform
