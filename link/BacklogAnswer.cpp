#include "link/ChangeEntry.h"
#include "link/CloseWait.h"
#include "link/DeviceBacklog.h"
#include "link/LinkEngine.h"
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
#include <utility>

// The backlog's settling of a new link (DeviceBacklog.h): what it reads of
// the device, the question it asks about what is left and about masters cut
// steps left muted, and what YES and NO send, give back or forget, some of
// it once the device's data is in the window.

namespace {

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

// ---------------------------------------------------------------------------
// The question
// ---------------------------------------------------------------------------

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
        here.maybeOn = left_.ToSend() ? m.stepOn : m.BackTo();
        return here;
    }
    if (IsAnswered(answered_, identity_.Now())) return here;
    // One whose device's own is not known goes on as its step's end left it.
    const bool toGoOn = std::any_of(muted.begin(), muted.end(),
                                    [](const MutedMaster& m) { return m.BackTo() == 1; });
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
    // The address and version are the kind's, whatever the step reached (a
    // store leaves no master muted; a load cut before its first frame left
    // nothing anywhere).
    return !LeftShownHere(master);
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
        const int at =
            master.Own() >= 0 ? master.Own() : static_cast<int>(underWay_.LeftMuted().size()) - 1;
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
    givenUpHere_ = heldSets_.AnyGivenUpOf(DeviceOf(identity_.Now()));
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
        answered_.push_back(DeviceOf(identity_.Now()));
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
        here.shownMaster = master.Own();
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
        if (master.Own() >= 0) underWay_.Resume(static_cast<size_t>(master.Own()));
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
// What YES and NO leave for after the device's data
// ---------------------------------------------------------------------------

bool CDeviceBacklog::GiveBackMasterAfterData() {
    if (!entry_.IsOpen()) return false;
    if (const std::optional<StepName> step = std::exchange(masterLeft_, std::nullopt))
        SayOfTheMaster(e_, MasterLeftText(*step));
    if (std::exchange(givenUpHere_, false)) {
        // Each step given up of this device's, told once: taken out before
        // the first is said, as a box runs the window's loop, in which this
        // device may settle again.
        const std::vector<GivenUpStep> told = heldSets_.TakeGivenUpOf(DeviceOf(identity_.Now()));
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
