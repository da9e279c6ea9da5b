// The settling of a new link: which device it reaches, as far as what is
// left (the backlog's, DeviceBacklog.h) is concerned; the questions the
// connection asks about what is left and about masters cut steps left
// muted; and what each answer sends, gives back, holds or forgets, some of
// it once the device's data is in the window.
//
// Over the network nothing a device says proves which unit it is: every
// unit of this kind has the same factory address, and two units with the
// same data look alike. So the program places a step's device alone only
// where no other unit could hold the same, after the link has read what it
// holds (DeviceView.h) and its status:
//   - Its: the device's USB serial number is the note's; or, reporting the
//     note's version, it holds a point of the step's course strictly inside
//     it: past its start, short of its end (a unit that ran the same step
//     whole holds its end, muted by its owner since or not).
//   - Other: another USB serial number, or another version; or it holds
//     neither what the cut device held as the step began nor any part as a
//     frame of the step wrote it, and its master is on: nothing of the step,
//     and no mute, was ever there.
//   - Anywhere between (a unit at the step's start or at its end, some of
//     the step among other data, the cut device changed since by another
//     client among them, other data whose master is off, a note of an
//     earlier version with no course), the user says, in a question that
//     states what the program sees (WhichDeviceQuestion): this device (then
//     as Its), another one (Other for this link: nothing written, the work
//     kept for its own device and asked about again at the next connection
//     that may be it), or drop the step (nothing written, the work and the
//     master it muted forgotten, and said).
// A step never sent to a device (a transfer that found no link) and
// settings changed while offline are the window's own, and go to whichever
// device connects.
//
// On its own device what is left is asked about: YES sends it again (and
// the master its step left muted goes back as the step's own end leaves
// it), NO keeps the device's data, the step's mark ended as a finished
// step's and its master given back as the device had it. A master alone
// goes back unasked there, once the device's data is in. A master is given
// back only where the device's is off as its status reports it at that
// moment: one switched on since stays on. On another device nothing is
// written: what is left goes aside for its own. What a device is owed to
// hear is said once the window shows its data.
//
// The backlog owns it and hands it the parts it uses. UI thread.
#pragma once

#include "link/BacklogNote.h"
#include "link/Leftovers.h"
#include "link/SessionHost.h"
#include "link/TransferUnderWay.h"
#include "model/DataDefine.h"
#include "model/DeviceView.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CChangeEntry;
class CCloseWait;
class CEditFields;
class CHeldSets;
class CLinkEngine;
class CLinkIdentity;
class CNoteKeeper;
class CPresetTransfers;

// What the settling asks of the backlog that owns it.
class ISettlingBacklog {
public:
    // The note of what is left and under way is asked of the keeper.
    virtual void SaveNote() = 0;
    // What is left goes aside for its own device, whole with its data.
    virtual void HoldForItsDevice() = 0;
    // A note's data is the window's, shown.
    virtual void ShowInWindow(const BacklogNote& data) = 0;
    // The window holds the device's data: nothing is left to send.
    virtual void ForgetWhatWasLeft() = 0;
    // What was left before an answer none of whose frames reached the
    // device, and the note on disk then, are so again.
    virtual void TakeBack(const Leftovers& left, const std::optional<std::string>& noteBytes) = 0;

protected:
    ~ISettlingBacklog() = default;
};

// Where a step's device stands to the one this link reaches.
enum class StepPlace {
    Its,   // the device the step was cut on, beyond doubt or at the user's word
    Ask,   // it may be: the user says
    Other, // another device, beyond doubt or at the user's word
};

class CLinkSettling {
public:
    // What the backlog keeps, which the settling reads and changes.
    struct Parts {
        Leftovers& left;
        CHeldSets& held;
        CNoteKeeper& keeper;
        CEditFields& fields;
        ISettlingBacklog& backlog;
    };
    CLinkSettling(CLinkEngine& engine, CLinkIdentity& identity, CChangeEntry& entry,
                  CTransferUnderWay& underWay, CPresetTransfers& transfers, CCloseWait& closeWait,
                  Parts parts)
        : e_(engine), identity_(identity), entry_(entry), underWay_(underWay),
          transfers_(transfers), closeWait_(closeWait), left_(parts.left), held_(parts.held),
          keeper_(parts.keeper), fields_(parts.fields), backlog_(parts.backlog) {}
    CLinkSettling(const CLinkSettling&) = delete;
    CLinkSettling& operator=(const CLinkSettling&) = delete;

    // ---- a new link --------------------------------------------------------------
    // Counted, nothing settled yet: what the last link settled is forgotten.
    void BeginLink();
    // A link without the device's data to settle (a firmware link).
    void NothingToSettle() { settling_ = false; }
    // Whether what the device holds is read before it settles (there is
    // something to settle), and those reads queued (the caller holds the
    // lock; the last tells WM_DEVICE_STATE_READ once answered).
    bool MustReadTheDevice() const;
    void QueueDeviceReads() REQUIRES(g_DeviceLock);
    // Those reads are in: the device is placed from here on.
    void OnDeviceRead();
    // The version of a new link is accepted (and what it holds read): with
    // something to ask about, the host is asked, and the answer applied.
    enum class Settled {
        Go,     // nothing to ask, or answered: the link goes on
        Wait,   // the link went while the user decided, or the program closes
        PutOff, // closed unanswered: nothing written, the note as it was
    };
    Settled AskAndApplyTheAnswer(TextFieldErrors* refused);
    // The device's data is in the window: a master the answer gives back
    // goes back now (true), and what this device is owed to hear (a step
    // given up or dropped, a master given back) is made into words.
    bool AfterTheDevicesData();
    // Once the window shows the device's data, those words are said.
    void SayWhatIsOwed();

    // ---- what the backlog asks ------------------------------------------------------
    // The question is open, or this link has yet to settle.
    bool Asking() const { return asking_; }
    bool Settling() const { return settling_; }
    // A transfer fresh from base: the answer's resend keeps the time and
    // device of what it resends (nullopt: not the answer's).
    std::optional<NoteOrigin> ResentFrom(uint64_t base) const;
    // A transfer's last frame was answered: an answer taken whole is done.
    void OnTransferDelivered();
    // The window holds the device's data, or its factory state: whatever
    // the answer sent has reached the device; nothing more to give back.
    void ForgetTheAnswer();
    void ForgetForFactoryState();
    // The link closed: an answer none of whose frames may have reached the
    // device is taken back (what was left and the note as before it). True
    // when the answer was taken back.
    bool OnLinkClosed();

    // Where this link's device stands to a step's (its course, the device
    // it was cut on), once what the device holds and its status are read.
    StepPlace Place(const StepCourse& course, const NoteOrigin& cutOn) const;

private:
    // A step cut short, as what is left, a held set, a master left muted or
    // a step given up keeps it: the items of one step share its course and
    // its device.
    struct CutStep {
        StepCourse course;
        NoteOrigin origin;
        StepName step;
    };
    StepPlace Place(const CutStep& step) const { return Place(step.course, step.origin); }
    // Where what is left stands (settings changed offline, or a step never
    // sent to a device, are the window's own: Its).
    StepPlace LeftPlace() const;
    // The steps what is left, the held sets and the masters left muted are
    // of, newest first, each once.
    std::vector<CutStep> CutSteps() const;
    // Where nothing this device says settles a step, the user says, step by
    // step (none where one is this device's beyond doubt).
    Settled AskWhichDevice();
    // The device's master as its status reports it now: a question and what
    // its answer does speak of the master of that moment (a remote may
    // switch it while a question is open).
    void ReadMasterNow();
    WhichDeviceQuestion WhichQuestion(const CutStep& step) const;
    // What the answer "This device" leads to for that step on this device.
    WhichDeviceQuestion::Then AfterThis(const CutStep& step) const;
    // The user dropped the step: what is left of it, its held sets, its
    // masters and its word given up are forgotten, and that is said.
    void DropTheStep(const CutStep& step);

    // The master left muted whose step this device is the one of (the
    // latest), -1 for none.
    int MasterOfThisDevice() const;
    // A set held for this device comes back as what is left, and what is
    // left of another device's goes aside for it.
    void BringBackWhatIsHeldHere();
    UnsentQuestion Question(int master) const;
    // The user's answer to the question, asked now; none where the link
    // went meanwhile or the program closes.
    std::optional<QuestionAnswer> AskTheUser(const UnsentQuestion& question);
    // A master alone, on its device: back unasked (where how the device had
    // it before the step is not known, at the user's word).
    Settled MasterAlone(int master);
    void SendLeftovers(TextFieldErrors* refused);
    // The device shows a step that marks these presets under way: the mark
    // ends as a finished step leaves it, and the current data is numbered
    // as no stored preset where the step numbers it.
    void EndMarkUnderWay(uint8_t marks, bool numbersCurrent);
    // The step that left muted the master at index ends here as a finished
    // one ends: its mark, and its master given back once the device's data
    // is in (said, naming the step, where say), where this device's is off.
    void EndCutStepHere(size_t index, bool say,
                        CTransferUnderWay::Ending ending = CTransferUnderWay::Ending::DevicesOwn);
    // What is left holds a step cut short (not a recall), not only edits.
    bool CutStepLeft() const;
    // What this device is owed to hear once its data is in: made into words
    // then, when the window holds the device's names of its memories.
    void Owe(std::function<std::string()> words) { toSay_.push_back(std::move(words)); }

    // An answer of YES while its frames may not have reached the device:
    // what was left before it, and where its frames began.
    struct AnswerUnderWay {
        Leftovers left;
        std::vector<MutedMaster> muted;
        std::optional<std::string> noteBytes; // the note on disk then
        uint64_t from = 0;
    };

    CLinkEngine& e_;
    CLinkIdentity& identity_;
    CChangeEntry& entry_;
    CTransferUnderWay& underWay_;
    CPresetTransfers& transfers_;
    CCloseWait& closeWait_;
    Leftovers& left_;
    CHeldSets& held_;
    CNoteKeeper& keeper_;
    CEditFields& fields_;
    ISettlingBacklog& backlog_;

    unsigned linkNumber_ = 0;
    bool asking_ = false;
    bool settling_ = false;   // this link has yet to settle what was left
    bool deviceRead_ = false; // what the device holds was read on this link
    ViewPrint here_;          // and what it holds then
    std::array<std::string, kStoredPresetCount> hereNames_; // its memories' names then
    bool masterOff_ = false; // its status says its master is off (ReadMasterNow)
    // What the user said of steps on this link: this device's, or another's.
    std::vector<std::pair<CutStep, bool>> said_;
    // After the device's data: a master to give back (and how, and whether
    // to say so), steps given up of this device to tell it, other words.
    bool giveBack_ = false;
    CTransferUnderWay::Ending giveBackEnding_ = CTransferUnderWay::Ending::DevicesOwn;
    std::optional<MutedMaster> givenBack_;
    std::vector<GivenUpStep> toTell_;
    std::vector<std::function<std::string()>> toSay_;
    std::vector<std::string> owedWords_; // made, to be said once the window shows the data
    std::optional<AnswerUnderWay> answer_;
};
