// The system dialogs and resets: the system dialog of the top bar's system
// button, the mix parameters behind the access code (asked once per view),
// the source volumes, the source-linked presets and the power-on source, the
// factory reset, and the output-map reset of the Map reset button with every
// link of the outputs it undoes. The feature holds the access grant and the
// open mix-parameter dialog, and keeps an open advanced settings dialog
// current.
#pragma once

#include "pages/PageHost.h"

#include <QPointer>

class CStateButton;
class IDeviceFinder;
class IEditCommands;
class CPresetModel;
class CMixParametersDialog;
class COutputsFeature;
class QWidget;

namespace platform {
class ViewSettings;
}

// What the resets and the dialogs work through.
struct SystemLinks {
    IPageSender& sender;
    COutputsFeature& outputs; // the position buttons and the mix page
    IEditCommands& edits;     // the session's: the sources record, the output map
    IUserMaster& master;      // the session's: the user's own master, the dialogs' master settings
    IDeviceFinder& finder;    // the session's: the network module's port
    platform::ViewSettings& settings;
};

// It is also the host of its settings dialogs.
class CSystemFeature : public ISettingsDialogHost {
public:
    // owner parents the dialogs.
    CSystemFeature(const SystemLinks& links, QWidget& owner, CPresetModel& data);
    // The left/right link button is created with the other top-bar controls, after the feature.
    void SetLRLinkButton(CStateButton* button) { m_LRLinkButton = button; }

    // Button 8803: the system dialog.
    void OnSystemButton();
    // Command 728: the access-code prompt (once per view), then the mix
    // parameter settings.
    void OnAdvancedCommand();
    bool IsAccessGranted() const { return m_AccessGranted; }
    // The open mix-parameter dialog shows the records again (after a load).
    void RefreshMixParamDialog();
    CMixParametersDialog* MixParamDialog() const;
    void OnSourceVolumeCommand();
    void OnSourcePresetCommand();
    void OnDefaultSourceCommand();
    // Command 32775: after the warning, the device restarts with its factory settings.
    void OnFactoryResetCommand();
    // Button 4702: the output map emptied or its default restored, sent, and
    // every link of the outputs undone.
    void OnOutputMapReset();
    // Every output gives its speaker type back.
    void ReleaseAllSpeakerTypes();
    // The open advanced settings dialog follows the link state (its address
    // shown afresh) or, with reload, every value it shows.
    void RefreshAdvancedDialog(bool reload);
    QWidget* AdvancedDialog() const { return m_AdvancedDlg; }

    // ---- what the settings dialogs ask ----------------------------------------
    void SendCommand(int record, int index) override { m_Links.sender.SendCommand(record, index); }
    void MarkSourceChanged(int flag) override;
    IUserMaster* Master() override { return &m_Links.master; }
    int LineSetting() override;
    void SetLineSetting(int value) override;
    void AdvancedDialogShown(QWidget* dialog) override;
    int ModulePort() override;
    void SetModulePort(int port) override;

private:
    // The output every page edits (the model's editor state).
    int CurrentOutput() const;
    // An output takes a speaker type of the output-map reset.
    void ResetOutputSpeakerType(int output, int type, bool refreshCrossover);

    SystemLinks m_Links;
    QWidget& m_Owner;
    CPresetModel& m_Data;
    CStateButton* m_LRLinkButton = nullptr;
    bool m_AccessGranted = false;
    QPointer<CMixParametersDialog> m_MixParamDlg; // the open mix-parameter dialog
    QPointer<QWidget> m_AdvancedDlg;              // the open advanced settings dialog
};
