// What the main window shows of the device's data once the connection
// (features/connection/ConnectionFeature.h) has taken it into the model: the
// lock panel or the pages after a whole preset, every page refreshed, the
// speaker types' captions and the links after the output map, and what the
// device's status records changed. Also the output map taken from the
// records after a preset file, and the output-mode page chosen.
#pragma once

#include "features/connection/ConnectionFeature.h"
#include "model/DataDefine.h"
#include "model/DeviceRecords.h"

class CDeviceSession;
class CKTV_Data;
class CLockFeature;
class COutputsFeature;
class CPictureButton;
class CPositionButtons;
class CSourcesFeature;
class CStateButton;
class CStripBase;
class CStripRow;
class CSystemFeature;
class CMixPage;
class COutputPage;

class CDeviceDataDisplay : public IConnectionHost, public IShownData {
public:
    // The features whose controls show the data.
    struct Features {
        CLockFeature& lock;
        CSystemFeature& system;
        COutputsFeature& outputs;
        CSourcesFeature& sources;
    };
    // The window's pages and buttons, handed in once made.
    struct Controls {
        COutputPage* outputPage = nullptr;
        CMixPage* mixPage = nullptr;
        CPositionButtons* positionButtons = nullptr; // on the output page
        CStateButton* bridgeButton = nullptr;
    };

    // stripRow: the level bar shows the master volume.
    CDeviceDataDisplay(CStripRow& stripRow, CDeviceSession& session, CKTV_Data& data,
                       const Features& features);
    CDeviceDataDisplay(const CDeviceDataDisplay&) = delete;
    CDeviceDataDisplay& operator=(const CDeviceDataDisplay&) = delete;
    void SetControls(const Controls& controls) { m_Controls = controls; }

    // ---- IConnectionHost ---------------------------------------------------
    void FollowLinkState() override;
    void ShowImageLockState() override;
    void RefreshAfterLoad() override;
    void ShowLoadedSettings() override;
    void ShowMapCaptions(int first, int last) override;
    void ShowMapLinksAndSource() override;
    void ShowDeviceStatus(bool source, bool volumes, bool mixSource) override;

    // ---- IShownData -----------------------------------------------------------
    bool RefreshAllPages() override;
    void ApplyMapFromDevice(int keepLink) override;

private:
    // The output page's controls and the position buttons from the model.
    bool RefreshOutputPage();

    CStripRow& m_StripRow;
    CDeviceSession& m_Session;
    CKTV_Data& m_Data;
    Features m_Features;
    Controls m_Controls;
};
