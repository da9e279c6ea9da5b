// Process-wide state shared by the model, the link worker and the windows.
// Everything here is plain C++: the engine libraries never see Qt. Both
// threads read it: each is an atomic or guarded by g_DeviceLock, said with
// each; the rest is constant.
#pragma once

#include "model/DeviceLock.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

class COutputChannel;

// ---------------------------------------------------------------------------
// Language and lock
// ---------------------------------------------------------------------------

// Non-zero: Chinese texts and pictures; 0: English. Written by the UI thread,
// read by both (the worker's update texts): atomic.
extern std::atomic<int> g_LanguageFlag;

// g_DeviceLock and DeviceLockGuard.

// Shared flags, one role per element; code names the element, never its number.
// Each is atomic: the link worker and the UI thread both touch all but the
// first, which the USB link in link/ reads below its owner. State that only
// one thread or one object touches is its owner's, not here.
enum StateFlag : int {
    // The firmware update dialog's connection retry runs: written by the dialog
    // and the firmware feature; read by the dialog and by the USB link's
    // hot-plug handling (link/UsbLink.cpp), which connects no arriving device
    // meanwhile. Both on the UI thread; it stays here because the USB link,
    // below the dialog, reads it.
    kFlagUpdateRetryRunning,
    // The quick reads of a new connection are out: set by the link's life when
    // it connects (UI thread); cleared by the connection feature and the update
    // dialog (UI thread) and by the command engine's reply dispatch (worker),
    // which reads it to drop every reply but the one that ends the phase.
    kFlagInitialRead,
    // A firmware update drives the link: set and cleared by the firmware start
    // (UI thread), also cleared by the USB link, the version window and the
    // firmware feature; read by the link worker's loop (worker), the serial
    // port, the link's life, the backlog and the update dialog.
    kFlagFirmwareMode,
    // The current data carries the lock marker: written by the lock feature,
    // the document, the preset-file reader and the backlog (UI thread); read by
    // the output-block frame builder (either thread) and, on the UI thread, by
    // the lock feature, its password dialog, the view and the document.
    kFlagDataLocked,
    // The user has unlocked the data: written by the lock feature (UI thread),
    // read by the output-block frame builder (either thread).
    kFlagDataUnlocked,
    // The poller sends an output's mix items before its crossover: written by
    // the speaker type choice and the system feature (UI thread), read by the
    // poller (worker) through g_MixItemsFirst.
    kFlagMixItemsFirst,
    // The slot of the preset whose data the device delivered last: written
    // when the device's data is taken (UI thread), read by the frame builder
    // of sub-type 98 (either thread).
    kFlagLastDeliveredSlot,
    kStateFlagCount
};
extern std::atomic<int> g_StateFlags[kStateFlagCount];

// Named views of g_StateFlags the poller uses.
inline std::atomic<int>& g_MixItemsFirst = g_StateFlags[kFlagMixItemsFirst];

// ---------------------------------------------------------------------------
// Link and synchronisation state: the link flags. None needs the lock. Most
// are written by one thread and polled by the other, hence atomic;
// g_DeviceSynced, g_UnsentEdits and g_DeviceVariant only the UI thread
// touches, atomic like the rest so that no reader on another thread can
// come to need more.
// ---------------------------------------------------------------------------

// Set by the session while the device's data is shown, cleared when the link
// goes: changes are marked for sending only while it is set.
extern std::atomic<int> g_DeviceSynced;
// A channel changed while not synced (see ChangeMark); UI thread writes; the
// session's backlog (link/DeviceBacklog.h) counts it among what the device
// has not had, and clears it when that is sent or forgotten.
extern std::atomic<int> g_UnsentEdits;
// A LinkKind: chosen by the UI thread, read by the worker's transports.
extern std::atomic<int> g_ConnectionKind;
enum LinkKind : int { kLinkNone = 0, kLinkUsb = 1, kLinkNetwork = 2, kLinkSerial = 3 };
// 1 "VELK-F", 2 "VELK-W": set from the device's version reply (handled on the
// UI thread), read by the windows.
extern std::atomic<int> g_DeviceVariant;
// The USB or network link is open: set when it opens, read and cleared by
// the worker's loop when it is lost.
extern std::atomic<int> g_UsbLinkUp;
extern std::atomic<int> g_NetLinkUp;
// The device sent a reply without payload (abnormal): set by the worker's
// reply handling, cleared when the link starts (UI thread); the worker's
// loop then sends nothing more.
extern std::atomic<int> g_DeviceAbnormal;
// The transfer window's progress runs (a preset written or read, the six
// stored presets read for a file, the factory reset's long command): set by
// the session on the UI thread when the window's bar starts; cleared on the
// UI thread when the bar's last step is answered, the device's data is
// taken, the link closes or a USB long command ends, and by the worker when a
// network long command's wait is over. Only the transfer window reads it: the
// transfer under way (link/TransferUnderWay.h) is what the link knows of a
// transfer, which goes on after the bar (its last marker and master).
extern std::atomic<int> g_TransferRunning;
constexpr int g_DeviceId = 1;

// A marking setter's change flag: g_DeviceSynced, so that the poller sends
// the item. A change made without it is noted in g_UnsentEdits, for the
// next connection to ask about before the device's data replaces it, and
// told to the listener below.
int ChangeMark();
// Who keeps unsent changes for the next start (the session's backlog) hears
// of each change ChangeMark notes without sync, on the UI thread as it is
// made, under the lock the change holds: it only takes note. One listener at
// a time, for its life: while it lives, another made takes nothing (it is
// not listening), so no one can take the keeper's place or end it but its
// owner, by ending it.
class CUnsentEditsListener {
public:
    explicit CUnsentEditsListener(std::function<void()> heard);
    ~CUnsentEditsListener();
    CUnsentEditsListener(const CUnsentEditsListener&) = delete;
    CUnsentEditsListener& operator=(const CUnsentEditsListener&) = delete;
    bool Listening() const { return listening_; }

private:
    bool listening_ = false;
};

// The output link keys: each output's link key, set by the UI thread and
// read by the frame builders on both threads, under g_DeviceLock. (The
// joint-editing groups and the L/R link switches are the model's:
// model/LinkGroups.h.)
extern int g_LinkKey[12] GUARDED_BY(g_DeviceLock);

// Third-octave centre frequencies of the 31 bands.
extern const int g_ThirdOctaveFreqs[31];

// ---------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------

// A text in both languages; Pick() follows g_LanguageFlag.
struct BiText {
    const char* cn;
    const char* en;
    const char* Pick() const { return g_LanguageFlag.load() ? cn : en; }
};

extern const BiText g_UsbFailText;
extern const BiText g_NetFailText;
extern const BiText g_RestoreEqText;
extern const BiText g_BypassEqText;
extern const BiText g_ResetEqText;
extern const BiText g_PeqToGeqText;
extern const BiText g_GeqToPeqText;
extern const BiText g_NotConnectedText;
extern const BiText g_ConnectedText;
extern const BiText g_WifiResetOkText;
extern const BiText g_WifiResetFailText;
extern const BiText g_PromptCaption;
extern const BiText g_WarningCaption;
extern const BiText g_CharLenErrorText;
extern const BiText g_CharInvalidText;
extern const BiText g_CustomNameText;
// A file the user named could not be read; the reason follows it.
extern const BiText g_CannotOpenFileText;

// A reason after the text it explains ("The file cannot be opened." and
// why): a space between them, none after a full-width mark, after which
// Chinese text is never spaced. Either may be empty.
std::string WithReason(const std::string& text, const std::string& reason);
// The text ended as a sentence: a full stop of the language shown ("." or
// "。") after it, unless it ends with a mark that ends one already.
std::string AsSentence(const std::string& text);

extern const char* const g_ProductTitle;
extern const char* const g_ModelName;
extern const char* const g_CaptionKey;
extern const char* const g_SoftwareVersion1;
extern const char* const g_SoftwareVersion2;
extern const char* const g_SoftwareVersion3;
extern const char* const g_PresetFileExt;
extern const char* const g_PresetFileFilter;
extern const char* const g_AllPresetsFileExt;
extern const char* const g_AllPresetsFileFilter;
extern const char* const g_UpdateFileExt;
extern const char* const g_UpdateFileFilter;
extern const char* const g_AccessCode;
extern const char* const g_CustomName;     // "Custom"
extern const char* const g_NullPresetName; // "NULL"

// Factory address of the device's network module.
extern const char* const g_DefaultDeviceAddress;

// Texts that change at run time, under g_DeviceLock.
// The network module's address: written by the UI thread, read by the probe
// and the worker; copy it with DeviceAddress().
extern std::string g_DeviceIpAddress GUARDED_BY(g_DeviceLock);
std::string DeviceAddress();

// The USB device path the link chose. The link worker opens it again after
// a lost link and during an update, while the UI thread may choose another:
// under the lock.
extern std::string g_UsbDevicePath GUARDED_BY(g_DeviceLock);

// ---------------------------------------------------------------------------
// Utilities
// ---------------------------------------------------------------------------

// Value in the radix as upper-case text; radix 16 is padded to four digits.
std::string NumberToText(long value, int radix);
