// The model of one preset: the effect unit, the microphone, the four music
// inputs and the twelve outputs. It loads every channel from a parameter
// block, writes them back into the image, stores itself in the document and
// tells the link worker what to send next (TakeNextPacket). It also holds the
// program's own tables about the outputs and sources (the joint-editing
// groups, the L/R link, the outputs' speaker types with their states and
// groups, the second source) and the lock password.
//
// Threads: the link worker polls under g_DeviceLock; pages change channel
// objects under the same lock (see ModelLock.h). The tables and the password
// are the UI thread's: the worker never reads them.
#pragma once

#include "model/ChannelRoutes.h"
#include "model/DeviceLock.h"
#include "model/EditorState.h"
#include "model/EffectUnit.h"
#include "model/FrameBuilder.h"
#include "model/LinkGroups.h"
#include "model/Notify.h"
#include "model/PacketPoller.h"
#include "model/SendRequests.h"
#include "model/SourceTable.h"
#include "model/SpeakerGroups.h"
#include "model/SpeakerTypes.h"
#include "model/ThreadRole.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CArchive;

// One item the poller has still to send: where it goes and, for a filter,
// the frequency it steps towards and the one the device holds now.
struct PendingChange {
    int group = 0; // kGroupMusic or kGroupOutput
    int channel = 0;
    int item = 0;    // a band's item, or the channel's own item
    int target = 0;  // a filter's frequency; 0 for any other item
    int applied = 0; // the frequency the last frame carried; 0 for any other item
    int sends = 1;   // the frames the poller sends for it from now on
    bool operator==(const PendingChange& o) const {
        return group == o.group && channel == o.channel && item == o.item && target == o.target &&
               applied == o.applied && sends == o.sends;
    }
};

// The link worker polls the model through IPacketPoller.
class CPresetModel : public IPacketPoller {
public:
    // Builds every channel and the output link table, and the tables at
    // their start (ResetTables). Build it while the device is not
    // synchronised, so that nothing is left marked. The editor's state starts
    // afresh, with the source the sources record holds.
    CPresetModel();
    ~CPresetModel() override;
    CPresetModel(const CPresetModel&) = delete;
    CPresetModel& operator=(const CPresetModel&) = delete;

    // g_LinkKey[i] := i, LinkSwitches().active := 1
    // exactly when the link flag in output block 0 of the image is 1.
    void InitLinkTable();

    // The tables as a start leaves them: the outputs' speaker types the
    // start-up ones (kDefaultOutputSpeakerTypes, as InitParamModel's output
    // map), the types' states and groups from them, no left/right pair, the
    // L/R link off, the second source off in the first row. The joint-editing
    // groups and the lock password are left as they are, and so are the
    // channel objects' types.
    void ResetTables();

    // The joint-editing groups of the outputs' link buttons.
    CLinkGroups& LinkGroups() { return linkGroups_.Get(); }
    const CLinkGroups& LinkGroups() const { return linkGroups_.Get(); }
    // The left/right link's switches.
    OutputLinkSwitches& LinkSwitches() { return linkSwitches_.Get(); }
    const OutputLinkSwitches& LinkSwitches() const { return linkSwitches_.Get(); }
    // The outputs' speaker types (as the device's output map gives them),
    // which types the outputs may still take, and the left/right pairs.
    CSpeakerTypes& SpeakerTypes() { return speakerTypes_.Get(); }
    const CSpeakerTypes& SpeakerTypes() const { return speakerTypes_.Get(); }
    // The outputs that drive parts of one speaker position.
    CSpeakerGroups& SpeakerGroups() { return speakerGroups_.Get(); }
    const CSpeakerGroups& SpeakerGroups() const { return speakerGroups_.Get(); }
    // The second source and which ones the active source allows.
    CSourceTable& Sources() { return sources_.Get(); }
    const CSourceTable& Sources() const { return sources_.Get(); }
    // The lock password (6 characters): set by the lock dialog and taken
    // from a locked image; output 0's block carries it to the device and
    // into the files while the data is locked.
    const std::string& LockPassword() const { return lockPassword_.Get(); }
    void SetLockPassword(const std::string& password) { lockPassword_ = password; }
    // Effect unit, microphone, music inputs, outputs. Load a document with
    // LoadOrRestore (Archive.h) to keep the model whole on a damaged one.
    void Serialize(CArchive& ar);
    // Every channel from a 5000-byte parameter block; the effect unit only
    // in mode 0 or 6. Raises no mark.
    void LoadFromImage(const uint8_t* block, int mode);
    // The same from the current image, under the lock.
    void LoadFromCurrentImage(int mode);
    // Every channel's items into the current image; no packet. Returns the
    // new names it refused (effect unit, then music inputs), for the caller
    // to show once it holds no lock.
    TextFieldErrors WriteAllToImage();
    // The send poller: the first request asked (CSendRequests), else the
    // first pending change in the fixed order, packed into the image and
    // turned into its frame, or the status request when nothing is pending.
    // What it returns is taken: the request is withdrawn, the change's mark
    // cleared and a stepping frequency stepped once. Never null.
    PacketPtr TakeNextPacket() override;
    PacketPtr StatusRequest() override;
    // Where the poller says that it renamed the preset "Custom"
    // (WM_PRESET_NAME_CUSTOM): the link engine attaches its endpoint; with
    // none attached it is dropped. Detach leaves another endpoint attached.
    void AttachViewNotify(IViewNotify* view) { view_.Attach(view); }
    void DetachViewNotify(IViewNotify* view) { view_.Detach(view); }
    // What the poller is asked to send before any channel change.
    CSendRequests& Requests() { return requests_; }
    const CSendRequests& Requests() const { return requests_; }
    // Clears every channel's marks (stepping filters still lagging behind)
    // and withdraws the master and sources records: nothing is to be sent.
    void ClearChangeFlags();
    // A link's end, with changes the poller had still to send: they are the
    // window's data without a device. Each stepping frequency takes its value
    // (the next link sends the channel whole, not in steps), every channel
    // goes into the image, and nothing stays marked. Texts the image could
    // not hold are returned, as WriteAllToImage returns them.
    TextFieldErrors TakeChangesIntoImage();
    // A channel change the poller has still to send (a marked item, or a
    // filter still stepping towards its value); takes nothing.
    bool HasPendingChanges() const { return !PendingChanges().empty(); }
    // Those changes in the order the poller sends them; takes nothing.
    std::vector<PendingChange> PendingChanges() const;
    // The poller's next idle pass renames edited data "Custom" and sends the
    // name: an item went out since the last preset load and the device does
    // not hold that name yet.
    bool IsRenamePending() const;

    // Channel i, or null outside its route.
    CMicInput* GetMic(int i) const { return mic_.GetAt(i); }
    CMusicInput* GetMusic(int i) const { return music_.GetAt(i); }
    COutputChannel* GetOut(int i) const { return out_.GetAt(i); }
    CEffectUnit* GetEffect() { return &effect_; }
    CMicRoute& GetMicRoute() { return mic_; }
    CMusicRoute& GetMusicRoute() { return music_; }
    COutputRoute& GetOutRoute() { return out_; }

    // The sum of every channel's change count: moves whenever any equaliser
    // of the preset changes what a graph draws of it.
    std::uint64_t GetChangeCount() const;

    void SetOutputGraphRect(const GraphRect& plotArea);
    void SetMusicGraphRect(const GraphRect& plotArea);

    // The preset name as the poller last read it from the image.
    const std::string& GetName() const { return name_; }

    // What the user is editing and how the pages show it (EditorState.h),
    // kept as long as the model; the UI thread's alone.
    EditorState& Editor() { return editor_.Get(); }
    const EditorState& Editor() const { return editor_.Get(); }

private:
    // Steps of TakeNextPacket, which holds the lock.
    PacketPtr NextNamePacket() REQUIRES(g_DeviceLock);
    PacketPtr NextMusicPacket(CMusicInput& in) REQUIRES(g_DeviceLock);
    PacketPtr NextOutputPacket(COutputChannel& out) REQUIRES(g_DeviceLock);

    // The UI thread's alone, which debug builds check on every touch; before
    // the outputs, which start with its types.
    UiThreadOnly<CSpeakerTypes> speakerTypes_;
    CEffectUnit effect_;
    CMicRoute mic_;
    CMusicRoute music_;
    COutputRoute out_;
    std::string name_;
    CSendRequests requests_;
    // The UI thread's alone, which debug builds check on every touch.
    UiThreadOnly<CLinkGroups> linkGroups_;
    UiThreadOnly<OutputLinkSwitches> linkSwitches_;
    UiThreadOnly<CSpeakerGroups> speakerGroups_;
    UiThreadOnly<CSourceTable> sources_;
    UiThreadOnly<std::string> lockPassword_;
    UiThreadOnly<EditorState> editor_;
    CViewEndpoint view_;
};
