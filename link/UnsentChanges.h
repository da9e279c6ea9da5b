// Changes the device has not had, and the question about them. Channel
// edits made while the device's data was not in step (the model's marks,
// g_UnsentEdits), system records no link could take, and presets loaded
// while no link was open. The next connection whose version is accepted
// asks about them before the device's data replaces them: the window's
// settings go to the device as a preset load sends them, or the device's
// data is taken. Nothing is forgotten without that answer, or until the
// window shows the device's data. Edits a link still had to send when it
// closed (in any way) count as well. UI thread.
#pragma once

#include "link/LinkEngine.h"
#include "model/DataDefine.h"

#include <vector>

class CPresetTransfers;
class CRecordSenders;

class CUnsentChanges {
public:
    CUnsentChanges(CLinkEngine& engine, CPresetTransfers& transfers, CRecordSenders& senders)
        : e_(engine), transfers_(transfers), senders_(senders) {}
    CUnsentChanges(const CUnsentChanges&) = delete;
    CUnsentChanges& operator=(const CUnsentChanges&) = delete;

    bool HasUnsentChanges() const;
    // A system record changed while no link was open to take it.
    void NoteUnsentRecord(int record);
    // The window holds the device's data, or what the program started with.
    void ForgetUnsentChanges();
    // The question is open: the device's reports must not change the window meanwhile.
    bool IsAskingAboutUnsentChanges() const { return asking_; }

    // A new link is counted; with changes to ask about, the poller's name
    // write and rename wait for the answer.
    void BeginLink();
    // A firmware link carries no edits of the device's data.
    void BeginFirmwareLink() { editsOnLink_ = false; }
    // The version of a new link is accepted: with changes to ask about, the
    // host is asked, and the window's settings are queued or forgotten as it
    // answers. What the window's settings pack into refused texts goes to
    // *refused. False when the link went while the user decided: the
    // changes wait for the next connection.
    bool Settle(TextFieldErrors* refused);
    // Closing a link: the edits it had not sent, or sent without an answer
    // (the model's marks, the queued writes of the current data), become
    // changes the device has not had.
    void NoteEditsLeftUnsent();

private:
    // Queues the window's settings for the device: the current preset as a
    // preset load sends them, then the system records it does not carry.
    void SendUnsentChanges(TextFieldErrors* refused);

    CLinkEngine& e_;
    CPresetTransfers& transfers_;
    CRecordSenders& senders_;
    unsigned linkNumber_ = 0;        // counts the connections opened
    std::vector<int> unsentRecords_; // system records no link has taken, in order
    bool asking_ = false;
    bool editsOnLink_ = false; // an open link of the device's data (no firmware link)
};
