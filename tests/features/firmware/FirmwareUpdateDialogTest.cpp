// The firmware update dialog with the device session and the simulated
// device: its texts in both languages, the port list, the file choice, the
// start and its popups, the update shown as it runs, the retries, the
// cancel and the ways the dialog ends; and the retry thread alone.
#include "controls/GradientProgressCtrl.h"
#include "controls/GroupBox.h"
#include "controls/MessageBox.h"
#include "controls/StaticControls.h"
#include "features/firmware/FirmwareUpdateDialog.h"
#include "platform/FileChooser.h"
#include "platform/Settings.h"
#include "tests/link/FirmwareTestSupport.h"
#include "tests/link/SessionFixture.h"
#include "tests/link/SessionSeam.h"
#include "tests/link/UpdateFiles.h"
#include "tests/model/UnusualPaths.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gmock/gmock.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <thread>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class ScriptedChooser : public platform::IFileChooser {
public:
    std::optional<QString> Choose(const platform::FileRequest& request) override {
        last = request;
        ++calls;
        return answer;
    }
    std::optional<QString> answer;
    platform::FileRequest last;
    int calls = 0;
};

class TestDialog : public CFirmwareUpdateDialog {
public:
    using CFirmwareUpdateDialog::CFirmwareUpdateDialog;
    int TrackPopup(QMenu& menu, const QPoint&) override {
        items.clear();
        for (QAction* a : menu.actions())
            items.emplace_back(a->text().toStdString(), a->data().toInt());
        ++popups;
        return choice;
    }
    // With lateTipMs set, each status text reaches the dialog so long after
    // the link set it, in the order set: as on a loaded machine, where the
    // events queued behind a text (the retry's end) may run before it.
    void ShowTip(const std::string& text) override {
        if (lateTipMs < 0) return CFirmwareUpdateDialog::ShowTip(text);
        QMetaObject::invokeMethod(
            this,
            [this, text] {
                lateTips.push_back(text);
                QTimer::singleShot(lateTipMs, this, [this] {
                    CFirmwareUpdateDialog::ShowTip(lateTips.front());
                    lateTips.pop_front();
                });
            },
            Qt::QueuedConnection);
    }
    std::vector<std::pair<std::string, int>> items;
    int popups = 0;
    int choice = 0;
    int lateTipMs = -1;
    std::deque<std::string> lateTips;
};

class FirmwareUpdateDialogTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        env.timings.firmware = FastFirmwareTimings();
        g_LanguageFlag = 0;
        ASSERT_TRUE(dir.isValid());
        store =
            std::make_unique<platform::SettingsStore>(dir.filePath(QStringLiteral("lumara.ini")));
        settings = std::make_unique<platform::ViewSettings>(*store, dir.path());
        settings->LoadDspMcuSettings(); // the group exists, as after the program's start
        previousResponder = CMessageBox::SetResponder([this](const CMessageBox::Shown& shown) {
            boxes.push_back(shown);
            return answer == IDOK || answer == IDYES ? CMessageBox::Action::Ok
                                                     : CMessageBox::Action::Cancel;
        });
        previousChooser = platform::SetFileChooser(&chooser);
        filePath = dir.filePath(QStringLiteral("update.bin")).toStdString();
        ASSERT_TRUE(WriteFileBytes(filePath, ControllerUpdateFile(ControllerPart(200))));
        settings->SetUpdateFile(filePath);
    }
    void TearDown() override {
        dialog.reset();
        platform::SetFileChooser(previousChooser);
        CMessageBox::SetResponder(previousResponder);
        SessionTest::TearDown();
        for (int f : {kFlagFirmwareMode, kFlagUpdateRetryRunning, kFlagInitialRead})
            g_StateFlags[f] = 0;
        g_LanguageFlag = 0;
    }
    void Open() {
        if (!session) MakeSession();
        dialog = std::make_unique<TestDialog>(session->Firmware(), session->Finder(), *settings);
        dialog->show();
        QApplication::processEvents();
    }
    // The window's loop: Qt's events, the session's messages.
    [[nodiscard]] Waited PumpAll(const std::function<bool()>& done) {
        return Eventually([&] {
            RunEventsOfAWait([this] {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                Pump();
            });
            return done();
        });
    }
    bool Said(const std::string& text) const {
        return std::find(host.said.begin(), host.said.end(), text) != host.said.end();
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        for (const auto& b : boxes)
            out.push_back(b.text.toStdString());
        return out;
    }
    std::string TipText() const { return dialog->Tip()->text().toStdString(); }
    // The interface radios checked: USB 1798, WIFI 1880, COM 1888.
    std::vector<std::string> CheckedRadios() const {
        std::vector<std::string> on;
        for (const char* id : kRadios) {
            auto* radio = dialog->findChild<QRadioButton*>(QString::fromLatin1(id));
            if (radio && radio->isChecked()) on.emplace_back(id);
        }
        return on;
    }
    static constexpr const char* kRadios[] = {"1798", "1880", "1888"};

    QTemporaryDir dir;
    std::unique_ptr<platform::SettingsStore> store;
    std::unique_ptr<platform::ViewSettings> settings;
    ScriptedChooser chooser;
    platform::IFileChooser* previousChooser = nullptr;
    CMessageBox::Responder previousResponder;
    std::vector<CMessageBox::Shown> boxes;
    int answer = IDOK;
    std::string filePath;
    std::unique_ptr<TestDialog> dialog;
};

// ---------------------------------------------------------------------------
// The dialog as it opens
// ---------------------------------------------------------------------------

TEST_F(FirmwareUpdateDialogTest, ItOpensWithTheTextsOfItsLanguage) {
    struct Case {
        int language;
        const char *title, *interface, *fileGroup, *fileLabel, *browse, *update, *cancel;
    } cases[] = {
        {0, "Device Firmware Update", "Communication interface", "Update File", "Hex File",
         "Browse file", "Update", "Quit"},
        {1, "设备固件更新", "通信接口", "Hex文件", "Hex文件", "浏览文件", "更新", "退出"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        g_LanguageFlag = c.language;
        Open();
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(dialog->InterfaceGroup()->Text(), QString::fromUtf8(c.interface));
        EXPECT_EQ(dialog->ToolLabel()->text(), QString::fromUtf8(c.interface));
        EXPECT_EQ(dialog->FileGroup()->Text(), QString::fromUtf8(c.fileGroup));
        EXPECT_EQ(dialog->FileLabel()->text(), QString::fromUtf8(c.fileLabel));
        EXPECT_EQ(dialog->BrowseButton()->text(), QString::fromUtf8(c.browse));
        EXPECT_EQ(dialog->UpdateButton()->text(), QString::fromUtf8(c.update));
        EXPECT_EQ(dialog->CancelButton()->text(), QString::fromUtf8(c.cancel));
        EXPECT_EQ(dialog->size(), QSize(397, 160));
        EXPECT_EQ(dialog->PathEdit()->text().toStdString(), filePath);
        EXPECT_TRUE(dialog->Tip()->text().isEmpty());
        EXPECT_EQ(dialog->Tip()->TextColor(), QColor(255, 0, 0));
        EXPECT_TRUE(dialog->Progress()->ShowsText());
        EXPECT_GE(dialog->Ports()->count(), 1);
        EXPECT_TRUE(Seam(*session).Firmware().Display().HasDisplay());
        EXPECT_EQ(g_StateFlags[kFlagUpdateRetryRunning].load(), 0);
        dialog.reset();
        EXPECT_FALSE(Seam(*session).Firmware().Display().HasDisplay())
            << "an ended dialog is no longer shown to";
    }
}

// The interface radios name the link there is, the one an update goes over
// (an update started over the network: ADeviceAndTheNetworkModuleAreOfferedInAPopup);
// a click on one changes nothing.
TEST_F(FirmwareUpdateDialogTest, TheInterfaceRadiosShowTheKindOfTheLink) {
    enum class Link { None, Usb, Network };
    struct Case {
        const char* name;
        Link link;
        const char* checked; // object name of the one radio checked, empty for none
    } cases[] = {
        {"no link", Link::None, ""},
        {"USB link", Link::Usb, "1798"},
        {"network link", Link::Network, "1880"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.link == Link::Usb) ConnectUsb();
        if (c.link == Link::Network) {
            OfferNetwork();
            MakeSession();
            Seam(*session).SetModuleReachable(true);
            ASSERT_TRUE(Seam(*session).Opener().NetConnect());
            ASSERT_TRUE(PumpUntil([&] { return DataLoaded(); }));
        }
        Open();
        const std::vector<std::string> want =
            *c.checked ? std::vector<std::string>{c.checked} : std::vector<std::string>{};
        EXPECT_EQ(CheckedRadios(), want);
        for (const char* id : kRadios) {
            auto* radio = dialog->findChild<QRadioButton*>(QString::fromLatin1(id));
            ASSERT_NE(radio, nullptr);
            radio->click(); // as the user's click does
            EXPECT_EQ(CheckedRadios(), want) << "after a click on " << id;
        }
        dialog.reset();
        session.reset();
        server.Stop();
        ResetLinkGlobals();
    }
}

TEST_F(FirmwareUpdateDialogTest, ThePortListTakesTheNamedPortElseAUsbOneElseNull) {
    Open();
    dialog->FillPortList({});
    EXPECT_EQ(dialog->Ports()->count(), 1);
    EXPECT_EQ(dialog->Ports()->currentText(), QStringLiteral("NULL"));
    EXPECT_EQ(dialog->PortName(), "NULL");
    std::vector<SerialPortInfo> ports(3);
    ports[0].displayName = "ttyS0";
    ports[1].displayName = "ttyUSB0";
    ports[1].usb = true;
    ports[2].displayName = "ttyS1";
    // No entry begins with "NULL": the USB port.
    dialog->FillPortList(ports);
    EXPECT_EQ(dialog->Ports()->count(), 3);
    EXPECT_EQ(dialog->Ports()->currentIndex(), 1);
    EXPECT_EQ(dialog->PortName(), "ttyUSB0");
    // The port taken stays taken.
    std::swap(ports[0], ports[1]);
    dialog->FillPortList(ports);
    EXPECT_EQ(dialog->Ports()->currentText(), QStringLiteral("ttyUSB0"));
}

TEST_F(FirmwareUpdateDialogTest, BrowsingTakesTheFileAndKeepsItsFolderOnlyForABinFile) {
    Open();
    const QString fwDir = dir.filePath(QStringLiteral("fw"));
    ASSERT_TRUE(QDir().mkpath(fwDir));
    const std::string before = settings->Folder(platform::ViewSettings::kUpdateFolder);
    chooser.answer = fwDir + QStringLiteral("/UPDATE.BIN");
    dialog->BrowseButton()->click();
    // The path is taken, the choice fails: the folder is not kept.
    EXPECT_EQ(dialog->PathEdit()->text(), *chooser.answer);
    EXPECT_EQ(settings->UpdateFile(), chooser.answer->toStdString());
    EXPECT_EQ(settings->Folder(platform::ViewSettings::kUpdateFolder), before);
    EXPECT_EQ(chooser.last.kind, platform::FileRequest::Open);
    EXPECT_EQ(chooser.last.folder.toStdString(), before);
    EXPECT_TRUE(chooser.last.filter.contains(QStringLiteral("*.bin")));
    EXPECT_EQ(chooser.last.defaultSuffix, QStringLiteral("bin"));

    chooser.answer = fwDir + QStringLiteral("/update.bin");
    EXPECT_TRUE(ChooseUpdateFile(*settings, dialog.get()));
    EXPECT_EQ(settings->Folder(platform::ViewSettings::kUpdateFolder), fwDir.toStdString());
    EXPECT_EQ(store->Read("DspMcu", "Path").value_or(""), fwDir.toStdString());
    EXPECT_EQ(store->Read("DspMcu", "Name").value_or(""), chooser.answer->toStdString());

    chooser.answer.reset(); // cancelled: nothing changes
    dialog->BrowseButton()->click();
    EXPECT_EQ(settings->UpdateFile(), (fwDir + QStringLiteral("/update.bin")).toStdString());
}

// ---------------------------------------------------------------------------
// Starting
// ---------------------------------------------------------------------------

TEST_F(FirmwareUpdateDialogTest, WithNothingToOpenTheStartSaysSo) {
    Open();
    dialog->UpdateButton()->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.toStdString(), "No connection can be opened");
    EXPECT_EQ(boxes[0].autoCloseMs, 2000);
    EXPECT_EQ(dialog->popups, 0);
    EXPECT_EQ(g_StateFlags[kFlagFirmwareMode].load(), 0);
    EXPECT_EQ(g_StateFlags[kFlagUpdateRetryRunning].load(), 0);
}

TEST_F(FirmwareUpdateDialogTest, OneDeviceIsUpdatedAndTheDialogShowsItToTheEnd) {
    PlugUsb();
    Open();
    dialog->UpdateButton()->click();
    ASSERT_TRUE(PumpAll([&] { return Said("Update successfully"); }));
    ASSERT_TRUE(PumpAll([&] { return TipText() == "Update successfully"; }));
    const int total = Seam(*session).Firmware().Steps().StepTotal();
    ASSERT_TRUE(PumpAll([&] { return dialog->Progress()->GetPos() == total; }));
    EXPECT_EQ(dialog->Progress()->GetUpperRange(), total);
    EXPECT_EQ(dialog->Progress()->PercentText(), QStringLiteral("100 %"));
    EXPECT_EQ(dialog->popups, 0);
    const auto r = device.Firmware();
    EXPECT_THAT(r.errors, IsEmpty());
    const auto part = ControllerPart(200);
    EXPECT_TRUE(std::equal(part.begin() + 4, part.end(), r.controller.begin()));
    EXPECT_FALSE(session->Link().IsConnected());
    // The dialog stays open on its result until the user quits.
    EXPECT_TRUE(dialog->isVisible());
    dialog->CancelButton()->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_THAT(BoxTexts(), IsEmpty()) << "no question once the update is over";
}

TEST_F(FirmwareUpdateDialogTest, ADeviceAndTheNetworkModuleAreOfferedInAPopup) {
    PlugUsb();
    OfferNetwork();
    MakeSession();
    Seam(*session).SetModuleReachable(true);
    Open();
    dialog->choice = CFirmwareUpdateDialog::ID_CONNECT_NETWORK;
    dialog->UpdateButton()->click();
    EXPECT_THAT(dialog->items, ElementsAre(std::make_pair(std::string("USB"), 732),
                                           std::make_pair(DeviceAddress(), 733)));
    EXPECT_THAT(CheckedRadios(), ElementsAre("1880")) << "the interface is the network's";
    ASSERT_TRUE(PumpAll([&] { return Said("Update successfully"); }));
    EXPECT_GE(server.Connections(), 1) << "the update went over the network";
    // The update over, its link closed: no interface is named.
    ASSERT_TRUE(PumpAll([&] { return CheckedRadios().empty(); }));
}

TEST_F(FirmwareUpdateDialogTest, TwoDevicesArePickedByNumber) {
    sim::SimDevice second;
    PlugUsb();
    hid.Plug("/dev/hidraw4", &second);
    OfferNetwork();
    MakeSession();
    Seam(*session).SetModuleReachable(true);
    Open();
    dialog->choice = CFirmwareUpdateDialog::ID_USB_DEVICE_FIRST + 1;
    dialog->UpdateButton()->click();
    EXPECT_THAT(dialog->items, ElementsAre(std::make_pair(std::string("USB1"), 6600),
                                           std::make_pair(std::string("USB2"), 6601),
                                           std::make_pair(DeviceAddress(), 733)));
    ASSERT_TRUE(PumpAll([&] { return Said("Update successfully"); }));
    EXPECT_EQ(second.Firmware().restarts, 1);
    EXPECT_EQ(device.Firmware().restarts, 0);
    // Without the module the popup holds the devices only; no choice starts nothing.
    Seam(*session).Finder().StopWatchingModule(true);
    pinger.answers = false;
    Seam(*session).SetModuleReachable(false);
    dialog->choice = 0;
    host.said.clear();
    dialog->UpdateButton()->click();
    EXPECT_THAT(dialog->items, ElementsAre(std::make_pair(std::string("USB1"), 6600),
                                           std::make_pair(std::string("USB2"), 6601)));
    EXPECT_EQ(g_StateFlags[kFlagFirmwareMode].load(), 0);
}

TEST_F(FirmwareUpdateDialogTest, TheStartDoesNothingWhileAnUpdateOrARetryRuns) {
    PlugUsb();
    Open();
    for (int flag : {kFlagFirmwareMode, kFlagUpdateRetryRunning}) {
        g_StateFlags[flag] = 1;
        dialog->UpdateButton()->click();
        EXPECT_TRUE(Seam(*session).Finder().ListedUsbDevices().empty())
            << "no device was looked for";
        EXPECT_EQ(device.FrameCount(), 0u);
        EXPECT_THAT(BoxTexts(), IsEmpty());
        g_StateFlags[flag] = 0;
    }
}

// A file the update refuses is said, with why, before anything else happens:
// the program's link to the device stays as it was. Each kind of refusal in
// both languages, worded as a preset file's refusal is.
TEST_F(FirmwareUpdateDialogTest, ARefusedFileSaysWhyAndLeavesTheLinkToTheDeviceAsItWas) {
    ConnectUsb();
    Open();
    const UnusualPaths unusual("refused.bin");
    const auto at = [&](const char* what) {
        for (const UnusualPath& p : unusual.All())
            if (p.what == what) return p.path;
        ADD_FAILURE() << what;
        return std::string();
    };
    const std::string file = dir.filePath(QStringLiteral("refused.bin")).toStdString();
    const std::string cannotOpen[2] = {"Update file error!\nThe file cannot be opened. ",
                                       "更新文件错误!\n无法打开文件。"};
    const std::string tooLarge[2] = {
        "Update file error!\nThe file is too large to be an update file.",
        "更新文件错误!\n文件太大，不是更新文件。"};
    const std::string damaged[2] = {
        "Update file error!\nThe file is damaged or is not an update file.",
        "更新文件错误!\n文件已损坏或不是更新文件。"};
    struct Case {
        const char* name;
        std::string path;
        std::function<void()> make; // writes the file first, when given
        std::string en, cn;         // what is said
        bool forgotten;             // a path that cannot be read is forgotten
    };
    const std::vector<Case> cases = {
        {"no such file",
         at("a missing file"),
         {},
         cannotOpen[0] + "No such file or directory.",
         cannotOpen[1] + "文件或文件夹不存在。",
         true},
        {"a folder",
         at("a folder"),
         {},
         cannotOpen[0] + "A folder, not a file.",
         cannotOpen[1] + "是文件夹，不是文件。",
         true},
        {"a FIFO",
         at("a FIFO"),
         {},
         cannotOpen[0] + "A named pipe (FIFO), not a file.",
         cannotOpen[1] + "是命名管道 (FIFO)，不是文件。",
         true},
        {"/dev/zero",
         "/dev/zero",
         {},
         cannotOpen[0] + "A device, not a file.",
         cannotOpen[1] + "是设备，不是文件。",
         true},
        {"a link to /dev/zero",
         at("a link to /dev/zero"),
         {},
         cannotOpen[0] + "A device, not a file.",
         cannotOpen[1] + "是设备，不是文件。",
         true},
        // A regular file whose every read fails, even for root.
        {"a file that cannot be read",
         "/proc/self/mem",
         {},
         cannotOpen[0] + "Input/output error.",
         cannotOpen[1] + "输入/输出错误。",
         true},
        {"a file too large", file, [&] { ASSERT_TRUE(WriteTooLargeUpdateFile(file)); }, tooLarge[0],
         tooLarge[1], false},
        {"controller part of 3 bytes", file,
         [&] {
             ASSERT_TRUE(WriteFileBytes(file, ControllerUpdateFile({1, 2, 3})));
         },
         damaged[0], damaged[1], false},
        {"no update tag", file,
         [&] { ASSERT_TRUE(WriteFileBytes(file, std::vector<uint8_t>(100, 'x'))); }, damaged[0],
         damaged[1], false},
        {"an empty file", file, [&] { ASSERT_TRUE(WriteFileBytes(file, {})); }, damaged[0],
         damaged[1], false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.make) c.make();
        for (const int chinese : {0, 1}) {
            g_LanguageFlag = chinese;
            dialog->PathEdit()->setText(QString::fromStdString(c.path));
            host.said.clear();
            host.calls.clear();
            dialog->UpdateButton()->click();
            EXPECT_THAT(host.said, ElementsAre(chinese ? c.cn : c.en));
            // A path that cannot be read is forgotten; a refused file's is kept.
            EXPECT_EQ(settings->UpdateFile(), c.forgotten ? "" : c.path);
        }
        g_LanguageFlag = 0;
        EXPECT_THAT(host.calls, ::testing::Not(Contains("link down")));
        EXPECT_TRUE(session->Link().IsConnected());
        EXPECT_EQ(g_ConnectionKind.load(), kLinkUsb);
        EXPECT_TRUE(SessionSeam(*session).HasWorker());
        EXPECT_EQ(g_StateFlags[kFlagFirmwareMode].load(), 0);
        EXPECT_EQ(g_StateFlags[kFlagUpdateRetryRunning].load(), 0);
        // The device still hears from the program: its status is asked for.
        const size_t frames = device.FrameCount();
        ASSERT_TRUE(PumpAll([&] { return device.FrameCount() > frames; }));
        EXPECT_EQ(device.Firmware().burstPairs, 0u);
    }
}

// The network module ends the connection while a step waits for its reply.
// An orderly close (FIN) is met as a reset (RST) is: two seconds later the
// connection is opened again and the step goes out again, and the update
// goes on; a module that ends the connection at every try ends the update
// once the step has gone out twice.
TEST_F(FirmwareUpdateDialogTest, AStepWhoseConnectionIsClosedOrResetGoesOutAgainOnANewOne) {
    struct Case {
        const char* name;
        int step;
        sim::FirmwareFault fault;
        int from;   // the step's frame that meets the fault
        int frames; // so many frames (0: every one from there)
        bool dsp;   // the file has a DSP part
    } cases[] = {
        {"enter closed", kStepEnter, sim::FirmwareFault::Close, 1, 1, false},
        {"erase closed", kStepErase, sim::FirmwareFault::Close, 1, 1, true},
        {"DSP data closed", kStepDspData, sim::FirmwareFault::Close, 3, 1, true},
        {"start closed", kStepStart, sim::FirmwareFault::Close, 1, 1, false},
        {"controller data closed", kStepData, sim::FirmwareFault::Close, 3, 1, false},
        {"enter reset", kStepEnter, sim::FirmwareFault::Reset, 1, 1, false},
        {"controller data reset", kStepData, sim::FirmwareFault::Reset, 3, 1, false},
        {"start closed at every try", kStepStart, sim::FirmwareFault::Close, 1, 0, false},
        {"start reset at every try", kStepStart, sim::FirmwareFault::Reset, 1, 0, false},
    };
    OfferNetwork();
    const auto part = ControllerPart(200);
    const auto dsp = FirmwareBytes(kDspImageSize, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool recovers = c.frames != 0;
        ASSERT_TRUE(WriteFileBytes(filePath, c.dsp ? FullUpdateFile(dsp, &part)
                                                   : ControllerUpdateFile(part)));
        MakeSession();
        Seam(*session).SetModuleReachable(true);
        Open();
        device.ClearFirmwareFaults();
        device.SetFirmwareFault(c.step, c.fault, c.from, c.frames);
        const sim::FirmwareRecord before = device.Firmware();
        const int connections = server.Connections();
        host.said.clear();
        dialog->UpdateButton()->click(); // the module alone: the update starts over the network
        ASSERT_TRUE(PumpAll([&] { return !host.said.empty() && !session->Link().IsConnected(); }));
        ASSERT_TRUE(PumpAll([&] { return g_StateFlags[kFlagFirmwareMode].load() == 0; }));
        const sim::FirmwareRecord r = device.Firmware();
        const std::vector<int> steps(r.steps.begin() + static_cast<long>(before.steps.size()),
                                     r.steps.end());
        if (recovers) {
            EXPECT_THAT(host.said, ElementsAre("Update successfully"));
            ASSERT_TRUE(PumpAll([&] { return TipText() == "Update successfully"; }));
            // The step met by the fault went out again at once, on a new connection.
            auto at = steps.begin();
            for (int n = 0; n < c.from && at != steps.end(); ++n)
                at = std::find(n ? at + 1 : at, steps.end(), c.step);
            ASSERT_TRUE(at != steps.end() && at + 1 != steps.end());
            EXPECT_EQ(at[1], c.step);
            EXPECT_GE(server.Connections(), connections + 2);
            ASSERT_TRUE(PumpAll([&] { return device.Firmware().restarts == before.restarts + 1; }));
            const sim::FirmwareRecord done = device.Firmware();
            EXPECT_EQ(done.errors.size(), before.errors.size());
            ASSERT_EQ(done.controller.size(), (part.size() - 4 + 47) / 48 * 48);
            EXPECT_TRUE(std::equal(part.begin() + 4, part.end(), done.controller.begin()));
            EXPECT_EQ(done.checkByte, ControllerCheckByte(part));
            if (c.dsp) {
                ASSERT_EQ(done.dsp.size(), 5958u * 44);
                EXPECT_TRUE(std::equal(dsp.begin(), dsp.end(), done.dsp.begin()));
            }
        } else {
            EXPECT_THAT(host.said,
                        ElementsAre("The firmware update failed", "Connection failure!"));
            ASSERT_TRUE(PumpAll([&] { return TipText() == "The firmware update failed"; }));
            // Sent twice, then the update ends; nothing after it.
            EXPECT_EQ(std::count(steps.begin(), steps.end(), c.step), 2);
            EXPECT_EQ(steps.back(), c.step);
            EXPECT_EQ(device.Firmware().restarts, before.restarts);
        }
        dialog->CancelButton()->click();
        dialog.reset();
        session.reset();
    }
}

// ---------------------------------------------------------------------------
// Retrying
// ---------------------------------------------------------------------------

// The device comes after a few attempts have failed. Late: once the dialog
// has made its first attempt, its thread does not run for longer than the
// whole retry lasts, as on a loaded machine; the retry has not spent its
// attempts meanwhile, and the device that comes then is still found.
TEST_F(FirmwareUpdateDialogTest, AFailedFirstConnectionIsRetriedUntilTheDeviceComes) {
    for (const bool late : {false, true}) {
        SCOPED_TRACE(late ? "the dialog late" : "the dialog on time");
        MakeSession();
        Open();
        dialog->StartOverUsb("/dev/hidraw3"); // not there yet
        EXPECT_EQ(g_StateFlags[kFlagUpdateRetryRunning].load(), 1);
        EXPECT_TRUE(dialog->RetryThread().IsTimerRunning());
        if (late) {
            ASSERT_TRUE(PumpAll([&] { return TipText() == "Connected Usb"; }));
            std::this_thread::sleep_for(std::chrono::milliseconds(
                (CUpdateRetryThread::kLastTick + 2) * env.timings.firmware.retryInterval));
        }
        // A tick is counted on the retry thread before the dialog has made
        // its attempt, and the attempt's text shows a turn of the loop later.
        ASSERT_TRUE(PumpAll(
            [&] { return dialog->RetryThread().Ticks() >= 3 && TipText() == "Connected Usb"; }));
        PlugUsb();
        // The retry's result is handled a turn of the loop after the
        // attempt that connected: the update may be through before it.
        ASSERT_TRUE(PumpAll([&] {
            return Said("Update successfully") && g_StateFlags[kFlagUpdateRetryRunning].load() == 0;
        }));
        EXPECT_FALSE(dialog->RetryThread().IsTimerRunning());
        EXPECT_LT(dialog->RetryThread().Ticks(), 21);
        dialog.reset();
        session.reset();
        hid.Unplug("/dev/hidraw3");
        host.said.clear();
    }
}

TEST_F(FirmwareUpdateDialogTest, WhenEveryRetryFailsTheLastOneSaysSo) {
    struct Case {
        const char* name;
        bool network;
        bool lateTips; // the status texts reach the dialog after the retry has ended
        std::vector<std::string> said;
    } cases[] = {
        {"USB", false, false, {"Connection failure!", "The firmware update failed!"}},
        {"USB, texts late", false, true, {"Connection failure!", "The firmware update failed!"}},
        {"network", true, false, {"Connection failure!", "The firmware update failed"}},
        {"network, texts late", true, true, {"Connection failure!", "The firmware update failed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.network) {
            OfferNetwork();
            pinger.answers = false; // the module never answers
        }
        MakeSession();
        if (c.network) Seam(*session).SetModuleReachable(true);
        Open();
        if (c.lateTips) dialog->lateTipMs = 300;
        host.said.clear();
        if (c.network)
            dialog->StartOverNetwork();
        else
            dialog->StartOverUsb("/dev/hidraw3");
        ASSERT_TRUE(PumpAll([&] { return host.said.size() >= 2; }));
        EXPECT_EQ(host.said, c.said);
        // The retry's end and its text are two events: the end clears the
        // flag and queues the text (USB), or the last attempt queues the
        // text before the end (network). The dialog shows the text a turn
        // of its loop later: the wait is for both.
        ASSERT_TRUE(PumpAll([&] {
            return g_StateFlags[kFlagUpdateRetryRunning].load() == 0 &&
                   TipText() == "The firmware update failed";
        }));
        EXPECT_EQ(dialog->RetryThread().Ticks(), 21);
        EXPECT_FALSE(dialog->RetryThread().IsTimerRunning());
        EXPECT_EQ(server.Connections(), 0)
            << "no connection is tried while the module does not answer";
        dialog.reset();
        session.reset();
    }
}

// ---------------------------------------------------------------------------
// Cancelling and ending
// ---------------------------------------------------------------------------

TEST_F(FirmwareUpdateDialogTest, ACancelAsksFirstThenEndsTheUpdateAndTheDialog) {
    PlugUsb();
    const auto part = ControllerPart(10);
    ASSERT_TRUE(WriteFileBytes(filePath, FullUpdateFile(FirmwareBytes(kDspImageSize), &part)));
    // A slow device keeps the update running: its wait for the fifth DSP
    // step's answer outlasts the test, and only the cancel can end it.
    env.timings.firmware.usbWaitUnit = kOutlastsTheTest;
    Open();
    device.SetFirmwareFault(kStepDspData, sim::FirmwareFault::Silence, 5);
    dialog->UpdateButton()->click();
    ASSERT_TRUE(PumpAll([&] {
        const std::vector<int> steps = device.Firmware().steps;
        return std::count(steps.begin(), steps.end(), kStepDspData) == 5 &&
               hid.LastOpened("/dev/hidraw3")->UnansweredReads() > 0;
    }));
    answer = IDNO;
    dialog->CancelButton()->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(
        boxes[0].text.toStdString(),
        "Update is not completed, will be forced to exit the damaged equipment, whether to exit?");
    EXPECT_EQ(boxes[0].buttons.size(), 2); // Yes and No
    EXPECT_EQ(boxes[0].caption.toStdString(), "Warning");
    EXPECT_EQ(boxes[0].autoCloseMs, 0);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(g_StateFlags[kFlagFirmwareMode].load(), 1);

    answer = IDYES;
    dialog->CancelButton()->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(Said("The firmware update failed!"));
    EXPECT_EQ(g_StateFlags[kFlagFirmwareMode].load(), 0);
    EXPECT_FALSE(Seam(*session).Firmware().Cancelling());
    EXPECT_FALSE(SessionSeam(*session).HasWorker());
    // A step that would come now reaches no dialog. What the worker queued
    // for it before the cancel may still land; that is drained first.
    EXPECT_FALSE(Seam(*session).Firmware().Display().HasDisplay());
    QApplication::processEvents();
    const QString shown = dialog->Tip()->text();
    Seam(*session).Firmware().Display().SetTip("late");
    QApplication::processEvents();
    EXPECT_EQ(dialog->Tip()->text(), shown);
}

// Quit pressed while the update runs, and the question left open on screen:
// the update ends meanwhile, and its question goes with it, unanswered.
// Nothing is cancelled; the dialog stays on the update's result, and Quit
// then closes it without asking.
TEST_F(FirmwareUpdateDialogTest, TheQuitQuestionGoesWhenTheUpdateEndsFirst) {
    PlugUsb();
    Open();
    dialog->UpdateButton()->click();
    ASSERT_EQ(g_StateFlags[kFlagFirmwareMode].load(), 1);

    const CMessageBox::Responder answering = CMessageBox::SetResponder(nullptr);
    // The question as it is shown (it may go again before any later look).
    struct ShownBoxes : QObject {
        bool eventFilter(QObject* watched, QEvent* event) override {
            auto* box = dynamic_cast<CMessageBox*>(watched);
            if (box && event->type() == QEvent::Show) texts.push_back(box->Text().toStdString());
            return false;
        }
        std::vector<std::string> texts;
    } shown;
    qApp->installEventFilter(&shown);
    QTimer windowLoop; // the view's loop, inside the question's: the session's messages
    QObject::connect(&windowLoop, &QTimer::timeout, [&] { Pump(); });
    windowLoop.start(5);
    // Returns once the question has gone: nobody answers it, so a question
    // that outlived the update would hold the test until its time limit.
    dialog->CancelButton()->click();
    windowLoop.stop();
    qApp->removeEventFilter(&shown);
    CMessageBox::SetResponder(answering);

    ASSERT_EQ(shown.texts.size(), 1u);
    EXPECT_EQ(shown.texts[0],
              "Update is not completed, will be forced to exit the damaged equipment, whether to "
              "exit?");
    ASSERT_TRUE(PumpAll([&] { return Said("Update successfully"); }));
    EXPECT_FALSE(Said("The firmware update failed!"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_TRUE(PumpAll([&] { return TipText() == "Update successfully"; }));
    const auto r = device.Firmware();
    EXPECT_THAT(r.errors, IsEmpty());

    dialog->CancelButton()->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_THAT(BoxTexts(), IsEmpty()) << "no question once the update is over";
}

TEST_F(FirmwareUpdateDialogTest, EscapeKeepsItOpenAndTheCloseBoxIsTheCancel) {
    Open();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &esc);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &enter);
    QApplication::processEvents();
    EXPECT_TRUE(dialog->isVisible());
    dialog->close();
    EXPECT_TRUE(dialog->isVisible()) << "the close box posts the cancel";
    ASSERT_TRUE(PumpAll([&] { return !dialog->isVisible(); }));
    EXPECT_FALSE(Seam(*session).Firmware().Display().HasDisplay());
}

TEST_F(FirmwareUpdateDialogTest, ADialogDestroyedMidUpdateIsNeverReachedAgain) {
    PlugUsb();
    const auto part = ControllerPart(10);
    ASSERT_TRUE(WriteFileBytes(filePath, FullUpdateFile(FirmwareBytes(kDspImageSize), &part)));
    Open();
    dialog->UpdateButton()->click();
    ASSERT_TRUE(PumpAll([&] { return device.Firmware().dsp.size() >= 44; }));
    dialog.reset();
    // The worker goes on showing its steps: to no one.
    ASSERT_TRUE(PumpAll([&] { return Said("Update successfully"); }));
    EXPECT_EQ(Seam(*session).Firmware().Display().Tip(), "Update successfully");
}

// ---------------------------------------------------------------------------
// The retry thread
// ---------------------------------------------------------------------------

// The test takes each tick as the dialog does, and late: two intervals after
// it was handed over. No tick is handed over before the one before it was
// taken, however late that was.
TEST(UpDataThreadTest, ItTicksTwentyOneTimesThenStopsAndAStopCancelsTheCheck) {
    std::mutex m;
    std::vector<std::tuple<int, int, bool>> delivered;
    int taken = 0;                // ticks the test has taken
    std::vector<int> takenAtEach; // how many were taken when each tick was handed over
    const auto deliveredCount = [&] {
        std::lock_guard<std::mutex> lock(m);
        return delivered.size();
    };
    std::atomic<bool> block{false};
    std::atomic<bool> waiting{false};
    CUpdateRetryThread thread(
        [&](const CancelCheck& cancelled) {
            if (!block.load()) return true;
            // A check that never ends by itself: only the stop ends it.
            waiting = true;
            while (!cancelled())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return false;
        },
        [&](int run, int tick, bool ready) {
            std::lock_guard<std::mutex> lock(m);
            delivered.emplace_back(run, tick, ready);
            takenAtEach.push_back(taken);
        });
    constexpr int kIntervalMs = 5;
    const int run = thread.StartTimer(kIntervalMs);
    for (int tick = 0; tick <= CUpdateRetryThread::kLastTick; ++tick) {
        ASSERT_TRUE(Eventually([&] { return deliveredCount() > static_cast<size_t>(tick); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(2 * kIntervalMs));
        {
            std::lock_guard<std::mutex> lock(m);
            ++taken;
        }
        thread.Taken(run, tick);
    }
    ASSERT_TRUE(Eventually([&] { return !thread.IsTimerRunning(); }));
    {
        std::lock_guard<std::mutex> lock(m);
        ASSERT_EQ(delivered.size(), 21u);
        for (int i = 0; i < 21; ++i) {
            EXPECT_EQ(delivered[static_cast<size_t>(i)], std::make_tuple(run, i, true));
            EXPECT_EQ(takenAtEach[static_cast<size_t>(i)], i);
        }
        delivered.clear();
    }
    // A check that waits ends once the run is stopped, and says so.
    block = true;
    const int second = thread.StartTimer(5);
    EXPECT_NE(second, run);
    ASSERT_TRUE(Eventually([&] { return waiting.load(); }));
    thread.StopTimer();
    ASSERT_TRUE(Eventually([&] { return deliveredCount() > 0; }));
    std::lock_guard<std::mutex> lock(m);
    EXPECT_EQ(delivered, (std::vector<std::tuple<int, int, bool>>{{second, 0, false}}));
}

} // namespace
