// Which unit a cut step belongs to. Units of one kind share an address and
// a version, and two with the same data look alike: the program decides
// alone only where no other unit could hold the same, and asks the user
// anywhere between. Each row cuts one step on unit X (data of its own, its
// master on) by a kill, lets one unit connect first (X itself, or another,
// as the row says), answers what it is asked, and then connects X, answering
// This and YES to whatever X is asked. Each row is judged by what each unit
// is asked and by the whole memory of each at the end:
//   - beyond doubt X's (the note's USB serial, or a point of the step past
//     its start and short of its end, with X's version): no question of
//     which device, the question on the cut device at once;
//   - beyond doubt another's (another serial, another version, or neither
//     the step's start nor any part as a frame of the step wrote it, with
//     the master on): nothing asked, nothing written there;
//   - anywhere between (a unit at the step's start, master on or off; one
//     that ran the step whole, its master switched off since by its owner
//     or on; some of what the step writes among other data, X changed
//     elsewhere since and its master switched on among them; other data
//     with the master off; a note of an earlier version, which keeps no
//     course): the which-device question, whose answer This repairs that
//     unit (and ends the step, X keeping what the cut left), Another leaves
//     it untouched and X repaired later, Drop leaves every unit as it is
//     with the step said dropped, and none leaves the note byte for byte.
// Every row runs and says its own verdict, whatever an earlier one did; the
// whole runs the rows compare with are made once per step.
#include "features/outputs/core/OutputSteps.h"
#include "link/PresetTransfers.h"
#include "model/ModelLock.h"
#include "tests/link/BacklogFixture.h"
#include "tests/link/ByteDifference.h"
#include "tests/link/LinkPrinters.h"
#include "tests/link/SessionSeam.h"
#include "tests/link/SimFrames.h"
#include "tests/link/UpdateFiles.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

enum class CutKind { Load, Reset, Recall, Store };

const char* KindName(CutKind k) {
    switch (k) {
    case CutKind::Load:
        return "Load";
    case CutKind::Reset:
        return "Reset";
    case CutKind::Recall:
        return "Recall";
    case CutKind::Store:
        break;
    }
    return "Store";
}

void PrintTo(CutKind k, std::ostream* os) {
    *os << KindName(k);
}

// Who connects first after the cut.
enum class First {
    X,                  // X itself, which reports no serial number
    XBySerial,          // X, which reports the note's serial number
    TwinOtherSerial,    // a unit holding X's start, its master off, another serial number
    TwinOtherVersion,   // the same, reporting another version
    TwinMasterOff,      // a unit holding X's start, the same version, no serial
    TwinMasterOn,       // the same, its master on
    RanWholeMasterOff,  // a unit that ran the same step whole, its master switched off since
    RanWholeMasterOn,   // the same, its master on
    OtherDataMasterOff, // factory data, the same version, its master off
    OtherDataMasterOn,  // the same, its master on
};

// What a unit holds at the end.
enum class Ends {
    AsItWas,     // as it started (or as the cut left X)
    Resent,      // the step sent there whole (as run whole on X)
    BackAsItHad, // as the cut left it, its master back as X had it, the step's mark ended
};

const char* const kOtherVersion = "VELK-FV2.00";

// How X stands after the cut, before anyone connects.
enum class XSince {
    AsCut,           // as the cut left it
    ChangedSince,    // its data changed elsewhere, where the step never wrote
    ChangedMasterOn, // that, and its master switched on by another client
    EarlierNote,     // as cut, the note as an earlier version wrote it: no course
};

struct Row {
    const char* name;
    CutKind step;
    bool pastMute; // the cut left X past its mute (a store: past its first frame)
    XSince x;
    First first;           // who connects first
    WhichDevice which;     // the answer at the which-device question
    QuestionAnswer answer; // the answer at the question on the device taken for the cut one
    // What the first unit is asked (which-device, and with what it holds),
    // and what it holds at the end.
    bool asksWhich;
    WhichDeviceQuestion::Holds holds;
    Ends firstEnds;
    // What X is asked at its connection after that (all answered This and
    // YES), and what it holds at the end; none where X came first.
    bool xAsksWhich;
    bool xAsksStep;
    Ends xEnds;
    // X's data named "Custom" as the step begins, as the window names edited
    // data: a unit that ran a Reset EQ whole then holds just its end.
    bool custom = false;
};

using Holds = WhichDeviceQuestion::Holds;
constexpr auto kThis = WhichDevice::This;
constexpr auto kAnother = WhichDevice::Another;
constexpr auto kDrop = WhichDevice::Drop;
constexpr auto kNoWord = WhichDevice::None;
constexpr auto kYes = QuestionAnswer::Yes;
constexpr auto kNo = QuestionAnswer::No;
constexpr auto kCut = XSince::AsCut;
constexpr auto kChanged = XSince::ChangedSince;
constexpr auto kChangedOn = XSince::ChangedMasterOn;
constexpr auto kEarlier = XSince::EarlierNote;

// clang-format off
const Row kRows[] = {
    // A Reset EQ cut at its mute: X holds its start, master off.
    {"XBySerialYes", CutKind::Reset, false, kCut, First::XBySerial, kThis, kYes,
     false, Holds::Start, Ends::Resent, false, false, Ends::AsItWas},
    {"XBySerialNo", CutKind::Reset, false, kCut, First::XBySerial, kThis, kNo,
     false, Holds::Start, Ends::BackAsItHad, false, false, Ends::AsItWas},
    {"TwinOtherSerial", CutKind::Reset, false, kCut, First::TwinOtherSerial, kThis, kYes,
     false, Holds::Start, Ends::AsItWas, false, true, Ends::Resent},
    {"TwinOtherVersion", CutKind::Reset, false, kCut, First::TwinOtherVersion, kThis, kYes,
     false, Holds::Start, Ends::AsItWas, true, true, Ends::Resent},
    {"XAtItsStartThisYes", CutKind::Reset, false, kCut, First::X, kThis, kYes,
     true, Holds::Start, Ends::Resent, false, false, Ends::AsItWas},
    {"XAtItsStartThisNo", CutKind::Reset, false, kCut, First::X, kThis, kNo,
     true, Holds::Start, Ends::BackAsItHad, false, false, Ends::AsItWas},
    {"TwinMasterOffThisYes", CutKind::Reset, false, kCut, First::TwinMasterOff, kThis, kYes,
     true, Holds::Start, Ends::Resent, false, false, Ends::AsItWas},
    {"TwinMasterOffAnother", CutKind::Reset, false, kCut, First::TwinMasterOff, kAnother, kYes,
     true, Holds::Start, Ends::AsItWas, true, true, Ends::Resent},
    {"TwinMasterOffDrop", CutKind::Reset, false, kCut, First::TwinMasterOff, kDrop, kYes,
     true, Holds::Start, Ends::AsItWas, false, false, Ends::AsItWas},
    {"TwinMasterOffNoWord", CutKind::Reset, false, kCut, First::TwinMasterOff, kNoWord, kYes,
     true, Holds::Start, Ends::AsItWas, true, true, Ends::Resent},
    {"TwinMasterOnThisNo", CutKind::Reset, false, kCut, First::TwinMasterOn, kThis, kNo,
     true, Holds::Start, Ends::AsItWas, false, false, Ends::AsItWas},
    {"TwinMasterOnAnother", CutKind::Reset, false, kCut, First::TwinMasterOn, kAnother, kYes,
     true, Holds::Start, Ends::AsItWas, true, true, Ends::Resent},
    // A unit that ran the same Reset EQ whole holds its end (renamed
    // "Custom" after it, as edited data is, or named so already): muted by
    // its owner since, or not, it may be X, and is asked.
    {"RanWholeMasterOffAnother", CutKind::Reset, false, kCut, First::RanWholeMasterOff, kAnother,
     kYes, true, Holds::Step, Ends::AsItWas, true, true, Ends::Resent},
    {"RanWholeMasterOnAnother", CutKind::Reset, false, kCut, First::RanWholeMasterOn, kAnother,
     kYes, true, Holds::Step, Ends::AsItWas, true, true, Ends::Resent},
    {"CustomRanWholeMasterOffAnother", CutKind::Reset, false, kCut, First::RanWholeMasterOff,
     kAnother, kYes, true, Holds::End, Ends::AsItWas, true, true, Ends::Resent, true},
    {"CustomRanWholeMasterOffThisNo", CutKind::Reset, false, kCut, First::RanWholeMasterOff, kThis,
     kNo, true, Holds::End, Ends::BackAsItHad, false, false, Ends::AsItWas, true},
    {"CustomRanWholeMasterOnDrop", CutKind::Reset, false, kCut, First::RanWholeMasterOn, kDrop,
     kYes, true, Holds::End, Ends::AsItWas, false, false, Ends::AsItWas, true},
    // Factory data holds output 3 flat, as the Reset EQ writes it.
    {"OtherDataMasterOffAnother", CutKind::Reset, false, kCut, First::OtherDataMasterOff, kAnother,
     kYes, true, Holds::Step, Ends::AsItWas, true, true, Ends::Resent},
    {"OtherDataMasterOffDrop", CutKind::Reset, false, kCut, First::OtherDataMasterOff, kDrop, kYes,
     true, Holds::Step, Ends::AsItWas, false, false, Ends::AsItWas},
    {"OtherDataMasterOnAnother", CutKind::Reset, false, kCut, First::OtherDataMasterOn, kAnother,
     kYes, true, Holds::Step, Ends::AsItWas, true, true, Ends::Resent},
    {"EarlierNoteOtherDataMasterOnAnother", CutKind::Reset, false, kEarlier,
     First::OtherDataMasterOn, kAnother, kYes, true, Holds::NotKnown, Ends::AsItWas, true, true,
     Ends::Resent},
    // Past its mute: X holds the Reset EQ's one write, its end, its master
    // off, as a unit that ran it whole and was muted since would.
    {"PastMuteYes", CutKind::Reset, true, kCut, First::X, kThis, kYes,
     true, Holds::End, Ends::Resent, false, false, Ends::AsItWas},
    {"PastMuteNo", CutKind::Reset, true, kCut, First::X, kThis, kNo,
     true, Holds::End, Ends::BackAsItHad, false, false, Ends::AsItWas},
    {"CustomPastMuteAnother", CutKind::Reset, true, kCut, First::X, kAnother, kYes,
     true, Holds::End, Ends::AsItWas, false, false, Ends::AsItWas, true},
    {"PastMuteChangedSinceNo", CutKind::Reset, true, kChanged, First::X, kThis, kNo,
     true, Holds::Step, Ends::BackAsItHad, false, false, Ends::AsItWas},
    {"PastMuteChangedMasterOnNo", CutKind::Reset, true, kChangedOn, First::X, kThis, kNo,
     true, Holds::Step, Ends::BackAsItHad, false, false, Ends::AsItWas},
    {"PastMuteOtherDataMasterOff", CutKind::Reset, true, kCut, First::OtherDataMasterOff, kAnother,
     kYes, true, Holds::Step, Ends::AsItWas, true, true, Ends::Resent},

    // A whole-device file: reads first, then its mute; cut in its middle.
    {"PastMuteYes", CutKind::Load, true, kCut, First::X, kThis, kYes,
     false, Holds::Step, Ends::Resent, false, false, Ends::AsItWas},
    {"PastMuteChangedSinceNo", CutKind::Load, true, kChanged, First::X, kThis, kNo,
     true, Holds::Step, Ends::BackAsItHad, false, false, Ends::AsItWas},
    // Changed by another client since, its master switched on there: it
    // still holds what the load wrote, and is asked.
    {"PastMuteChangedMasterOnNo", CutKind::Load, true, kChangedOn, First::X, kThis, kNo,
     true, Holds::Step, Ends::BackAsItHad, false, false, Ends::AsItWas},
    {"PastMuteChangedMasterOnYes", CutKind::Load, true, kChangedOn, First::X, kThis, kYes,
     true, Holds::Step, Ends::Resent, false, false, Ends::AsItWas},
    {"TwinMasterOffThisYes", CutKind::Load, false, kCut, First::TwinMasterOff, kThis, kYes,
     true, Holds::Start, Ends::Resent, false, false, Ends::AsItWas},
    {"RanWholeMasterOffAnother", CutKind::Load, true, kCut, First::RanWholeMasterOff, kAnother,
     kYes, true, Holds::End, Ends::AsItWas, false, true, Ends::Resent},
    {"OtherDataMasterOnAnother", CutKind::Load, true, kCut, First::OtherDataMasterOn, kAnother,
     kYes, true, Holds::Step, Ends::AsItWas, false, true, Ends::Resent},
    {"EarlierNoteXThisNo", CutKind::Load, true, kEarlier, First::X, kThis, kNo,
     true, Holds::NotKnown, Ends::BackAsItHad, false, false, Ends::AsItWas},

    // A recall: its master alone, given back without a further question on
    // its device. Past its mute X holds the recalled memory but for the
    // recall's last frame, a point no other unit holds; one that recalled it
    // whole holds its end.
    {"XBySerial", CutKind::Recall, false, kCut, First::XBySerial, kThis, kYes,
     false, Holds::Start, Ends::BackAsItHad, false, false, Ends::AsItWas},
    {"PastMute", CutKind::Recall, true, kCut, First::X, kThis, kYes,
     false, Holds::Step, Ends::BackAsItHad, false, false, Ends::AsItWas},
    {"TwinMasterOffThis", CutKind::Recall, false, kCut, First::TwinMasterOff, kThis, kYes,
     true, Holds::Start, Ends::BackAsItHad, false, false, Ends::AsItWas},
    {"TwinMasterOffAnother", CutKind::Recall, false, kCut, First::TwinMasterOff, kAnother, kYes,
     true, Holds::Start, Ends::AsItWas, true, false, Ends::BackAsItHad},
    {"TwinMasterOffDrop", CutKind::Recall, false, kCut, First::TwinMasterOff, kDrop, kYes,
     true, Holds::Start, Ends::AsItWas, false, false, Ends::AsItWas},
    {"TwinMasterOnThis", CutKind::Recall, false, kCut, First::TwinMasterOn, kThis, kYes,
     true, Holds::Start, Ends::AsItWas, false, false, Ends::AsItWas},
    {"RanWholeMasterOffAnother", CutKind::Recall, false, kCut, First::RanWholeMasterOff, kAnother,
     kYes, true, Holds::End, Ends::AsItWas, true, false, Ends::BackAsItHad},

    // A store mutes nothing: its master is on, cut or not.
    {"PastItsFirstFrameNo", CutKind::Store, true, kCut, First::X, kThis, kNo,
     false, Holds::Step, Ends::BackAsItHad, false, false, Ends::AsItWas},
    // Its data changed since elsewhere: it still holds what the store wrote,
    // and is asked, not taken for another.
    {"PastItsFirstFrameChangedSinceNo", CutKind::Store, true, kChanged, First::X, kThis, kNo,
     true, Holds::Step, Ends::BackAsItHad, false, false, Ends::AsItWas},
    {"XAtItsStartThisYes", CutKind::Store, false, kCut, First::X, kThis, kYes,
     true, Holds::Start, Ends::Resent, false, false, Ends::AsItWas},
    {"RanWholeMasterOnAnother", CutKind::Store, true, kCut, First::RanWholeMasterOn, kAnother,
     kYes, true, Holds::End, Ends::AsItWas, false, true, Ends::Resent},
    {"OtherDataMasterOn", CutKind::Store, true, kCut, First::OtherDataMasterOn, kThis, kYes,
     false, Holds::Other, Ends::AsItWas, false, true, Ends::Resent},
};
// clang-format on

int MasterOnIn(const sim::DeviceMemory& m) {
    return m.records.at(kRecordMaster)[kMasterOnByte];
}

bool StepMutes(CutKind k) {
    return k != CutKind::Store;
}

// The presets a step marks under way (bit n: preset n, 0 the current data)
// and the last of them, which a finished step's marker names.
uint8_t MarkedBy(CutKind k) {
    switch (k) {
    case CutKind::Load:
        return 0x05;
    case CutKind::Store:
        return 0x08;
    default:
        return 0x00;
    }
}
uint8_t LastMarkedOf(uint8_t marks) {
    uint8_t last = 0;
    for (uint8_t n = 0; n <= kStoredPresetCount; ++n)
        if (marks & (1u << n)) last = n;
    return last;
}

class CutDeviceTest : public DeviceBacklogTest, public ::testing::WithParamInterface<CutKind> {
protected:
    void SetUp() override {
        DeviceBacklogTest::SetUp();
        QuickLinkThatCannotWait();
        // X: data of its own (its name, a band the Reset EQ resets off flat,
        // stored presets unlike the factory's), a store's ended marker, its
        // master on.
        device.SetImageBytes(kPresetNameOffset, {'C', 'a', 'r', ' ', 'X', 0});
        device.SetImageBytes(kOutputBlockOffset + kOutputBlockSize * 2 + 8 * 5 + 2, {0x94, 0x02});
        for (int n = 1; n <= kStoredPresetCount; ++n)
            device.SetStoredPresetBytes(n, kOutputBlockOffset + 2,
                                        {static_cast<uint8_t>(0x10 * n)});
        device.SetRecord(kRecordTransferMarker, Record8({0, 5}));
        baseStart = device.Memory();
    }

    // The step, on the window's data: a file's (a pattern in the current
    // preset and stored preset 2; its master on), the Reset EQ of output 3,
    // memory 4 recalled, or the window's settings stored as memory 3.
    void Step() {
        switch (GetParam()) {
        case CutKind::Load:
            WithDeviceLock([] {
                for (int o = 0; o < kOutputCount; ++o)
                    ParamImage()[kOutputBlockOffset + kOutputBlockSize * o + 2] =
                        static_cast<uint8_t>(0x40 + o);
                std::memset(StoredPreset(2) + kOutputBlockOffset + 2, 0x44, 6);
            });
            LoadMasterOn(1); // as the file brings it
            session->Transfers().SendPresetsToDevice(kCurrentPresetBit | 1u << 2, nullptr);
            return;
        case CutKind::Reset:
            steps::ResetOutputEq(session->Steps(), *data, 2);
            return;
        case CutKind::Recall:
            session->Transfers().LoadDevicePreset(4);
            return;
        case CutKind::Store:
            session->Transfers().SendPresetToDevice(3, true, nullptr);
            return;
        }
    }
    // The frames X takes before the kill: at its mute (each mute has a read
    // of the master record before it), or past it; a file first reads the
    // music blocks of stored preset 2. A store mutes nothing: before its
    // first frame, or after it.
    int Taken(bool pastMute) const {
        switch (GetParam()) {
        case CutKind::Load:
            return kMusicInputCount + (pastMute ? 14 : 2);
        case CutKind::Store:
            return pastMute ? 1 : 0;
        default:
            return pastMute ? 3 : 2;
        }
    }

    // X with the step run to its end by a fresh start: what the rows'
    // "Resent" compares with, and a unit that ran the step whole holds; once
    // per step.
    void RunWholeOnX() {
        for (const auto& [start, whole] : wholes)
            if (start == xStart) {
                xWhole = whole;
                return;
            }
        device.SetMemory(xStart);
        ASSERT_NO_FATAL_FAILURE(StartAfresh());
        Step();
        ASSERT_TRUE(PumpUntil([&] { return !UnderWay().InFlight(); }));
        ASSERT_TRUE(Settled());
        ASSERT_TRUE(PumpUntil([&] { return !NoteKept(); }));
        xWhole = device.Memory();
        wholes.emplace_back(xStart, xWhole);
    }
    // A unit as it comes first.
    sim::DeviceMemory FirstStart(First first) const {
        sim::DeviceMemory u = xStart;
        switch (first) {
        case First::X:
        case First::XBySerial:
            return xCut;
        case First::TwinMasterOn:
            return u;
        case First::RanWholeMasterOff:
        case First::RanWholeMasterOn:
            u = xWhole;
            u.records[kRecordMaster][kMasterOnByte] = first == First::RanWholeMasterOn ? 1 : 0;
            return u;
        case First::TwinOtherSerial:
        case First::TwinOtherVersion:
        case First::TwinMasterOff:
            u.records[kRecordMaster][kMasterOnByte] = 0;
            return u;
        case First::OtherDataMasterOff:
        case First::OtherDataMasterOn: {
            sim::SimDevice factory;
            factory.TurnMasterOn(first == First::OtherDataMasterOn);
            return factory.Memory();
        }
        }
        return u;
    }
    // X as the kill leaves it, the note of the next start on disk (as an
    // earlier version would have written it, without a course, where asked).
    void CutOnX(const Row& row) {
        device.SetMemory(xStart);
        hid.SetSerial(
            "/dev/hidraw3",
            row.first == First::XBySerial || row.first == First::TwinOtherSerial ? "X-0001" : "");
        ASSERT_NO_FATAL_FAILURE(StartAfresh());
        device.CutAfterFrames(Taken(row.pastMute), true);
        Step();
        ASSERT_TRUE(PumpUntil([&] { return device.CutReached(); }));
        xCut = device.Memory();
        SessionSeam(*session).FlushNote();
        if (row.x == XSince::EarlierNote) {
            BacklogNote note;
            ASSERT_EQ(LoadNote(NoteFolder(), &note), NoteRead::Taken);
            note.course = StepCourse{};
            for (MutedMaster& m : note.muted)
                m.course = StepCourse{};
            ASSERT_TRUE(SaveNoteFile(NoteFolder(), note));
        }
        if (row.x == XSince::ChangedSince || row.x == XSince::ChangedMasterOn) {
            // Elsewhere than the step writes: output 8's band, and for a file
            // (which writes every output) the current name.
            if (GetParam() == CutKind::Load)
                xCut.image[kPresetNameOffset + 4] = 'Z';
            else
                xCut.image[kOutputBlockOffset + kOutputBlockSize * 7 + 8 * 2 + 2] ^= 0x11;
        }
        if (row.x == XSince::ChangedMasterOn) xCut.records[kRecordMaster][kMasterOnByte] = 1;
        StartFromTheNote();
        device.CutAfterFrames(-1);
    }
    // The next connection at the USB path, the questions answered so: a
    // question left without an answer ends the link, writing nothing.
    void Connect(WhichDevice which, QuestionAnswer answer) {
        host.whichAnswer = [which](const WhichDeviceQuestion&) { return which; };
        host.answer = [answer] { return answer; };
        const int loads = host.loads;
        ASSERT_TRUE(Seam(*session).Opener().ConnectUsb());
        if (which == WhichDevice::None) {
            // Data taken without the user's word ends the wait too: it never closes then.
            ASSERT_TRUE(PumpUntil([&] {
                return host.loads > loads ||
                       (!host.which.empty() && !session->Link().IsConnected());
            }));
            ASSERT_EQ(host.loads, loads) << "the device's data was taken without the user's word";
            return;
        }
        // The device's data in the window, or the link gone without it,
        // which is said at once.
        ASSERT_TRUE(
            PumpUntil([&] { return host.loads > loads || !session->Link().IsConnected(); }));
        ASSERT_GT(host.loads, loads) << "the link ended before the device's data was shown";
        ASSERT_TRUE(Settled());
    }
    // What a unit holds at the end, as the row says.
    sim::DeviceMemory Expected(Ends ends, const sim::DeviceMemory& start) const {
        sim::DeviceMemory want = start;
        switch (ends) {
        case Ends::AsItWas:
            break;
        case Ends::Resent:
            want = xWhole;
            // Sent again, a step of the window's own goes as a preset load,
            // which marks the current data and ends its mark.
            if (GetParam() == CutKind::Reset) want.records[kRecordTransferMarker] = Record8({0, 0});
            break;
        case Ends::BackAsItHad: {
            want.records[kRecordMaster][kMasterOnByte] = MasterOnIn(xStart);
            const std::vector<uint8_t>& mark = start.records.at(kRecordTransferMarker);
            const uint8_t marks = MarkedBy(GetParam());
            if (mark[0] == 1 && mark[1] <= kStoredPresetCount && (marks & (1u << mark[1]))) {
                want.records[kRecordTransferMarker] = Record8({0, LastMarkedOf(marks)});
                want.records[kRecordPresetSelect] = {0};
            }
            break;
        }
        }
        return want;
    }

    void RunRow(const Row& row);

    sim::DeviceMemory baseStart, xStart, xWhole, xCut;
    // The whole runs made so far, by the memory each began from.
    std::vector<std::pair<sim::DeviceMemory, sim::DeviceMemory>> wholes;
};

void CutDeviceTest::RunRow(const Row& row) {
    xStart = baseStart;
    if (row.custom) {
        device.SetMemory(baseStart);
        device.SetImageBytes(kPresetNameOffset, {'C', 'u', 's', 't', 'o', 'm', 0});
        xStart = device.Memory();
    }
    ASSERT_NO_FATAL_FAILURE(RunWholeOnX());
    ASSERT_NO_FATAL_FAILURE(CutOnX(row));
    const std::vector<uint8_t> noteBefore = ReadFileBytes(NotePath(NoteFolder(), 1));
    // The cut X: its master off where the mute reached it, and the step's own
    // frames past the mute where the row cut there.
    if (StepMutes(GetParam())) {
        ASSERT_EQ(MasterOnIn(xCut), row.x == XSince::ChangedMasterOn ? 1 : 0);
    }
    if (row.x != XSince::ChangedSince && row.x != XSince::ChangedMasterOn) {
        ASSERT_EQ(SameTellingData(xCut, xStart), !row.pastMute);
    }

    // The first unit.
    const sim::DeviceMemory firstStart = FirstStart(row.first);
    device.SetMemory(firstStart);
    device.SetVersion(row.first == First::TwinOtherVersion ? kOtherVersion : "VELK-FV1.00");
    hid.SetSerial("/dev/hidraw3", row.first == First::XBySerial         ? "X-0001"
                                  : row.first == First::TwinOtherSerial ? "U-0002"
                                                                        : "");
    const size_t framesBefore = device.FrameCount();
    ASSERT_NO_FATAL_FAILURE(Connect(row.which, row.answer));
    if (row.asksWhich) {
        ASSERT_EQ(host.which.size(), 1u) << "not asked which device it is";
        const WhichDeviceQuestion& q = host.which[0];
        EXPECT_EQ(q.holds, row.holds);
        EXPECT_EQ(q.masterOff, MasterOnIn(firstStart) == 0);
        EXPECT_EQ(q.here.version, "VELK-FV1.00");
        EXPECT_EQ(q.keptFrom.version, "VELK-FV1.00");
        EXPECT_EQ(q.here.place, "/dev/hidraw3");
    } else {
        EXPECT_TRUE(host.which.empty()) << "asked which device it is, beyond doubt";
    }
    // The question on the unit taken for the cut one: after This, or beyond
    // doubt; never for a recall, whose master goes back alone.
    const bool taken =
        row.asksWhich ? row.which == kThis : row.first == First::X || row.first == First::XBySerial;
    const bool asksStep = taken && GetParam() != CutKind::Recall;
    EXPECT_EQ(host.questions.size(), asksStep ? 1u : 0u);
    if (asksStep && !host.questions.empty()) {
        const UnsentQuestion& q = host.questions[0];
        EXPECT_TRUE(q.toSend);
        EXPECT_EQ(q.master, StepMutes(GetParam()) && MasterOnIn(firstStart) == 0);
    }
    EXPECT_EQ(MemoryDifference(device.Memory(), Expected(row.firstEnds, firstStart)), "");
    if (!taken) {
        // Not taken for the cut one: not a frame written there.
        for (const sim::SeenFrame& f : WithoutStatus(device.SeenSince(framesBefore)))
            EXPECT_EQ(f.command, kCmdRead)
                << "a write of group " << int(f.group) << " channel " << int(f.channel);
    }
    if (row.which == kDrop) {
        EXPECT_THAT(host.said, ::testing::Contains(::testing::HasSubstr("it is dropped")));
    }
    if (row.which == kNoWord) {
        SessionSeam(*session).FlushNote();
        EXPECT_EQ(ByteDifference("the note", ReadFileBytes(NotePath(NoteFolder(), 1)), noteBefore),
                  "");
    }
    if (row.first == First::X || row.first == First::XBySerial) return;

    // X next, whatever it is asked answered This and YES.
    if (session->Link().IsConnected()) {
        ASSERT_NO_FATAL_FAILURE(Disconnect());
    }
    const size_t whichAsked = host.which.size(), asked = host.questions.size();
    device.SetMemory(xCut);
    device.SetVersion("VELK-FV1.00");
    hid.SetSerial("/dev/hidraw3", row.first == First::TwinOtherSerial ? "X-0001" : "");
    ASSERT_NO_FATAL_FAILURE(Connect(kThis, kYes));
    EXPECT_EQ(host.which.size() - whichAsked, row.xAsksWhich ? 1u : 0u);
    EXPECT_EQ(host.questions.size() - asked, row.xAsksStep ? 1u : 0u);
    EXPECT_EQ(MemoryDifference(device.Memory(), Expected(row.xEnds, xCut)), "");
    // Nothing is left for any unit: what is left to write has gone (Settled),
    // and the note, once its last write is through, is gone.
    EXPECT_FALSE(NoteKept()) << "the note still keeps work for some unit";
}

// The failures reported so far in the running test.
int FailuresSoFar() {
    const ::testing::TestResult* result =
        ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int failed = 0;
    for (int i = 0; i < result->total_part_count(); ++i)
        failed += result->GetTestPartResult(i).failed();
    return failed;
}

TEST_P(CutDeviceTest, EachUnitIsAskedAndEndsAsTheRuleSays) {
    // Each row runs whatever the rows before it did, and says its verdict: a
    // wait that ended without its event, or a fatal failure, ends its own
    // row only (each row begins with a fresh start).
    std::vector<std::string> failed;
    int rows = 0;
    for (const Row& row : kRows) {
        if (row.step != GetParam()) continue;
        ++rows;
        const int before = FailuresSoFar();
        {
            SCOPED_TRACE(row.name);
            host = HostDouble{};
            try {
                RunRow(row);
            } catch (const ::testing::AssertionException&) {
                // Reported already; the next row goes on.
            }
        }
        const bool passed = FailuresSoFar() == before;
        std::printf("[ %s ] %s %s\n", passed ? "ROW OK    " : "ROW FAILED", KindName(GetParam()),
                    row.name);
        if (!passed) failed.push_back(row.name);
    }
    EXPECT_THAT(failed, ::testing::IsEmpty()) << failed.size() << " of " << rows << " rows failed";
}

INSTANTIATE_TEST_SUITE_P(EachStep, CutDeviceTest,
                         ::testing::Values(CutKind::Load, CutKind::Reset, CutKind::Recall,
                                           CutKind::Store),
                         [](const ::testing::TestParamInfo<CutKind>& info) {
                             return std::string(KindName(info.param));
                         });

} // namespace
namespace {

// Ten units of the kind at one place (the USB path, no serial number), each
// with data of its own and its master on: a whole-device file's load cut on
// each in turn after its mute and its first marker. The next unit, another
// beyond doubt (other data, its master on), is asked nothing: what was cut
// goes aside for its own unit; past the room the oldest sets are given up,
// each said. Each unit whose set was given up shows its load under way, its
// master off: at its next connection it is told, in a box and on stderr,
// and gets its master back, whatever its place says.
class GivenUpAtOnePlaceTest : public DeviceBacklogTest {
protected:
    void SetUp() override {
        DeviceBacklogTest::SetUp();
        QuickLinkThatCannotWait();
        for (int k = 0; k < kUnits; ++k) {
            sim::SimDevice unit;
            unit.SetImageBytes(kPresetNameOffset,
                               {'U', 'n', 'i', 't', ' ', static_cast<uint8_t>('0' + k), 0});
            units.push_back(unit.Memory());
        }
    }
    // Unit k at the place, the question (if any) answered so; what it holds
    // afterwards kept for it.
    void At(int k, QuestionAnswer answer) {
        device.SetMemory(units[static_cast<size_t>(k)]);
        host.answer = [answer] { return answer; };
        const int loads = host.loads;
        ASSERT_TRUE(Seam(*session).Opener().ConnectUsb());
        ASSERT_TRUE(PumpUntil([&] { return host.loads > loads; }));
        ASSERT_TRUE(Settled());
    }
    void Leave(int k) {
        units[static_cast<size_t>(k)] = device.Memory();
        if (session->Link().IsConnected()) {
            ASSERT_NO_FATAL_FAILURE(Disconnect());
        }
    }
    // A file's load cut on unit k after its mute and its first marker.
    void CutTheLoad(int k) {
        // Its reads, the read of the master record, the mute and the first marker.
        device.CutAfterFrames(kMusicInputCount + 3, true);
        WithDeviceLock([k] {
            std::memset(ParamImage() + kOutputBlockOffset + 2, 0x30 + k, 6);
            std::memset(StoredPreset(2) + kOutputBlockOffset + 2, 0x50 + k, 6);
        });
        LoadMasterOn(1); // as the file brings it
        session->Transfers().SendPresetsToDevice(kCurrentPresetBit | 1u << 2, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return device.CutReached(); }));
        units[static_cast<size_t>(k)] = device.Memory();
        SessionSeam(*session).FlushNote();
        device.CutAfterFrames(-1);
    }

    static constexpr int kUnits = 10;
    std::vector<sim::DeviceMemory> units;
};

TEST_F(GivenUpAtOnePlaceTest, EachUnitWhoseSetWasGivenUpIsToldAtItsNextConnection) {
    NewProcess();
    RemoveNoteFile(NoteFolder());
    MakeSession();
    Backlog().TakeNoteOfLastRun();
    ASSERT_NO_FATAL_FAILURE(At(0, QuestionAnswer::No));
    ASSERT_NO_FATAL_FAILURE(CutTheLoad(0));
    size_t givenUpSaid = 0;
    for (int k = 1; k < kUnits; ++k) {
        SCOPED_TRACE("unit " + std::to_string(k));
        StartFromTheNote();
        host.said.clear();
        ASSERT_NO_FATAL_FAILURE(At(k, QuestionAnswer::No));
        EXPECT_TRUE(host.questions.empty());
        EXPECT_TRUE(host.which.empty());
        for (const std::string& s : host.said)
            givenUpSaid += s.find("is given up") != std::string::npos;
        ASSERT_NO_FATAL_FAILURE(CutTheLoad(k));
    }
    StartFromTheNote();
    ::testing::internal::CaptureStderr();
    // The units whose sets were given up, each in turn.
    const size_t givenUp = kUnits - 1 - kMostHeldSets;
    EXPECT_EQ(givenUpSaid, givenUp);
    for (int k = 0; k < static_cast<int>(givenUp); ++k) {
        SCOPED_TRACE("given up at unit " + std::to_string(k));
        host.said.clear();
        host.questions.clear();
        const sim::DeviceMemory cut = units[static_cast<size_t>(k)];
        // Nothing asked: the last unit's load goes aside for its own unit
        // (at the first, giving up one more set).
        ASSERT_NO_FATAL_FAILURE(At(k, QuestionAnswer::No));
        EXPECT_TRUE(host.questions.empty());
        EXPECT_TRUE(host.which.empty());
        EXPECT_THAT(host.said, ::testing::Contains(::testing::HasSubstr(
                                   "What was kept to send it again was given up")));
        EXPECT_EQ(device.Record(kRecordMaster)[kMasterOnByte], 1);
        sim::DeviceMemory ended = cut;
        ended.records[kRecordMaster][kMasterOnByte] = 1;
        ended.records[kRecordTransferMarker] = Record8({0, 2});
        ended.records[kRecordPresetSelect] = {0};
        EXPECT_EQ(MemoryDifference(device.Memory(), ended), "");
        ASSERT_NO_FATAL_FAILURE(Leave(k));
    }
    const std::string logged = ::testing::internal::GetCapturedStderr();
    size_t told = 0;
    for (size_t at = logged.find("was given up, as too much"); at != std::string::npos;
         at = logged.find("was given up, as too much", at + 1))
        ++told;
    EXPECT_EQ(told, givenUp) << logged;
}

} // namespace
