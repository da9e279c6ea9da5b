#include "link/UnsentChanges.h"

#include "link/PresetTransfers.h"
#include "link/RecordSenders.h"
#include "model/FrameBuilder.h"
#include "model/Globals.h"
#include "model/PresetModel.h"

#include <algorithm>

void CUnsentChanges::BeginLink() {
    ++linkNumber_;
    editsOnLink_ = true;
    // Until the user has answered, the poller sends nothing of the window's
    // own: not its name, and no rename of the data to "Custom".
    if (HasUnsentChanges()) {
        e_.model.Requests().Ask(SendRequest::Name, false);
        g_ParamSentFlag = 0;
    }
}

bool CUnsentChanges::HasUnsentChanges() const {
    return g_UnsentEdits.load() || !unsentRecords_.empty();
}

void CUnsentChanges::NoteUnsentRecord(int record) {
    switch (record) {
    case kRecordSources:
    case kRecordMaster:
    case kRecordOutputMapA:
    case kRecordOutputMapB:
    case kRecordSourceSetup:
    case kRecordDeviceKept:
    case kRecordPageTable:
        if (std::find(unsentRecords_.begin(), unsentRecords_.end(), record) == unsentRecords_.end())
            unsentRecords_.push_back(record);
        break;
    default:
        break; // commands and names: nothing the window keeps
    }
}

void CUnsentChanges::ForgetUnsentChanges() {
    g_UnsentEdits = 0;
    unsentRecords_.clear();
}

void CUnsentChanges::SendUnsentChanges(TextFieldErrors* refused) {
    {
        // Channel edits made without a link live in the model only.
        DeviceLockGuard lock(g_DeviceLock);
        const TextFieldErrors errors = e_.model.WriteAllToImage();
        if (refused) refused->insert(refused->end(), errors.begin(), errors.end());
    }
    transfers_.SendPresetToDevice(0, false, refused);
    for (int record : unsentRecords_) {
        // The preset transfer carries the master and the output map itself.
        if (record == kRecordMaster || record == kRecordOutputMapA || record == kRecordOutputMapB)
            continue;
        senders_.SendCommand(record, 0);
    }
}

bool CUnsentChanges::Settle(TextFieldErrors* refused) {
    if (!HasUnsentChanges()) return true;
    // The user decides before the device's data replaces the window's.
    const unsigned link = linkNumber_;
    asking_ = true;
    const bool send = e_.host && e_.host->AskToSendUnsentChanges();
    asking_ = false;
    // The link went while the user decided (another may have come).
    if (!e_.IsConnected() || link != linkNumber_) return false;
    if (send)
        SendUnsentChanges(refused); // the reads that follow bring them back
    else
        ForgetUnsentChanges();
    return true;
}

void CUnsentChanges::NoteEditsLeftUnsent() {
    // Once per link: a later close finds only what this one left queued.
    if (!editsOnLink_) return;
    editsOnLink_ = false;
    if (e_.model.HasPendingChanges()) g_UnsentEdits = 1;
    if (e_.model.Requests().IsAsked(SendRequest::MasterRecord)) NoteUnsentRecord(kRecordMaster);
    if (e_.model.Requests().IsAsked(SendRequest::SourcesRecord)) NoteUnsentRecord(kRecordSources);
    bool channels = false;
    std::vector<int> records;
    e_.command.ForEachPacket([&](const CSendData& p) {
        const uint8_t* frame = p.GetData();
        // Reads, the status request, firmware steps, writes to stored
        // presets and a transfer's muting are no edits of the window's data.
        if (!IsDataWrite(p) || frame[6] != 0 || p.MutesMaster() || p.RestoresMaster()) return;
        if (frame[7] == kGroupSystem)
            records.push_back(frame[8]);
        else
            channels = true;
    });
    if (channels) g_UnsentEdits = 1;
    // Only the records the window keeps are noted.
    for (int record : records)
        NoteUnsentRecord(record);
}
