/*
 * Implements the session's faces as thin forwarders: each call goes straight to the part behind it
 * (the link engine, opener or closer, the preset transfers, the edit senders, the close wait or
 * the backlog) and returns what that part returns. The faces hold only references to those parts,
 * so any lock a call needs and any order of calls are the parts' own. A few calls shape their
 * arguments on the way: a muting step is reduced to its WindowStep, and a whole send from the
 * window says whether the file's master goes with it.
 */
#include "link/SessionFaces.h"

#include "link/CloseWait.h"
#include "link/DeviceBacklog.h"
#include "link/DeviceReports.h"
#include "link/LinkCloser.h"
#include "link/LinkEngine.h"
#include "link/LinkOpener.h"
#include "link/MasterOwner.h"
#include "link/PresetTransfers.h"

#include <optional>
#include <utility>

// ---------------------------------------------------------------------------
// The link
// ---------------------------------------------------------------------------

bool CLinkFace::IsConnected() const {
    return e_.IsConnected();
}

void CLinkFace::FirstConnect() {
    opener_.FirstConnect();
}

bool CLinkFace::ConnectUsb() {
    return opener_.ConnectUsb();
}

bool CLinkFace::ConnectUsbPath(const std::string& path) {
    return opener_.ConnectUsbPath(path);
}

bool CLinkFace::ConnectNetwork(bool quiet) {
    return opener_.NetConnect(quiet);
}

void CLinkFace::ConnectChosenKind() {
    opener_.ConnectDevice();
}

void CLinkFace::Disconnect() {
    closer_.Disconnect();
}

void CLinkFace::ShowConnectionFailure() {
    e_.ShowConnectionFailure();
}

void CLinkFace::AskForStatus() {
    // The status request goes through the engine's command part, not through the opener or closer.
    e_.command.AskForStatus();
}

DeviceStatusTaken CLinkFace::TakeDeviceStatus() {
    // Read from the static reports, through none of the parts this face holds.
    return CDeviceReports::TakeStatus();
}

// ---------------------------------------------------------------------------
// A feature's steps
// ---------------------------------------------------------------------------

void CStepFace::SendMuted(MutingStep step, int channel, const std::function<void()>& writes) {
    // A MutingStep can only be made by Of<...>(), so the WindowStep handed on here is always one
    // declared at compile time, never None.
    transfers_.SendMuted(step.Step(), channel, writes);
}

void CStepFace::Send(PacketPtr frame) {
    edits_.Send(std::move(frame));
}

void CStepFace::SendCurrentMuted(MutingStep step, TextFieldErrors* refused) {
    // The current data (preset 0) as the window holds it (fromModel false), named by the step; the
    // argument that carries the file's master is left at its default here, unlike
    // CTransferFace::SendPresetToDevice.
    transfers_.SendPresetToDevice(0, false, refused, true, step.Step());
}

// ---------------------------------------------------------------------------
// Transfers
// ---------------------------------------------------------------------------

void CTransferFace::SendOutputBlock(int output, TextFieldErrors* refused) {
    transfers_.SendOutputBlock(output, refused);
}

void CTransferFace::CopyOutputEq(int from, int to, TextFieldErrors* refused) {
    transfers_.CopyOutputEq(from, to, refused);
}

// Only preset 0 with fromModel false passes true as the last argument; preset 3, or preset 0 from
// the model, passes false.
void CTransferFace::SendPresetToDevice(int preset, bool fromModel, TextFieldErrors* refused) {
    // The current data sent whole from the window is a preset file's, whose
    // master goes with it.
    transfers_.SendPresetToDevice(preset, fromModel, refused, true, WindowStep::None,
                                  preset == 0 && !fromModel);
}

void CTransferFace::SendPresetsToDevice(uint8_t presets, TextFieldErrors* refused) {
    transfers_.SendPresetsToDevice(presets, refused);
}

void CTransferFace::LoadDevicePreset(int preset) {
    transfers_.LoadDevicePreset(preset);
}

void CTransferFace::ReadAllPresetsForFile(std::function<void()> whenRead) {
    transfers_.ReadAllPresetsForFile(std::move(whenRead));
}

void CTransferFace::TakeFileMaster(FileMaster master) {
    // Where the file holds no master, Bytes() is empty and nothing is loaded; otherwise the
    // record's data and size go to the owner's Load with a LoadKey made here.
    if (const std::optional<MasterRecord> bytes = master.Bytes())
        CMasterOwner::Load(CMasterOwner::LoadKey(), bytes->data(), bytes->size());
}

// ---------------------------------------------------------------------------
// The program's end
// ---------------------------------------------------------------------------

bool CEndFace::DeliverBeforeClose(const std::function<void()>& pump,
                                  const std::function<bool()>& endNow) {
    // The pump and the early-end test are passed through untouched; the result is the close
    // wait's.
    return closeWait_.DeliverBeforeClose(pump, endNow);
}

void CEndFace::StopExchanges() {
    closer_.StopExchanges();
}

void CEndFace::KeepForNextStart() {
    backlog_.KeepForNextStart();
}

// ---------------------------------------------------------------------------
// What the device has not had
// ---------------------------------------------------------------------------

NoteOfLastRun CAnswersFace::TakeNoteOfLastRun(const std::function<void()>& show) {
    return backlog_.TakeNoteOfLastRun(show);
}

bool CAnswersFace::GiveBackMasterAfterData() {
    // Answered by the backlog's settling of the link.
    return backlog_.Settling().AfterTheDevicesData();
}

void CAnswersFace::SayWhatTheDeviceIsOwed() {
    backlog_.Settling().SayWhatIsOwed();
}

void CAnswersFace::ForgetWhatWasLeft() {
    backlog_.ForgetWhatWasLeft();
}

// Const, and a plain forward to the backlog.
bool CAnswersFace::DeviceReportsMustWait() const {
    return backlog_.DeviceReportsMustWait();
}
