// Every reader of a file the user names, handed a FIFO, a folder, /dev/zero
// (itself or through a link) or nothing: each refuses it at once with its
// own message and the reason, in the language shown, and changes nothing.
#include "features/presets/PresetsFeature.h"
#include "features/system/ProgramMenus.h"
#include "link/DeviceSession.h"
#include "link/FirmwareStart.h"
#include "platform/DesktopOpener.h"
#include "tests/app/PresetTestSupport.h"
#include "tests/app/ViewSeam.h"
#include "tests/link/SessionSeam.h"
#include "tests/model/ModelFixture.h"
#include "tests/model/UnusualPaths.h"

#include <QFile>

#include <fstream>
#include <functional>
#include <string>

namespace {

class UnusualFilesTest : public PresetTest {
protected:
    void TearDown() override {
        platform::SetDesktopOpener(previousOpener_);
        PresetTest::TearDown();
    }
    void Command(int id) { view->SendMessage(WM_COMMAND, static_cast<WPARAM>(id), 0); }
    // The desktop's own opener: it must not be reached for any of these.
    platform::DesktopOpener previousOpener_ = platform::SetDesktopOpener({});
};

// What each path is, in the words the readers add to their messages.
std::string Why(const UnusualPath& p, bool chinese) {
    if (p.what == "a FIFO")
        return chinese ? "是命名管道 (FIFO)，不是文件" : "A named pipe (FIFO), not a file";
    if (p.what == "a folder") return chinese ? "是文件夹，不是文件" : "A folder, not a file";
    if (p.what == "a missing file")
        return chinese ? "文件或文件夹不存在" : "No such file or directory";
    return chinese ? "是设备，不是文件" : "A device, not a file";
}

TEST_F(UnusualFilesTest, EveryReaderRefusesWhatIsNoFileAtOnceAndSaysWhy) {
    NetworkModuleAway();
    Start();
    struct Reader {
        const char* what;
        const char* name; // the file's name in each kind's folder
        std::function<void(const UnusualPath&)> read;
        std::function<std::string(const UnusualPath&, bool chinese)> says;
        const char* nameCn = nullptr; // the name looked for in Chinese, when another
    };
    const Reader readers[] = {
        {"one preset", "club.jssh",
         [&](const UnusualPath& p) {
             chooser.Answer(QString::fromStdString(p.path));
             Command(CPresetsFeature::ID_FILE_LOAD_PRESET);
         },
         [](const UnusualPath& p, bool chinese) {
             return (chinese ? "读场景文件错误!\n无法打开文件。"
                             : "Read presets file  error!\nThe file cannot be opened. ") +
                    Why(p, chinese);
         }},
        {"whole device", "all.jsah",
         [&](const UnusualPath& p) {
             chooser.Answer(QString::fromStdString(p.path));
             Command(CPresetsFeature::ID_FILE_LOAD_ALL_PRESETS);
         },
         [](const UnusualPath& p, bool chinese) {
             return (chinese ? "读整机场景文件错误!\n无法打开文件。"
                             : "Read all presets file error!\nThe file cannot be opened. ") +
                    Why(p, chinese);
         }},
        {"output map", "car.jssh",
         [&](const UnusualPath& p) {
             chooser.Answer(QString::fromStdString(p.path));
             EXPECT_FALSE(view->Presets().LoadOutputMapFile());
         },
         [](const UnusualPath& p, bool chinese) {
             return (chinese ? "读输出配置错误!\n" : "Read output map error!\n") + Why(p, chinese);
         }},
        {"update file", "update.bin",
         [&](const UnusualPath& p) {
             EXPECT_EQ(Seam(*view).FirmwareStart().LoadUpdateFile(p.path),
                       UpdateFileResult::CannotOpen);
         },
         [](const UnusualPath& p, bool chinese) {
             return (chinese ? "更新文件错误!\n无法打开文件。"
                             : "Update file error!\nThe file cannot be opened. ") +
                    Why(p, chinese) + (chinese ? "。" : ".");
         }},
        {"help file", "EN_Help.chm",
         [&](const UnusualPath& p) {
             view->Menus().SetHelpFolder(p.folder);
             view->Menus().OnHelpCommand();
         },
         [](const UnusualPath&, bool chinese) {
             return std::string(chinese ? "没有发现帮助文件!" : "Not find help file!");
         },
         "CH_Help.chm"},
    };
    for (const Reader& r : readers) {
        for (const int chinese : {0, 1}) {
            g_LanguageFlag = chinese;
            UnusualPaths paths(chinese && r.nameCn ? r.nameCn : r.name);
            for (const UnusualPath& p : paths.All()) {
                // The help files are looked for under their fixed names.
                if (p.folder.empty() && std::string(r.what) == "help file") continue;
                SCOPED_TRACE(std::string(r.what) + ", " + p.what + (chinese ? ", in Chinese" : ""));
                boxes.clear();
                const ModelBytes before = ModelBytes::Take();
                ExpectNoWait(p, [&] { r.read(p); });
                EXPECT_EQ(BoxTexts(), std::vector<std::string>{r.says(p, chinese)});
                EXPECT_TRUE(ModelBytes::Take() == before);
            }
        }
    }
    g_LanguageFlag = 0;
}

// Every writer of a file the user names, handed a symbolic link, writes the
// file the link names, there or not yet, and keeps the link; where that file
// cannot be made, or the name is a FIFO or a folder, it says why at once, in
// the language shown, and leaves the name as it was.
TEST_F(UnusualFilesTest, EveryWriterWritesThroughALinkAndRefusesWhatIsNoFile) {
    NetworkModuleAway();
    Start();
    struct Writer {
        const char* what;
        const char* ext;
        std::function<bool(const std::string&)> write;
        std::string says; // the message before the reason
        std::string saysCn;
    };
    const Writer writers[] = {
        {"one preset", ".jssh",
         [&](const std::string& path) {
             chooser.Answer(QString::fromStdString(path));
             return view->Presets().SavePresetFile();
         },
         "Save presets file error!\nThe file cannot be written. ",
         "保存场景文件错误!\n无法写入文件。"},
        {"whole device", ".jsah",
         [&](const std::string& path) {
             chooser.Answer(QString::fromStdString(path));
             return view->Presets().ChooseAllPresetsFile() && view->Presets().WriteAllPresetsFile();
         },
         "Save all presets file error!\nThe file cannot be written. ",
         "保存整机场景文件错误!\n无法写入文件。"},
        {"output map", ".jssh",
         [&](const std::string& path) {
             chooser.Answer(QString::fromStdString(path));
             return view->Presets().SaveOutputMapFile();
         },
         "Save output map error!\n", "保存输出配置错误!\n"},
    };
    for (const Writer& w : writers)
        for (const int chinese : {0, 1}) {
            g_LanguageFlag = chinese;
            for (const WriteName& n : MakeWriteNames(dir.path().toStdString(), w.ext)) {
                SCOPED_TRACE(std::string(w.what) + ", " + n.what + (chinese ? ", in Chinese" : ""));
                const Unchanged name(n.name);
                boxes.clear();
                bool written = false;
                ExpectNoWait(
                    n.Path(), [&] { written = w.write(n.name); }, FifoSide::Writer);
                EXPECT_EQ(written, n.why.empty());
                name.Check();
                if (n.why.empty()) {
                    // The file the link names holds what was written.
                    std::ifstream in(n.target, std::ios::binary);
                    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
                    EXPECT_GT(bytes.size(), 3u);
                } else {
                    ASSERT_FALSE(boxes.empty());
                    EXPECT_EQ(Text(boxes.back().text),
                              (chinese ? w.saysCn : w.says) + n.name + ": " + n.Why(chinese));
                }
            }
        }
    g_LanguageFlag = 0;
}

} // namespace
