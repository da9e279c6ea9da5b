#include "model/LinkGroups.h"

#include <algorithm>
#include <iterator>

namespace {

bool IsGroup(int group) {
    return group >= 0 && group < kLinkGroupTotal;
}

bool IsOutput(int output) {
    return output >= 0 && output < kOutputCount;
}

} // namespace

void CLinkGroups::Reset() {
    std::fill(std::begin(inUse), std::end(inUse), 0);
    std::fill(std::begin(count), std::end(count), 0);
    std::fill(std::begin(mask), std::end(mask), 0);
    std::fill(std::begin(record), std::end(record), LinkRecord{});
    std::fill(std::begin(modified), std::end(modified), 0);
    origin = -1;
    open = 0;
}

int CLinkGroups::FindFreeGroup() const {
    for (int g = 0; g < kLinkGroupTotal; ++g)
        if (inUse[g] == 0) return g;
    return kNoLinkGroup;
}

int CLinkGroups::MemberGroup(int output) const {
    if (!IsOutput(output)) return kNoLinkGroup;
    int group = kNoLinkGroup;
    {
        DeviceLockGuard lock(g_DeviceLock);
        group = LinkKeyGroupIndex(g_LinkKey[output]);
    }
    if (group != kNoLinkGroup) return group;
    const LinkRecord& r = record[output];
    if (r.suspended == 0 && IsGroup(r.group) && inUse[r.group] && (mask[r.group] & (1 << output)))
        return r.group;
    return kNoLinkGroup;
}

void CLinkGroups::AddToGroup(int output, int group) {
    if (!IsOutput(output) || !IsGroup(group)) return;
    {
        DeviceLockGuard lock(g_DeviceLock);
        g_LinkKey[output] = GroupLinkKey(group + 1);
    }
    LinkRecord& r = record[output];
    // An output suspended from one group that joins another can no longer
    // rejoin the first.
    if (r.suspended && IsGroup(r.group) && r.group != group) mask[r.group] &= ~(1 << output);
    count[group] += 1;
    mask[group] |= 1 << output;
    r = {0, group};
}

void CLinkGroups::OpenGroup(int output, int group) {
    if (!IsOutput(output) || !IsGroup(group)) return;
    open = 1;
    origin = output;
    inUse[group] = 1;
    AddToGroup(output, group);
}

void CLinkGroups::LeaveGroup(int output, int group) {
    if (!IsOutput(output)) return;
    {
        DeviceLockGuard lock(g_DeviceLock);
        g_LinkKey[output] = LeftGroupLinkKey(output);
    }
    modified[output] = 0;
    open = 0;
    if (!IsGroup(group)) return;
    count[group] = std::max(0, count[group] - 1);
    if (count[group] > 0) return;
    inUse[group] = 0;
    for (int k = 0; k < kOutputCount; ++k)
        if (mask[group] & (1 << k)) record[k].suspended = 0;
    mask[group] = 0;
}

int CLinkGroups::RejoinSource(int output, int group) const {
    if (!IsGroup(group)) return kNoLinkGroup;
    DeviceLockGuard lock(g_DeviceLock);
    for (int s = 0; s < kOutputCount; ++s) {
        if (s == output || !(mask[group] & (1 << s))) continue;
        if (record[s].suspended) continue;
        if (g_LinkKey[s] == GroupLinkKey(group + 1)) return s;
    }
    return kNoLinkGroup;
}

void StoreLinkGroupByte(int output) {
    if (!IsOutput(output)) return;
    DeviceLockGuard lock(g_DeviceLock);
    OutputBlock(output)[kOutLinkGroupByte] = LinkKeyDeviceByte(g_LinkKey[output]);
}

namespace {

// The group of an output's key: only a group key names one.
int KeyGroup(int output) {
    if (!IsOutput(output)) return kNoLinkGroup;
    DeviceLockGuard lock(g_DeviceLock);
    return LinkKeyGroupIndex(g_LinkKey[output]);
}

} // namespace

bool CLinkGroups::AnyGroupInUse() const {
    return std::any_of(std::begin(inUse), std::end(inUse), [](int used) { return used != 0; });
}

LinkClickResult CLinkGroups::JoinByClick(const LinkClickInput& in) {
    const int o = in.output;
    const LinkRecord rec = record[o];
    // 1. Back into the group it left, through a member still in it; with
    //    none left the other cases apply.
    if (rec.suspended && !modified[o]) {
        const int source = RejoinSource(o, rec.group);
        if (source != kNoLinkGroup) {
            AddToGroup(o, rec.group);
            return {LinkStep::Rejoin, true, source, rec.group};
        }
    }
    // 2. The current output's group, 3. the newest group while it is open;
    //    each only while that output's key still names a group.
    if (in.current != o && in.currentChecked && KeyGroup(in.current) != kNoLinkGroup) {
        const int g = KeyGroup(in.current);
        AddToGroup(o, g);
        return {LinkStep::JoinCurrent, true, in.current, g};
    }
    if (o != in.current && origin != -1 && origin != o && open == 1 &&
        KeyGroup(origin) != kNoLinkGroup) {
        const int g = KeyGroup(origin);
        AddToGroup(o, g);
        return {LinkStep::JoinOpen, true, origin, g};
    }
    // 4. A new group of its own.
    const int b = FindFreeGroup();
    if (b == kNoLinkGroup) return {LinkStep::Refused, false, -1, kNoLinkGroup};
    OpenGroup(o, b);
    return {LinkStep::StartGroup, true, -1, b};
}

LinkClickResult CLinkGroups::ApplyLinkClick(const LinkClickInput& in) {
    const int o = in.output;
    if (!IsOutput(o)) return {};
    LinkRecord& rec = record[o];
    if (!in.checked) {
        switch (in.kind) {
        case LinkClickKind::Right:
            return {};
        case LinkClickKind::Single:
            return JoinByClick(in);
        case LinkClickKind::Double: {
            const int b = FindFreeGroup();
            if (b == kNoLinkGroup) return {LinkStep::Refused, false, -1, kNoLinkGroup};
            // A suspended output gives up the group it could have rejoined.
            if (rec.suspended && IsGroup(rec.group)) mask[rec.group] &= ~(1 << o);
            rec.suspended = 0;
            OpenGroup(o, b);
            return {LinkStep::OpenHere, true, -1, b};
        }
        }
        return {};
    }

    // A checked button: the output leaves the group the tables count it in.
    const int g = MemberGroup(o);
    switch (in.kind) {
    case LinkClickKind::Double: {
        // Refused before anything changes when no group would be free even
        // once this output has left its own.
        const bool freesOne = g != kNoLinkGroup && count[g] <= 1;
        if (FindFreeGroup() == kNoLinkGroup && !freesOne) return {LinkStep::Refused, true, -1, g};
        if (g != kNoLinkGroup) mask[g] &= ~(1 << o);
        rec.suspended = 0;
        LeaveGroup(o, g);
        const int b = FindFreeGroup();
        OpenGroup(o, b);
        return {LinkStep::OpenHere, true, -1, b};
    }
    case LinkClickKind::Right:
        if (g != kNoLinkGroup) mask[g] &= ~(1 << o);
        rec.suspended = 0;
        LeaveGroup(o, g);
        return {LinkStep::LeaveForGood, false, -1, kNoLinkGroup};
    case LinkClickKind::Single:
        // It stays in the group's mask and may rejoin while unedited.
        rec = g != kNoLinkGroup ? LinkRecord{1, g} : LinkRecord{0, rec.group};
        LeaveGroup(o, g);
        // With no group left there is nothing to rejoin.
        if (!AnyGroupInUse())
            for (LinkRecord& r : record)
                r.suspended = 0;
        return {LinkStep::Leave, false, -1, kNoLinkGroup};
    }
    return {};
}
