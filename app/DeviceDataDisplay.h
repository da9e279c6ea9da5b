// What the main window's features show of the connection's events once the
// connection (features/connection/ConnectionFeature.h) has taken the
// device's data into the model: the lock panel or the pages after a whole
// preset, every page refreshed with the links and the input source, the
// speaker types' captions and the links after the output map, what the
// device's status records changed, and the open advanced dialog after a
// change of the link state.
#pragma once

#include "features/connection/ConnectionFeature.h"

class CLockFeature;
class COutputsFeature;
class CShownPages;
class CSourcesFeature;
class CStripRow;
class CSystemFeature;

class CDeviceDataDisplay : public IConnectionHost {
public:
    // The features whose controls show the data.
    struct Features {
        CLockFeature& lock;
        CSystemFeature& system;
        COutputsFeature& outputs;
        CSourcesFeature& sources;
    };

    // stripRow: the strips' captions and the level bar; pages: every page.
    CDeviceDataDisplay(CStripRow& stripRow, CShownPages& pages, const Features& features)
        : m_StripRow(stripRow), m_Pages(pages), m_Features(features) {}
    CDeviceDataDisplay(const CDeviceDataDisplay&) = delete;
    CDeviceDataDisplay& operator=(const CDeviceDataDisplay&) = delete;

    void FollowLinkState() override;
    void ShowImageLockState() override;
    void RefreshAfterLoad() override;
    void ShowLoadedSettings() override;
    void ShowMapCaptions(int first, int last) override;
    void ShowMapLinksAndSource() override;
    void ShowDeviceStatus(bool source, bool volumes, bool mixSource) override;
    void ShowDevicesMasterSwitch(std::optional<bool> off) override;

private:
    CStripRow& m_StripRow;
    CShownPages& m_Pages;
    Features m_Features;
};
