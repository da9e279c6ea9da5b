/*
 * Holds the process-wide state Globals.h declares: atomic flags, the output link keys guarded by
 * g_DeviceLock, texts in two languages, fixed names and extensions, and a few text helpers.
 * ChangeMark connects edits to the sync state: an edit made while unsynced raises g_UnsentEdits
 * and, on the UI thread, calls the single listener a CUnsentEditsListener installed. Each link-key
 * accessor checks its index and takes the lock, so a reader sees the keys as one consistent table.
 * WithReason and AsSentence join or end texts by the punctuation of either language.
 */
#include "model/Globals.h"

#include "model/LinkKeys.h"
#include "model/ThreadRole.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

std::atomic<int> g_LanguageFlag{0};
CDeviceLock g_DeviceLock;
// As objects of static storage, all flags start at 0.
std::atomic<int> g_StateFlags[kStateFlagCount];
std::atomic<int> g_DeviceSynced{0};
std::atomic<int> g_UnsentEdits{0};
std::atomic<int> g_ConnectionKind{0};
// Stays 2 until the device's version reply sets it.
std::atomic<int> g_DeviceVariant{2};
std::atomic<int> g_UsbLinkUp{0};
std::atomic<int> g_NetLinkUp{0};
std::atomic<int> g_DeviceAbnormal{0};
std::atomic<int> g_TransferRunning{0};

namespace {

// The one listener that lives, if any.
UiThreadOnly<std::function<void()>> s_UnsentEditListener;

} // namespace

int ChangeMark() {
    const int synced = g_DeviceSynced.load();
    // An edit made while synced is left to the caller, which marks it for sending when it sees the
    // return of 1.
    if (!synced) {
        g_UnsentEdits = 1;
        // The user edits on the UI thread; nothing else is theirs to keep.
        if (thread_role::OnUiThread()) {
            const std::function<void()>& heard = s_UnsentEditListener;
            if (heard) heard();
        }
    }
    return synced;
}

CUnsentEditsListener::CUnsentEditsListener(std::function<void()> heard) {
    std::function<void()>& listener = s_UnsentEditListener;
    // An empty callback, or an existing listener, leaves listening_ false, so this object's
    // destructor will not clear the other's listener.
    if (listener || !heard) return;
    listener = std::move(heard);
    listening_ = true;
}

CUnsentEditsListener::~CUnsentEditsListener() {
    if (listening_) s_UnsentEditListener = std::function<void()>();
}

// Every key starts at 0.
int g_LinkKey[12] = {};

int LinkKeyOf(int output) {
    // Out-of-range outputs give -1, which no key set by SetLinkKey through a valid index is tested
    // against here.
    if (output < 0 || output >= 12) return -1;
    DeviceLockGuard lock(g_DeviceLock);
    return g_LinkKey[output];
}

bool SameLinkKey(int a, int b) {
    // An index out of range is never linked to anything.
    if (a < 0 || a >= 12 || b < 0 || b >= 12) return false;
    DeviceLockGuard lock(g_DeviceLock);
    return g_LinkKey[a] == g_LinkKey[b];
}

void SetLinkKey(int output, int key) {
    if (output < 0 || output >= 12) return;
    DeviceLockGuard lock(g_DeviceLock);
    g_LinkKey[output] = key;
}

LinkKeyTable LinkKeys() {
    DeviceLockGuard lock(g_DeviceLock);
    LinkKeyTable keys{};
    // Copying under the lock gives a snapshot that no concurrent SetLinkKey can tear.
    std::copy(std::begin(g_LinkKey), std::end(g_LinkKey), keys.begin());
    return keys;
}

void SetLinkKeys(const LinkKeyTable& keys) {
    DeviceLockGuard lock(g_DeviceLock);
    std::copy(keys.begin(), keys.end(), std::begin(g_LinkKey));
}

const int g_ThirdOctaveFreqs[31] = {
    20,  25,   32,   40,   50,   63,   80,   100,  125,  160,  200,  250,   315,   400,   500,  630,
    800, 1000, 1250, 1600, 2000, 2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};

const BiText g_UsbFailText{"连接失败  请检查USB线缆是否插好或\n该设备已经连接上了另一软件!",
                           "Connection failure!"};
const BiText g_NetFailText{"连接失败  请检查WIFI是否已连接到设备或\n该设备已经连接上了另一软件!",
                           "Connection failure!"};
const BiText g_RestoreEqText{"是否恢复所有均衡?", "Whether Restore All EQ?"};
const BiText g_BypassEqText{"是否直通所有均衡?", "Whether ByPass All EQ?"};
const BiText g_ResetEqText{"是否重置所有均衡?", "Whether the reset All EQ?"};
const BiText g_PeqToGeqText{"是否把参量均衡模式转换为图示均衡模式?",
                            "Whether the P.EQ Mode convert to G.EQ Mode?"};
const BiText g_GeqToPeqText{"是否把图示均衡模式转换为参量均衡模式?",
                            "Whether the G.EQ Mode convert to P.EQ Mode?"};
const BiText g_NotConnectedText{"未连接设备", "Not connected devices"};
const BiText g_ConnectedText{"已连接设备", "Connected device"};
const BiText g_WifiResetOkText{"恢复WIFI出厂设置成功", "Load WIFI factory default success"};
const BiText g_WifiResetFailText{"恢复WIFI出厂设置失败", "Load WIFI factory default failure"};
const BiText g_PromptCaption{"提示", "Prompting"};
const BiText g_WarningCaption{"警告", "Warning"};
const BiText g_CharLenErrorText{"字符长度错误!", "Char len error!"};
// Text that cannot be written in the device's character set.
const BiText g_CharInvalidText{"字符无效!", "Invalid characters!"};
const BiText g_CustomNameText{"自定义", "Custom"};
const BiText g_CannotOpenFileText{"无法打开文件。", "The file cannot be opened."};

namespace {

bool EndsWithOneOf(const std::string& text, std::initializer_list<const char*> marks) {
    for (const char* mark : marks) {
        const std::string m(mark);
        // The comparison is bytewise, so a full-width mark matches only as its whole encoded byte
        // sequence.
        if (text.size() >= m.size() && text.compare(text.size() - m.size(), m.size(), m) == 0)
            return true;
    }
    return false;
}

} // namespace

std::string WithReason(const std::string& text, const std::string& reason) {
    // With either part empty they are simply joined: "abc" and "" give "abc".
    if (text.empty() || reason.empty()) return text + reason;
    if (EndsWithOneOf(text, {"。", "，", "；", "：", "！", "？", "）"})) return text + reason;
    // "The file cannot be opened." and "Access denied" become "The file cannot be opened. Access
    // denied"; text ending in a newline gets no space.
    return text + (text.back() == '\n' ? "" : " ") + reason;
}

std::string AsSentence(const std::string& text) {
    if (text.empty() || EndsWithOneOf(text, {".", "!", "?", "。", "！", "？"})) return text;
    // "Saved" becomes "Saved." while English is shown, and gets "。" while Chinese is shown.
    return text + (g_LanguageFlag.load() ? "。" : ".");
}

const char* const g_ProductTitle = "Quellmark";
const char* const g_ModelName = "Quellmark";
const char* const g_CaptionKey = "m_S_Caption";
const char* const g_SoftwareVersion1 = "HOLV-FV1.10 (Zentro)";
const char* const g_SoftwareVersion2 = "HOLV-WV1.00";
const char* const g_SoftwareVersion3 = "";
const char* const g_PresetFileExt = "jssh";
const char* const g_PresetFileFilter = ".jssh|*.jssh||";
const char* const g_AllPresetsFileExt = "jsah";
const char* const g_AllPresetsFileFilter = ".jsah|*.jsah||";
const char* const g_UpdateFileExt = "bin";
const char* const g_UpdateFileFilter = ".bin|*.bin||";
const char* const g_AccessCode = "60397150";
const char* const g_CustomName = "Custom";
const char* const g_NullPresetName = "NULL";

// The network module's own access point hands out this address range; the
// module itself answers on the first address.
const char* const g_DefaultDeviceAddress = "10.10.100.254";

std::string g_DeviceIpAddress = g_DefaultDeviceAddress;
std::string g_UsbDevicePath;

std::string DeviceAddress() {
    // Returns a copy so the caller can use the address without holding the lock.
    DeviceLockGuard lock(g_DeviceLock);
    return g_DeviceIpAddress;
}

std::string NumberToText(long value, int radix) {
    if (radix < 2 || radix > 36) radix = 10;
    const bool negative = value < 0;
    // Negating in unsigned arithmetic keeps the most negative long representable.
    unsigned long v =
        negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    std::string digits;
    do {
        const unsigned d = static_cast<unsigned>(v % static_cast<unsigned long>(radix));
        // Digits are prepended from the least significant, upper case above 9.
        digits.insert(digits.begin(), static_cast<char>(d < 10 ? '0' + d : 'A' + (d - 10)));
        v /= static_cast<unsigned long>(radix);
    } while (v != 0);
    if (negative) digits.insert(digits.begin(), '-');
    // Padding only lengthens: 255 in radix 16 gives "00FF", while 70000 gives "11170".
    if (radix == 16 && digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    return digits;
}
