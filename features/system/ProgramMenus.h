// The main view's two menus and its top bar's system button: the mode menu
// (File: preset files) under button 8801 and the system menu (Options) under
// button 8802, built once and trimmed as the program ships them, their texts
// in the language, and the commands their items run.
#pragma once

#include <QPoint>
#include <QString>

#include <functional>
#include <string>

class CFirmwareFeature;
class CPictureButton;
class CPresetsFeature;
class CSystemFeature;
class QMenu;
class QWidget;

// What the menus ask of the window that holds them.
class IMenuHost {
public:
    virtual ~IMenuHost() = default;
    virtual bool IsConnected() = 0;
    // The other language, everywhere.
    virtual void ToggleLanguage() = 0;
};

class CProgramMenus {
public:
    // Commands of the two menus.
    enum Command : int {
        kCmdLoadDevicePreset = 720,   // removed from the mode menu at start
        kCmdSaveDevicePreset = 721,   // removed
        kCmdDeleteDevicePreset = 722, // removed
        kCmdLoadPresetFile = 723,
        kCmdLoadAllPresetsFile = 724,
        kCmdSavePresetFile = 725,
        kCmdSaveAllPresetsFile = 726,
        kCmdFirmwareUpdate = 727,
        kCmdAdvanced = 728,
        kCmdLanguage = 729,
        kCmdHelp = 730,
        kCmdAbout = 731,
        kCmdFactoryReset = 32775,
        kCmdPlayerVolume = 32776,  // removed from the system menu at start
        kCmdDefaultSource = 32777, // removed
        kCmdSourcePresets = 32778,
        kCmdSourceVolumes = 32779,
    };

    // owner holds the menus and places them; the commands run on the three features.
    CProgramMenus(IMenuHost& host, QWidget& owner, CSystemFeature& system,
                  CFirmwareFeature& firmware, CPresetsFeature& presets);

    // Builds and trims the menus under their buttons, and shows the system
    // dialog's button, which the template keeps out of sight.
    void Create(CPictureButton* modeButton, CPictureButton* systemButton,
                CPictureButton* systemDialogButton);
    // The two menus as the user sees them (their items carry their commands as data).
    QMenu* ModeMenu() const { return m_ModeMenu; }
    QMenu* SystemMenu() const { return m_SystemMenu; }
    // Button 8801: the single-preset items usable, the whole-device ones only
    // while connected; then the menu under the button.
    void OnModeMenuButton();
    // Button 8802: the system menu under the button.
    void OnSystemMenuButton();
    // Greys the mode menu's whole-device items while no device is connected.
    void PrepareModeMenu();
    // Where a menu opens under its button: its left edge, 2 pixels below it.
    QPoint MenuPopupPoint(const QWidget* button) const;

    // Shows a menu and returns the chosen command, 0 for none (modally by
    // default); tests choose without a menu on screen.
    using PopupRunner = std::function<int(QMenu&, const QPoint&)>;
    void SetPopupRunner(PopupRunner run);

    // Runs a command of the two menus; false for any other id.
    bool RunCommand(int id);
    // The menus' texts in the language (the language item names the other one).
    void ApplyLanguage();
    static QString LanguageItemText(bool chinese, bool chineseSystem);
    // Command 730: the help file of the language from the program's folder,
    // with the desktop's handler; a message box when it cannot be opened.
    void OnHelpCommand();
    // The help file of the language, in the program's folder (SetHelpFolder).
    const std::string& HelpFile() const;
    void SetHelpFolder(const std::string& folder);
    // Command 731: the version dialog.
    void OnAboutCommand();

private:
    IMenuHost& m_Host;
    QWidget& m_Owner;
    CSystemFeature& m_System;
    CFirmwareFeature& m_Firmware;
    CPresetsFeature& m_Presets;
    PopupRunner m_RunPopup;
    CPictureButton* m_ModeButton = nullptr;
    CPictureButton* m_SystemButton = nullptr;
    CPictureButton* m_SystemDialogButton = nullptr;
    QMenu* m_ModeMenu = nullptr; // children of the owner
    QMenu* m_SystemMenu = nullptr;
    std::string m_HelpFileCn;
    std::string m_HelpFileEn;
};
