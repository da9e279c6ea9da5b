// The session's user's own master for the pages, strips and dialogs tested
// without the program around them: each call passed on to the user's master
// of a device session, so that the master record is written through its
// owner as in the program. The session is the test's where it gives one
// (Use), else one of the double's own without a link over a model of its
// own, which keeps what it would send for a next connection. What a call
// asked of the poller or sent at once is told to MasterAsked and MasterSent,
// which a test's host records.
#pragma once

#include "link/DeviceCommands.h"
#include "link/DeviceSession.h"
#include "model/PresetModel.h"
#include "tests/link/OpenSession.h"

#include <memory>

class UserMasterDouble : public IUserMaster {
public:
    // The session whose user's master takes the calls (null: the double's own).
    void Use(CDeviceSession* session) { used_ = session; }

    bool SetUserMasterLevel(int level) override {
        const bool changed = Session().SetUserMasterLevel(level);
        if (changed) MasterAsked();
        return changed;
    }
    int ClickUserMasterSwitch(bool shownOn) override {
        const int on = Session().ClickUserMasterSwitch(shownOn);
        MasterAsked();
        return on;
    }
    void StoreUserMasterVolume(int volume) override {
        Session().StoreUserMasterVolume(volume);
        MasterAsked();
    }
    void SetUserInputLock(int value) override {
        Session().SetUserInputLock(value);
        MasterAsked();
    }
    void SetUserNoiseGate(int value) override {
        Session().SetUserNoiseGate(value);
        MasterAsked();
    }
    bool ClearUserInputLock() override {
        const bool cleared = Session().ClearUserInputLock();
        if (cleared) MasterSent();
        return cleared;
    }
    void BringUserMasterVolumeIntoRange(int highest, int fallback) override {
        Session().BringUserMasterVolumeIntoRange(highest, fallback);
    }

protected:
    virtual void MasterAsked() {}
    virtual void MasterSent() {}

private:
    IUserMaster& Session() {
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
