/*
 * Tests the settings store and the view settings built on it, each test with its own temporary
 * folder that holds the INI file and a Documents folder. The store reads and writes text values by
 * group and name, refusing values too long for their buffers and values that are not plain text;
 * ViewSettings loads and saves folders, the update file, the language and the display number
 * through it, falling back to the documents folder or the system's language. Tests that change
 * HOME or the XDG variables keep the old values and put them back at the end. Unusual paths (a
 * FIFO, a folder, a device) are checked to cause no wait.
 */
#include "model/Globals.h"
#include "platform/Settings.h"
#include "platform/StoredSettingsGroup.h"
#include "platform/UiGlobals.h"
#include "tests/model/UnusualPaths.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace platform;
namespace names = platform::settings;

namespace {

// A private configuration folder and documents folder for each test.
class SettingsTest : public ::testing::Test {
protected:
    // g_LanguageFlag is global, so it is reset here and again in TearDown, so no test's flag is
    // seen by the next.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Documents")));
        docs = dir.filePath(QStringLiteral("Documents")).toStdString();
        file = dir.filePath(QStringLiteral("config/lumara/lumara.ini"));
        store = std::make_unique<SettingsStore>(file);
        g_LanguageFlag = 0;
    }
    void TearDown() override { g_LanguageFlag = 0; }

    // Tests that pass QString() instead (as below) make ViewSettings find the documents folder
    // itself.
    ViewSettings View() { return ViewSettings(*store, QString::fromStdString(docs)); }
    // A missing value reads as "<missing>", so an expectation of "" tells an empty value from an
    // absent one.
    std::string Value(const char* group, const char* name) {
        return store->Read(group, name).value_or("<missing>");
    }
    std::string MakeFolder(const char* name) {
        QDir(dir.path()).mkpath(QString::fromLatin1(name));
        return dir.filePath(QString::fromLatin1(name)).toStdString();
    }

    // Members are destroyed in reverse order, so store goes before dir deletes the folder that
    // holds its file.
    QTemporaryDir dir;
    std::string docs;
    QString file;
    std::unique_ptr<SettingsStore> store;
};

TEST_F(SettingsTest, TheDefaultFileIsUnderTheConfigurationFolder) {
    EXPECT_TRUE(SettingsStore::DefaultPath().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")))
        << SettingsStore::DefaultPath().toStdString();
    EXPECT_TRUE(SettingsStore::DefaultPath().endsWith(QStringLiteral("/lumara/lumara.ini")));
}

// The state and configuration folders follow the XDG variables, else HOME;
// a relative path counts for nothing, and nothing is placed at the root:
// without a home there is no folder (the program then keeps no note and its
// settings only until it ends).
TEST(StateFolderTest, ItFollowsTheVariablesAndIsNeverAtTheRoot) {
    // Both XDG variables take the same value; an expected "" means there is no folder.
    struct Case {
        const char* what;
        const char* xdg;  // XDG_STATE_HOME and XDG_CONFIG_HOME; null: unset
        const char* home; // null: unset
        const char* state;
        const char* settings;
    };
    // E.g. the relative "x" counts for nothing, so HOME "/h" gives "/h/.local/state/lumara"; "//"
    // as HOME is still the root and gives no folder.
    const Case cases[] = {
        {"the XDG folders", "/x", "/h", "/x/lumara", "/x/lumara/lumara.ini"},
        {"HOME", nullptr, "/h", "/h/.local/state/lumara", "/h/.config/lumara/lumara.ini"},
        {"a relative XDG path", "x", "/h", "/h/.local/state/lumara",
         "/h/.config/lumara/lumara.ini"},
        {"the root as the XDG folder", "/", "/h", "/h/.local/state/lumara",
         "/h/.config/lumara/lumara.ini"},
        {"neither", nullptr, nullptr, "", ""},
        {"an empty HOME", nullptr, "", "", ""},
        {"the root as HOME", nullptr, "/", "", ""},
        {"the root as HOME, twice", nullptr, "//", "", ""},
    };
    const auto set = [](const char* name, const char* value) {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    };
    const char* const names[] = {"XDG_STATE_HOME", "XDG_CONFIG_HOME", "HOME"};
    // Kept as optional so a variable unset before is unset again afterwards, not set to an empty
    // value.
    std::optional<QByteArray> kept[3];
    for (int i = 0; i < 3; ++i)
        if (qEnvironmentVariableIsSet(names[i])) kept[i] = qgetenv(names[i]);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set("XDG_STATE_HOME", c.xdg);
        set("XDG_CONFIG_HOME", c.xdg);
        set("HOME", c.home);
        EXPECT_EQ(SettingsStore::StateFolder().toStdString(), c.state);
        EXPECT_EQ(SettingsStore::DefaultPath().toStdString(), c.settings);
    }
    for (int i = 0; i < 3; ++i)
        set(names[i], kept[i] ? kept[i]->constData() : nullptr);
}

// Flag 1 stands for a Chinese locale; the first start stores "Chinese" and keeps the flag.
TEST_F(SettingsTest, FirstStartCreatesEveryKeyAndValue) {
    g_LanguageFlag = 1; // a Chinese system locale
    ViewSettings view = View();
    view.StartUpLanguage();
    view.StartUpOthers();

    for (const char* name : {names::kFilePath, names::kAllFilePath, names::kMapPath, names::kHex})
        EXPECT_EQ(Value(names::kPcFile, name), docs) << name;
    EXPECT_EQ(Value(names::kDspMcu, names::kName), "");
    EXPECT_EQ(Value(names::kDspMcu, names::kPath), docs);
    EXPECT_EQ(Value(names::kDspMcu, names::kLanguage), "Chinese");
    EXPECT_EQ(Value(names::kLineSet, names::kLineSet), "1");
    EXPECT_EQ(g_LanguageFlag, 1);

    // The file itself holds the groups by their names.
    QSettings ini(file, QSettings::IniFormat);
    // Sorted, since childGroups gives no fixed order.
    QStringList groups = ini.childGroups();
    groups.sort();
    EXPECT_EQ(groups, (QStringList{"DspMcu", "Line_Set", "PC_File"}));
}

// With nothing stored the locale decides and its language is stored; a stored value decides
// otherwise, and only "Chinese" gives flag 1. "ChineseXYZ" is 10 bytes and cannot be read, so it
// counts as nothing stored and is replaced by the locale's "Chinese".
TEST_F(SettingsTest, TheStoredLanguageWinsAtLaterStarts) {
    struct Case {
        const char* stored; // null: nothing stored yet
        int localeFlag;
        int wantFlag;
        const char* wantStored;
    };
    const Case cases[] = {
        {nullptr, 1, 1, "Chinese"},       {nullptr, 0, 0, "English"},
        {"Chinese", 0, 1, "Chinese"},     {"English", 1, 0, "English"},
        {"Deutsch", 1, 0, "Deutsch"},     // readable, not "Chinese": English
        {"Chinese12", 1, 0, "Chinese12"}, // 9 bytes fit the 10-byte buffer
        {"ChineseXYZ", 1, 1, "Chinese"},  // 10 characters: unreadable, the locale's
    };
    for (const Case& c : cases) {
        // The group is removed each time so one case's stored value cannot reach the next.
        store->RemoveGroup(names::kDspMcu);
        if (c.stored) {
            store->Write(names::kDspMcu, names::kName, "");
            store->Write(names::kDspMcu, names::kLanguage, c.stored);
        }
        g_LanguageFlag = c.localeFlag;
        View().StartUpLanguage();
        const std::string label = c.stored ? c.stored : "(none)";
        EXPECT_EQ(g_LanguageFlag, c.wantFlag) << label;
        EXPECT_EQ(Value(names::kDspMcu, names::kLanguage), c.wantStored) << label;
    }
}

// The preset folder was removed from disk, so loading it takes the documents folder and writes
// that back; the all-presets folder still exists and is kept.
TEST_F(SettingsTest, AStaleFolderIsReplacedByTheDocumentsFolder) {
    const std::string kept = MakeFolder("presets");
    const std::string gone = MakeFolder("gone");
    ViewSettings view = View();
    view.LoadFileFolder(0); // first start: the group with four documents folders
    store->Write(names::kPcFile, names::kFilePath, gone);
    store->Write(names::kPcFile, names::kAllFilePath, kept);
    QDir(QString::fromStdString(gone)).removeRecursively();

    view.LoadFileFolder(ViewSettings::kPresetFolder);
    EXPECT_EQ(view.Folder(ViewSettings::kPresetFolder), docs);
    EXPECT_EQ(Value(names::kPcFile, names::kFilePath), docs);
    view.LoadFileFolder(ViewSettings::kAllPresetsFolder);
    EXPECT_EQ(view.Folder(ViewSettings::kAllPresetsFolder), kept);
}

// Files start in the documents folder that the desktop's user-dirs.dirs
// names (as Qt reads it; the XDG_DOCUMENTS_DIR variable itself is not read),
// ~/Documents without one, and the home folder when that folder is missing.
TEST_F(SettingsTest, FilesStartInTheDocumentsFolderOfUserDirsElseHome) {
    const QByteArray home = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME");
    const QByteArray variable = qgetenv("XDG_DOCUMENTS_DIR");
    const std::string fakeHome = MakeFolder("home");
    const std::string fakeConfig = MakeFolder("xdg");
    qputenv("HOME", QByteArray::fromStdString(fakeHome));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(fakeConfig));
    // XDG_DOCUMENTS_DIR names an existing folder, yet no case expects it, which shows the variable
    // is not read.
    qputenv("XDG_DOCUMENTS_DIR", QByteArray::fromStdString(MakeFolder("variable")));
    struct Case {
        const char* name;
        const char* userDirs; // the line of user-dirs.dirs, null: no such file
        const char* folder;   // made under the home folder
        std::string want;
    } cases[] = {
        {"named", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", "Papers", fakeHome + "/Papers"},
        {"not named", nullptr, "Documents", fakeHome + "/Documents"},
        {"missing", nullptr, nullptr, fakeHome},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The home folder is made again for each case, so a folder made for one case cannot make a
        // later one pass.
        QDir(QString::fromStdString(fakeHome)).removeRecursively();
        QDir().mkpath(QString::fromStdString(fakeHome));
        if (c.folder) QDir(QString::fromStdString(fakeHome)).mkpath(QString::fromLatin1(c.folder));
        QFile dirs(QString::fromStdString(fakeConfig + "/user-dirs.dirs"));
        dirs.remove();
        if (c.userDirs) {
            ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
            dirs.write(c.userDirs);
            dirs.close();
        }
        // Without the group, LoadFileFolder(0) acts as a first start and picks the folder afresh.
        store->RemoveGroup(names::kPcFile);
        ViewSettings view(*store, QString());
        view.LoadFileFolder(0);
        EXPECT_EQ(view.Folder(ViewSettings::kUpdateFolder), c.want);
        EXPECT_EQ(view.Folder(ViewSettings::kPresetFolder), c.want);
    }
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", config);
    // qgetenv gives a null array for an unset variable, so unset is told from empty here.
    if (variable.isNull())
        qunsetenv("XDG_DOCUMENTS_DIR");
    else
        qputenv("XDG_DOCUMENTS_DIR", variable);
}

// A user-dirs.dirs that is a FIFO, a folder or a device is not read (it
// would hold the start or be read without end): ~/Documents, at once.
TEST_F(SettingsTest, AUserDirsThatIsNoFileIsNotRead) {
    const QByteArray home = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME");
    // HOME is pointed at the parent of this folder, so ~/Documents exists and is the expected
    // fallback.
    const std::string fakeHome = MakeFolder("home/Documents");
    UnusualPaths unusual("user-dirs.dirs");
    qputenv("HOME", QByteArray::fromStdString(dir.filePath(QStringLiteral("home")).toStdString()));
    for (const UnusualPath& p : unusual.All()) {
        if (p.folder.empty()) continue; // the file's name is fixed
        SCOPED_TRACE(p.what);
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(p.folder));
        store->RemoveGroup(names::kPcFile);
        ExpectNoWait(p, [&] {
            ViewSettings view(*store, QString());
            view.LoadFileFolder(0);
            EXPECT_EQ(view.Folder(ViewSettings::kPresetFolder), fakeHome);
        });
    }
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", config);
}

// The settings file itself, should it be a FIFO, a folder or a device, is
// left as it is: nothing waits, and the settings hold for the run only.
TEST_F(SettingsTest, ASettingsFileThatIsNoFileIsLeftAloneAndNothingWaits) {
    UnusualPaths unusual("lumara.ini");
    for (const UnusualPath& p : unusual.All()) {
        if (p.folder.empty()) continue;
        SCOPED_TRACE(p.what);
        struct stat before {};
        // lstat looks at the path itself, not what a link there points to.
        const bool existed = lstat(p.path.c_str(), &before) == 0;
        ExpectNoWait(p, [&] {
            SettingsStore unusualStore(QString::fromStdString(p.path));
            EXPECT_EQ(unusualStore.Read(names::kPcFile, names::kFilePath), std::nullopt);
            EXPECT_TRUE(unusualStore.Write(names::kPcFile, names::kFilePath, "x"));
            EXPECT_EQ(unusualStore.Read(names::kPcFile, names::kFilePath), "x");
        });
        // A missing file is made as always; the others stay what they were.
        struct stat after {};
        ASSERT_EQ(lstat(p.path.c_str(), &after), 0);
        // When the path existed, inode and mode must be unchanged: it was not replaced. When it
        // did not, these compare after with itself, and only the regular-file check below applies.
        EXPECT_EQ(after.st_ino, existed ? before.st_ino : after.st_ino);
        EXPECT_EQ(after.st_mode, existed ? before.st_mode : after.st_mode);
        EXPECT_EQ(S_ISREG(after.st_mode), !existed);
    }
}

// SaveFileFolder(0) writes all four folders as the documents folder; only the map folder is then
// changed and saved, so the other three stay as they were.
TEST_F(SettingsTest, SavingOneFolderWritesOnlyItsValue) {
    ViewSettings view = View();
    view.SaveFileFolder(0);
    view.Folder(ViewSettings::kMapFolder) = MakeFolder("maps");
    view.SaveFileFolder(ViewSettings::kMapFolder);
    EXPECT_EQ(Value(names::kPcFile, names::kMapPath), view.Folder(ViewSettings::kMapFolder));
    for (const char* other : {names::kFilePath, names::kAllFilePath, names::kHex})
        EXPECT_EQ(Value(names::kPcFile, other), docs) << other;
}

// For a 10-byte buffer, 9 letters are read back and 10 are refused.
TEST_F(SettingsTest, ReadsRefuseValuesLongerThanTheirBuffers) {
    struct Case {
        const char* group;
        const char* name;
        size_t buffer;
    };
    const Case cases[] = {{names::kPcFile, names::kFilePath, names::kPathBuffer},
                          {names::kDspMcu, names::kName, names::kNameBuffer},
                          {names::kDspMcu, names::kLanguage, names::kShortBuffer},
                          {names::kLineSet, names::kLineSet, names::kShortBuffer}};
    for (const Case& c : cases) {
        // The buffer holds the text and its terminating zero.
        const std::string fits(c.buffer - 1, 'a'), tooLong(c.buffer, 'a');
        store->Write(c.group, c.name, fits);
        EXPECT_EQ(store->Read(c.group, c.name, c.buffer), fits) << c.name;
        store->Write(c.group, c.name, tooLong);
        EXPECT_EQ(store->Read(c.group, c.name, c.buffer), std::nullopt) << c.name;
    }
    // Bytes count, not characters: 86 Chinese characters and a letter are 259
    // bytes and fit; 87 Chinese characters are 261 bytes and do not.
    std::string chinese;
    for (int i = 0; i < 86; ++i)
        chinese += "文";
    store->Write(names::kPcFile, names::kHex, chinese + "a");
    EXPECT_EQ(store->Read(names::kPcFile, names::kHex, names::kPathBuffer), chinese + "a");
    store->Write(names::kPcFile, names::kHex, chinese + "文");
    EXPECT_EQ(store->Read(names::kPcFile, names::kHex, names::kPathBuffer), std::nullopt);
}

// The 300-byte name and the 260-byte path cannot be read: the update file stays, the update folder
// falls back to the documents folder, and the load replaces the "English" set just before with the
// stored language.
TEST_F(SettingsTest, OverLongUpdateSettingsFallBack) {
    ViewSettings view = View();
    view.SetUpdateFile("/old/update.bin");
    view.LoadDspMcuSettings(); // creates the group from the current values
    store->Write(names::kDspMcu, names::kName, std::string(300, 'n'));
    store->Write(names::kDspMcu, names::kPath, std::string(260, 'p'));
    view.SetLanguage("English");
    view.LoadDspMcuSettings();
    EXPECT_EQ(view.UpdateFile(), "/old/update.bin"); // the unreadable name is not taken
    EXPECT_EQ(view.Folder(ViewSettings::kUpdateFolder), docs);
    EXPECT_EQ(view.Language(), "");
}

// Unlike the loads, the saves create no group: neither DspMcu nor Line_Set appears.
TEST_F(SettingsTest, SavesDoNothingWithoutTheirGroup) {
    ViewSettings view = View();
    view.SetUpdateFile("x.bin");
    view.SaveDspMcuSettings();
    view.SetLineSetting(7);
    view.SaveLineSetting();
    EXPECT_FALSE(store->HasGroup(names::kDspMcu));
    EXPECT_FALSE(store->HasGroup(names::kLineSet));
}

// Leading decimal digits count: "12x" gives 12 and "-3" gives -3; text without digits or an empty
// value gives 0, replacing the 99 set before.
TEST_F(SettingsTest, TheDisplayNumberIsReadAsDecimal) {
    struct Case {
        const char* stored;
        int want;
    };
    const Case cases[] = {{"1", 1}, {"12", 12}, {"12x", 12}, {"-3", -3}, {"x", 0}, {"", 0}};
    for (const Case& c : cases) {
        store->Write(names::kLineSet, names::kLineSet, c.stored);
        ViewSettings view = View();
        view.SetLineSetting(99);
        view.LoadLineSetting();
        EXPECT_EQ(view.LineSetting(), c.want) << c.stored;
    }
}

// QSettings reads an unquoted value with a comma as a list, so the group is found while the value
// is refused.
TEST_F(SettingsTest, AValueThatIsNotPlainTextCannotBeRead) {
    {
        QFile f(file);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // f is closed at the end of this block, so the file is written before the store reads it.
        f.write("[PC_File]\nFile_Path=a, b\n");
    }
    SettingsStore fresh(file);
    EXPECT_TRUE(fresh.HasGroup(names::kPcFile));
    EXPECT_EQ(fresh.Read(names::kPcFile, names::kFilePath), std::nullopt);
}

// The paths hold '/', '\\', '%', '=', ';', '#', spaces, commas and non-ASCII text; escaping keeps
// each as one value name in the USB group. "already%2Fescaped%25" shows '%' itself is escaped, so
// the name comes back as written.
TEST_F(SettingsTest, DevicePathsAreEscapedValueNamesThatRoundTrip) {
    // The link marks the devices it holds through its settings interface.
    StoredSettingsGroup group(*store, names::kUsb);
    // Used through the interface, as the link uses it.
    ISettingsGroup& marks = group;
    const std::vector<std::string> paths = {
        "/dev/hidraw0",
        "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/0003:0483:5750.0007/hidraw/hidraw3",
        "\\\\?\\hid#vid_0483&pid_5750#7&1a2b3c&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}",
        "already%2Fescaped%25",
        "a=b;c#d e,f",
        "设备/路径",
    };
    for (const std::string& p : paths)
        marks.SetValue(p, "1234:5678");

    // Another running copy sees the marks, under the names they were given.
    SettingsStore otherStore(file);
    StoredSettingsGroup other(otherStore, names::kUsb);
    // Both lists are sorted, since Keys gives no fixed order.
    std::vector<std::string> seen = other.Keys();
    std::vector<std::string> want = paths;
    std::sort(seen.begin(), seen.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(seen, want);
    for (const std::string& p : paths)
        EXPECT_EQ(other.Value(p), "1234:5678") << p;

    // No '/' became a group of its own.
    QSettings ini(file, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("USB"));
    EXPECT_TRUE(ini.childGroups().isEmpty()) << ini.childGroups().join(' ').toStdString();
    ini.endGroup();

    // A removal through the second store shows in the first: the value is gone and one key fewer
    // is listed.
    other.Remove(paths[0]);
    EXPECT_EQ(marks.Value(paths[0]), std::nullopt);
    EXPECT_EQ(group.Keys().size(), paths.size() - 1);

    for (const std::string& p : paths)
        EXPECT_EQ(SettingsStore::UnescapeName(SettingsStore::EscapeName(p)), p);
}

// Clear removes the USB group itself, while PC_File, written first, stays.
TEST_F(SettingsTest, ClearingTheDeviceGroupDropsEveryMarkAndNothingElse) {
    View().SaveFileFolder(0);
    StoredSettingsGroup marks(*store, names::kUsb);
    marks.SetValue("/dev/hidraw1", "0");
    marks.SetValue("/dev/hidraw2", "0");
    marks.Clear();
    EXPECT_FALSE(store->HasGroup(names::kUsb));
    EXPECT_TRUE(marks.Keys().empty());
    EXPECT_EQ(marks.Value("/dev/hidraw1"), std::nullopt);
    EXPECT_TRUE(store->HasGroup(names::kPcFile));
}

} // namespace
