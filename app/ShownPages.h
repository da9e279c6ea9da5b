// What the window shows of the model as a whole: every page, the strips, the
// level bar and the bridge button shown again from it, for the features that
// change the data as a whole (the lock, the presets, the outputs' left/right
// link) and when the device's data has arrived.
#pragma once

#include "pages/PageHost.h"

class CPresetModel;
class CMixPage;
class COutputPage;
class CPositionButtons;
class CStateButton;
class CStripRow;

class CShownPages : public IShownData {
public:
    // The window's pages and buttons, handed in once made.
    struct Controls {
        COutputPage* outputPage = nullptr;
        CMixPage* mixPage = nullptr;
        CPositionButtons* positionButtons = nullptr; // on the output page
        CStateButton* bridgeButton = nullptr;
    };

    // stripRow: the strips and the level bar with the master volume.
    CShownPages(CStripRow& stripRow, CPresetModel& data) : m_StripRow(stripRow), m_Data(data) {}
    CShownPages(const CShownPages&) = delete;
    CShownPages& operator=(const CShownPages&) = delete;
    void SetControls(const Controls& controls) { m_Controls = controls; }

    bool RefreshAllPages() override;
    // The bridge button as the records say.
    void ShowBridgeMode();

private:
    // The output page's controls and the position buttons from the model.
    bool RefreshOutputPage();

    CStripRow& m_StripRow;
    CPresetModel& m_Data;
    Controls m_Controls;
};
