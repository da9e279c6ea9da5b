// The program around pages tested alone: every host interface a page, strip
// or dialog is given, each operation doing nothing but the master's, which
// goes to a session's user master as in the program (UserMasterDouble).
// Each test's host derives from it, records what it is about, and is handed
// to the window as each of its hosts.
#pragma once

#include "pages/PageHost.h"
#include "tests/pages/UserMasterDouble.h"

class PageHostStub : public IPageSender,
                     public IViewMessages,
                     public UserMasterDouble,
                     public IOutputWindows,
                     public IOutputEdits,
                     public IOutputTransfers,
                     public IMixPageHost,
                     public IInputTransfers,
                     public ISourceSetupHost,
                     public ISettingsDialogHost {
public:
    bool IsConnected() override { return false; }
    void SendCommand(int, int) override {}
    void RequestDataResync() override {}
    void StartEditGuardTimer() override {}
    void FlushViewMessages() override {}
    CStripBase* OutputStrip(int) override { return nullptr; }
    IOutputPageView* OutputPageWindow() override { return nullptr; }
    IMixPageView* MixPageWindow() override { return nullptr; }
    void SelectOutput(int) override {}
    void RepaintStrips() override {}
    void SyncLinkGroupStrips(int, int) override {}
    void SetChannelModified(int) override {}
    void ResetOutputEq() override {}
    void SwitchOutputEqMode(int) override {}
    void PasteOutputEq(int, int) override {}
    void FocusMasterVolumeField() override {}
    void SendOutputBlock(int) override {}
    void Send(PacketPtr) override {}
    void CopyOutputEq(int, int) override {}
    void OnMixSourceSwitch(int, int, int) override {}
    void RequestOutput(int) override {}
    void ResetInputEq(int) override {}
    void SwitchInputEqMode(int, int) override {}
    void BypassInputEq(int, int) override {}
    void ShowSourceSetup() override {}
    void MarkSourceChanged(int) override {}
    IUserMaster* Master() override { return this; }
    int LineSetting() override { return 1; }
    void SetLineSetting(int) override {}
    void AdvancedDialogShown(QWidget*) override {}
    int ModulePort() override { return 8899; }
    void SetModulePort(int) override {}
};
