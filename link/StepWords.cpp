#include "link/StepWords.h"

#include "model/DeviceRecords.h"
#include "model/Globals.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

const BiText kOfflineText{"未连接设备时修改的数据还没有发送到设备。",
                          "Settings were changed while offline."};
const BiText kMutingStepText{"上次关闭主音量的操作没有完成。",
                             "A step that muted the master was cut short."};
const BiText kPresetLoadText{"上次发送到设备的场景文件没有完成。", "A preset load was cut short."};
const BiText kWholeDeviceText{"上次发送到设备的整机场景没有完成。",
                              "A whole-device file load was cut short."};
// A stored preset is named as the scene picker shows it: "场景3" and
// "memory 3", with its name where the window holds one (MemoryWords).
const BiText kSceneStoreText{"上次存储%s没有完成。", "Storing %s was cut short."};
const BiText kRecallText{"上次调用%s没有完成。", "Recalling %s was cut short."};
const BiText kMemoryText{"场景%d", "memory %d"};
const BiText kMemoryNamedText{"场景%d（%s）", "memory %d (%s)"};
const BiText kLockResetText{"上次预置锁定的输出复位没有完成。",
                            "The preset lock's reset of the outputs was cut short."};
const BiText kOutputEqResetText{"上次输出 %d 的均衡复位没有完成。",
                                "The Reset EQ of output %d was cut short."};
const BiText kOutputEqModeText{
    "上次输出 %d 的均衡模式转换（参量/图示）没有完成。",
    "Switching output %d's equaliser between PEQ and GEQ was cut short."};
const BiText kInputEqResetText{"上次输入 %d 的均衡复位没有完成。",
                               "The Reset EQ of input %d was cut short."};
const BiText kInputEqModeText{"上次输入 %d 的均衡模式转换（参量/图示）没有完成。",
                              "Switching input %d's equaliser between PEQ and GEQ was cut short."};
const BiText kInputBypassText{"上次输入 %d 的全部直通没有完成。",
                              "Bypass All of input %d was cut short."};

const BiText kMasterBackText{"主音量开关已恢复原来的状态。",
                             "Its master is switched back as it was."};
// A note of an earlier version does not say how the device had its master
// before the step: it stays as the device has it.
const BiText kMasterAsItIsText{"主音量开关保持设备现有的状态。",
                               "Its master is left as the device has it."};
const BiText kNotRecalledText{
    "场景%d没有被调用：设备保留它现有的数据，即窗口显示的数据。",
    "Memory %d was not recalled: the device keeps the data it has, which the window shows."};
// Sent there whole, or a step of the window's own done there on that
// device's own data: either way it was done there.
const BiText kSentElsewhereText{
    "按您的选择，它已改在另一台设备上完成：此设备保留中断时的数据。",
    "At your word it was done on another device instead: this device keeps what the cut left."};
const BiText kGivenUpHereText{
    "为其他设备保留的数据过多，重新发送所需的数据已放弃：此设备保留中断时的数据。",
    "What was kept to send it again was given up, as too much was held for other devices: this "
    "device keeps what the cut left."};
const BiText kHeldGivenUpText{"为其他设备保留的数据过多：%s 的数据已放弃。",
                              "Too much is held for other devices: what was kept %s is given up."};
const BiText kHeldGivenUpEndText{
    "不会再询问该设备：它保留中断时的数据，下次连接时会告知。",
    "That device will not be asked about it again: it keeps what the cut left, and is told so at "
    "its next connection."};
// The same of settings changed while offline: nothing was cut.
const BiText kGivenUpEditsHereText{
    "为其他设备保留的数据过多，要发送的这些修改已放弃：此设备保留它现有的数据。",
    "What was kept to send them was given up, as too much was held for other devices: this "
    "device keeps the data it has."};
const BiText kHeldGivenUpEditsEndText{
    "不会再询问该设备：它保留现有的数据，下次连接时会告知。",
    "That device will not be asked about them again: it keeps the data it has, and is told so at "
    "its next connection."};
const BiText kMasterGivenUpText{
    "为其他设备保留的主音量开关过多：%s 的主音量开关已放弃。",
    "Too many masters left muted are kept for other devices: the one kept %s is given up."};
const BiText kMasterGivenUpEndText{
    "下次连接时不会恢复该设备的主音量开关：请在该设备上打开它。",
    "That device's master is not switched back at its next connection: switch it on there."};
const BiText kDroppedText{
    "按您的选择，此操作已放弃：不会再询问任何设备。中断的那台设备保留中断时的数据，"
    "主音量开关保持中断时的状态。",
    "At your word it is dropped: no device will be asked about it again. The "
    "device it was cut on keeps what the cut left, its master as the cut "
    "left it."};
const BiText kFromNetworkText{"来自网络 %s", "from %s (network)"};
const BiText kFromUsbText{"来自 USB %s", "from USB %s"};
const BiText kSerialText{"（序列号 %s）", " (serial %s)"};
const BiText kNetworkText{"网络 %s", "%s (network)"};
const BiText kUsbText{"USB %s", "USB %s"};

// What the question says of this device's master, where it is off: what the
// cut left, then what each answer switches it to.
const BiText kCutLeftOffText{"\n中断使此设备的主音量开关处于关闭状态",
                             "\nThe cut left this device's master off"};
const BiText kBothBackText{"：无论选择是或否，都会恢复原来的状态。",
                           ": YES and NO both switch it back as it was."};
const BiText kYesOnText{
    "：选择“是”会像操作完成时一样打开它；选择“否”则保持关闭，即操作前设备的状态。",
    ": YES switches it on, as the step would at its end; NO leaves it off, as "
    "the device had it before the step."};
const BiText kYesOffText{
    "：选择“是”会像操作完成时一样保持关闭；选择“否”会恢复打开，即操作前设备的状态。",
    ": YES leaves it off, as the step would at its end; NO switches it back "
    "on, as the device had it before the step."};
const BiText kNotKnownOnText{
    "，操作前设备的状态未知：选择“是”会像操作完成时一样打开它；选择“否”则保持关闭。",
    ", and how the device had it before the step is not known: YES "
    "switches it on, as the step would at its end; NO leaves it off."};
const BiText kNotKnownOffText{"，操作前设备的状态未知：无论选择是或否，都保持关闭。",
                              ", and how the device had it before the step is not known: YES and "
                              "NO both leave it off."};
// A note that could not be written, before why.
const BiText kNoteNotWrittenText{
    "未完成传输的记录无法写入：如果程序现在中断，下次启动时将不知道设备还缺少哪些数据。\n",
    "The note of unfinished work could not be written: if the program is cut now, the next start "
    "will not know what the device has not had.\n"};
// The disk question, with its seconds.
const BiText kDiskQuestionText{
    "未完成传输的记录在 %d 秒内没有写入磁盘，传输正在等待它。\n是否不等记录，继续传输？\n"
    "（是：传输继续，如果现在中断，下次启动时将不知道它；否：等待磁盘）",
    "The note of unfinished work has not reached the disk within %d s, and the transfer waits "
    "for it.\nGo on without it?\n(YES: the transfer goes on, and if it is cut now the next start "
    "will not know of it; NO: it waits for the disk)"};
// What the disk question's YES leaves to the log.
const BiText kDiskQuestionYesText{
    "按您的选择，传输不等未完成传输的记录写入磁盘，继续进行。",
    "At your word the transfer goes on without its note of unfinished work on disk."};

std::string WithNumber(const BiText& text, int n) {
    char out[256];
    std::snprintf(out, sizeof out, text.Pick(), n);
    return out;
}

// Stored preset n as the picker shows it: its number, and its name as the
// window holds it now (the name a store writes, or the device's as read on
// this run's link); without one, the number alone, as the picker shows a
// memory it knows no name of.
std::string MemoryWords(int n, const std::optional<std::string>& named) {
    const std::string name = named ? *named : g_DeviceRecords.StoredPresetName(n);
    char out[128];
    if (name.empty())
        std::snprintf(out, sizeof out, kMemoryText.Pick(), n);
    else
        std::snprintf(out, sizeof out, kMemoryNamedText.Pick(), n, name.c_str());
    return out;
}

// Two sentences: a space between them in English, none in Chinese.
std::string Then(const std::string& a, const std::string& b) {
    return a + (g_LanguageFlag.load() ? "" : " ") + b;
}

} // namespace

std::string WithText(const BiText& text, const std::string& value) {
    const int n = std::snprintf(nullptr, 0, text.Pick(), value.c_str());
    std::string out(static_cast<size_t>(std::max(n, 0)), '\0');
    std::snprintf(out.data(), out.size() + 1, text.Pick(), value.c_str());
    return out;
}

std::string CutStepText(const StepName& step, const std::optional<std::string>& memoryName) {
    switch (step.window) {
    case WindowStep::OutputEqReset:
        return WithNumber(kOutputEqResetText, step.channel + 1);
    case WindowStep::OutputEqMode:
        return WithNumber(kOutputEqModeText, step.channel + 1);
    case WindowStep::InputEqReset:
        return WithNumber(kInputEqResetText, step.channel + 1);
    case WindowStep::InputEqMode:
        return WithNumber(kInputEqModeText, step.channel + 1);
    case WindowStep::InputBypass:
        return WithNumber(kInputBypassText, step.channel + 1);
    case WindowStep::LockReset:
        return kLockResetText.Pick();
    case WindowStep::None:
    case WindowStep::End:
        break;
    }
    switch (step.kind) {
    case TransferKind::PresetLoad:
        return kPresetLoadText.Pick();
    case TransferKind::WholeDevice:
        return kWholeDeviceText.Pick();
    case TransferKind::SceneStore:
        return WithText(kSceneStoreText, MemoryWords(step.scene, memoryName));
    case TransferKind::Recall:
        return WithText(kRecallText, MemoryWords(step.scene, memoryName));
    case TransferKind::None:
        break;
    }
    return kOfflineText.Pick();
}

std::string MutingStepText(const StepName& step, const std::optional<std::string>& memoryName) {
    // A note of an earlier layout does not name its step.
    return step == StepName{} ? kMutingStepText.Pick() : CutStepText(step, memoryName);
}

std::string MasterGivenBackText(const MutedMaster& master) {
    const std::string cut = MutingStepText(master.step);
    const std::string back =
        master.masterOn < 0 ? kMasterAsItIsText.Pick() : kMasterBackText.Pick();
    if (master.owed == OwedWord::DoneElsewhere)
        return Then(Then(cut, kSentElsewhereText.Pick()), back);
    if (master.owed == OwedWord::GivenUp) return Then(Then(cut, kGivenUpHereText.Pick()), back);
    if (master.step.kind == TransferKind::Recall)
        return Then(Then(cut, WithNumber(kNotRecalledText, master.step.scene)), back);
    return Then(cut, back);
}

std::string QuestionMasterText(const UnsentQuestion& q) {
    if (!q.master) return {};
    // What each answer switches it to: YES the step's own end, NO the
    // device's own (off where it is not known).
    const std::string off = kCutLeftOffText.Pick();
    if (q.masterBefore < 0)
        return off + (q.masterAtYes ? kNotKnownOnText : kNotKnownOffText).Pick();
    if (q.masterAtYes == q.masterBefore) return off + kBothBackText.Pick();
    return off + (q.masterAtYes ? kYesOnText : kYesOffText).Pick();
}

namespace {

// How a device is reached in the words given (from it, or of it), with its
// serial number and version.
std::string ReachedText(const NoteOrigin& o, const BiText& network, const BiText& usb) {
    std::string text;
    switch (o.link) {
    case NoteLink::Network:
        text = WithText(network, o.place);
        break;
    case NoteLink::Usb:
        text = WithText(usb, o.place);
        if (!o.serial.empty()) text += WithText(kSerialText, o.serial);
        break;
    case NoteLink::None:
        return {};
    }
    if (!o.version.empty()) text += (g_LanguageFlag.load() ? "，" : ", ") + o.version;
    return text;
}

} // namespace

std::string KeptFromText(const NoteOrigin& o) {
    return ReachedText(o, kFromNetworkText, kFromUsbText);
}

std::string DeviceText(const NoteOrigin& o) {
    return ReachedText(o, kNetworkText, kUsbText);
}

std::string HeldGivenUpText(const NoteOrigin& origin, const StepName& step) {
    const BiText& end = step == StepName{} ? kHeldGivenUpEditsEndText : kHeldGivenUpEndText;
    return Then(Then(WithText(kHeldGivenUpText, KeptFromText(origin)), CutStepText(step)),
                end.Pick());
}

std::string GivenUpText(const StepName& step) {
    return Then(CutStepText(step),
                (step == StepName{} ? kGivenUpEditsHereText : kGivenUpHereText).Pick());
}

std::string DroppedText(const StepName& step) {
    return Then(MutingStepText(step), kDroppedText.Pick());
}

std::string MasterGivenUpText(const MutedMaster& master) {
    return Then(Then(WithText(kMasterGivenUpText, KeptFromText(master.origin)),
                     MutingStepText(master.step)),
                kMasterGivenUpEndText.Pick());
}

std::string DiskQuestionText(int seconds) {
    char text[512];
    std::snprintf(text, sizeof text, kDiskQuestionText.Pick(), seconds);
    return text;
}

std::string DiskQuestionYesText() {
    return kDiskQuestionYesText.Pick();
}

std::string NoteNotWrittenText(const std::string& why) {
    return kNoteNotWrittenText.Pick() + why;
}
