#include "link/DeviceBacklog.h"

#include "link/ChangeEntry.h"
#include "link/CloseWait.h"
#include "link/LinkEngine.h"
#include "link/LinkGlobals.h"
#include "link/PresetTransfers.h"
#include "link/StepWords.h"
#include "model/DeviceRecords.h"
#include "model/DeviceRules.h"
#include "model/FrameBuilder.h"
#include "model/Globals.h"
#include "model/NameField.h"
#include "model/PresetModel.h"
#include "model/RenameMarks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

namespace {

const BiText kNoteNotWrittenText{
    "未完成传输的记录无法写入：如果程序现在中断，下次启动时将不知道设备还缺少哪些数据。\n",
    "The note of unfinished work could not be written: if the program is cut now, the next start "
    "will not know what the device has not had.\n"};

int RecordOf(SendRequest request) {
    switch (request) {
    case SendRequest::MasterRecord:
        return kRecordMaster;
    case SendRequest::SourcesRecord:
        return kRecordSources;
    case SendRequest::Name:
        break;
    }
    return kRecordPresetName;
}

// The preset a step's last marker names (-1: it marks none).
int LastMarkedPreset(uint8_t marks) {
    for (int n = kStoredPresetCount; n >= 0; --n)
        if (marks & (1u << n)) return n;
    return -1;
}

// Records a transfer of this kind carries itself.
bool Carries(const TransferWrites& what, int record) {
    switch (record) {
    case kRecordOutputMapA:
    case kRecordOutputMapB:
        return what.current || what.storedSlots != 0 || what.kind == TransferKind::SceneStore;
    case kRecordMaster:
        // The transfers that mute the outputs send the master back whole.
        return what.kind == TransferKind::WholeDevice || what.kind == TransferKind::PresetLoad;
    case kRecordSources:
        return what.kind == TransferKind::WholeDevice;
    default:
        return false;
    }
}

// The device of this link, its marker read, shows a step that marks these
// presets under way.
bool DeviceShowsUnderWay(uint8_t marks) {
    for (int n = 0; n <= kStoredPresetCount; ++n)
        if ((marks & (1u << n)) && g_DeviceRecords.TransferMarkedUnderWay(n)) return true;
    return false;
}

bool SameDeviceAs(const NoteOrigin& a, const NoteOrigin& b) {
    return a.link == b.link && a.place == b.place && a.serial == b.serial && a.version == b.version;
}

// A device as a note keeps one it answered or gave up: how reached, its version, no time.
NoteOrigin DeviceOf(const NoteOrigin& o) {
    NoteOrigin device = o;
    device.madeAt = 0;
    return device;
}

// Among the devices already asked about a master left muted that was not theirs.
bool IsAnswered(const std::vector<NoteOrigin>& answered, const NoteOrigin& device) {
    return std::any_of(answered.begin(), answered.end(),
                       [&](const NoteOrigin& d) { return SameDeviceAs(d, device); });
}

// What a cut left of the master is said until the user closes it, and on
// stderr, where an installer's log keeps it.
void SayOfTheMaster(CLinkEngine& e, const std::string& text) {
    std::fprintf(stderr, "lumara: %s\n", text.c_str());
    e.Say(text.c_str(), SayCaption::Warning, SayClose::ByUser);
}

} // namespace

std::string NoteNotWrittenText(const std::string& why) {
    return kNoteNotWrittenText.Pick() + why;
}

bool CDeviceBacklog::Leftovers::Edits() const {
    return edits || g_UnsentEdits.load() != 0;
}

bool CDeviceBacklog::Leftovers::ToSend() const {
    return Edits() || !records.empty() || cut.current || cut.storedSlots != 0 ||
           cut.kind == TransferKind::SceneStore;
}

CDeviceBacklog::CDeviceBacklog(CLinkEngine& engine, CLinkIdentity& identity, CChangeEntry& entry,
                               CTransferUnderWay& underWay, CPresetTransfers& transfers,
                               CCloseWait& closeWait, const CStepRunners& runners)
    : e_(engine), identity_(identity), entry_(entry), underWay_(underWay), transfers_(transfers),
      closeWait_(closeWait), runners_(runners),
      // On a writer's thread: the frames a note held go once it is on disk;
      // a note that could not be written is said on the UI thread first.
      keeper_([&engine](uint64_t ticket) { engine.command.Pass(ticket); },
              [&engine] { engine.mainView.Post(WM_NOTE_NOT_KEPT, 0, 0); }) {
    underWay_.Listen([this](uint64_t base, bool fresh,
                            bool readsOnly) { OnTransferBegun(base, fresh, readsOnly); },
                     [this](const TransferWrites& what) {
                         left_.Stamp(identity_.Now());
                         ownSinceTaken_ = true;
                         MergeWrites(left_.cut, what);
                     });
    entry_.Listen([this](const CSendData& frame) { KeepUndelivered(frame); });
    ListenToUnsentEdits(this, [this] { KeepEditsSoon(); });
}

CDeviceBacklog::~CDeviceBacklog() {
    underWay_.Listen({}, {});
    entry_.Listen({});
    ListenToUnsentEdits(this, {});
    keeper_.Stop(e_.timings.noteWaitLimit);
}

// ---------------------------------------------------------------------------
// Changes for the device
// ---------------------------------------------------------------------------

void CDeviceBacklog::AskRecord(SendRequest record, bool wanted) {
    const bool open = entry_.IsOpen();
    e_.model.Requests().Ask(record, wanted && open);
    if (wanted && !open) NoteRecord(RecordOf(record));
}

void CDeviceBacklog::NoteRecord(int record) {
    // Commands and names are nothing the window keeps.
    if (!IsLackedRecord(record)) return;
    left_.Stamp(identity_.Now());
    ownSinceTaken_ = true;
    if (std::find(left_.records.begin(), left_.records.end(), record) == left_.records.end())
        left_.records.push_back(record);
    KeepEditsSoon();
}

void CDeviceBacklog::KeepEditsSoon() {
    if (entry_.IsOpen() || editsToKeep_ || !e_.defer) return;
    editsToKeep_ = true;
    e_.defer(e_.timings.editNoteDelay, [this] {
        editsToKeep_ = false;
        if (!entry_.IsOpen()) SaveNote();
    });
}

void CDeviceBacklog::KeepUndelivered(const CSendData& p) {
    const uint8_t* frame = p.GetData();
    // Reads, the status request, firmware steps, writes to stored presets
    // and a step's muting are no edits of the window's data.
    if (!frame || !IsDataWrite(p) || frame[6] != 0 || p.MutesMaster() || p.RestoresMaster()) return;
    if (frame[7] == kGroupSystem) {
        NoteRecord(frame[8]);
        return;
    }
    left_.Stamp(identity_.Now());
    ownSinceTaken_ = true;
    left_.edits = true;
    KeepEditsSoon();
}

void CDeviceBacklog::KeepQueued() {
    uint64_t index = e_.command.RemovedCount();
    e_.command.ForEachPacket([&](const CSendData& p) {
        // The transfer's own frames go again with it.
        if (!underWay_.Owns(index++)) KeepUndelivered(p);
    });
    if (const std::optional<TransferProgress> t = underWay_.InFlight()) {
        left_.Stamp(transferOrigin_);
        MergeWrites(left_.cut, t->what);
    }
}

void CDeviceBacklog::DropQueue() {
    if (editsOnLink_) {
        KeepQueued();
        underWay_.End();
    }
    e_.command.Clear();
}

// ---------------------------------------------------------------------------
// What is left
// ---------------------------------------------------------------------------

void CDeviceBacklog::OnTransferBegun(uint64_t base, bool fresh, bool readsOnly) {
    // A resend keeps the time and device of what it resends.
    if (fresh) {
        transferOrigin_ = answer_ && base == answer_->from ? answer_->left.origin : identity_.Now();
        gateBegun_ = false;
        diskQuestionYes_ = false;
    }
    SaveNote();
    // Reads change nothing on the device: they go at once. What writes goes
    // once its note is on disk, the mute first; after one bound in all, from
    // the transfer's first step that writes, the window asks whether it goes
    // on without it. Once the user said so, the rest of it waits no more.
    if (readsOnly || diskQuestionYes_) return;
    const auto now = std::chrono::steady_clock::now();
    if (!std::exchange(gateBegun_, true))
        gateEnd_ = now + std::chrono::milliseconds(e_.timings.noteGateLimit);
    const long long left = std::max<long long>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(gateEnd_ - now).count());
    e_.command.HoldFrom(base, keeper_.Asked(), static_cast<int>(left));
}

void CDeviceBacklog::OnTransferDelivered() {
    underWay_.OnDelivered();
    // An answer whose transfer the device has taken whole is done.
    if (answer_ && !underWay_.InFlight()) answer_.reset();
    SaveNote();
}

void CDeviceBacklog::OnLinkClosed() {
    // What the link had not delivered, once per link: a later close finds
    // only what this one left. The poller's marks and asked records are
    // taken and cleared here, in one step, whatever the caller does next.
    if (editsOnLink_) {
        editsOnLink_ = false;
        const bool pending = e_.model.HasPendingChanges();
        if (pending) {
            left_.Stamp(identity_.Now());
            left_.edits = true;
        }
        if (e_.model.Requests().IsAsked(SendRequest::MasterRecord)) NoteRecord(kRecordMaster);
        if (e_.model.Requests().IsAsked(SendRequest::SourcesRecord)) NoteRecord(kRecordSources);
        // The values with the marks: what the user chose goes into the image
        // now (a stepping frequency at its value), whichever way the link ended.
        if (pending) (void)e_.model.TakeChangesIntoImage();
        KeepQueued();
    }
    settling_ = false;
    entry_.Close();
    e_.model.ClearChangeFlags();
    // Nothing waits for the disk any more: what the link held is kept below.
    EndDiskWait();
    underWay_.End();
    if (const std::optional<StepHere> here = std::exchange(stepHere_, std::nullopt)) {
        // YES to a step here, which had not begun: nothing of it reached this
        // device. What was left stays as before the answer, and the window
        // holds the cut device's data again, not this one's half read.
        PutInWindow(here->data);
        e_.model.LoadFromCurrentImage(-1);
        if (show_) show_();
        g_UnsentEdits = 0;
    }
    const bool answerReached = !answer_ || e_.command.MayHaveReached(answer_->from);
    // What the queue held is kept above: it goes with the link.
    e_.command.Clear();
    if (!answerReached) {
        // Nothing of the answer reached the device: all is as before it, the
        // note on disk included; a master its frames muted elsewhere is kept.
        std::vector<MutedMaster> muted = answer_->muted;
        for (const MutedMaster& m : underWay_.LeftMuted())
            if (std::find(muted.begin(), muted.end(), m) == muted.end()) muted.push_back(m);
        underWay_.SetLeftMuted(std::move(muted));
        left_ = answer_->left;
        if (answer_->noteBytes) {
            keeper_.HoldAsTaken(*answer_->noteBytes);
            ownSinceTaken_ = false;
        }
        answer_.reset();
        return;
    }
    answer_.reset();
    SaveNote();
}

void CDeviceBacklog::ForgetWhatWasLeft() {
    // The device's data follows whatever an answer sent: it reached the device.
    answer_.reset();
    left_ = Leftovers{};
    g_UnsentEdits = 0;
    keeper_.LetTakenNoteGo();
    SaveNote();
}

void CDeviceBacklog::ForgetAllForFactoryState() {
    // Nothing of the window's old data may follow the reset to the device:
    // no mark, no request, no rename of edited data.
    g_DeviceSynced = 0;
    e_.model.ClearChangeFlags();
    e_.model.Requests().Ask(SendRequest::Name, false);
    g_RenameMarks.DataAsLoaded();
    left_ = Leftovers{};
    masterLeft_.reset();
    switchOn_ = -1;
    g_UnsentEdits = 0;
    keeper_.LetTakenNoteGo();
    SaveNote();
}

bool CDeviceBacklog::GiveBackMasterAfterData() {
    if (!entry_.IsOpen()) return false;
    if (const std::optional<StepName> step = std::exchange(masterLeft_, std::nullopt))
        SayOfTheMaster(e_, MasterLeftText(*step));
    if (std::exchange(givenUpHere_, false)) {
        // Each step given up of this device's, told once: taken out before
        // the first is said, as a box runs the window's loop, in which this
        // device may settle again.
        const NoteOrigin here = DeviceOf(identity_.Now());
        const auto mine = [&](const GivenUpStep& g) { return SameDeviceAs(g.device, here); };
        std::vector<GivenUpStep> told;
        std::copy_if(givenUp_.begin(), givenUp_.end(), std::back_inserter(told), mine);
        givenUp_.erase(std::remove_if(givenUp_.begin(), givenUp_.end(), mine), givenUp_.end());
        SaveNote();
        for (const GivenUpStep& g : told)
            SayOfTheMaster(e_, GivenUpText(g.step));
    }
    if (const int on = std::exchange(switchOn_, -1); on >= 0) {
        // The user's word, on a device that may be another one: its master
        // goes on; what was left muted elsewhere stays for its own device.
        DeviceLockGuard lock(g_DeviceLock);
        g_DeviceRecords.SetMasterOn(on);
        entry_.Send(BuildSystemPacket(kRecordMaster, 0));
    }
    DoTheStepHere();
    if (!std::exchange(giveBack_, false)) return false;
    {
        DeviceLockGuard lock(g_DeviceLock);
        underWay_.GiveBackResumed(giveBackEnding_);
    }
    if (const std::optional<MutedMaster> m = std::exchange(givenBack_, std::nullopt))
        SayOfTheMaster(e_, MasterGivenBackText(*m));
    return true;
}

// ---------------------------------------------------------------------------
// The next connection
// ---------------------------------------------------------------------------

void CDeviceBacklog::BeginLink(const LinkPlace& place) {
    // What the last link, or the lack of one, left came from there.
    if (left_.ToSend()) left_.Stamp(identity_.Now());
    ++linkNumber_;
    editsOnLink_ = true;
    identity_.Begin(place);
    underWay_.OnLinkBegun();
    stateRead_ = false;
    giveBack_ = false;
    giveBackEnding_ = CTransferUnderWay::Ending::DevicesOwn;
    givenBack_.reset();
    switchOn_ = -1;
    masterLeft_.reset();
    givenUpHere_ = false;
    settling_ = left_.ToSend() || !underWay_.LeftMuted().empty();
    entry_.Open();
    // Until the user has answered, the poller sends nothing of the window's
    // own: not its name, and no rename of the data to "Custom".
    if (left_.ToSend()) {
        e_.model.Requests().Ask(SendRequest::Name, false);
        g_RenameMarks.DataAsLoaded();
    }
}

void CDeviceBacklog::SetLinkVersion(const std::string& version) {
    identity_.SetVersion(version);
    if (!editsOnLink_) return;
    const auto it = std::find_if(held_.begin(), held_.end(), [&](const BacklogNote& set) {
        return identity_.SameDevice(set.origin);
    });
    // What is left of this device's own stays the one asked about.
    if (it == held_.end() ||
        (left_.ToSend() && left_.stamped && identity_.SameDevice(left_.origin)))
        return;
    BacklogNote set = std::move(*it);
    held_.erase(it);
    // What is left of another device's goes aside for it, with its data.
    if (left_.ToSend()) HoldForItsDevice();
    left_ = LeftoversOf(set);
    PutInWindow(set);
    e_.model.LoadFromCurrentImage(-1);
    if (show_) show_();
    g_UnsentEdits = 0;
    settling_ = true;
    // Until the user has answered, the poller sends nothing of the window's own.
    e_.model.Requests().Ask(SendRequest::Name, false);
    g_RenameMarks.DataAsLoaded();
    SaveNote();
}

void CDeviceBacklog::HoldForItsDevice() {
    // Edits made without a link since the data came live in the model only:
    // into the image first. Otherwise the image is the set's as it was
    // kept, byte for byte.
    if (g_UnsentEdits.load() != 0) (void)e_.model.WriteAllToImage();
    // The set is its device's own note: what the note keeps for other
    // devices stays the note's (a reader refuses a set that holds it).
    BacklogNote set = NoteOfState();
    set.muted.clear();
    set.answered.clear();
    set.held.clear();
    set.givenUp.clear();
    left_ = Leftovers{};
    g_UnsentEdits = 0;
    if (set.IsEmpty()) return;
    held_.push_back(std::move(set));
    while (held_.size() > kMostHeldSets)
        GiveUpOldestHeld();
}

void CDeviceBacklog::GiveUpOldestHeld() {
    const BacklogNote set = std::move(held_.front());
    held_.erase(held_.begin());
    const StepName step{set.cut, set.scene, set.step, set.channel};
    // The device's next connection says so: with the master that step left
    // muted there, or, without one, as a step given up of its own.
    std::vector<MutedMaster> muted = underWay_.LeftMuted();
    bool told = false;
    for (MutedMaster& m : muted)
        if (SameDeviceAs(m.origin, set.origin) && m.step == step) told = m.givenUp = true;
    underWay_.SetLeftMuted(std::move(muted));
    if (!told) {
        givenUp_.push_back({DeviceOf(set.origin), step});
        // The oldest word goes past the note's room (its data went before).
        if (givenUp_.size() > kMostGivenUp) givenUp_.erase(givenUp_.begin());
    }
    const std::string text = HeldGivenUpText(set.origin, step);
    std::fprintf(stderr, "lumara: %s\n", text.c_str());
    SayAfterThisCall(text);
}

void CDeviceBacklog::SayAfterThisCall(const std::string& text, std::function<void()> whileShown) {
    ISessionHost* host = e_.host;
    if (text.empty() || !host) return;
    if (e_.defer) {
        e_.defer(0, [this, host, text, whileShown = std::move(whileShown)] {
            if (whileShown) e_.defer(0, whileShown);
            host->Say(text.c_str(), SayCaption::Warning, SayClose::ByUser);
        });
    } else {
        host->Say(text.c_str(), SayCaption::Warning, SayClose::ByUser);
        if (whileShown) whileShown();
    }
}

bool CDeviceBacklog::StepAloneToDoAgain() const {
    const TransferWrites& cut = left_.cut;
    return cut.step != WindowStep::None && cut.storedSlots == 0 && !left_.Edits() &&
           left_.records.empty() && runners_.Has(cut.step);
}

bool CDeviceBacklog::CutStepLeft() const {
    const TransferWrites& cut = left_.cut;
    return (cut.kind != TransferKind::None && cut.kind != TransferKind::Recall) ||
           cut.step != WindowStep::None;
}

void CDeviceBacklog::DoTheStepHere() {
    const std::optional<StepHere> here = std::exchange(stepHere_, std::nullopt);
    if (!here) return;
    // The answer is this device's from here on: the device the step was cut
    // on keeps what the cut left and hears of it with its master, and the
    // step's note is this device's own step.
    keeper_.LetTakenNoteGo();
    // This device's own muted master goes back after the step, as its own
    // step's end leaves it.
    if (here->shownMaster >= 0)
        EndCutStepHere(static_cast<size_t>(here->shownMaster), false,
                       CTransferUnderWay::Ending::StepsOwn, !here->shownMaybe);
    if (here->elsewhere) MarkSentElsewhere();
    left_ = Leftovers{};
    g_UnsentEdits = 0;
    TextFieldErrors refused;
    runners_.Run(here->step, here->channel, here->value, &refused);
    if (!refused.empty() && e_.host) e_.host->SayRefusedTexts(refused);
    SaveNote();
}

void CDeviceBacklog::MarkSentElsewhere() {
    std::vector<MutedMaster> muted = underWay_.LeftMuted();
    bool told = false;
    for (MutedMaster& m : muted)
        if (SameDeviceAs(m.origin, left_.origin)) told = m.sentElsewhere = true;
    // A store of the window's settings mutes nothing, yet marks its device
    // under way and renames its memory first: that device hears of it at its
    // next connection all the same, where its mark ends as a finished
    // store's, and its master is left as the device has it.
    const TransferWrites& cut = left_.cut;
    if (!told && cut.kind == TransferKind::SceneStore && cut.fromModel && left_.stamped &&
        left_.origin.link != NoteLink::None) {
        MutedMaster m;
        m.masterOn = -1;
        m.stepOn = 0;
        m.origin = left_.origin;
        m.marks = MarkedPresets(cut);
        m.step = NameOf(cut);
        m.sentElsewhere = true;
        muted.push_back(std::move(m));
    }
    underWay_.SetLeftMuted(std::move(muted));
}

void CDeviceBacklog::BeginFirmwareLink() {
    editsOnLink_ = false;
    settling_ = false;
}

bool CDeviceBacklog::DeviceReportsMustWait() const {
    return asking_ || (entry_.IsOpen() && (settling_ || left_.ToSend())) ||
           underWay_.InFlight().has_value();
}

CDeviceBacklog::StateToRead CDeviceBacklog::DeviceStateToRead() const {
    StateToRead read;
    if (closeWait_.IsClosing()) return read;
    const std::vector<MutedMaster>& muted = underWay_.LeftMuted();
    // Whether this device is the one a step was cut on: its marker shows it
    // (a step that marks none, by the marker as the step began).
    read.marker = (left_.ToSend() && CutStepLeft()) || !muted.empty();
    // The device's master as the resend begins is what its cut gives back.
    read.status = !muted.empty() || left_.ToSend();
    return read;
}

CDeviceBacklog::MasterHere CDeviceBacklog::MasterOnThisDevice() const {
    MasterHere here;
    const std::vector<MutedMaster>& muted = underWay_.LeftMuted();
    if (muted.empty() || !stateRead_) return here;
    here.shown = underWay_.LeftOnThisDevice();
    here.statusOff = g_DeviceRecords.Status()[kStatusMasterOnWord] == 0;
    if (here.Shown()) {
        const MutedMaster& m = muted[static_cast<size_t>(here.shown)];
        here.onByWordOnly = m.masterOn < 0 && m.stepOn == 1;
        return here;
    }
    here.maybe = underWay_.MaybeOnThisDevice();
    if (here.maybe >= 0) {
        // YES takes this device for the one the step was cut on: a resend's
        // end switches it as the step's own end; alone, it goes back as that
        // device had it (where not known, as the step's end).
        const MutedMaster& m = muted[static_cast<size_t>(here.maybe)];
        here.maybeOn = left_.ToSend() || m.masterOn < 0 ? m.stepOn : m.masterOn;
        return here;
    }
    if (IsAnswered(answered_, identity_.Now())) return here;
    // One whose device's own is not known goes on as its step's end left it.
    const bool toGoOn = std::any_of(muted.begin(), muted.end(), [](const MutedMaster& m) {
        return (m.masterOn < 0 ? m.stepOn : m.masterOn) == 1;
    });
    here.toSwitchOn = toGoOn && here.statusOff;
    return here;
}

bool CDeviceBacklog::LeftShownHere(const MasterHere& master) const {
    if (identity_.SameSerial(left_.origin) || master.Shown()) return true;
    return stateRead_ &&
           MarkerShowsStep(g_DeviceRecords.Marker(), MarkedPresets(left_.cut), std::nullopt);
}

bool CDeviceBacklog::LeftMaybeHere(const MasterHere& master) const {
    if (!left_.ToSend() || !CutStepLeft() || !left_.stamped || !identity_.SameDevice(left_.origin))
        return false;
    return !LeftShownHere(master) && (master.maybe >= 0 || !g_DeviceRecords.MarkerKnown());
}

UnsentQuestion CDeviceBacklog::Question(const MasterHere& master) const {
    const TransferWrites& cut = left_.cut;
    UnsentQuestion q;
    q.toSend = left_.ToSend();
    if (cut.kind != TransferKind::Recall) {
        q.cut = cut.kind;
        q.scene = cut.scene;
        q.step = cut.step;
        q.channel = cut.channel;
    }
    if (q.toSend) {
        q.origin = left_.stamped ? left_.origin : identity_.Now();
    } else if (!underWay_.LeftMuted().empty()) {
        // The step that left this device's master muted, else the latest
        // step that left one muted.
        const int at = master.Shown()      ? master.shown
                       : master.maybe >= 0 ? master.maybe
                                           : static_cast<int>(underWay_.LeftMuted().size()) - 1;
        const MutedMaster& m = underWay_.LeftMuted()[static_cast<size_t>(at)];
        q.origin = m.origin;
        q.cut = m.step.kind;
        q.scene = m.step.scene;
        q.step = m.step.window;
        q.channel = m.step.channel;
    }
    q.otherPlace = identity_.OtherPlace(q.origin);
    q.otherVersion = identity_.OtherVersion(q.origin);
    q.sameKind = q.toSend ? LeftMaybeHere(master) : master.AskMaybe();
    q.stepHere = q.toSend && (q.otherPlace || q.otherVersion || q.sameKind) && StepAloneToDoAgain();
    q.master = master.Shown() && master.statusOff       ? UnsentQuestion::Master::GivenBack
               : master.toSwitchOn || master.AskMaybe() ? UnsentQuestion::Master::OffHere
                                                        : UnsentQuestion::Master::None;
    if (q.master == UnsentQuestion::Master::GivenBack) {
        // What YES (the step's own end) and NO (the device's own) switch it to.
        const MutedMaster& m = underWay_.LeftMuted()[static_cast<size_t>(master.shown)];
        q.masterAtYes = m.stepOn;
        q.masterBefore = m.masterOn;
    }
    return q;
}

void CDeviceBacklog::SendLeftovers(TextFieldErrors* refused) {
    TransferWrites send = left_.cut;
    const bool edits = left_.Edits();
    std::vector<int> records = left_.records;
    {
        DeviceLockGuard lock(g_DeviceLock);
        if (edits) {
            // Channel edits made without a link live in the model only; data
            // kept as it was goes as it was kept.
            const TextFieldErrors errors = e_.model.WriteAllToImage();
            if (refused) refused->insert(refused->end(), errors.begin(), errors.end());
        }
        // Edited data is "Custom", as the poller names it when the same edit
        // reaches the device on a link, also after a cut transfer (whose
        // stored presets keep the names it was sending); so is data a step
        // of the window's own edited (not the lock's reset, a preset load).
        if (edits || (send.kind == TransferKind::None && send.step != WindowStep::None)) {
            (void)StringToField(ParamImage() + kPresetNameOffset, kPresetNameSize, g_CustomName);
            g_RenameMarks.Announce(g_CustomName);
        }
    }
    left_ = Leftovers{};
    g_UnsentEdits = 0;
    switch (send.kind) {
    case TransferKind::WholeDevice:
        // The current preset's name and number end its part of the load.
        transfers_.SendPresetsToDevice(
            static_cast<uint8_t>(send.storedSlots |
                                 (send.current || edits ? kCurrentPresetBit : 0u)),
            refused);
        break;
    case TransferKind::SceneStore:
        // The settings as they were stored, not the model read back from them.
        transfers_.SendPresetToDevice(send.scene, send.fromModel, refused, false);
        if (send.current || edits) transfers_.SendPresetToDevice(0, false, refused);
        break;
    default:
        // The current preset as a preset load sends it.
        if (send.current || edits || send.kind == TransferKind::PresetLoad) {
            send.kind = TransferKind::PresetLoad;
            transfers_.SendPresetToDevice(0, false, refused);
        }
        break;
    }
    DeviceLockGuard lock(g_DeviceLock);
    for (int record : records)
        if (!Carries(send, record)) entry_.Send(BuildSystemPacket(record, 0));
}

void CDeviceBacklog::EndMarkUnderWay(uint8_t marks, bool numbersCurrent) {
    const int preset = LastMarkedPreset(marks);
    if (preset < 0 || !stateRead_) return;
    // A device that did not answer the marker's read whole may show the step.
    if (g_DeviceRecords.MarkerKnown() && !DeviceShowsUnderWay(marks)) return;
    // The device's mark of a step under way ends as a finished one leaves it.
    DeviceLockGuard lock(g_DeviceLock);
    g_DeviceRecords.SetTransferMarker(0, preset);
    entry_.Send(BuildSystemPacket(kRecordTransferMarker, 0));
    // A step that numbers the current data itself may have left the number
    // of a stored preset it had not finished writing: the data as the cut
    // left it is no stored preset unchanged.
    if (numbersCurrent) transfers_.QueueNoStoredPreset();
}

CDeviceBacklog::Settled CDeviceBacklog::AskAndApplyTheAnswer(TextFieldErrors* refused) {
    if (closeWait_.IsClosing()) return Settled::Wait;
    const MasterHere master = MasterOnThisDevice();
    const bool toSend = left_.ToSend();
    // This device's steps given up are told once its data is in.
    givenUpHere_ = std::any_of(givenUp_.begin(), givenUp_.end(), [&](const GivenUpStep& g) {
        return SameDeviceAs(g.device, DeviceOf(identity_.Now()));
    });
    if (!toSend && !master.toSwitchOn && !master.AskOwn() && !master.AskMaybe()) {
        // A master alone, on the device that shows its step: the step ends
        // as a finished one ends and its master goes back once the device's
        // data is in, with words that name it; on any other device nothing
        // is switched.
        if (master.Shown()) EndCutStepHere(static_cast<size_t>(master.shown), true);
        settling_ = false;
        return Settled::Go;
    }
    // The user decides before the device's data replaces the window's.
    const UnsentQuestion question = Question(master);
    // What is left is another device's, as far as the link tells: an answer
    // here acts on this device alone. So does NO where it may be another
    // unit of the same kind; YES there takes it for the one it was cut on.
    const bool elsewhere = toSend && (question.otherPlace || question.otherVersion);
    const unsigned link = linkNumber_;
    asking_ = true;
    const QuestionAnswer answer =
        e_.host ? e_.host->AskToSendUnsentChanges(question) : QuestionAnswer::No;
    asking_ = false;
    // The link went while the user decided (another may have come).
    if (!entry_.IsOpen() || link != linkNumber_ || closeWait_.IsClosing()) return Settled::Wait;
    // No answer decides nothing: the next connection asks again.
    if (answer == QuestionAnswer::None) return Settled::PutOff;
    settling_ = false;
    // A master of another device: this one has its answer; its own stays.
    if (master.toSwitchOn) {
        // Not asked again (the oldest answer goes past the note's room).
        NoteOrigin device = identity_.Now();
        device.madeAt = 0;
        answered_.push_back(std::move(device));
        if (answered_.size() > kMostAnsweredDevices) answered_.erase(answered_.begin());
        if (answer == QuestionAnswer::Yes) switchOn_ = 1;
    }
    if (!toSend) {
        // Only this device's master: which a step elsewhere left muted, or
        // which its own step did, as the user said (the device's own before
        // it not known: NO leaves it off, YES ends it as the step would); or
        // which a step may have left on it, which NO leaves as it is for the
        // device the step was cut on, and YES gives back here as that
        // device had it (its mark, which this device does not show, stays).
        if (master.Shown()) {
            EndCutStepHere(static_cast<size_t>(master.shown), false,
                           answer == QuestionAnswer::Yes ? CTransferUnderWay::Ending::StepsOwn
                                                         : CTransferUnderWay::Ending::DevicesOwn);
        } else if (master.AskMaybe() && answer == QuestionAnswer::Yes) {
            const MutedMaster& m = underWay_.LeftMuted()[static_cast<size_t>(master.maybe)];
            EndCutStepHere(static_cast<size_t>(master.maybe), false,
                           m.masterOn >= 0 ? CTransferUnderWay::Ending::DevicesOwn
                                           : CTransferUnderWay::Ending::StepsOwn,
                           false);
        }
        SaveNote();
        return Settled::Go;
    }
    if (answer == QuestionAnswer::Yes && question.stepHere) {
        // The step alone, again, on this device's own data once that is in
        // the window (GiveBackMasterAfterData), with the value it switched to
        // on the cut device, whose data the window holds now; nothing else
        // of this device changes. Nothing is written until then.
        StepHere here;
        here.step = left_.cut.step;
        here.channel = left_.cut.channel;
        here.value = runners_.ValueNow(here.step, here.channel);
        here.shownMaster = master.Shown() ? master.shown : master.maybe;
        here.shownMaybe = !master.Shown() && master.maybe >= 0;
        here.elsewhere = elsewhere;
        {
            DeviceLockGuard lock(g_DeviceLock);
            TakeWindowData(here.data, left_.cut);
        }
        stepHere_ = std::move(here);
        return Settled::Go;
    }
    if (answer == QuestionAnswer::Yes) {
        // Until a frame of the answer may have reached the device, a link's
        // end takes it back, and the note on disk stays as it is. Its frames
        // follow one another in the queue: the worker polls nothing between.
        DeviceLockGuard lock(g_DeviceLock);
        AnswerUnderWay before;
        before.left = left_;
        before.left.edits = left_.Edits();
        before.muted = underWay_.LeftMuted();
        before.noteBytes = keeper_.OnDisk();
        before.from = e_.command.NextNumber();
        answer_ = std::move(before);
        keeper_.LetTakenNoteGo();
        // Sent here at the user's word: the device the step cut keeps what
        // the cut left, and is told so with its master.
        if (elsewhere) MarkSentElsewhere();
        // This device's own muted master, or the one it may be the device
        // of, goes back as the resend's end leaves it.
        if (master.Shown())
            underWay_.Resume(static_cast<size_t>(master.shown));
        else if (master.maybe >= 0)
            underWay_.Resume(static_cast<size_t>(master.maybe));
        SendLeftovers(refused); // the reads that follow bring them back
        // A master the resend does not give back itself goes as a step of
        // its own, as the step's end leaves it.
        underWay_.GiveBackResumed(CTransferUnderWay::Ending::StepsOwn);
        SaveNote();
        return Settled::Go;
    }
    keeper_.LetTakenNoteGo();
    // The step whose master NO leaves as this device has it, for the words.
    const StepName leftStep = LeftMutedStepOf(left_.origin);
    if (elsewhere || question.sameKind) {
        // NO on a device that may be another one writes nothing there: what
        // is left stays whole for its own device, whose next connection asks
        // again.
        HoldForItsDevice();
    } else {
        // NO on the device the cut transfer marked ends what it left as a
        // finished one ends it.
        const TransferWrites& cut = left_.cut;
        EndMarkUnderWay(MarkedPresets(cut),
                        cut.current || (cut.kind == TransferKind::SceneStore && cut.fromModel));
    }
    // The step that muted this device's master gives it back (the question
    // said so); on a device that may be another one its master is its own,
    // which is said unless the question said so already.
    if (master.Shown())
        EndCutStepHere(static_cast<size_t>(master.shown),
                       question.master != UnsentQuestion::Master::GivenBack);
    else if (!underWay_.LeftMuted().empty() && question.master == UnsentQuestion::Master::None)
        masterLeft_ = leftStep;
    ForgetWhatWasLeft();
    return Settled::Go;
}

void CDeviceBacklog::EndCutStepHere(size_t index, bool say, CTransferUnderWay::Ending ending,
                                    bool endMark) {
    const MutedMaster m = underWay_.LeftMuted()[index];
    // A store numbers the current data as the memory it writes: data with
    // that memory half written is no stored preset unchanged.
    if (endMark)
        EndMarkUnderWay(m.marks, (m.marks & 1u) != 0 || m.step.kind == TransferKind::SceneStore);
    underWay_.Resume(index);
    giveBack_ = true;
    giveBackEnding_ = ending;
    // A step given up, or done on another device, is told whatever the
    // question said of its master.
    if (say || m.givenUp || m.sentElsewhere) givenBack_ = m;
}

StepName CDeviceBacklog::LeftMutedStepOf(const NoteOrigin& device) const {
    const std::vector<MutedMaster>& muted = underWay_.LeftMuted();
    if (muted.empty()) return {};
    const auto it = std::find_if(muted.rbegin(), muted.rend(), [&](const MutedMaster& m) {
        return SameDeviceAs(m.origin, device);
    });
    return (it != muted.rend() ? *it : muted.back()).step;
}

// ---------------------------------------------------------------------------
// Between runs
// ---------------------------------------------------------------------------

void CDeviceBacklog::KeepForNextStart() {
    closeWait_.BeginClosing();
    OnLinkClosed();
    // The program ends once the note is on disk and the keeper has let its
    // place go, within one bound for both.
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(e_.timings.noteWaitLimit);
    keeper_.Flush(e_.timings.noteWaitLimit);
    SayNoteFailure();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    keeper_.Stop(static_cast<int>(std::max<long long>(0, left.count())));
}

bool CDeviceBacklog::FlushNote() {
    return keeper_.Flush(e_.timings.noteWaitLimit);
}

BacklogNote CDeviceBacklog::NoteOfState() const {
    BacklogNote note;
    const std::optional<TransferProgress> t = underWay_.InFlight();
    TransferWrites cut = left_.cut;
    if (t) MergeWrites(cut, t->what);
    note.cut = cut.kind;
    note.scene = cut.scene;
    note.fromModel = cut.fromModel;
    note.step = cut.step;
    note.channel = cut.channel;
    note.current = cut.current || left_.Edits();
    // The user's edits, also after a cut transfer that writes the current
    // preset itself (a resend names them "Custom", as a link does).
    note.edits = left_.Edits() || (note.current && !SendsCurrentItself(note.cut, note.step));
    note.storedSlots = cut.storedSlots;
    note.records = left_.records;
    note.muted = underWay_.NotGivenBack();
    note.held = held_;
    note.givenUp = givenUp_;
    if (note.IsEmpty()) return note;
    note.answered = answered_;
    if (t && !left_.ToSend()) {
        // The data the transfer sends, as it began.
        const BacklogNote& data = underWay_.Data();
        note.image = data.image;
        note.presets = data.presets;
        note.storedNames = data.storedNames;
        note.recordBytes = data.recordBytes;
        note.storedSlots = t->what.storedSlots;
        note.origin = transferOrigin_;
        return note;
    }
    note.origin = left_.stamped ? left_.origin : identity_.Now();
    DeviceLockGuard lock(g_DeviceLock);
    TakeWindowData(note, cut);
    return note;
}

void CDeviceBacklog::SaveNote() {
    // The note of an earlier run stays as it was until it is answered, or
    // this run has something of its own to add.
    if (keeper_.HoldsTakenNote() && (ownSinceTaken_ || g_UnsentEdits.load() != 0))
        keeper_.LetTakenNoteGo();
    // A copy without a place takes one as soon as one is free.
    if (!keeper_.Writes() && !keeper_.HoldsTakenNote()) keeper_.ClaimLate();
    if (!keeper_.Writes()) return;
    KeepWithinTheNotesRoom();
    // Edits made without a link live in the model only: into the image first.
    if (left_.Edits() && !editsOnLink_) (void)e_.model.WriteAllToImage();
    const BacklogNote note = NoteOfState();
    keeper_.Keep(note.IsEmpty() ? std::nullopt : std::optional(EncodeBacklogNote(note)));
}

void CDeviceBacklog::KeepWithinTheNotesRoom() {
    // One more than the program keeps, or a note of a build that keeps more:
    // the oldest go, each given up with the window's word.
    while (held_.size() > kMostHeldSets)
        GiveUpOldestHeld();
    const std::vector<MutedMaster>& left = underWay_.LeftMuted();
    const size_t all = underWay_.NotGivenBack().size();
    if (all > kMostMutedMasters) {
        // The step under way, the newest, is never among them.
        const size_t over = std::min(all - kMostMutedMasters, left.size());
        for (size_t i = 0; i < over; ++i) {
            const std::string text = MasterGivenUpText(left[i]);
            std::fprintf(stderr, "lumara: %s\n", text.c_str());
            SayAfterThisCall(text);
        }
        underWay_.SetLeftMuted({left.begin() + static_cast<long>(over), left.end()});
    }
    // The device answered longest ago is asked again; the step given up
    // longest ago is not told at its device (it was said when given up).
    if (answered_.size() > kMostAnsweredDevices)
        answered_.erase(answered_.begin(),
                        answered_.end() - static_cast<long>(kMostAnsweredDevices));
    if (givenUp_.size() > kMostGivenUp)
        givenUp_.erase(givenUp_.begin(), givenUp_.end() - static_cast<long>(kMostGivenUp));
}

void CDeviceBacklog::SayNoteFailure() {
    uint64_t ticket = 0;
    const std::string why = keeper_.TakeFailure(&ticket);
    if (why.empty()) return;
    if (!e_.host) {
        e_.command.Pass(ticket);
        return;
    }
    tellingFailure_ = true;
    // The frames that waited for the note go once the message is up.
    SayAfterThisCall(NoteNotWrittenText(why), [this, ticket] {
        tellingFailure_ = false;
        e_.command.Pass(ticket);
        // A gate that grew late meanwhile, for a later note, is asked about now.
        if (e_.command.GateLate()) OnDiskWait(true);
    });
}

void CDeviceBacklog::OnDiskWait(bool late) {
    if (!late) {
        EndDiskWait();
        return;
    }
    // Asked once a wait (a question open, or answered NO, keeps it), not
    // while a failed note is being said, nor once the program closes.
    if (diskWait_ || tellingFailure_ || closeWait_.IsClosing() || !e_.command.GateLate()) return;
    diskWait_ = true;
    ISessionHost* host = e_.host;
    if (!host) return;
    host->ShowDiskWait(true);
    const QuestionAnswer answer = host->AskDiskQuestion((e_.timings.noteGateLimit + 999) / 1000);
    // The note reached the disk meanwhile, the link went or the program
    // closes: there is nothing to let go.
    if (answer != QuestionAnswer::Yes || !diskWait_ || closeWait_.IsClosing() ||
        !e_.command.GateLate())
        return;
    std::fprintf(stderr, "lumara: %s\n", DiskQuestionYesText().c_str());
    diskQuestionYes_ = true;
    e_.command.Pass(e_.command.GateMark());
}

void CDeviceBacklog::EndDiskWait() {
    if (!std::exchange(diskWait_, false)) return;
    if (e_.host) e_.host->ShowDiskWait(false);
}

CDeviceBacklog::Leftovers CDeviceBacklog::LeftoversOf(const BacklogNote& note) {
    Leftovers left;
    left.cut = {note.cut,         note.scene, note.fromModel, false,
                note.storedSlots, note.step,  note.channel};
    // What the cut step writes of the current preset is in its kind (a
    // step of the window's own writes the current data too); the user's
    // edits are marked (in a note of an earlier layout, what the step does
    // not write).
    left.cut.current = note.current && (!note.edits || SendsCurrentItself(note.cut, note.step));
    left.edits = note.edits;
    left.records = note.records;
    left.origin = note.origin;
    left.stamped = true;
    return left;
}

void CDeviceBacklog::PutInWindow(const BacklogNote& note) {
    DeviceLockGuard lock(g_DeviceLock);
    if (note.image.size() == kParamBlockSize)
        std::memcpy(ParamImage(), note.image.data(), kParamBlockSize);
    for (int n = 1; n <= kStoredPresetCount; ++n) {
        const std::vector<uint8_t>& p = note.presets[static_cast<size_t>(n - 1)];
        if ((note.storedSlots & (1u << n)) && p.size() == kParamBlockSize)
            std::memcpy(StoredPreset(n), p.data(), kParamBlockSize);
    }
    for (const auto& [slot, name] : note.storedNames)
        std::copy(name.begin(), name.end(), StoredPreset(slot) + kPresetNameOffset);
    for (const auto& [record, bytes] : note.recordBytes)
        g_DeviceRecords.StoreRecord(record, bytes.data(), bytes.size());
    g_StateFlags[kFlagDataLocked] = IsAnyOutputLocked();
}

CDeviceBacklog::NoteOfLastRun CDeviceBacklog::TakeNoteOfLastRun(const std::function<void()>& show) {
    NoteOfLastRun out;
    show_ = show;
    // What the window starts with is nothing the device has missed.
    g_UnsentEdits = 0;
    CNoteKeeper::Found found = keeper_.Start();
    out.said = std::move(found.said);
    if (!found.note) return out;
    const BacklogNote& note = *found.note;
    ownSinceTaken_ = false;
    underWay_.SetLeftMuted(note.muted);
    answered_ = note.answered;
    held_ = note.held;
    givenUp_ = note.givenUp;
    left_ = LeftoversOf(note);
    if (!left_.ToSend()) return out;
    PutInWindow(note);
    if (show) show();
    // What the window's taking of the data marked is no edit of this run.
    g_UnsentEdits = 0;
    out.shown = true;
    return out;
}
