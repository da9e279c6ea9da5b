#!/usr/bin/env python3
"""The structure checks catch what they are for: each check is run on a small
tree with one deliberately wrong line (it must fail and name the line) and on
the same tree without it (it must pass). The cases run the checker's main in
this process (a new interpreter per case made the test slow on a busy
machine); one case runs the command itself and finds it says the same."""
import contextlib
import io
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # nothing written beside the sources
from load_script import load_script  # noqa: E402

CHECKER = load_script("check-code")
CHECK = CHECKER.__file__


def run(root, check):
    """The checker's exit status and output for one check on root, as its
    command line gives them."""
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        code = CHECKER.main(["--root", root, check])
    return code, out.getvalue()


def run_command(root, *checks):
    r = subprocess.run([sys.executable, CHECK, "--root", root, *checks], capture_output=True, text=True)
    return r.returncode, r.stdout


class CheckCodeTest(unittest.TestCase):
    def tree(self, files):
        root = tempfile.mkdtemp(prefix="lumara-check-code-")
        self.addCleanup(shutil.rmtree, root)
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)
        return root

    def expect(self, check, good, bad, needle):
        code, out = run(self.tree(good), check)
        self.assertEqual((code, out), (0, ""))
        code, out = run(self.tree({**good, **bad}), check)
        self.assertEqual(code, 1, out)
        self.assertIn(needle, out)

    def test_a_lower_layer_including_a_higher_one_fails(self):
        good = {"model/A.h": '#include "model/B.h"\n#include <vector>\n', "model/B.h": "",
                "app/View.cpp": '#include "model/A.h"\n#include "link/X.h"\n#include <QWidget>\n'}
        self.expect("layers", good, {"model/C.cpp": '#include "link/Worker.h"\n'},
                    "model/C.cpp:1: model/ includes link/Worker.h from the higher layer link/")
        self.expect("layers", good, {"link/D.cpp": '#include "model/A.h"\n#include <QObject>\n'},
                    "link/D.cpp:2: link/ never includes Qt")
        self.expect("layers", good, {"controls/core/E.h": '#include "controls/Button.h"\n'},
                    "controls/core/E.h:1: controls/core/ includes controls/Button.h")

    def test_each_layer_of_the_program_includes_only_the_layers_below_it(self):
        good = {"files/Doc.cpp": '#include "model/A.h"\n#include <vector>\n', "model/A.h": "",
                "controls/grid/Grid.cpp": '#include "controls/Button.h"\n#include <QWidget>\n',
                "pages/output/Page.cpp": '#include "controls/Button.h"\n',
                "features/presets/Prompt.cpp": '#include "pages/PageBase.h"\n#include "files/Doc.h"\n'
                                               '#include "features/system/Warn.h"\n',
                "app/View.cpp": '#include "features/presets/Prompt.h"\n#include "controls/grid/Grid.h"\n'}
        cases = [
            ({"files/Codec.cpp": '#include <QString>\n'}, "files/Codec.cpp:1: files/ never includes Qt"),
            ({"files/Names.cpp": '#include "controls/Button.h"\n'},
             "files/Names.cpp:1: files/ includes controls/Button.h from the higher layer controls/"),
            ({"controls/Button.cpp": '#include "controls/grid/Grid.h"\n'},
             "controls/Button.cpp:1: controls/ includes controls/grid/Grid.h from the higher layer controls/grid/"),
            ({"pages/output/Strip.cpp": '#include "features/outputs/Strip.h"\n'},
             "pages/output/Strip.cpp:1: pages/ includes features/outputs/Strip.h from the higher layer features/"),
            ({"features/outputs/Dialog.cpp": '#include "app/LumaraView.h"\n'},
             "features/outputs/Dialog.cpp:1: features/ includes app/LumaraView.h from the higher layer app/"),
        ]
        for bad, needle in cases:
            with self.subTest(needle=needle):
                self.expect("layers", good, bad, needle)

    def test_a_features_steps_stay_on_the_engine(self):
        good = {"features/outputs/core/Steps.cpp": '#include "features/outputs/core/Steps.h"\n'
                                                   '#include "link/StepCommands.h"\n#include "model/A.h"\n'
                                                   '#include <functional>\n',
                "features/inputs/core/Steps.h": '#include "features/outputs/core/Steps.h"\n',
                "features/outputs/Feature.cpp": '#include "features/outputs/core/Steps.h"\n#include <QWidget>\n',
                "app/View.cpp": '#include "features/inputs/core/Steps.h"\n',
                "model/A.h": ""}
        cases = [
            ({"features/inputs/core/Bad.cpp": '#include <QString>\n'},
             "features/inputs/core/Bad.cpp:1: features/*/core/ never includes Qt (QString)"),
            ({"features/outputs/core/Bad.cpp": '#include "pages/PageHost.h"\n'},
             "features/outputs/core/Bad.cpp:1: features/*/core/ includes pages/PageHost.h from the higher layer"
             " pages/"),
            ({"features/presets/core/Bad.h": '#include "features/presets/LockFeature.h"\n'},
             "features/presets/core/Bad.h:1: features/*/core/ includes features/presets/LockFeature.h from the"
             " higher layer features/"),
            ({"link/Bad.cpp": '#include "features/outputs/core/Steps.h"\n'},
             "link/Bad.cpp:1: link/ includes features/outputs/core/Steps.h from the higher layer features/*/core/"),
        ]
        for bad, needle in cases:
            with self.subTest(needle=needle):
                self.expect("layers", good, bad, needle)
        self.expect("session-face", good, {"features/outputs/core/Mute.cpp": '#include "link/PresetTransfers.h"\n'},
                    "features/outputs/core/Mute.cpp:1: includes link/PresetTransfers.h, the session's insides")
        # A step's face is its own: the window's faces, the user's master among them, are not.
        cases = [
            ({"features/outputs/core/Mute.cpp": '#include "link/DeviceCommands.h"\n'},
             "features/outputs/core/Mute.cpp:1: includes link/DeviceCommands.h, the window's faces; a feature's"
             " step reaches the session through link/StepCommands.h alone"),
            ({"features/inputs/core/Mute.h": 'class IUserMaster;\nvoid Mute(IUserMaster& master);\n'},
             "features/inputs/core/Mute.h:1: names IUserMaster, a face of the window's"),
            ({"features/presets/core/Reset.cpp": 'void Reset(IEditCommands& edits, ITransferCommands& t);\n'},
             "features/presets/core/Reset.cpp:1: names ITransferCommands, a face of the window's"),
        ]
        for bad, needle in cases:
            with self.subTest(needle=needle):
                self.expect("session-face", good, bad, needle)

    def test_a_features_step_never_switches_the_master_itself(self):
        good = {"features/outputs/core/Steps.cpp":
                    '#include "link/StepCommands.h"\n'
                    "void Reset(IStepCommands& s) { s.SendMuted(MutingStep::Of<WindowStep::OutputEqReset>(), 0, w); }\n"
                    "// never ClickUserMasterSwitch() nor g_DeviceRecords.SetMasterOn(0): SendMuted mutes it\n",
                "features/outputs/MasterStrip.cpp":
                    "void On(IUserMaster& m) { m.SetUserMasterLevel(40); }\n",
                "features/presets/PresetFileCommands.cpp":
                    "void Take(ITransferCommands& t, const CPresetJson& r) { t.TakeFileMaster(r.MasterRead()); }\n",
                "features/outputs/OutputsFeature.cpp":
                    "int Click(IUserMaster& m) { return m.ClickUserMasterSwitch(true); }\n",
                "link/TransferUnderWay.cpp":
                    "CMasterOwner::SetOn(CMasterOwner::StepKey(), 0);\nSend(BuildSystemPacket(kRecordMaster, 0));\n"}
        rule = "a feature's step never switches the master itself: it mutes it only through SendMuted"
        cases = [
            ({"features/outputs/core/Mute.cpp": "x();\nWithDeviceLock([] { g_DeviceRecords.SetMasterOn(0); });\n"},
             f"features/outputs/core/Mute.cpp:2: writes the records' master (SetMasterOn); {rule}"),
            ({"features/inputs/core/Mute.cpp": "g_DeviceRecords.SetMasterVolume(-600);\n"},
             f"features/inputs/core/Mute.cpp:1: writes the records' master (SetMasterVolume); {rule}"),
            ({"features/outputs/core/Mute.cpp": "session.Send(BuildSystemPacket(kRecordMaster, 1));\n"},
             f"features/outputs/core/Mute.cpp:1: writes the records' master (kRecordMaster); {rule}"),
            ({"features/presets/core/Mute.cpp": "g_DeviceRecords.Bytes(). master[kMasterOnByte] = 0;\n"},
             f"features/presets/core/Mute.cpp:1: writes the records' master (.master); {rule}"),
            ({"features/outputs/core/Mute.cpp": "void Mute(S& session) { session.ClickUserMasterSwitch(true); }\n"},
             f"features/outputs/core/Mute.cpp:1: reaches the user's master (ClickUserMasterSwitch); {rule}"),
            ({"features/inputs/core/Mute.h": "void Mute(IUserMaster& master);\n"},
             f"features/inputs/core/Mute.h:1: reaches the user's master (IUserMaster); {rule}"),
            ({"features/outputs/core/Mute.cpp": "master.StoreUserMasterVolume(0);\n"},
             f"features/outputs/core/Mute.cpp:1: reaches the user's master (StoreUserMasterVolume); {rule}"),
            ({"features/presets/core/Mute.cpp": "master.SetUserNoiseGate(0);\n"},
             f"features/presets/core/Mute.cpp:1: reaches the user's master (SetUserNoiseGate); {rule}"),
            # The master stored whole, its owner, and a file's master with its door.
            ({"features/presets/core/Mute.cpp": "g_DeviceRecords.StoreMasterRecord(off, 8);\n"},
             f"features/presets/core/Mute.cpp:1: writes the records' master (StoreMasterRecord); {rule}"),
            ({"features/outputs/core/Mute.cpp": "CMasterOwner::Load(key, off, 8);\n"},
             f"features/outputs/core/Mute.cpp:1: writes the records' master (CMasterOwner); {rule}"),
            ({"features/outputs/core/Mute.cpp": "transfers.TakeFileMaster(reader.MasterRead());\n"},
             f"features/outputs/core/Mute.cpp:1: writes the records' master (TakeFileMaster); {rule}"),
            ({"features/inputs/core/Load.h": "void Load(FileMaster master);\n"},
             f"features/inputs/core/Load.h:1: writes the records' master (FileMaster); {rule}"),
            # The records by number, where the master has no name; the poller's master.
            ({"features/outputs/core/Mute.cpp": "g_DeviceRecords.StoreRecord(static_cast<SystemRecord>(n), b, 8);\n"},
             f"features/outputs/core/Mute.cpp:1: reaches the records by number (StoreRecord); {rule}"),
            ({"features/inputs/core/Mute.cpp": "auto& b = g_DeviceRecords.Bytes ();\n"},
             f"features/inputs/core/Mute.cpp:1: reaches the records by number (Bytes); {rule}"),
            ({"features/outputs/core/Mute.cpp": "data.Requests().AskMaster(key);\n"},
             f"features/outputs/core/Mute.cpp:1: asks the poller for the master (AskMaster); {rule}"),
        ]
        for bad, needle in cases:
            with self.subTest(needle=needle):
                self.expect("step-master", good, bad, needle)

    def test_a_class_the_masters_writers_trust_by_name_is_defined_once_in_the_engine(self):
        good = {"model/DeviceRecords.h": "class CDeviceRecords {\n    friend class CMasterOwner;\n};\n",
                "link/MasterOwner.h": "class CMasterOwner {\n    class LoadKey final {\n"
                                      "        friend class CCommandEngine;\n    };\n};\n",
                "model/SendRequests.h": "class MasterRecordKey final {\n    friend class CUserMaster;\n};\n",
                "link/CommandEngine.h": "class CCommandEngine : public CSendQueue {\n};\n",
                "link/UserMaster.h": "class CUserMaster final : public IUserMaster {};\n",
                # Named, declared and used elsewhere, never defined.
                "features/connection/Feature.cpp": "class CCommandEngine;\nCMasterOwner* owner = nullptr;\n"
                                                   "// class CMasterOwner {\n"}
        rule = "a class the master's writers trust by its name; it is defined once, in its own header in the engine"
        cases = [
            ({"features/connection/Forge.cpp": "class CMasterOwner {\npublic:\n    static void Go();\n};\n"},
             f"features/connection/Forge.cpp:1: defines CMasterOwner, {rule}"),
            ({"pages/input/Forge.h": "struct CCommandEngine final {\n"},
             f"pages/input/Forge.h:1: defines CCommandEngine, {rule}"),
            ({"tests/pages/Forge.h": "x();\nclass CUserMaster : public IUserMaster {\n"},
             f"tests/pages/Forge.h:2: defines CUserMaster, {rule}"),
            ({"link/Other.h": "class CCommandEngine {\n"},
             f"link/Other.h:1: defines CCommandEngine, {rule} (link/CommandEngine.h)"),
        ]
        for bad, needle in cases:
            with self.subTest(needle=needle):
                self.expect("owner-names", good, bad, needle)

    def test_a_product_file_including_from_tests_or_tools_fails(self):
        good = {"app/View.cpp": '#include "features/presets/Prompt.h"\n',
                "tests/app/ViewTest.cpp": '#include "tests/link/SessionSeam.h"\n#include "tools/sim/SimDevice.h"\n',
                "tools/bench/Bench.cpp": '#include "tests/link/SessionSeam.h"\n'}
        for path in ("link/DeviceSession.cpp", "features/presets/Prompt.cpp", "app/View.cpp"):
            with self.subTest(path=path):
                self.expect("layers", good, {path: '#include "tests/link/SessionSeam.h"\n'},
                            f"{path}:1: {path.split('/')[0]}/ includes tests/link/SessionSeam.h from tests/")
        self.expect("layers", good, {"model/M.cpp": '#include "tools/sim/SimDevice.h"\n'},
                    "model/M.cpp:1: model/ includes tools/sim/SimDevice.h from tools/")

    def test_the_features_reach_the_session_through_its_face_alone(self):
        good = {"features/outputs/Feature.cpp": '#include "link/DeviceCommands.h"\n#include "link/StepCommands.h"\n'
                                                "void F(IStepCommands& s, IUserMaster& m) { s.SendMuted(step, 0, w); }\n"
                                                "// not CPresetTransfers, whose queue it cannot reach\n",
                "features/firmware/SerialPort.cpp": '#include "link/CommandEngine.h"\n'
                                                    '#include "link/SendData.h"\nCCommandEngine* c;\n'
                                                    'CSendData* head;\n',
                "app/View.cpp": '#include "link/DeviceSession.h"\nCDeviceSession session;\n'
                                "// not AskMaster(MasterRecordKey()): the user's master is asked of the face\n",
                "link/DeviceSession.h": '#include "link/PresetTransfers.h"\n',
                "link/Backlog.cpp": "requests.AskMaster(key);\n"}
        cases = [
            ({"features/outputs/Mute.cpp": '#include "link/PresetTransfers.h"\n'},
             "features/outputs/Mute.cpp:1: includes link/PresetTransfers.h, the session's insides"),
            ({"features/presets/Lock.h": 'class CDeviceSession;\n'},
             "features/presets/Lock.h:1: names CDeviceSession, the session's insides"),
            ({"pages/output/Page.cpp": 'x(); CTransferUnderWay* u = nullptr;\n'},
             "pages/output/Page.cpp:1: names CTransferUnderWay, the session's insides"),
            ({"controls/Bar.cpp": '#include "link/DeviceSession.h"\n'},
             "controls/Bar.cpp:1: includes link/DeviceSession.h, the session's insides"),
            ({"features/firmware/SerialPort.h": 'CPresetTransfers* t;\n'},
             "features/firmware/SerialPort.h:1: names CPresetTransfers, the session's insides"),
            # A queued packet can be flagged as the session's mute or master.
            ({"features/outputs/core/Mute.cpp": '#include "link/SendData.h"\n'},
             "features/outputs/core/Mute.cpp:1: includes link/SendData.h, the session's insides"),
            ({"pages/input/Bypass.cpp": 'auto p = std::make_unique<CSendData>(); p->SetMutesMaster(1);\n'},
             "pages/input/Bypass.cpp:1: names CSendData, the session's insides"),
            # The program owns the session, and no more of it.
            ({"app/View.cpp": '#include "link/DeviceBacklog.h"\n'},
             "app/View.cpp:1: includes link/DeviceBacklog.h, the session's insides"),
            ({"app/Bar.cpp": 'CLinkLife* life = nullptr;\n'},
             "app/Bar.cpp:1: names CLinkLife, the session's insides"),
            # The master record asked of the model's poller around the face, or withdrawn.
            ({"features/outputs/Master.cpp": 'm_Data.Requests().AskMaster(MasterRecordKey());\n'},
             "features/outputs/Master.cpp:1: asks the poller for the master record itself"),
            ({"app/Keys.cpp": 'data->Requests().WithdrawMaster();\n'},
             "app/Keys.cpp:1: asks the poller for the master record itself"),
            ({"pages/Levels.cpp": 'struct MasterRecordKeySeam { };\n'},
             "pages/Levels.cpp:1: asks the poller for the master record itself"),
            # The user's master is a part of the session: its face alone is the window's.
            ({"features/outputs/Strip.cpp": 'CUserMaster* master = nullptr;\n'},
             "features/outputs/Strip.cpp:1: names CUserMaster, the session's insides"),
            # So are the device's reports: the link face takes them for the window.
            ({"features/connection/Status.cpp": '#include "link/DeviceReports.h"\n'},
             "features/connection/Status.cpp:1: includes link/DeviceReports.h, the session's insides"),
            ({"features/connection/Status.cpp": 'CDeviceReports::TakeStatus();\n'},
             "features/connection/Status.cpp:1: names CDeviceReports, the session's insides"),
        ]
        for bad, needle in cases:
            with self.subTest(needle=needle):
                self.expect("session-face", good, bad, needle)

    def test_an_include_cycle_between_the_modules_of_one_folder_fails(self):
        # The note's format below its file: the file's module uses the
        # format's, which includes nothing of the file's. Modules of two
        # folders that use each other are no cycle of one folder.
        good = {"link/BacklogNote.h": '#pragma once\n#include "model/DeviceView.h"\n',
                "link/BacklogNote.cpp": '#include "link/BacklogNote.h"\n',
                "link/NoteFile.h": '#pragma once\n#include "model/UserFiles.h"\n',
                "link/NoteFile.cpp": '#include "link/NoteFile.h"\n\n#include "link/BacklogNote.h"\n',
                "link/NoteKeeper.cpp": '#include "link/NoteFile.h"\n#include "link/BacklogNote.h"\n',
                "features/outputs/Strip.cpp": '#include "features/presets/Picker.h"\n',
                "features/presets/Picker.cpp": '#include "features/outputs/Strip.h"\n',
                "features/outputs/Strip.h": "", "features/presets/Picker.h": "",
                "model/DeviceView.h": "", "model/UserFiles.h": ""}
        cases = [
            # The format's header including the file's, whose code uses the format.
            ({"link/BacklogNote.h": '#pragma once\n#include "link/NoteFile.h"\n#include "model/DeviceView.h"\n'},
             "link/BacklogNote.h:2: an include cycle between the modules of link/: link/BacklogNote.h:2 includes"
             " link/NoteFile.h, and link/NoteFile.cpp:3 includes link/BacklogNote.h (link/BacklogNote,"
             " link/NoteFile)"),
            # Round three modules, through code and a header alone.
            ({"link/HeldSets.h": '#pragma once\n#include "link/DiskWait.h"\n', "link/DiskWait.h": "#pragma once\n",
              "link/DiskWait.cpp": '#include "link/DiskWait.h"\n#include "link/StepWords.h"\n',
              "link/StepWords.h": '#pragma once\n#include "link/HeldSets.h"\n'},
             "link/DiskWait.cpp:2: an include cycle between the modules of link/: link/DiskWait.cpp:2 includes"
             " link/StepWords.h, and link/StepWords.h:2 includes link/HeldSets.h, and link/HeldSets.h:2 includes"
             " link/DiskWait.h (link/DiskWait, link/HeldSets, link/StepWords)"),
            # Two code files of a folder's subfolder.
            ({"features/outputs/core/Steps.cpp": '#include "features/outputs/core/Words.h"\n',
              "features/outputs/core/Words.cpp": '#include "features/outputs/core/Steps.h"\n'},
             "features/outputs/core/Steps.cpp:1: an include cycle between the modules of features/outputs/core/"),
        ]
        for bad, needle in cases:
            with self.subTest(needle=needle):
                self.expect("include-cycles", good, bad, needle)

    def test_a_known_include_cycle_passes_while_it_is_one_as_listed(self):
        # A cycle the tree had when the check came is listed until broken:
        # listed whole, another module joining it fails, and so does the
        # listing once it is broken.
        known = [{"controls/Graph", "controls/GraphPainter"}]
        cycle = {"controls/Graph.h": '#include "controls/GraphPainter.h"\n',
                 "controls/GraphPainter.cpp": '#include "controls/Graph.h"\n'}

        def found(files):
            return list(CHECKER.check_include_cycles(self.tree(files), known))

        self.assertEqual(found(cycle), [])
        joined = found({**cycle, "controls/GraphPainter.h": '#include "controls/Legend.h"\n',
                        "controls/Legend.cpp": '#include "controls/Graph.h"\n'})
        self.assertEqual(len(joined), 2, joined)
        self.assertIn("an include cycle between the modules of controls/", joined[0])
        self.assertIn("(controls/Graph, controls/GraphPainter, controls/Legend)", joined[0])
        self.assertIn("controls/Graph, controls/GraphPainter is listed as known but is no longer one", joined[1])
        broken = found({**cycle, "controls/GraphPainter.cpp": '#include "controls/GraphPainter.h"\n'})
        self.assertEqual(len(broken), 1, broken)
        self.assertIn("take it off KNOWN_CYCLES", broken[0])
        # A listing of modules the tree does not have says nothing.
        self.assertEqual(found({"model/A.h": ""}), [])

    def test_a_state_flag_indexed_by_a_number_fails(self):
        good = {"app/A.cpp": "g_StateFlags[kFlagFirmwareMode] = 1; // not g_StateFlags[4]\n"}
        self.expect("state-flags", good, {"tests/app/T.cpp": "EXPECT_EQ(g_StateFlags[ 29].load(), 1);\n"},
                    "tests/app/T.cpp:1: g_StateFlags indexed by a number")

    def test_a_global_without_a_thread_role_fails(self):
        good = {"model/G.h": "extern std::atomic<int> g_A;\nextern UiThreadOnly<int> g_B;\n"
                             "extern uint8_t g_C[8] GUARDED_BY(g_DeviceLock);\nextern const char* const g_D;\n"}
        self.expect("globals", good, {"link/H.h": "extern int g_Count;\n"}, "link/H.h:1: global without a thread role")

    def test_a_way_to_the_guarded_bytes_without_the_link_tag_fails(self):
        good = {"model/DataDefine.h": "// every way in is a function that REQUIRES(g_DeviceLock)\n"
                                      "uint8_t* ParamImage() REQUIRES_DEVICE_LOCK;\n",
                "model/Poller.h": "class CPoller {\npublic:\n    void Poll() REQUIRES(g_DeviceLock);\n};\n"}
        bad = {"model/DataDefine.h": good["model/DataDefine.h"] + "uint8_t* DevicePresetMemory(int n)\n"
                                                                  "    REQUIRES( g_DeviceLock );\n"}
        self.expect("lock-tags", good, bad, "model/DataDefine.h:4: REQUIRES(g_DeviceLock) lets a declaration")

    def test_a_free_function_with_a_bare_lock_fails_in_every_header(self):
        # What may keep the bare annotation: members (declared in their class
        # and nowhere else), their definitions, lambdas in a body, comments,
        # macros.
        good = {"link/Part.h": "#pragma once\n#define LOCKED REQUIRES(g_DeviceLock)\n"
                               "namespace lumara {\nstruct Writes;\n"
                               "/* a block REQUIRES(g_DeviceLock) comment */\n"
                               "class CPart {\npublic:\n    void Mute() REQUIRES(g_DeviceLock);\n"
                               "    struct Inner { int Read() const REQUIRES(g_DeviceLock); };\n"
                               "    void Run() {\n        auto f = [&]() REQUIRES(g_DeviceLock) { Mute(); };\n"
                               "    }\n};\n"
                               "inline void CPart::Mute() REQUIRES(g_DeviceLock) {}\n"
                               "void TakeData(Writes& w) REQUIRES_DEVICE_LOCK;\n} // namespace lumara\n"}
        folders = ("model", "link", "files", "controls", "controls/core", "pages", "features/presets", "platform",
                   "app", "tools/sim", "tests/link")
        bad = {f"{folder}/Names.h": "#include <string>\nnamespace {\n}\nint StoreName(const std::string& name,\n"
                                    "              int n) REQUIRES(g_DeviceLock);\n" for folder in folders}
        self.expect("lock-tags", good, bad, "REQUIRES(g_DeviceLock) lets a declaration")
        code, out = run(self.tree({**good, **bad}), "lock-tags")
        for folder in folders:
            self.assertIn(f"{folder}/Names.h:5: REQUIRES(g_DeviceLock) lets a declaration", out)
        self.assertEqual(len(out.splitlines()), len(folders), out)

    def test_a_folder_compiling_another_folders_source_fails(self):
        good = {"tools/fuzz/x/CMakeLists.txt": "lumara_add_fuzzer(x SOURCES x.cpp LIBS lumara_model)\n"}
        self.expect("sources", good, {"tools/fuzz/y/CMakeLists.txt": "add_executable(y ${PROJECT_SOURCE_DIR}/app/P.cpp)\n"},
                    "tools/fuzz/y/CMakeLists.txt:1: compiles another folder's source")

    def test_a_source_file_at_the_root_fails(self):
        good = {"CMakeLists.txt": "project(x)\n", "README.md": "", "model/Globals.h": "1\n"}
        self.expect("root", good, {"Globals.h": "1\n"}, "Globals.h: a source file at the repository's root")
        self.expect("root", good, {"main.cpp": "int main() {}\n"}, "main.cpp: a source file at the repository's root")

    def test_a_generated_file_in_git_fails(self):
        # A developer's ctest run at the root leaves its log there, untracked:
        # the check passes. The same log tracked fails it (.gitignore without
        # Testing/, as the tree had it), as does a file .gitignore keeps out
        # that was added all the same.
        root = self.tree({"CMakeLists.txt": "project(x)\n", "model/A.h": "", ".gitignore": "/shots/\n"})
        git = ["git", "-C", root, "-c", "core.autocrlf=false"]
        subprocess.run(git + ["init", "-q"], check=True)
        subprocess.run(git + ["add", "-A"], check=True)
        made = {"Testing/Temporary/LastTest.log": "Start testing\n", "shots/main-en.png": "png\n"}
        for path, text in made.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        self.assertEqual(run(root, "generated"), (0, ""))
        subprocess.run(git + ["add", "-f", *made], check=True)
        code, out = run(root, "generated")
        self.assertEqual(code, 1, out)
        self.assertEqual(out.splitlines(), [
            "Testing/Temporary/LastTest.log: a file a build or a test run makes is in git; remove it (git rm --cached)",
            "shots/main-en.png: a file .gitignore keeps out is in git; remove it (git rm --cached)"])

    def test_the_command_says_what_its_checks_find(self):
        # The command itself, every check at once: its lines and status are
        # those of the checks run one by one, on a faulty tree and a clean one;
        # an unknown check is refused.
        good = {"model/A.h": '#include "model/B.h"\n', "model/B.h": "", "CMakeLists.txt": "project(x)\n"}
        bad = {"model/C.cpp": '#include "link/Worker.h"\n', "link/H.h": "extern int g_Count;\n",
               "Globals.h": "1\n"}
        root = self.tree({**good, **bad})
        lines = "".join(run(root, check)[1] for check in CHECKER.CHECKS)
        self.assertEqual(len(lines.splitlines()), 3, lines)
        self.assertEqual(run_command(root), (1, lines))
        self.assertEqual(run_command(self.tree(good)), (0, ""))
        self.assertEqual(run_command(root, "no-such-check")[0], 2)


if __name__ == "__main__":
    unittest.main(verbosity=2)  # each case named as it starts
