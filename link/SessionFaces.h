// The session's faces that no one part is (DeviceCommands.h,
// StepCommands.h), each a few calls of the parts behind it: the link, a
// feature's steps, the transfers and the program's end. The faces that one
// part is whole are that part: IDeviceFinder the device finder,
// IEditCommands the record senders, IUserMaster the user's master,
// IBacklogAnswers the backlog, IFirmwareCommands the firmware start. Each is
// an object of its own, so that no face reaches another by a cast. The
// session owns them all and hands each feature the ones it uses. UI thread.
#pragma once

#include "link/DeviceCommands.h"
#include "link/StepCommands.h"

class CCloseWait;
class CDeviceBacklog;
class CLinkCloser;
class CLinkEngine;
class CLinkOpener;
class CPresetTransfers;

class CLinkFace final : public ILinkCommands {
public:
    CLinkFace(CLinkEngine& engine, CLinkOpener& opener, CLinkCloser& closer)
        : e_(engine), opener_(opener), closer_(closer) {}

    bool IsConnected() const override;
    void FirstConnect() override;
    bool ConnectUsb() override;
    bool ConnectUsbPath(const std::string& path) override;
    bool ConnectNetwork(bool quiet) override;
    void ConnectChosenKind() override;
    void Disconnect() override;
    void ShowConnectionFailure() override;
    void AskForStatus() override;
    DeviceStatusTaken TakeDeviceStatus() override;

private:
    CLinkEngine& e_;
    CLinkOpener& opener_;
    CLinkCloser& closer_;
};

class CStepFace final : public IStepCommands {
public:
    CStepFace(CPresetTransfers& transfers, IEditCommands& edits)
        : transfers_(transfers), edits_(edits) {}

    void SendMuted(MutingStep step, int channel, const std::function<void()>& writes) override;
    void Send(PacketPtr frame) override;
    void SendCurrentMuted(MutingStep step, TextFieldErrors* refused) override;

private:
    CPresetTransfers& transfers_;
    IEditCommands& edits_;
};

class CTransferFace final : public ITransferCommands {
public:
    explicit CTransferFace(CPresetTransfers& transfers) : transfers_(transfers) {}

    void SendOutputBlock(int output, TextFieldErrors* refused) override;
    void CopyOutputEq(int from, int to, TextFieldErrors* refused) override;
    void SendPresetToDevice(int preset, bool fromModel, TextFieldErrors* refused) override;
    void SendPresetsToDevice(uint8_t presets, TextFieldErrors* refused) override;
    void LoadDevicePreset(int preset) override;
    void ReadAllPresetsForFile(std::function<void()> whenRead) override;
    void TakeFileMaster(FileMaster master) override;

private:
    CPresetTransfers& transfers_;
};

// What the device has not had, as the window takes the device's data: the
// backlog's, and what its settling of the link left for then.
class CAnswersFace final : public IBacklogAnswers {
public:
    explicit CAnswersFace(CDeviceBacklog& backlog) : backlog_(backlog) {}

    NoteOfLastRun TakeNoteOfLastRun(const std::function<void()>& show) override;
    bool GiveBackMasterAfterData() override;
    void SayWhatTheDeviceIsOwed() override;
    void ForgetWhatWasLeft() override;
    bool DeviceReportsMustWait() const override;

private:
    CDeviceBacklog& backlog_;
};

class CEndFace final : public IProgramEnd {
public:
    CEndFace(CCloseWait& closeWait, CLinkCloser& closer, CDeviceBacklog& backlog)
        : closeWait_(closeWait), closer_(closer), backlog_(backlog) {}

    bool DeliverBeforeClose(const std::function<void()>& pump,
                            const std::function<bool()>& endNow) override;
    void StopExchanges() override;
    void KeepForNextStart() override;

private:
    CCloseWait& closeWait_;
    CLinkCloser& closer_;
    CDeviceBacklog& backlog_;
};
