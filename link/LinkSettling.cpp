#include "link/LinkSettling.h"

#include "link/ChangeEntry.h"
#include "link/CloseWait.h"
#include "link/DeviceBacklog.h"
#include "link/LinkEngine.h"
#include "link/LinkIdentity.h"
#include "link/PresetTransfers.h"
#include "link/StepRunners.h"
#include "link/StepWords.h"
#include "model/DataFields.h"
#include "model/DeviceRecords.h"
#include "model/FrameBuilder.h"
#include "model/Globals.h"
#include "model/NameField.h"
#include "model/PresetModel.h"
#include "model/RenameMarks.h"

#include <algorithm>
#include <cstdio>
#include <utility>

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
        // A file's master goes back whole with the file's step.
        return what.master;
    case kRecordSources:
        return what.kind == TransferKind::WholeDevice;
    default:
        return false;
    }
}

// What a cut left is said until the user closes it, and on stderr, where an
// installer's log keeps it.
void SayOwed(CLinkEngine& e, const std::string& text) {
    std::fprintf(stderr, "lumara: %s\n", text.c_str());
    e.Say(text.c_str(), SayCaption::Warning, SayClose::ByUser);
}

// Some point of the course lies beyond its start: a device may show the
// step itself (its frames changed something there).
bool ShowsAnywhere(const StepCourse& course) {
    return course.Known() && !course.changes.empty();
}

// The device of this link, as far as the view read tells, shows a step that
// marks these presets under way.
bool ShowsUnderWay(uint8_t marks) {
    for (int n = 0; n <= kStoredPresetCount; ++n)
        if ((marks & (1u << n)) && g_DeviceRecords.TransferMarkedUnderWay(n)) return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// A new link
// ---------------------------------------------------------------------------

void CLinkSettling::BeginLink() {
    ++linkNumber_;
    deviceRead_ = false;
    here_ = ViewPrint{};
    giveBack_ = false;
    giveBackEnding_ = CTransferUnderWay::Ending::DevicesOwn;
    givenBack_.reset();
    toTell_.clear();
    toSay_.clear();
    switchOn_ = -1;
    const Leftovers& left = backlog_.Left();
    settling_ = left.ToSend() || !underWay_.LeftMuted().empty() ||
                !backlog_.Held().Sets().empty() || !backlog_.Held().GivenUp().empty();
}

bool CLinkSettling::MustReadTheDevice() const {
    return settling_ && !closeWait_.IsClosing();
}

void CLinkSettling::QueueDeviceReads() {
    // What the device holds, into the view alone: the window keeps what was
    // left until the user has answered.
    const auto viewOnly = [this](PacketPtr frame) {
        SendDataPtr packet = ToSendData(std::move(frame));
        if (!packet) return;
        packet->SetViewOnly();
        e_.command.AddPacket(std::move(packet));
    };
    for (int slot = 0; slot <= kStoredPresetCount; ++slot)
        viewOnly(BuildSystemReadPacket(kRecordPresetName, slot));
    for (int record : {kRecordSources, kRecordMaster, kRecordOutputMapA, kRecordOutputMapB,
                       kRecordSourceSetup, kRecordDeviceKept, kRecordPresetSelect})
        viewOnly(BuildSystemReadPacket(record, 0));
    for (int i = 0; i < kMusicInputCount; ++i)
        viewOnly(BuildBlockReadPacket(0, kGroupMusic, i, 1, 1));
    for (int o = 0; o < kOutputCount; ++o)
        viewOnly(BuildBlockReadPacket(0, kGroupOutput, o, 1, 1));
    // The marker (the device's, which NO ends as a finished step's) and the
    // status (whether its master is off) as every connection reads them.
    transfers_.ReadTransferMarker();
    e_.command.AddPacket(e_.model.StatusRequest());
    e_.command.SetAnsweredMessageOfLast(WM_DEVICE_STATE_READ);
}

void CLinkSettling::OnDeviceRead() {
    deviceRead_ = true;
    DeviceLockGuard lock(g_DeviceLock);
    here_ = PrintOf(e_.command.View());
}

StepDevice CLinkSettling::Place(const StepCourse& course, const NoteOrigin& cutOn) const {
    if (identity_.SameSerial(cutOn)) return StepDevice::Its;
    if (identity_.OtherSerial(cutOn)) return StepDevice::Other;
    if (course.Known()) {
        if (!deviceRead_) return StepDevice::Other;
        switch (WhereOnCourse(course, here_)) {
        case CourseHeld::Along:
            return StepDevice::Its;
        case CourseHeld::Start:
            return StepDevice::Start;
        case CourseHeld::Off:
            return StepDevice::Other;
        }
    }
    // No course to place it by (a note of an earlier version, or a step
    // begun before its link had read the device): reached the same way with
    // the same version, it is as a unit at the step's start.
    return identity_.SameDevice(cutOn) ? StepDevice::Start : StepDevice::Other;
}

CLinkSettling::MastersHere CLinkSettling::MastersOnThisDevice() const {
    MastersHere here;
    const std::vector<MutedMaster>& muted = underWay_.LeftMuted();
    if (muted.empty() || !deviceRead_) return here;
    here.statusOff = g_DeviceRecords.Status()[kStatusMasterOnWord] == 0;
    for (size_t i = muted.size(); i-- > 0;) {
        StepDevice place = Place(muted[i].course, muted[i].origin);
        // The device a step went to at the user's word holds a point of its
        // course since: one that holds just that is it, or the cut device
        // with the same data, which nothing tells apart: asked, where its
        // master is off, as a unit at the step's start that has not answered.
        const bool wentHere = muted[i].sentTo.known && muted[i].sentTo == here_;
        if (place == StepDevice::Its && wentHere) place = StepDevice::Start;
        if (place == StepDevice::Its && here.its < 0) here.its = static_cast<int>(i);
        if (place == StepDevice::Start && (!muted[i].startAnswered || wentHere) && here.start < 0)
            here.start = static_cast<int>(i);
    }
    return here;
}

void CLinkSettling::BringBackWhatIsHeldHere() {
    const Leftovers& left = backlog_.Left();
    // What is left stays the one asked about unless it is a step of another
    // device's (settings changed offline go to whichever device connects).
    if (left.ToSend() && (!left.CutStep() || Place(left.course, left.origin) != StepDevice::Other))
        return;
    const std::vector<BacklogNote>& sets = backlog_.Held().Sets();
    int found = -1;
    bool its = false;
    for (size_t i = sets.size(); i-- > 0 && !its;) {
        const StepDevice place = Place(sets[i].course, sets[i].origin);
        if (place == StepDevice::Its ||
            (place == StepDevice::Start && !sets[i].startAnswered && found < 0)) {
            found = static_cast<int>(i);
            its = place == StepDevice::Its;
        }
    }
    if (found < 0) return;
    const BacklogNote set = backlog_.Held().Take(static_cast<size_t>(found));
    // What is left of another device's goes aside for it, with its data.
    if (left.ToSend()) backlog_.HoldForItsDevice();
    backlog_.Left() = LeftoversOf(set);
    backlog_.ShowInWindow(set);
    // Until the user has answered, the poller sends nothing of the window's own.
    e_.model.Requests().Ask(SendRequest::Name, false);
    g_RenameMarks.DataAsLoaded();
    backlog_.SaveNote();
}

// ---------------------------------------------------------------------------
// The question
// ---------------------------------------------------------------------------

bool CLinkSettling::StepAloneToDoAgain() const {
    const Leftovers& left = backlog_.Left();
    return left.cut.step != WindowStep::None && left.cut.storedSlots == 0 && !left.Edits() &&
           left.records.empty() && runners_.Has(left.cut.step);
}

bool CLinkSettling::CutStepLeft() const {
    return backlog_.Left().CutStep();
}

UnsentQuestion CLinkSettling::Question(const MastersHere& masters, StepDevice device) const {
    const Leftovers& left = backlog_.Left();
    const TransferWrites& cut = left.cut;
    const std::vector<MutedMaster>& muted = underWay_.LeftMuted();
    UnsentQuestion q;
    q.toSend = left.ToSend();
    if (cut.kind != TransferKind::Recall) {
        q.cut = cut.kind;
        q.scene = cut.scene;
        q.step = cut.step;
        q.channel = cut.channel;
    }
    if (q.toSend) {
        q.origin = left.stamped ? left.origin : identity_.Now();
    } else if (!muted.empty()) {
        // The step that left this device's master muted (its own, or one it
        // may be the device of).
        const MutedMaster& m = muted[static_cast<size_t>(masters.Own())];
        q.origin = m.origin;
        q.cut = m.step.kind;
        q.scene = m.step.scene;
        q.step = m.step.window;
        q.channel = m.step.channel;
    }
    if (q.toSend && CutStepLeft()) {
        q.device = device == StepDevice::Its     ? UnsentQuestion::Device::Its
                   : device == StepDevice::Other ? UnsentQuestion::Device::Other
                   : left.course.Known()         ? UnsentQuestion::Device::Start
                                                 : UnsentQuestion::Device::NotKnown;
    } else if (q.toSend) {
        // Settings changed while offline are the window's own: a word where
        // the device is reached another way or reports another version.
        q.otherPlace = identity_.OtherPlace(q.origin);
        q.otherVersion = identity_.OtherVersion(q.origin);
    } else {
        q.device = masters.its >= 0 ? UnsentQuestion::Device::Its
                   : muted[static_cast<size_t>(masters.Own())].course.Known()
                       ? UnsentQuestion::Device::Start
                       : UnsentQuestion::Device::NotKnown;
    }
    q.stepHere = q.toSend && CutStepLeft() && device != StepDevice::Its && StepAloneToDoAgain();
    // What each answer switches this device's master to, where it is off:
    // the step's own end (YES) or as its device had it before the step (NO).
    const int said = masters.Own();
    if (said >= 0 && masters.statusOff) {
        const MutedMaster& m = muted[static_cast<size_t>(said)];
        q.master = said == masters.its ? UnsentQuestion::Master::GivenBack
                   : q.toSend          ? UnsentQuestion::Master::MaybeBack
                                       : UnsentQuestion::Master::OffHere;
        q.masterAtYes = m.stepOn;
        q.masterBefore = m.masterOn;
    }
    return q;
}

std::optional<QuestionAnswer> CLinkSettling::AskTheUser(const UnsentQuestion& question) {
    const unsigned link = linkNumber_;
    asking_ = true;
    const QuestionAnswer answer =
        e_.host ? e_.host->AskToSendUnsentChanges(question) : QuestionAnswer::No;
    asking_ = false;
    // The link went while the user decided (another may have come).
    if (!entry_.IsOpen() || link != linkNumber_ || closeWait_.IsClosing()) return std::nullopt;
    // No answer decides nothing: the next connection asks again.
    if (answer == QuestionAnswer::None) settling_ = true;
    return answer;
}

CLinkSettling::Settled CLinkSettling::MasterAlone(const MastersHere& masters) {
    settling_ = false;
    if (masters.its >= 0) {
        const MutedMaster& m = underWay_.LeftMuted()[static_cast<size_t>(masters.its)];
        // The device that shows the step: it ends as a finished one ends and
        // its master goes back once the device's data is in, with words;
        // where how the device had it is not known (a note of an earlier
        // version), only the user's word switches it on.
        if (!(masters.statusOff && m.masterOn < 0 && m.stepOn == 1)) {
            EndCutStepHere(static_cast<size_t>(masters.its), true);
            return Settled::Go;
        }
        const std::optional<QuestionAnswer> answer = AskTheUser(Question(masters, StepDevice::Its));
        if (!answer) return Settled::Wait;
        if (*answer == QuestionAnswer::None) return Settled::PutOff;
        EndCutStepHere(static_cast<size_t>(masters.its), false,
                       *answer == QuestionAnswer::Yes ? CTransferUnderWay::Ending::StepsOwn
                                                      : CTransferUnderWay::Ending::DevicesOwn);
        backlog_.SaveNote();
        return Settled::Go;
    }
    if (masters.start < 0) return Settled::Go;
    // A unit at the step's start: its master is switched only at the user's
    // word, and only where it is off and its step's device had it on.
    const MutedMaster m = underWay_.LeftMuted()[static_cast<size_t>(masters.start)];
    if (!masters.statusOff || m.BackTo() != 1) return Settled::Go;
    const std::optional<QuestionAnswer> answer = AskTheUser(Question(masters, StepDevice::Start));
    if (!answer) return Settled::Wait;
    if (*answer == QuestionAnswer::None) return Settled::PutOff;
    // YES switches it on here; NO leaves it off. Either way a unit at the
    // step's start is not asked again: the step stays for a device that
    // shows it, where one can.
    const std::string owed = StepOwedText(m);
    if (!owed.empty()) toSay_.push_back(owed);
    if (*answer == QuestionAnswer::Yes) switchOn_ = 1;
    AnsweredAtTheStart(static_cast<size_t>(masters.start), false);
    backlog_.SaveNote();
    return Settled::Go;
}

CLinkSettling::Settled CLinkSettling::AskAndApplyTheAnswer(TextFieldErrors* refused) {
    if (closeWait_.IsClosing()) return Settled::Wait;
    BringBackWhatIsHeldHere();
    const MastersHere masters = MastersOnThisDevice();
    // This device's steps given up are told once its data is in.
    toTell_.clear();
    if (deviceRead_)
        for (const GivenUpStep& g : backlog_.Held().GivenUp())
            // One of an earlier version's note, without a course, where the
            // device is reached so and reports that version.
            if (Place(g.course, g.device) == StepDevice::Its ||
                (!g.course.Known() && identity_.SameDevice(g.device)))
                toTell_.push_back(g);
    const Leftovers& left = backlog_.Left();
    if (!left.ToSend()) return MasterAlone(masters);

    const bool step = CutStepLeft();
    const StepDevice device = step ? Place(left.course, left.origin) : StepDevice::Its;
    // The user decides before the device's data replaces the window's.
    const UnsentQuestion question = Question(masters, device);
    const std::optional<QuestionAnswer> asked = AskTheUser(question);
    if (!asked) return Settled::Wait;
    const QuestionAnswer answer = *asked;
    if (answer == QuestionAnswer::None) return Settled::PutOff;
    settling_ = false;

    if (answer == QuestionAnswer::Yes && question.stepHere) {
        // The step alone, again, on this device's own data once that is in
        // the window (AfterTheDevicesData), with the value it switched to on
        // the cut device, whose data the window holds now; nothing else of
        // this device changes. Nothing is written until then.
        StepHere here;
        here.step = left.cut.step;
        here.channel = left.cut.channel;
        here.value = runners_.ValueNow(here.step, here.channel);
        here.master = masters.its;
        here.elsewhere = device == StepDevice::Other ||
                         (device == StepDevice::Start && ShowsAnywhere(left.course));
        if (masters.its < 0 && masters.start >= 0 && masters.statusOff) {
            // A master of the step's start that is off here is left by the
            // step's end as that step's own end leaves it; one that is on
            // here is not this device's: it stays for the cut one.
            here.start = masters.start;
            here.startOn = underWay_.LeftMuted()[static_cast<size_t>(masters.start)].stepOn;
        }
        {
            DeviceLockGuard lock(g_DeviceLock);
            TakeWindowData(here.data, left.cut);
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
        before.left = left;
        before.left.edits = left.Edits();
        before.muted = underWay_.LeftMuted();
        before.noteBytes = backlog_.Keeper().OnDisk();
        before.from = e_.command.NextNumber();
        answer_ = std::move(before);
        backlog_.Keeper().LetTakenNoteGo();
        // Sent here at the user's word: the device the step cut keeps what
        // the cut left, and is told so with its master. So it is where this
        // device holds the step's start: it may be another unit, and the
        // device that shows the step is told.
        const bool elsewhere =
            step && (device == StepDevice::Other ||
                     (device == StepDevice::Start && ShowsAnywhere(left.course)));
        if (elsewhere) MarkSentElsewhere();
        // This device's own muted master goes back as the resend's end leaves
        // it; one of the step's start that is off here too (the resend's own
        // return gives the step's end), which stays for a device that shows
        // the step; on
        // another device the resend mutes and gives back the device's own (a
        // file's master, which goes with the file, aside).
        if (masters.its >= 0) {
            underWay_.Resume(static_cast<size_t>(masters.its));
        } else if (masters.start >= 0 && masters.statusOff) {
            const MutedMaster m = underWay_.LeftMuted()[static_cast<size_t>(masters.start)];
            if (!left.cut.master) g_DeviceRecords.SetMasterOn(m.stepOn);
            AnsweredAtTheStart(static_cast<size_t>(masters.start), elsewhere);
        } else if (device == StepDevice::Other && !left.cut.master && deviceRead_) {
            g_DeviceRecords.SetMasterOn(g_DeviceRecords.Status()[kStatusMasterOnWord] != 0 ? 1 : 0);
        }
        SendLeftovers(refused); // the reads that follow bring them back
        // What this device holds once that is here may be a point of the
        // cut step's course: noted once its last frame is answered.
        wentHere_ = elsewhere;
        // A master the resend does not give back itself goes as a step of
        // its own, as the step's end leaves it.
        underWay_.GiveBackResumed(CTransferUnderWay::Ending::StepsOwn);
        backlog_.SaveNote();
        return Settled::Go;
    }

    // NO: the device's data stays as it is.
    backlog_.Keeper().LetTakenNoteGo();
    if (step) {
        const TransferWrites& cut = left.cut;
        switch (device) {
        case StepDevice::Its:
            // The step ends here as a finished one ends.
            EndMarkUnderWay(MarkedPresets(cut),
                            cut.current || (cut.kind == TransferKind::SceneStore && cut.fromModel));
            break;
        case StepDevice::Start:
            // A unit with the data the cut device held as the step began: it
            // is not asked again, and the step stays for a device that
            // shows it, where one can.
            if (ShowsAnywhere(left.course)) backlog_.HoldForItsDevice(true);
            break;
        case StepDevice::Other:
            // Another device: nothing written here, the step held for its own.
            backlog_.HoldForItsDevice(false);
            break;
        }
    }
    if (masters.its >= 0) {
        EndCutStepHere(static_cast<size_t>(masters.its),
                       question.master != UnsentQuestion::Master::GivenBack);
    } else if (masters.start >= 0 && question.master == UnsentQuestion::Master::MaybeBack) {
        // As the question said: back as the cut device had it before the
        // step; the master stays for a device that shows the step.
        if (underWay_.LeftMuted()[static_cast<size_t>(masters.start)].BackTo() == 1) switchOn_ = 1;
        AnsweredAtTheStart(static_cast<size_t>(masters.start), false);
    }
    backlog_.ForgetWhatWasLeft();
    return Settled::Go;
}

// ---------------------------------------------------------------------------
// What the answers write
// ---------------------------------------------------------------------------

void CLinkSettling::SendLeftovers(TextFieldErrors* refused) {
    Leftovers& left = backlog_.Left();
    TransferWrites send = left.cut;
    const bool edits = left.Edits();
    const std::vector<int> records = left.records;
    bool fieldsOnly = false;
    std::map<int, std::vector<uint8_t>> recordMasks;
    {
        DeviceLockGuard lock(g_DeviceLock);
        if (edits) {
            // Channel edits made without a link live in the model only; data
            // kept as it was goes as it was kept.
            const TextFieldErrors errors = e_.model.WriteAllToImage();
            if (refused) refused->insert(refused->end(), errors.begin(), errors.end());
        }
        backlog_.EditFields().MarkSince(left);
        recordMasks = left.recordMasks;
        const std::vector<uint8_t>& editMask = left.editMask;
        // Settings changed while offline, alone and known field by field, go
        // onto the device's own data: the fields the user changed, and
        // nothing else of the window's.
        fieldsOnly = !left.CutStep() && (!edits || !editMask.empty());
        const std::vector<ItemWrite> items =
            fieldsOnly && edits ? ItemsOfFields(editMask) : std::vector<ItemWrite>{};
        if (!items.empty()) {
            const DeviceView device = e_.command.ViewAfterQueue();
            for (const ItemWrite& item : items) {
                uint8_t* at = ParamImage() + item.offset;
                size_t in = 0;
                const int region = ViewRegionOfImage(item.offset, &in);
                if (region >= 0 && !device.regions[static_cast<size_t>(region)].empty()) {
                    // The device's item, with the fields the user changed.
                    const uint8_t* own = device.regions[static_cast<size_t>(region)].data() + in;
                    std::vector<uint8_t> merged(own, own + kItemSize);
                    OverlayFields(merged.data(), at, kItemSize, editMask, item.offset);
                    std::copy(merged.begin(), merged.end(), at);
                }
                entry_.Send(BuildItemPacket(item.group, item.channel, item.item));
            }
            // Edited, the data is no stored preset unchanged, and "Custom",
            // as a link renames it after an edit.
            const std::vector<uint8_t> number = RecordIn(device, kRecordPresetSelect);
            if (number.empty() || number[0] != 0) {
                g_DeviceRecords.SetCurrentStoredPreset(0);
                entry_.Send(BuildSystemPacket(kRecordPresetSelect, 0));
            }
            (void)StringToField(ParamImage() + kPresetNameOffset, kPresetNameSize, g_CustomName);
            g_RenameMarks.Announce(g_CustomName);
            entry_.Send(BuildSystemPacket(kRecordPresetName, 0));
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
    left = Leftovers{};
    g_UnsentEdits = 0;
    if (!fieldsOnly) {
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
                transfers_.SendPresetToDevice(0, false, refused, true, WindowStep::None,
                                              send.master);
            }
            break;
        }
    }
    DeviceLockGuard lock(g_DeviceLock);
    for (int record : records) {
        if (Carries(send, record)) continue;
        // The device's own record with the fields the user changed, where
        // both are known; else the window's.
        const auto mask = recordMasks.find(record);
        std::vector<uint8_t> own = RecordIn(e_.command.ViewAfterQueue(), record);
        size_t size = 0;
        const uint8_t* window = g_DeviceRecords.Record(record, &size);
        if (mask != recordMasks.end() && window && own.size() == size) {
            OverlayFields(own.data(), window, size, mask->second, 0);
            entry_.Send(BuildRecordPacketOf(record, own));
        } else {
            entry_.Send(BuildSystemPacket(record, 0));
        }
    }
}

void CLinkSettling::EndMarkUnderWay(uint8_t marks, bool numbersCurrent) {
    const int preset = LastMarkedPreset(marks);
    if (preset < 0 || !deviceRead_) return;
    // A device that did not answer the marker's read whole may show the step.
    if (g_DeviceRecords.MarkerKnown() && !ShowsUnderWay(marks)) return;
    // The device's mark of a step under way ends as a finished one leaves it.
    DeviceLockGuard lock(g_DeviceLock);
    g_DeviceRecords.SetTransferMarker(0, preset);
    entry_.Send(BuildSystemPacket(kRecordTransferMarker, 0));
    // A step that numbers the current data itself may have left the number
    // of a stored preset it had not finished writing: the data as the cut
    // left it is no stored preset unchanged.
    if (numbersCurrent) transfers_.QueueNoStoredPreset();
}

void CLinkSettling::EndCutStepHere(size_t index, bool say, CTransferUnderWay::Ending ending) {
    const MutedMaster m = underWay_.LeftMuted()[index];
    // A store numbers the current data as the memory it writes: data with
    // that memory half written is no stored preset unchanged.
    EndMarkUnderWay(m.marks, (m.marks & 1u) != 0 || m.step.kind == TransferKind::SceneStore);
    underWay_.Resume(index);
    giveBack_ = true;
    giveBackEnding_ = ending;
    // A step given up, or done on another device, is told whatever the
    // question said of its master.
    if (say || m.givenUp || m.sentElsewhere) givenBack_ = m;
}

bool CLinkSettling::AnsweredAtTheStart(size_t index, bool sentElsewhere) {
    std::vector<MutedMaster> muted = underWay_.LeftMuted();
    MutedMaster& m = muted[index];
    // A device that holds just what the step's own device was left with
    // answers for it: nothing tells the two apart.
    const bool kept = ShowsAnywhere(m.course) && !(m.sentTo.known && m.sentTo == here_);
    if (kept) {
        m.startAnswered = true;
        m.sentElsewhere = m.sentElsewhere || sentElsewhere;
    } else {
        muted.erase(muted.begin() + static_cast<std::ptrdiff_t>(index));
    }
    underWay_.SetLeftMuted(std::move(muted));
    return kept;
}

void CLinkSettling::SwitchMasterHere(int on) {
    DeviceLockGuard lock(g_DeviceLock);
    std::vector<uint8_t> own = RecordIn(e_.command.ViewAfterQueue(), kRecordMaster);
    g_DeviceRecords.SetMasterOn(on);
    if (own.size() > kMasterOnByte) {
        own[kMasterOnByte] = static_cast<uint8_t>(on);
        entry_.Send(BuildRecordPacketOf(kRecordMaster, own));
    } else {
        entry_.Send(BuildSystemPacket(kRecordMaster, 0));
    }
}

void CLinkSettling::NoteWhereItWent() {
    // Once all the answer changes there is queued: its frames delivered, and
    // the name the poller writes after a step's own items ("Custom") or
    // edits made meanwhile gone too.
    if (!wentHere_ || underWay_.InFlight() || e_.model.IsRenamePending() ||
        e_.model.HasPendingChanges())
        return;
    wentHere_ = false;
    ViewPrint there;
    {
        DeviceLockGuard lock(g_DeviceLock);
        there = PrintOf(e_.command.ViewAfterQueue());
    }
    std::vector<MutedMaster> muted = underWay_.LeftMuted();
    for (MutedMaster& m : muted)
        if (m.sentElsewhere && !m.sentTo.known) m.sentTo = there;
    underWay_.SetLeftMuted(std::move(muted));
    backlog_.SaveNote();
}

void CLinkSettling::MarkSentElsewhere() {
    const Leftovers& left = backlog_.Left();
    std::vector<MutedMaster> muted = underWay_.LeftMuted();
    bool told = false;
    for (MutedMaster& m : muted)
        if (m.course == left.course && SameDeviceAs(m.origin, left.origin))
            told = m.sentElsewhere = true;
    // A store of the window's settings mutes nothing, yet marks its device
    // under way and renames its memory first: that device hears of it at its
    // next connection all the same, where its mark ends as a finished
    // store's, and its master is left as the device has it.
    const TransferWrites& cut = left.cut;
    if (!told && cut.kind == TransferKind::SceneStore && cut.fromModel && left.stamped &&
        left.origin.link != NoteLink::None) {
        MutedMaster m;
        m.masterOn = -1;
        m.stepOn = 0;
        m.origin = left.origin;
        m.marks = MarkedPresets(cut);
        m.step = NameOf(cut);
        m.course = left.course;
        m.sentElsewhere = true;
        muted.push_back(std::move(m));
    }
    underWay_.SetLeftMuted(std::move(muted));
}

// ---------------------------------------------------------------------------
// Once the device's data is in
// ---------------------------------------------------------------------------

bool CLinkSettling::AfterTheDevicesData() {
    if (!entry_.IsOpen()) return false;
    if (!toTell_.empty()) {
        // Each step given up of this device's, told once: taken out before
        // the first is said, as a box runs the window's loop, in which this
        // device may settle again.
        const std::vector<GivenUpStep> told =
            backlog_.Held().TakeGivenUp(std::exchange(toTell_, {}));
        backlog_.SaveNote();
        for (const GivenUpStep& g : told)
            SayOwed(e_, GivenUpText(g.step));
    }
    for (const std::string& words : std::exchange(toSay_, {}))
        SayOwed(e_, words);
    if (const int on = std::exchange(switchOn_, -1); on >= 0) SwitchMasterHere(on);
    DoTheStepHere();
    if (!std::exchange(giveBack_, false)) return false;
    {
        DeviceLockGuard lock(g_DeviceLock);
        underWay_.GiveBackResumed(giveBackEnding_);
    }
    if (const std::optional<MutedMaster> m = std::exchange(givenBack_, std::nullopt))
        SayOwed(e_, MasterGivenBackText(*m));
    return true;
}

void CLinkSettling::DoTheStepHere() {
    const std::optional<StepHere> here = std::exchange(stepHere_, std::nullopt);
    if (!here) return;
    // The answer is this device's from here on: the device the step was cut
    // on keeps what the cut left and hears of it with its master, and the
    // step's note is this device's own step.
    backlog_.Keeper().LetTakenNoteGo();
    // This device's own muted master goes back after the step, as its own
    // step's end leaves it.
    if (here->master >= 0)
        EndCutStepHere(static_cast<size_t>(here->master), false,
                       CTransferUnderWay::Ending::StepsOwn);
    else if (here->start >= 0)
        AnsweredAtTheStart(static_cast<size_t>(here->start), here->elsewhere);
    if (here->startOn >= 0) {
        DeviceLockGuard lock(g_DeviceLock);
        g_DeviceRecords.SetMasterOn(here->startOn);
    }
    if (here->elsewhere) MarkSentElsewhere();
    backlog_.Left() = Leftovers{};
    g_UnsentEdits = 0;
    TextFieldErrors refused;
    runners_.Run(here->step, here->channel, here->value, &refused);
    wentHere_ = here->elsewhere;
    if (!refused.empty() && e_.host) e_.host->SayRefusedTexts(refused);
    backlog_.SaveNote();
}

// ---------------------------------------------------------------------------
// What the backlog asks
// ---------------------------------------------------------------------------

std::optional<NoteOrigin> CLinkSettling::ResentFrom(uint64_t base) const {
    if (answer_ && base == answer_->from) return answer_->left.origin;
    return std::nullopt;
}

void CLinkSettling::OnTransferDelivered() {
    if (underWay_.InFlight()) return;
    // An answer whose transfer the device has taken whole is done; a step
    // done here at the user's word is noted with what this device holds.
    answer_.reset();
    NoteWhereItWent();
}

void CLinkSettling::ForgetTheAnswer() {
    answer_.reset();
}

void CLinkSettling::ForgetForFactoryState() {
    switchOn_ = -1;
    toSay_.clear();
}

bool CLinkSettling::OnLinkClosed() {
    settling_ = false;
    wentHere_ = false;
    if (const std::optional<StepHere> here = std::exchange(stepHere_, std::nullopt)) {
        // YES to a step here, which had not begun: nothing of it reached this
        // device. What was left stays as before the answer, and the window
        // holds the cut device's data again, not this one's half read.
        backlog_.ShowInWindow(here->data);
    }
    const bool reached = !answer_ || e_.command.MayHaveReached(answer_->from);
    if (reached) {
        answer_.reset();
        return false;
    }
    // Nothing of the answer reached the device: all is as before it, the
    // note on disk included, the masters left muted too (one the answer
    // resumed, whose frames never went out, among them as it was).
    underWay_.SetLeftMuted(answer_->muted);
    backlog_.TakeBack(answer_->left, answer_->noteBytes);
    answer_.reset();
    return true;
}
