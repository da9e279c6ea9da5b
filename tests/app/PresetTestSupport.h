// The preset tests play the user in the program's modal dialogs (the scene
// picker, the name prompt, the password dialog) and answer its file dialogs
// from a script, against the program's view and the simulated device.
#pragma once

#include "app/ShellMessages.h"
#include "controls/EditControls.h"
#include "controls/ModalDialog.h"
#include "controls/StateButton.h"
#include "features/presets/LockPasswordDialog.h"
#include "features/presets/PresetNamePrompt.h"
#include "features/presets/ScenePickerDialog.h"
#include "model/DeviceRecords.h"
#include "model/FrameBuilder.h"
#include "model/PresetModel.h"
#include "tests/app/DeviceTestSupport.h"
#include "tests/app/ViewSeam.h"
#include "tests/link/SessionSeam.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <deque>
#include <functional>
#include <string>
#include <vector>

// Each modal dialog that opens takes the next step of the script and is
// recorded; with no step left it is left open, which rejects it.
class ModalUser {
public:
    using Step = std::function<void(QDialog&)>;

    ModalUser() : previous_(ctl::SetModalScript([this](QDialog& d) { Run(d); })) {}
    ~ModalUser() { ctl::SetModalScript(previous_); }
    ModalUser(const ModalUser&) = delete;
    ModalUser& operator=(const ModalUser&) = delete;

    // A step for a dialog of kind D (the test fails when another kind opens).
    template <class D> void Then(std::function<void(D&)> act) {
        steps.push_back([act](QDialog& d) {
            D* dialog = dynamic_cast<D*>(&d);
            ASSERT_NE(dialog, nullptr) << "another dialog opened: " << d.metaObject()->className();
            act(*dialog);
        });
    }
    // The name prompt: the name typed over the shown one, then OK (or Cancel).
    void Name(const QString& name, bool ok = true) {
        Then<CPresetNamePrompt>([name, ok](CPresetNamePrompt& p) {
            p.NameEdit()->selectAll();
            p.NameEdit()->TypeText(name);
            (ok ? p.OkButton() : p.CancelButton())->click();
        });
    }
    // The password dialog: six characters typed, then OK.
    void Password(const QString& text) {
        Then<CLockPasswordDialog>([text](CLockPasswordDialog& d) {
            d.PasswordEdit()->setText(text);
            d.OkButton()->click();
        });
    }

    std::deque<Step> steps;
    int opened = 0;

private:
    void Run(QDialog& d) {
        ++opened;
        if (steps.empty()) return;
        const Step step = std::move(steps.front());
        steps.pop_front();
        step(d);
    }

    ctl::ModalScript previous_;
};

inline void SendKey(QWidget* w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

inline void RightClick(QWidget* w) {
    const QPointF at(4, 4);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// The six captions of the picker.
inline std::vector<std::string> Captions(const CScenePickerDialog& picker) {
    std::vector<std::string> out;
    for (int n = 1; n <= 6; ++n)
        out.push_back(picker.SceneButton(n)->text().toStdString());
    return out;
}

// A frame the device must take: command, slot, group, channel, item.
struct FrameWant {
    uint8_t command;
    int slot, group, channel, item;
};

inline std::string Describe(const sim::SeenFrame& f) {
    return std::to_string(f.command) + " slot " + std::to_string(f.slot) + " group " +
           std::to_string(f.group) + " channel " + std::to_string(f.channel) + " item " +
           std::to_string(f.item);
}

// The first frames (status requests aside) are the wanted ones, in order.
inline void ExpectFramesStartWith(const std::vector<sim::SeenFrame>& frames,
                                  const std::vector<FrameWant>& want) {
    const std::vector<sim::SeenFrame> got = WithoutStatus(frames);
    ASSERT_GE(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i) + ": " + Describe(got[i]));
        EXPECT_EQ(got[i].command, want[i].command);
        EXPECT_EQ(got[i].slot, want[i].slot);
        EXPECT_EQ(got[i].group, want[i].group);
        EXPECT_EQ(got[i].channel, want[i].channel);
        EXPECT_EQ(got[i].item, want[i].item);
    }
}

// The 4 input and 12 output blocks of slot, written (0xA1) or read (0xA2).
inline void AppendBlocks(std::vector<FrameWant>& f, uint8_t command, int slot) {
    for (int i = 0; i < 4; ++i)
        f.push_back({command, slot, 3, i, 0});
    for (int o = 0; o < 12; ++o)
        f.push_back({command, slot, 4, o, 0});
}

// The read of the device's master record that goes just before a step's
// master frame (its mute, its return): the frame takes the record as the
// read brings it, its on byte switched.
constexpr FrameWant kMasterRead = {0xA2, 0, kGroupSystem, kRecordMaster, 0};

// What Store-as-current sends without the model, as a one-preset file's
// load does: the master read and muted, the marker, the name, the number of
// no stored preset, the map, 16 blocks to slot 0, the marker, the master
// back (the file's own, so no read before it).
inline std::vector<FrameWant> StoreCurrentFrames() {
    std::vector<FrameWant> f = {kMasterRead,        {0xA1, 0, 9, 5, 0},  {0xA1, 0, 9, 97, 0},
                                {0xA1, 0, 9, 0, 0}, {0xA1, 0, 9, 52, 0}, {0xA1, 0, 9, 6, 0},
                                {0xA1, 0, 9, 7, 0}};
    AppendBlocks(f, 0xA1, 0);
    f.push_back({0xA1, 0, 9, 97, 0});
    f.push_back({0xA1, 0, 9, 5, 0});
    return f;
}

// The same sent by a step of the window's own (the lock's reset): the
// master it gives back is the device's own, read just before it.
inline std::vector<FrameWant> StoreCurrentOwnMasterFrames() {
    std::vector<FrameWant> f = StoreCurrentFrames();
    f.insert(f.end() - 1, kMasterRead);
    return f;
}

// What storing the current settings as scene n with the model sends: the
// marker, the scene's name, the map, the current name and scene number, 4
// input and 12 output blocks to slot n, the marker.
inline std::vector<FrameWant> StoreSceneFrames(int n) {
    std::vector<FrameWant> f = {{0xA1, 0, 9, 97, 0}, {0xA1, n, 9, 0, 0}, {0xA1, 0, 9, 6, 0},
                                {0xA1, 0, 9, 7, 0},  {0xA1, 0, 9, 0, 0}, {0xA1, 0, 9, 52, 0}};
    AppendBlocks(f, 0xA1, n);
    f.push_back({0xA1, 0, 9, 97, 0});
    return f;
}

// What a whole-device file sends: the master read and muted, the current
// preset with its name and the number of no stored preset and the six stored
// ones, each between its markers, the sources and the master back (the
// file's own master record, so no read before it): 140 frames.
inline std::vector<FrameWant> StoreAllFrames() {
    std::vector<FrameWant> f = {kMasterRead,        {0xA1, 0, 9, 5, 0},  {0xA1, 0, 9, 97, 0},
                                {0xA1, 0, 9, 0, 0}, {0xA1, 0, 9, 52, 0}, {0xA1, 0, 9, 6, 0},
                                {0xA1, 0, 9, 7, 0}};
    AppendBlocks(f, 0xA1, 0);
    f.push_back({0xA1, 0, 9, 97, 0});
    for (int n = 1; n <= 6; ++n) {
        f.push_back({0xA1, 0, 9, 97, 0});
        f.push_back({0xA1, n, 9, 0, 0});
        AppendBlocks(f, 0xA1, n);
        f.push_back({0xA1, 0, 9, 97, 0});
    }
    f.push_back({0xA1, 0, 9, 2, 0});
    f.push_back({0xA1, 0, 9, 5, 0});
    return f;
}

// The bytes a one-preset file carries: the name, the first 112 bytes of each
// input and every output block.
inline std::vector<uint8_t> FileBytes(const uint8_t* block) {
    std::vector<uint8_t> out(block, block + 16);
    for (int i = 0; i < 4; ++i) {
        const uint8_t* in = block + kMusicBlockOffset + i * kMusicBlockSize;
        out.insert(out.end(), in, in + 112);
    }
    const uint8_t* outputs = block + kOutputBlockOffset;
    out.insert(out.end(), outputs, outputs + kOutputCount * kOutputBlockSize);
    return out;
}

class PresetTest : public DeviceTest {
protected:
    // The frames the device took since the mark.
    std::vector<sim::SeenFrame> SinceMark() const {
        auto seen = device.Seen();
        seen.erase(seen.begin(), seen.begin() + static_cast<long>(std::min(mark, seen.size())));
        return seen;
    }
    void Mark() { mark = device.Seen().size(); }
    // No transfer runs, the device took every queued frame, the poller has
    // nothing of its own left to send (no flag, no marked channel) and the
    // transfer window has gone (it keeps the main window disabled while it is
    // shown).
    bool IsSettled() const {
        return !g_TransferRunning.load() && Seam(*view).QueuedCount() == 0 &&
               !view->Data()->Requests().AnyAsked() && !view->Data()->HasPendingChanges() &&
               Ready();
    }
    // Until it is settled.
    [[nodiscard]] Waited Settled() {
        return PumpUntil([this] { return IsSettled(); });
    }
    // The main window takes clicks.
    bool Ready() const { return !Transfer()->IsShown() && view->isEnabled(); }
    std::string Caption(int id) const { return Text(view->TopBar().StateButton(id)->text()); }

    size_t mark = 0;
    ModalUser user;
};
