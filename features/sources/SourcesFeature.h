// The sources of the top bar: the input-source list, the mix-source list with
// its warning that the mix source does not go with the input source, and the
// stereo/bridge button. A choice in a list or a click on the button changes
// the device's records and sends them; what the device reports is shown
// through SelectSource, RefillMixSourceList and ShowSourceSetup.
#pragma once

#include "pages/PageHost.h"

class CPresetModel;
class CStateButton;
class CDropListButton;
class IMixPageView;

class CSourcesFeature : public ISourceSetupHost {
public:
    // Ids of the two drop lists.
    static constexpr int kInputSourceNotify = 2820;
    static constexpr int kMixSourceNotify = 1310;

    struct Controls {
        CDropListButton* inputList;
        CDropListButton* mixList;
        CStateButton* mixWarning;
        CStateButton* bridgeButton;
    };

    // sender: the records and the edit guard; windows: the mix page, which
    // lays out its rows for the input source (null before it exists);
    // data: the model, whose editor state's active source a sent choice becomes.
    CSourcesFeature(IPageSender& sender, IOutputWindows& windows, CPresetModel& data)
        : m_Sender(sender), m_Windows(windows), m_Data(data) {}
    // The controls are created with the other top-bar controls, after the
    // feature; the lists' choices come here from then on.
    void SetControls(const Controls& controls);

    // 1 when the mix source cannot go with the input source (codes; 6 off).
    static int MixSourceUnavailable(int input, int mix);

    // The input-source list shows a source (send 0: nothing is sent).
    void SelectSource(int source, int send);
    // The source the device's sources record holds becomes the active one
    // and the list shows it; nothing is sent.
    void ShowDeviceSource();
    // The input-source list's entries in the language, the source selected.
    void FillInputSourceList();
    void RefillMixSourceList();
    // The warning that the mix source does not go with the input source,
    // shown only while the link to the device is up.
    void UpdateMixSourceWarning();
    // An entry chosen in the input-source list and in the mix-source list.
    void OnInputSourceChoice(int index);
    void OnMixSourceChoice(int index);
    void OnBridgeModeButton();
    // The source-setup record changed elsewhere: the mix list and the bridge
    // button show it.
    void ShowSourceSetup() override;

private:
    IPageSender& m_Sender;
    IOutputWindows& m_Windows;
    CPresetModel& m_Data;
    Controls m_Controls{};
};
