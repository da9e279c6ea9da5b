// Edits made while no device is connected reach the note of unfinished work
// soon after they are made (the window builds the note, its writer puts it
// on disk): the program in a process of its own, killed then as a power
// loss ends it, leaves them in the note on disk, the next start asks about
// them, and YES leaves the device as YES leaves it after the same edits
// made in one run with the device connected later.
#include "app/TopBar.h"
#include "tests/features/connection/CloseTestSupport.h"
#include "tests/features/connection/OfflineEdits.h"
#include "tests/link/NoteFiles.h"

#include <QFile>

#include <optional>

namespace {

class OfflineKillTest : public WholeDeviceLoadTest {
protected:
    // The note on disk as the next start would take it (a note not whole:
    // none; nothing is set aside while the program may still write).
    std::optional<BacklogNote> NoteOnDisk() const {
        QFile f(QString::fromStdString(NotePath(NoteFolder(), 1)));
        if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
        const QByteArray b = f.readAll();
        BacklogNote note;
        if (!DecodeBacklogNote(b.toStdString(), &note)) return std::nullopt;
        return note;
    }
    // Output 3's band 6 as an image holds it.
    static std::vector<uint8_t> Band(const std::vector<uint8_t>& image) {
        const auto at = image.begin() + static_cast<long>(kOutputBlockOffset +
                                                          2 * kOutputBlockSize + 5 * kItemSize);
        return {at, at + kItemSize};
    }
};

// A band's gain and the master (a channel's edit and a record's), or the
// master alone.
struct OfflineEdit {
    const char* name;
    bool band;
    const char* driverArgument;
};

void PrintTo(const OfflineEdit& e, std::ostream* os) {
    *os << e.name;
}

class OfflineEditKillTest : public OfflineKillTest,
                            public ::testing::WithParamInterface<OfflineEdit> {};

TEST_P(OfflineEditKillTest, EditsMadeOfflineAreInTheNoteWhenTheProgramIsKilled) {
    Watchdog watchdog("the program's end never returned");
    const OfflineEdit& e = GetParam();
    start = device.Memory();
    // The reference: the same edits in one run, offline from its start, and
    // YES at the connection that follows.
    pinger.answers = false;
    Start();
    ASSERT_TRUE(PumpUntil([&] { return FirstAttemptMade() && view->isEnabled(); }));
    ASSERT_TRUE(EditOffline(*view, e.band));
    answer = AnswerQuestion(true);
    pinger.answers = true;
    Seam(*view).SetModuleReachable(true);
    view->SendMessage(WM_COMMAND, CTopBar::IDC_CONNECT, 0);
    ASSERT_TRUE(PumpUntil([&] { return DataShown(view); }));
    ASSERT_TRUE(Settled());
    reference = device.Memory();
    const std::vector<std::string> asked = BoxTexts();
    ASSERT_EQ(asked, std::vector<std::string>{
                         "Settings were changed while offline.\nKept since <time>, without a "
                         "device.\nSend them to the device?\n(NO: the device's data replaces "
                         "them)"});
    ASSERT_NE(MemoryDifference(reference, start), "");
    ASSERT_TRUE(NoteGone());
    Restart();
    device.SetMemory(start);
    FreshProcess();

    // The program in a process of its own, offline: its edits, then a kill
    // once they are in the note on disk.
    QProcess program;
    QProcessEnvironment env = OwnProcessEnvironment();
    env.insert(QStringLiteral("LUMARA_DEVICE_ADDRESS"), QString::fromStdString(address));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(LUMARA_PROGRAM_DRIVER),
                  {QString::fromStdString(NoteFolder()), QString::fromUtf8(e.driverArgument)});
    ASSERT_TRUE(program.waitForStarted(kEventWaitMs));
    QByteArray said;
    const Waited edited = PumpUntil([&] {
        said += program.readAllStandardOutput();
        return said.contains("edited");
    });
    const auto holdsTheEdits = [&](const BacklogNote& n) {
        return n.records == std::vector<int>{kRecordMaster} &&
               n.recordBytes.at(kRecordMaster) == reference.records.at(kRecordMaster) &&
               (!e.band || (n.edits && Band(n.image) == Band(reference.image)));
    };
    const auto editsKept = [&] {
        const std::optional<BacklogNote> n = NoteOnDisk();
        return n && holdsTheEdits(*n);
    };
    const Waited kept = edited ? PumpUntil(editsKept) : edited;
    kill(static_cast<pid_t>(program.processId()), SIGKILL);
    ASSERT_TRUE(Finished(program));
    ASSERT_TRUE(edited);
    ASSERT_EQ(said.trimmed().toStdString(), "edited");
    EXPECT_TRUE(kept);

    // The note on disk after the kill.
    const std::optional<BacklogNote> note = NoteOnDisk();
    ASSERT_TRUE(note);
    EXPECT_TRUE(holdsTheEdits(*note));
    EXPECT_EQ(note->cut, TransferKind::None);
    EXPECT_EQ(note->edits, e.band);

    ASSERT_NO_FATAL_FAILURE(StartAgain(true));
    EXPECT_EQ(BoxTexts(), asked);
    EXPECT_EQ(MemoryDifference(device.Memory(), reference), "");
    EXPECT_TRUE(NoteGone());
}

INSTANTIATE_TEST_SUITE_P(
    EachKind, OfflineEditKillTest,
    ::testing::Values(OfflineEdit{"ABandAndTheMaster", true, "--edit-offline"},
                      OfflineEdit{"TheMasterAlone", false, "--edit-master-offline"}),
    [](const ::testing::TestParamInfo<OfflineEdit>& info) { return std::string(info.param.name); });

} // namespace
