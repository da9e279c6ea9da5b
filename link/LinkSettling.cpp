#include "link/LinkSettling.h"

#include "link/ChangeEntry.h"
#include "link/CloseWait.h"
#include "link/EditFields.h"
#include "link/HeldSets.h"
#include "link/LinkEngine.h"
#include "link/LinkIdentity.h"
#include "link/NoteKeeper.h"
#include "link/PresetTransfers.h"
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
    owedWords_.clear();
    deviceRead_ = false;
    here_ = ViewPrint{};
    masterOff_ = false;
    said_.clear();
    giveBack_ = false;
    giveBackEnding_ = CTransferUnderWay::Ending::DevicesOwn;
    givenBack_.reset();
    toTell_.clear();
    toSay_.clear();
    settling_ = left_.ToSend() || !underWay_.LeftMuted().empty() || !held_.Sets().empty() ||
                !held_.GivenUp().empty();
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
    // Every part of the view's table and the records beside it: the names
    // first, then the records by number, then the blocks.
    std::vector<int> records(kViewRecordsAside.begin(), kViewRecordsAside.end());
    for (const ViewPart& part : kViewParts) {
        if (part.read == ViewRead::Name)
            viewOnly(BuildSystemReadPacket(kRecordPresetName, part.index));
        else if (part.read == ViewRead::Record && part.index != kRecordTransferMarker)
            records.push_back(part.index);
    }
    std::sort(records.begin(), records.end());
    for (int record : records)
        viewOnly(BuildSystemReadPacket(record, 0));
    for (const ViewPart& part : kViewParts)
        if (part.read == ViewRead::Block)
            viewOnly(BuildBlockReadPacket(0, part.group, part.index, 1, 1));
    // The marker (the device's, which NO ends as a finished step's) and the
    // status (whether its master is off) as every connection reads them.
    transfers_.ReadTransferMarker();
    e_.command.AddPacket(e_.model.StatusRequest());
    e_.command.SetAnsweredMessageOfLast(WM_DEVICE_STATE_READ);
}

void CLinkSettling::ReadMasterNow() {
    masterOff_ = g_DeviceRecords.Status()[kStatusMasterOnWord] == 0;
}

void CLinkSettling::OnDeviceRead() {
    deviceRead_ = true;
    ReadMasterNow();
    DeviceLockGuard lock(g_DeviceLock);
    const DeviceView& view = e_.command.View();
    here_ = PrintOf(view);
    for (int n = 1; n <= kStoredPresetCount; ++n) {
        const std::vector<uint8_t>& name = view.regions[kViewStoredName + n - 1];
        hereNames_[static_cast<size_t>(n - 1)] = FieldToString(name.data(), name.size());
    }
}

// ---------------------------------------------------------------------------
// Which device it is
// ---------------------------------------------------------------------------

StepPlace CLinkSettling::Place(const StepCourse& course, const NoteOrigin& cutOn) const {
    if (identity_.SameSerial(cutOn)) return StepPlace::Its;
    if (identity_.OtherSerial(cutOn) || identity_.OtherVersion(cutOn)) return StepPlace::Other;
    for (const auto& [step, its] : said_)
        if (step.course == course && SameDeviceAs(step.origin, cutOn))
            return its ? StepPlace::Its : StepPlace::Other;
    if (!deviceRead_) return StepPlace::Other;
    if (!course.Known()) return StepPlace::Ask;
    const CourseShown shown = WhatItShows(course, here_);
    // Under way: a point of the step past its start and short of its end,
    // which only a device the step was cut on holds. Its end is not: a unit
    // that ran the same step whole holds it too, its master switched off
    // since by its owner or not.
    if (shown.point > 0 && !shown.AtEnd(course) && identity_.SameVersion(cutOn))
        return StepPlace::Its;
    // Neither the step's start nor any part as a frame of the step wrote it,
    // its master on: nothing of the step, and no mute, was ever there.
    if (shown.point == 0 && !shown.atStart && shown.written == 0 && !masterOff_)
        return StepPlace::Other;
    return StepPlace::Ask;
}

StepPlace CLinkSettling::LeftPlace() const {
    // A step never sent to a device (it found no link) is the window's own,
    // as settings changed offline are.
    if (!CutStepLeft() || left_.origin.link == NoteLink::None) return StepPlace::Its;
    return Place(left_.course, left_.origin);
}

std::vector<CLinkSettling::CutStep> CLinkSettling::CutSteps() const {
    std::vector<CutStep> steps;
    const auto add = [&steps](CutStep s) {
        for (const CutStep& seen : steps)
            if (seen.course == s.course && SameDeviceAs(seen.origin, s.origin)) return;
        steps.push_back(std::move(s));
    };
    if (left_.ToSend() && CutStepLeft() && left_.origin.link != NoteLink::None)
        add({left_.course, left_.origin, NameOf(left_.cut)});
    for (const MutedMaster& m : underWay_.LeftMuted())
        add({m.course, m.origin, m.step});
    for (const BacklogNote& set : held_.Sets())
        add({set.course, set.origin, {set.cut, set.scene, set.step, set.channel}});
    std::stable_sort(steps.begin(), steps.end(), [](const CutStep& a, const CutStep& b) {
        return a.origin.madeAt > b.origin.madeAt;
    });
    return steps;
}

WhichDeviceQuestion CLinkSettling::WhichQuestion(const CutStep& step) const {
    WhichDeviceQuestion q;
    q.step = step.step;
    q.keptFrom = step.origin;
    q.here = identity_.Now();
    q.here.madeAt = 0;
    q.masterOff = masterOff_;
    // A recall's memory as this device names it, as the words after the
    // answer name it once the device's data is in the window.
    if (step.step.kind == TransferKind::Recall && step.step.scene >= 1 &&
        step.step.scene <= kStoredPresetCount)
        q.memoryName = hereNames_[static_cast<size_t>(step.step.scene - 1)];
    if (step.course.Known()) {
        const CourseShown shown = WhatItShows(step.course, here_);
        q.holds = shown.atStart                          ? WhichDeviceQuestion::Holds::Start
                  : shown.AtEnd(step.course)             ? WhichDeviceQuestion::Holds::End
                  : shown.point > 0 || shown.written > 0 ? WhichDeviceQuestion::Holds::Step
                                                         : WhichDeviceQuestion::Holds::Other;
    }
    q.then = AfterThis(step);
    return q;
}

WhichDeviceQuestion::Then CLinkSettling::AfterThis(const CutStep& step) const {
    const auto ofIt = [&step](const StepCourse& course, const NoteOrigin& origin) {
        return course == step.course && SameDeviceAs(origin, step.origin);
    };
    // Something to send there (the step's own data, or settings changed
    // offline, which go to whichever device connects): the question on it.
    if (left_.ToSend() && (!CutStepLeft() || ofIt(left_.course, left_.origin)))
        return WhichDeviceQuestion::Then::Asked;
    for (const BacklogNote& set : held_.Sets())
        if (ofIt(set.course, set.origin)) return WhichDeviceQuestion::Then::Asked;
    // Its master alone: back unasked where it is off, unless how the device
    // had it before the step is not known and the step's end switches it on.
    for (const MutedMaster& m : underWay_.LeftMuted()) {
        if (!ofIt(m.course, m.origin) || !masterOff_) continue;
        return m.masterOn < 0 && m.stepOn == 1 ? WhichDeviceQuestion::Then::Asked
                                               : WhichDeviceQuestion::Then::MasterBack;
    }
    return WhichDeviceQuestion::Then::Ended;
}

CLinkSettling::Settled CLinkSettling::AskWhichDevice() {
    const std::vector<CutStep> steps = CutSteps();
    // A device that shows itself the one of a step is asked of no other.
    for (const CutStep& s : steps)
        if (Place(s) == StepPlace::Its) return Settled::Go;
    for (const CutStep& s : steps) {
        ReadMasterNow();
        if (Place(s) != StepPlace::Ask) continue;
        const unsigned link = linkNumber_;
        asking_ = true;
        const WhichDevice answer =
            e_.host ? e_.host->AskWhichDevice(WhichQuestion(s)) : WhichDevice::Another;
        asking_ = false;
        if (!entry_.IsOpen() || link != linkNumber_ || closeWait_.IsClosing()) return Settled::Wait;
        ReadMasterNow();
        switch (answer) {
        case WhichDevice::None:
            // No answer decides nothing: the next connection asks again.
            return Settled::PutOff;
        case WhichDevice::This:
            said_.push_back({s, true});
            return Settled::Go;
        case WhichDevice::Another:
            said_.push_back({s, false});
            break;
        case WhichDevice::Drop:
            DropTheStep(s);
            break;
        }
    }
    return Settled::Go;
}

void CLinkSettling::DropTheStep(const CutStep& step) {
    const auto ofIt = [&step](const StepCourse& course, const NoteOrigin& origin) {
        return course == step.course && SameDeviceAs(origin, step.origin);
    };
    if (left_.ToSend() && CutStepLeft() && ofIt(left_.course, left_.origin))
        backlog_.ForgetWhatWasLeft();
    held_.Drop([&](const BacklogNote& set) { return ofIt(set.course, set.origin); });
    std::vector<MutedMaster> muted = underWay_.LeftMuted();
    muted.erase(std::remove_if(muted.begin(), muted.end(),
                               [&](const MutedMaster& m) { return ofIt(m.course, m.origin); }),
                muted.end());
    underWay_.SetLeftMuted(std::move(muted));
    std::vector<GivenUpStep> told;
    for (const GivenUpStep& g : held_.GivenUp())
        if (ofIt(g.course, g.device)) told.push_back(g);
    held_.TakeGivenUp(told);
    Owe([name = step.step] { return DroppedText(name); });
    backlog_.SaveNote();
}

int CLinkSettling::MasterOfThisDevice() const {
    const std::vector<MutedMaster>& muted = underWay_.LeftMuted();
    for (size_t i = muted.size(); i-- > 0;)
        if (Place(muted[i].course, muted[i].origin) == StepPlace::Its) return static_cast<int>(i);
    return -1;
}

void CLinkSettling::BringBackWhatIsHeldHere() {
    // What is left stays the one asked about unless it is a step of another
    // device's (settings changed offline go to whichever device connects).
    if (left_.ToSend() && LeftPlace() == StepPlace::Its) return;
    const std::vector<BacklogNote>& sets = held_.Sets();
    for (size_t i = sets.size(); i-- > 0;) {
        if (Place(sets[i].course, sets[i].origin) != StepPlace::Its) continue;
        const BacklogNote set = held_.Take(i);
        // What is left of another device's goes aside for it, with its data.
        if (left_.ToSend()) backlog_.HoldForItsDevice();
        left_ = LeftoversOf(set);
        backlog_.ShowInWindow(set);
        // Until the user has answered, the poller sends nothing of the window's own.
        e_.model.Requests().Ask(SendRequest::Name, false);
        g_RenameMarks.DataAsLoaded();
        backlog_.SaveNote();
        return;
    }
}

// ---------------------------------------------------------------------------
// The question
// ---------------------------------------------------------------------------

bool CLinkSettling::CutStepLeft() const {
    return left_.CutStep();
}

UnsentQuestion CLinkSettling::Question(int master) const {
    const TransferWrites& cut = left_.cut;
    const std::vector<MutedMaster>& muted = underWay_.LeftMuted();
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
    } else if (master >= 0) {
        // The step that left this device's master muted.
        const MutedMaster& m = muted[static_cast<size_t>(master)];
        q.origin = m.origin;
        q.cut = m.step.kind;
        q.scene = m.step.scene;
        q.step = m.step.window;
        q.channel = m.step.channel;
    }
    if (q.toSend && !CutStepLeft()) {
        // Settings changed while offline are the window's own: a word where
        // the device is reached another way or reports another version.
        q.otherPlace = identity_.OtherPlace(q.origin);
        q.otherVersion = identity_.OtherVersion(q.origin);
        q.fieldsNotKnown = left_.Edits() && !left_.fieldsKnown;
    }
    // What each answer switches this device's master to, where it is off:
    // the step's own end (YES) or as its device had it before the step (NO).
    if (master >= 0 && masterOff_) {
        const MutedMaster& m = muted[static_cast<size_t>(master)];
        q.master = true;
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
    // What the answer does to the master is done to the master of now.
    ReadMasterNow();
    // No answer decides nothing: the next connection asks again.
    if (answer == QuestionAnswer::None) settling_ = true;
    return answer;
}

CLinkSettling::Settled CLinkSettling::MasterAlone(int master) {
    settling_ = false;
    if (master < 0) return Settled::Go;
    ReadMasterNow();
    const MutedMaster& m = underWay_.LeftMuted()[static_cast<size_t>(master)];
    // The device that shows the step: it ends as a finished one ends and
    // its master goes back once the device's data is in, with words; where
    // how the device had it is not known (a note of an earlier version),
    // only the user's word switches it on.
    if (!(masterOff_ && m.masterOn < 0 && m.stepOn == 1)) {
        EndCutStepHere(static_cast<size_t>(master), true);
        return Settled::Go;
    }
    const std::optional<QuestionAnswer> answer = AskTheUser(Question(master));
    if (!answer) return Settled::Wait;
    if (*answer == QuestionAnswer::None) return Settled::PutOff;
    settling_ = false;
    EndCutStepHere(static_cast<size_t>(master), false,
                   *answer == QuestionAnswer::Yes ? CTransferUnderWay::Ending::StepsOwn
                                                  : CTransferUnderWay::Ending::DevicesOwn);
    backlog_.SaveNote();
    return Settled::Go;
}

CLinkSettling::Settled CLinkSettling::AskAndApplyTheAnswer(TextFieldErrors* refused) {
    if (closeWait_.IsClosing()) return Settled::Wait;
    // Where nothing the device says tells, the user says which it is.
    if (deviceRead_) {
        const Settled which = AskWhichDevice();
        if (which != Settled::Go) return which;
    }
    BringBackWhatIsHeldHere();
    const int master = MasterOfThisDevice();
    // This device's steps given up are told once its data is in.
    toTell_.clear();
    for (const GivenUpStep& g : held_.GivenUp())
        if (Place(g.course, g.device) == StepPlace::Its) toTell_.push_back(g);
    if (left_.ToSend() && LeftPlace() != StepPlace::Its) {
        // Another device's step: nothing asked or written here; it goes
        // aside for its own device, and the window takes this one's data.
        backlog_.HoldForItsDevice();
        backlog_.ForgetWhatWasLeft();
    }
    if (!left_.ToSend()) return MasterAlone(master);

    const bool step = CutStepLeft();
    ReadMasterNow();
    // The user decides before the device's data replaces the window's.
    const UnsentQuestion question = Question(master);
    const std::optional<QuestionAnswer> asked = AskTheUser(question);
    if (!asked) return Settled::Wait;
    const QuestionAnswer answer = *asked;
    if (answer == QuestionAnswer::None) return Settled::PutOff;
    settling_ = false;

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
        // This device's own muted master goes back as the resend's end
        // leaves it (a file's master, which goes with the file, aside).
        if (master >= 0) underWay_.Resume(static_cast<size_t>(master));
        SendLeftovers(refused); // the reads that follow bring them back
        // A master the resend does not give back itself goes as a step of
        // its own, as the step's end leaves it.
        underWay_.GiveBackResumed(CTransferUnderWay::Ending::StepsOwn);
        backlog_.SaveNote();
        return Settled::Go;
    }

    // NO: the device's data stays as it is, and the step ends here as a
    // finished one ends.
    keeper_.LetTakenNoteGo();
    if (step) {
        const TransferWrites& cut = left_.cut;
        EndMarkUnderWay(MarkedPresets(cut),
                        cut.current || (cut.kind == TransferKind::SceneStore && cut.fromModel));
    }
    if (master >= 0) EndCutStepHere(static_cast<size_t>(master), !question.master);
    backlog_.ForgetWhatWasLeft();
    return Settled::Go;
}

// ---------------------------------------------------------------------------
// What the answers write
// ---------------------------------------------------------------------------

void CLinkSettling::SendLeftovers(TextFieldErrors* refused) {
    Leftovers& left = left_;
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
        // A note that kept no fields of its edits: what the window holds
        // unlike the device's data is the user's.
        CEditFields::MarkWhatDiffers(e_.command.ViewAfterQueue(), left);
        fields_.MarkSince(left);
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
        const std::vector<uint8_t> held = g_DeviceRecords.Record(record);
        const uint8_t* window = held.empty() ? nullptr : held.data();
        const size_t size = held.size();
        // A record the device's own controls change (the sources, the
        // master, the source setup) goes over what the device holds as it
        // leaves: a remote may turn it while the question is open.
        const bool ownControls = std::find(kViewRecordsAside.begin(), kViewRecordsAside.end(),
                                           record) != kViewRecordsAside.end();
        if (mask != recordMasks.end() && window && ownControls && entry_.IsOpen()) {
            e_.command.QueueOverOwnRecord(record, std::vector<uint8_t>(window, window + size),
                                          mask->second);
            continue;
        }
        std::vector<uint8_t> own = RecordIn(e_.command.ViewAfterQueue(), record);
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
    MutedMaster m = underWay_.LeftMuted()[index];
    // A store numbers the current data as the memory it writes: data with
    // that memory half written is no stored preset unchanged.
    EndMarkUnderWay(m.marks, (m.marks & 1u) != 0 || m.step.kind == TransferKind::SceneStore);
    // A step given up, or done on another device, is told whatever the
    // question said of its master.
    const bool tell = say || m.owed != OwedWord::None;
    if (masterOff_) {
        underWay_.Resume(index);
        giveBack_ = true;
        giveBackEnding_ = ending;
        if (tell) givenBack_ = m;
        return;
    }
    // Switched on since the cut (a remote, the unit's own knob): it stays on.
    std::vector<MutedMaster> muted = underWay_.LeftMuted();
    muted.erase(muted.begin() + static_cast<long>(index));
    underWay_.SetLeftMuted(std::move(muted));
    m.masterOn = -1; // said as left as the device has it
    if (tell) Owe([m] { return MasterGivenBackText(m); });
    backlog_.SaveNote();
}

// ---------------------------------------------------------------------------
// Once the device's data is in
// ---------------------------------------------------------------------------

bool CLinkSettling::AfterTheDevicesData() {
    if (!entry_.IsOpen()) return false;
    // What the answers write goes first: a word said after it (a box the
    // user closes) holds back no frame.
    const bool gaveBack = std::exchange(giveBack_, false);
    if (gaveBack) {
        DeviceLockGuard lock(g_DeviceLock);
        underWay_.GiveBackResumed(giveBackEnding_);
    }
    // Each step given up of this device's, told once: taken out now, as the
    // words that say it are made.
    std::vector<std::string> words;
    if (!toTell_.empty()) {
        for (const GivenUpStep& g : held_.TakeGivenUp(std::exchange(toTell_, {})))
            words.push_back(GivenUpText(g.step));
        backlog_.SaveNote();
    }
    for (const std::function<std::string()>& w : std::exchange(toSay_, {}))
        words.push_back(w());
    if (const std::optional<MutedMaster> m = std::exchange(givenBack_, std::nullopt))
        words.push_back(MasterGivenBackText(*m));
    owedWords_.insert(owedWords_.end(), words.begin(), words.end());
    return gaveBack;
}

void CLinkSettling::SayWhatIsOwed() {
    // Taken out before the first is said: a box runs the window's loop, in
    // which this device may settle again.
    for (const std::string& w : std::exchange(owedWords_, {}))
        SayOwed(e_, w);
}

// ---------------------------------------------------------------------------
// What the backlog asks
// ---------------------------------------------------------------------------

std::optional<NoteOrigin> CLinkSettling::ResentFrom(uint64_t base) const {
    if (answer_ && base == answer_->from) return answer_->left.origin;
    return std::nullopt;
}

void CLinkSettling::OnTransferDelivered() {
    // An answer whose transfer the device has taken whole is done.
    if (!underWay_.InFlight()) answer_.reset();
}

void CLinkSettling::ForgetTheAnswer() {
    answer_.reset();
}

void CLinkSettling::ForgetForFactoryState() {
    toSay_.clear();
}

bool CLinkSettling::OnLinkClosed() {
    settling_ = false;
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
