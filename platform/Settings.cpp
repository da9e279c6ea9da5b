/*
 * Keeps the user's settings in an INI file through QSettings, and fills the main view's buffers
 * from it. SettingsStore guards its one QSettings object with a mutex: each read first syncs, so
 * it sees what other running copies wrote, and each write commits at once. The file's path comes
 * from the XDG variables or HOME, and a path that names no regular file is swapped for a temporary
 * file. ViewSettings reads and writes the program's groups through the store, and it creates a
 * missing group from its current buffers or the documents folder.
 */
#include "platform/Settings.h"

#include "model/Globals.h"
#include "model/UserFiles.h"
#include "platform/UiGlobals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

// The name is escaped but the group is not, so only the group's '/' makes a level. Group "USB"
// with name "a/b" gives the key "USB/a%2Fb".
QString Key(const std::string& group, const std::string& name) {
    return QString::fromStdString(group) + QLatin1Char('/') + SettingsStore::EscapeName(name);
}

int HexDigit(QChar c) {
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return -1;
}

// Leading decimal digits, as the number was always read: "12x" is 12,
// text without digits 0, out-of-range numbers clamped.
int ParseDecimal(const std::string& text) {
    // strtol skips leading blanks and takes a sign. On overflow it returns LONG_MAX or LONG_MIN,
    // and where long is wider than int the two tests clamp, so "99999999999" gives INT_MAX.
    long v = std::strtol(text.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

} // namespace

namespace {

// A folder below the root: a relative path means nothing here, and the root
// is nobody's home (without HOME, Qt's home is the root).
bool BelowRoot(const QString& path) {
    // cleanPath also turns "//" or "/home/.." into "/", so these count as the root too.
    return QDir::isAbsolutePath(path) && QDir::cleanPath(path) != QStringLiteral("/");
}

// The folder an XDG variable names, else the one under HOME; "" without either.
QString XdgFolder(const char* variable, const QString& underHome) {
    // An unset variable reads as "", which is not absolute, so HOME is tried next.
    const QString named = qEnvironmentVariable(variable);
    if (BelowRoot(named)) return named;
    const QString home = qEnvironmentVariable("HOME");
    return BelowRoot(home) ? home + underHome : QString();
}

} // namespace

QString SettingsStore::DefaultPath() {
    const QString config = XdgFolder("XDG_CONFIG_HOME", QStringLiteral("/.config"));
    return config.isEmpty() ? QString() : config + QStringLiteral("/lumara/lumara.ini");
}

QString SettingsStore::StateFolder() {
    const QString state = XdgFolder("XDG_STATE_HOME", QStringLiteral("/.local/state"));
    return state.isEmpty() ? QString() : state + QStringLiteral("/lumara");
}

namespace {

// The path is kept for any check result other than NotAFile, and QSettings then reads or creates
// the file there.
QString UsablePath(const QString& path, std::unique_ptr<QTemporaryFile>& standIn) {
    std::string why;
    if (path.isEmpty()) {
        why = "There is no folder for the settings (neither XDG_CONFIG_HOME nor HOME is set)";
    } else {
        const FileReadResult kind = CheckRegularFile(QFile::encodeName(path).toStdString());
        if (kind.error != FileReadError::NotAFile) return path;
        // In English: the language is one of the settings, not read yet.
        why = QFile::encodeName(path).toStdString() + ": " + kind.reason.Words(false);
    }
    // QTemporaryFile replaces the XXXXXX, and the file goes away when standIn is destroyed.
    standIn = std::make_unique<QTemporaryFile>(QDir::tempPath() +
                                               QStringLiteral("/lumara-settings-XXXXXX.ini"));
    // When no temporary file can be opened, the unusable path is kept and nothing is printed.
    if (!standIn->open()) return path;
    // A sentence, as the start's other words on stderr are.
    std::fprintf(stderr, "lumara: %s; the settings are kept only until the program ends.\n",
                 why.c_str());
    return standIn->fileName();
}

} // namespace

// UsablePath assigns standIn_ while settings_ is being built. This works only because standIn_ is
// declared first, so it already exists by then. It is also destroyed after settings_, so QSettings
// is gone before its file is removed.
SettingsStore::SettingsStore(const QString& path)
    : settings_(std::make_unique<QSettings>(UsablePath(path, standIn_), QSettings::IniFormat)) {}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::FilePath() const {
    return settings_->fileName();
}

QString SettingsStore::EscapeName(const std::string& name) {
    const QString in = QString::fromStdString(name);
    QString out;
    out.reserve(in.size());
    for (QChar c : in) {
        // '%' is escaped too, or a name holding "%2F" would not come back whole: "50%/x" is stored
        // as "50%25%2Fx".
        if (c == QLatin1Char('%'))
            out += QStringLiteral("%25");
        else if (c == QLatin1Char('/'))
            out += QStringLiteral("%2F");
        else if (c == QLatin1Char('\\'))
            out += QStringLiteral("%5C");
        else
            out += c;
    }
    return out;
}

std::string SettingsStore::UnescapeName(const QString& key) {
    QString out;
    out.reserve(key.size());
    for (qsizetype i = 0; i < key.size(); ++i) {
        // The test needs two characters after the '%'. Any valid hex pair is decoded, not only the
        // three that EscapeName writes, so a stored "%41" reads back as "A". A '%' without two hex
        // digits after it is copied as it is.
        if (key[i] == QLatin1Char('%') && i + 2 < key.size()) {
            const int hi = HexDigit(key[i + 1]), lo = HexDigit(key[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += QChar(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += key[i];
    }
    return out.toStdString();
}

bool SettingsStore::Commit() {
    // sync writes pending changes and rereads the file, and status() then reports whether that
    // failed.
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

bool SettingsStore::HasGroup(const std::string& group) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // childKeys lists only the group's direct values, so a group that holds nothing but subgroups
    // counts as missing.
    settings_->sync();
    settings_->beginGroup(QString::fromStdString(group));
    const bool any = !settings_->childKeys().isEmpty();
    settings_->endGroup();
    return any;
}

std::optional<std::string> SettingsStore::Read(const std::string& group, const std::string& name,
                                               std::size_t bufferBytes) const {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_->sync();
    const QVariant v = settings_->value(Key(group, name));
    // A value QSettings did not read as a single string, such as a comma-separated list, is
    // treated as missing.
    if (!v.isValid() || v.typeId() != QMetaType::QString) return std::nullopt;
    std::string text = v.toString().toStdString();
    // With bufferBytes 10, a 9-character value fits with its zero, and a 10-character one is
    // refused.
    if (bufferBytes != kNoLimit && text.size() + 1 > bufferBytes) return std::nullopt;
    return text;
}

bool SettingsStore::Write(const std::string& group, const std::string& name,
                          const std::string& value) {
    return Write(group, {{name, value}});
}

bool SettingsStore::Write(const std::string& group,
                          std::initializer_list<std::pair<std::string, std::string>> values) {
    // Every setValue runs under the one lock, and Commit then writes the file once.
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [name, value] : values)
        settings_->setValue(Key(group, name), QString::fromStdString(value));
    return Commit();
}

bool SettingsStore::Remove(const std::string& group, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_->remove(Key(group, name));
    return Commit();
}

bool SettingsStore::RemoveGroup(const std::string& group) {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_->remove(QString::fromStdString(group));
    return Commit();
}

std::vector<std::string> SettingsStore::ValueNames(const std::string& group) const {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_->sync();
    settings_->beginGroup(QString::fromStdString(group));
    const QStringList keys = settings_->childKeys();
    settings_->endGroup();
    std::vector<std::string> names;
    names.reserve(keys.size());
    for (const QString& k : keys)
        names.push_back(UnescapeName(k));
    return names;
}

// ---------------------------------------------------------------------------

namespace {

// Slot kind-1 holds the value name of folder kind 1..4.
const char* const kFolderValue[4] = {settings::kFilePath, settings::kAllFilePath,
                                     settings::kMapPath, settings::kHex};

bool IsFolderKind(int kind) {
    return kind >= 1 && kind <= 4;
}

std::string DefaultDocuments() {
    // Qt reads user-dirs.dirs with a blocking open and to its end: a FIFO or a
    // device of that name would hold the start, so only a file is read.
    const QString userDirs =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
        QStringLiteral("/user-dirs.dirs");
    const FileReadResult kind = CheckRegularFile(QFile::encodeName(userDirs).toStdString());
    // When user-dirs.dirs is no regular file, Qt is not asked and ~/Documents is assumed. The next
    // line falls back to the home folder when that folder does not exist.
    QString docs = kind.error == FileReadError::NotAFile
                       ? QDir::homePath() + QStringLiteral("/Documents")
                       : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty() || !QFileInfo(docs).isDir()) docs = QDir::homePath();
    return docs.toStdString();
}

} // namespace

ViewSettings::ViewSettings(SettingsStore& store, QString documents)
    : store_(store),
      documents_(documents.isEmpty() ? DefaultDocuments() : documents.toStdString()) {}

std::string& ViewSettings::Folder(int kind) {
    // A kind outside 1..4 falls to slot 0, the preset folder.
    return folders_[IsFolderKind(kind) ? kind - 1 : 0];
}

bool ViewSettings::IsMissingFolder(const std::string& path) {
    return path.empty() || !QFileInfo(QString::fromStdString(path)).isDir();
}

bool ViewSettings::CreateFolderGroup() {
    // This runs only when the group is absent, so stored folders are never overwritten here.
    if (store_.HasGroup(settings::kPcFile)) return false;
    for (int k = 0; k < 4; ++k) {
        folders_[k] = documents_;
        store_.Write(settings::kPcFile, kFolderValue[k], documents_);
    }
    return true;
}

int ViewSettings::LoadFileFolder(int kind) {
    // A new group gets every folder; the kind is then not looked at.
    if (CreateFolderGroup() || !IsFolderKind(kind)) return 1;
    const char* name = kFolderValue[kind - 1];
    std::optional<std::string> v = store_.Read(settings::kPcFile, name, settings::kPathBuffer);
    // A folder that is missing, too long for the buffer, or no longer a directory is replaced by
    // the documents folder, in memory and in the file.
    if (!v || IsMissingFolder(*v)) {
        Folder(kind) = documents_;
        store_.Write(settings::kPcFile, name, documents_);
    } else {
        Folder(kind) = *v;
    }
    return 1;
}

int ViewSettings::SaveFileFolder(int kind) {
    if (CreateFolderGroup() || !IsFolderKind(kind)) return 1;
    const char* name = kFolderValue[kind - 1];
    // After a failed write, the buffer is reset to the documents folder, and that is written in
    // one more try.
    if (!store_.Write(settings::kPcFile, name, Folder(kind))) {
        Folder(kind) = documents_;
        store_.Write(settings::kPcFile, name, documents_);
    }
    return 1;
}

int ViewSettings::LoadDspMcuSettings() {
    using namespace settings;
    // On first use, the current buffers are stored as the group's values, and nothing is read
    // back.
    if (!store_.HasGroup(kDspMcu)) {
        store_.Write(kDspMcu, kName, updateFile_);
        store_.Write(kDspMcu, kPath, Folder(kUpdateFolder));
        store_.Write(kDspMcu, kLanguage, language_);
        return 1;
    }
    if (std::optional<std::string> name = store_.Read(kDspMcu, kName, kNameBuffer))
        updateFile_ = *name;
    std::optional<std::string> path = store_.Read(kDspMcu, kPath, kPathBuffer);
    Folder(kUpdateFolder) = (!path || IsMissingFolder(*path)) ? documents_ : *path;
    language_ = store_.Read(kDspMcu, kLanguage, kShortBuffer).value_or(std::string());
    return 1;
}

int ViewSettings::SaveDspMcuSettings() {
    using namespace settings;
    // Nothing is saved until a load has created the group.
    if (!store_.HasGroup(kDspMcu)) return 1;
    // One write of the file: the language switch saves these every time.
    store_.Write(kDspMcu,
                 {{kName, updateFile_}, {kPath, Folder(kUpdateFolder)}, {kLanguage, language_}});
    return 1;
}

int ViewSettings::LoadLineSetting() {
    using namespace settings;
    if (!store_.HasGroup(kLineSet)) {
        // Both the group and its one value are named "Line_Set".
        store_.Write(kLineSet, kLineSet, std::to_string(lineSetting_));
        return 1;
    }
    if (std::optional<std::string> v = store_.Read(kLineSet, kLineSet, kShortBuffer))
        lineSetting_ = ParseDecimal(*v);
    return 1;
}

int ViewSettings::SaveLineSetting() {
    using namespace settings;
    if (store_.HasGroup(kLineSet)) store_.Write(kLineSet, kLineSet, std::to_string(lineSetting_));
    return 1;
}

void ViewSettings::StartUpLanguage() {
    // The update folder is set before the load, so a first run stores the documents folder as its
    // path.
    Folder(kUpdateFolder) = documents_;
    LoadDspMcuSettings();
    if (language_.empty()) {
        language_ = g_LanguageFlag.load() ? "Chinese" : "English";
        SaveDspMcuSettings();
    } else {
        // Any stored language other than "Chinese" sets the flag to English.
        g_LanguageFlag = language_ == "Chinese" ? 1 : 0;
    }
}

void ViewSettings::StartUpOthers() {
    LoadDspMcuSettings();
    // Kind 0 is no folder kind, so this call only ensures that the "PC_File" group exists.
    SaveFileFolder(0);
    LoadLineSetting();
}

} // namespace platform
