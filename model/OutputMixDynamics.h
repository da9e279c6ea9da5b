// Items 33 to 35 of an output's block: the mix level of each of the 18
// input sources in the output (item 33 sources 1..8, item 34 sources 9..16,
// item 35 begins with sources 17 and 18) and the limiter's attack and
// release codes (the rest of item 35), with the change mark of each of the
// three items. Setters mark their item with g_DeviceSynced; the send poller
// writes a marked item and clears its mark.
#pragma once

#include "model/DeviceLock.h"
#include "model/Equaliser.h"
#include "model/FrameBuilder.h"
#include "model/MixLevels.h"

#include <cstdint>

class CArchive;

class COutputMixDynamics {
public:
    // The output whose block the writers fill; set with its channel index.
    void SetOutput(int index) { output_ = index; }

    // Mix level of source 1..18; an equal value changes nothing, not even
    // the mark. Sources 1..8 are item 33, 9..16 item 34, 17 and 18 item 35.
    void SetMixLevel(int source, uint8_t level);
    // 0 outside 1..18.
    uint8_t GetMixLevel(int source) const { return mix_.Get(source); }
    // An equal value changes nothing.
    void SetAttackTime(int16_t code);
    void SetReleaseTime(int16_t code);
    int16_t GetAttackTime() const { return attack_; }
    int16_t GetReleaseTime() const { return release_; }

    void SetMixADirty(int flag) { mixAChanged_ = flag; }
    void SetMixBDirty(int flag) { mixBChanged_ = flag; }
    void SetDynamicsDirty(int flag) { dynamicsChanged_ = flag; }
    int IsMixADirty() const { return mixAChanged_; }
    int IsMixBDirty() const { return mixBChanged_; }
    int IsDynamicsDirty() const { return dynamicsChanged_; }
    // The three marks := flag.
    void SetAllDirty(int flag) { mixAChanged_ = mixBChanged_ = dynamicsChanged_ = flag; }

    // Item 35's values: source 17, source 18, attack, release.
    ItemRecord GetDynamicsRecord() const;
    // Into the current image's block of the output, with the item's packet
    // when send is set. Item 35 leaves bytes 286..287, not the output's.
    PacketPtr WriteMixItemA(int send) const REQUIRES(g_DeviceLock);
    PacketPtr WriteMixItemB(int send) const REQUIRES(g_DeviceLock);
    PacketPtr WriteDynamicsItem(int send) const REQUIRES(g_DeviceLock);
    // Items 35, 33 and 34 from any output block; raises no mark.
    void LoadFromBlock(const uint8_t* block);
    // The attack and release, a word each (the archive keeps no mix level).
    void SerializeLimiterTimes(CArchive& ar);

private:
    CMixLevels mix_;
    int16_t attack_ = 20;
    int16_t release_ = 20;
    int output_ = 0;
    int mixAChanged_ = 0;
    int mixBChanged_ = 0;
    int dynamicsChanged_ = 0;
};
