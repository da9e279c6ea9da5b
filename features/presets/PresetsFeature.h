// The presets: the current preset's name on the top bar, the device's six
// stored presets (scenes) recalled, stored under a name or emptied through
// the scene picker and the machine-preset dialog, and the preset files of
// the mode menu: one preset (".jssh") and the whole device (".jsah"); the
// output map has a file of its own. Every file dialog goes through the chooser seam; the last
// folder of each kind is kept in the settings. A load rebuilds the model and
// the pages from what was read, sends it all to the device and takes the
// lock state from the loaded blocks.
// No command opens the output map's file (Save/LoadOutputMapFile); whole and tested all the same.
#pragma once

#include "files/PresetJson.h"

#include <QPointer>

#include <string>

class CConnectionFeature;
class CStateButton;
class IEditCommands;
class ILinkCommands;
class ITransferCommands;
class CPresetModel;
class CScenePickerDialog;
class CLockFeature;
class CLumaraDoc;
class COutputsFeature;
class CSourcesFeature;
class CTransferWindow;
class IShownData;
class QLineEdit;
class QWidget;

namespace platform {
class ViewSettings;
}

// What the presets ask of the window that shows the data.
class IPresetsHost {
public:
    virtual ~IPresetsHost() = default;
    // The language of the moment on the window and the ones it holds.
    virtual void ApplyLanguage() = 0;
};

class CPresetsFeature {
public:
    // Commands of the mode menu.
    static constexpr int ID_FILE_LOAD_PRESET = 723;
    static constexpr int ID_FILE_LOAD_ALL_PRESETS = 724;
    static constexpr int ID_FILE_SAVE_PRESET = 725;
    static constexpr int ID_FILE_SAVE_ALL_PRESETS = 726;

    // What a load and the preset dialogs work through besides the window.
    struct Features {
        CLockFeature& lock;
        CConnectionFeature& connection; // the transfers and the connect button
        COutputsFeature& outputs;       // the links and the output map
        CSourcesFeature& sources;       // the input-source list
        IShownData& shown;              // the pages
    };

    // The session's faces it uses: whether the link is up, the preset's name
    // and number, the stored presets loaded and read.
    struct Faces {
        ILinkCommands& link;
        IEditCommands& edits;
        ITransferCommands& transfers;
    };

    // view: the parent of the file dialogs; its window parents the other dialogs.
    CPresetsFeature(IPresetsHost& host, QWidget& view, const Faces& session, CPresetModel& data,
                    CLumaraDoc& doc, platform::ViewSettings& settings, const Features& features);
    // The name field and button are created with the other top-bar controls, after the feature.
    void SetNameControls(QLineEdit* edit, CStateButton* button) {
        m_NameEdit = edit;
        m_NameButton = button;
    }

    // ---- preset names and scenes ----------------------------------------------
    // A file's title as the current preset name: shown, and its single-byte
    // characters (or "Custom") in the image's name, queued for the device.
    void SetCurrentPresetName(const std::string& title);
    // The image's name on the preset-name button; sendName queues it.
    void ShowPresetName(int sendName);
    // After a whole-device file: the image's name shown (its transfer sends it).
    void RefreshPresetName();
    // Scene n (1..6): load makes the device's stored preset current; else
    // the user names it and the current settings are stored under the name.
    // The new name, or empty when nothing was named. The name field and the
    // open picker show a stored name once the device has taken the store's
    // first frame (which waits for its note on disk): until then, and when
    // it never does, they show what the device has.
    std::string LoadOrSaveScene(bool load, int n);
    // Clears stored preset n's name after a question; false when nothing
    // was deleted.
    bool DeleteScene(const std::string& name, int n);
    // Stored preset n's name emptied in the program's copy and at the device
    // (no preset is current any more when it was): what a delete does once
    // the user said Yes.
    void EraseStoredPresetName(int n);
    // Buttons 4703 (mode 1, recall a scene) and 4704 (mode 0, store one).
    void OpenScenePicker(int mode);
    // The machine-preset dialog, modally: mode 0 load, 1 save as, 2 delete
    // (the mode menu's commands 720, 721 and 722, whose items the view takes
    // out at start).
    void OpenMachinePresetDialog(int mode);

    // ---- what the preset dialogs ask ------------------------------------------
    bool IsConnected() const;
    void LoadDevicePreset(int preset);
    // The transfers that pack the model's texts, saying what a field could not hold.
    void SendPresetToDevice(int preset, bool fromModel);
    // The connect button's action; the connected flag afterwards.
    bool ToggleConnection();
    void ApplyLanguage() { m_Host.ApplyLanguage(); }
    // The connection's transfer window (null before the view has made it).
    CTransferWindow* TransferWindow() const;
    // The open machine-preset dialog, which the transfer window disables
    // while a transfer it started runs.
    void SetOpenPresetDialog(QWidget* dialog);

    // ---- preset files -------------------------------------------------------
    // Runs a file command; false for another id.
    bool OnFileCommand(int id);
    // Each is done (true) or cancelled or failed (false, said).
    bool SavePresetFile();
    bool LoadPresetFile();
    bool LoadAllPresetsFile();
    // The data of a whole device now in the image, the stored presets and
    // the records (what an earlier run could not deliver), shown as a
    // whole-device file shows it, without sending anything.
    void ShowLoadedWholeDevice();
    bool SaveOutputMapFile();
    bool LoadOutputMapFile();
    // The whole-device file: chosen before the device's six presets are
    // read, written when the last block has arrived.
    bool SaveAllDevicePresetsToFile();
    bool ChooseAllPresetsFile();
    bool WriteAllPresetsFile();
    const std::string& AllPresetsFilePath() const { return m_AllPresetsFilePath; }
    CPresetJson& PresetJson() { return m_PresetJson; }

private:
    // The master record the file just read held, which the codec hands over
    // instead of storing: into the window's record through the session
    // (its owner alone writes it). Under the lock of the file's read.
    void TakeFilesMaster();
    // The halves of a whole-device load around its transfer: the model, the
    // sources, the links, the map and the lock from the image and records;
    // then the pages and the name.
    void TakeLoadedWholeDevice();
    void ShowTakenWholeDevice();
    // The image's name on the name field and button.
    void ShowImageName();

    IPresetsHost& m_Host;
    QWidget& m_View;
    ILinkCommands& m_Link;
    IEditCommands& m_Edits;
    ITransferCommands& m_Transfers;
    CPresetModel& m_Data;
    CLumaraDoc& m_Doc;
    platform::ViewSettings& m_Settings;
    Features m_Features;
    QLineEdit* m_NameEdit = nullptr;
    CStateButton* m_NameButton = nullptr;
    QPointer<CScenePickerDialog> m_OpenPicker; // while the scene picker is open
    CPresetJson m_PresetJson;                  // the preset files
    std::string m_AllPresetsFilePath;          // the whole-device file being read
};
