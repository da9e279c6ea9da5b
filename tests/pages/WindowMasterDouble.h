// The window's one writer of the master as the outputs feature is it, for
// the pages, strips and dialogs tested without the outputs: each call passed
// on to the user's master of a device session, as the outputs feature passes
// it, so that the master record is written through its owner as in the
// program. The session is the test's where it gives one (Use), else one of
// the double's own without a link over a model of its own, which keeps what
// it would send for a next connection. What a call asked of the poller or
// sent at once is told to MasterAsked and MasterSent, which a test's host
// records.
#pragma once

#include "link/DeviceSession.h"
#include "model/PresetModel.h"
#include "pages/PageHost.h"
#include "tests/link/OpenSession.h"

#include <memory>

class WindowMasterDouble : public IWindowMaster {
public:
    // The session whose user's master takes the calls (null: the double's own).
    void Use(CDeviceSession* session) { used_ = session; }

    bool SetMasterLevel(int level) override {
        const bool changed = Master().SetUserMasterLevel(level);
        if (changed) MasterAsked();
        return changed;
    }
    int ClickMasterSwitch(bool shownOn) override {
        const int on = Master().ClickUserMasterSwitch(shownOn);
        MasterAsked();
        return on;
    }
    void StoreMasterVolume(int volume) override {
        Master().StoreUserMasterVolume(volume);
        MasterAsked();
    }
    void SetMasterInputLock(int value) override {
        Master().SetUserInputLock(value);
        MasterAsked();
    }
    void SetMasterNoiseGate(int value) override {
        Master().SetUserNoiseGate(value);
        MasterAsked();
    }
    bool ClearMasterInputLock() override {
        const bool cleared = Master().ClearUserInputLock();
        if (cleared) MasterSent();
        return cleared;
    }
    void BringMasterVolumeIntoRange(int highest, int fallback) override {
        Master().BringUserMasterVolumeIntoRange(highest, fallback);
    }

protected:
    virtual void MasterAsked() {}
    virtual void MasterSent() {}

private:
    IUserMaster& Master() {
        if (used_) return used_->UserMaster();
        if (!own_.session) {
            ownModel_ = std::make_unique<CPresetModel>();
            own_.Open(*ownModel_, false);
        }
        return own_.session->UserMaster();
    }

    CDeviceSession* used_ = nullptr;
    std::unique_ptr<CPresetModel> ownModel_;
    OpenSession own_; // after the model it is over: it goes first
};
