// COutputPage: the output page (template 136). It edits one output at a time,
// the model's current output: the response graph, 31 band columns (number, frequency,
// Q, gain, gain slider, bypass lamp), bypass-all, EQ mode and EQ reset, the
// high-pass and low-pass crossover, level, mute, polarity, phase and delay,
// the speaker-position buttons and the bar of curve toggles. Every edit goes
// into the model's channel objects; the model marks the item and the link's
// poller sends it, except where a handler queues packets at once.
//
// Edits of the current output are repeated on every output that shares its
// link key (g_LinkKey). The page reaches the program only through the hosts
// it is given.
// The band columns, the crossover, the level/delay/phase controls, the focus
// ring and the routing of the controls' notices are parts of their own
// (COutputBandPanel, COutputCrossoverPanel, COutputLevelPanel,
// COutputFocusOrder, COutputCommands); they reach the page as its panels'
// host (OutputPanelHost.h).
#pragma once

#include "model/LinkedEdits.h"
#include "pages/PageBase.h"
#include "pages/output/OutputPanelHost.h"
#include "platform/Skin.h"

#include <QPixmap>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class QKeyEvent;
class CStateButton;
class CDelayUnitStrip;
class ControlTimer;
class CBitmapSlider;
class CPngButton;
class CPositionButtons;
class CCurveToggleStrip;
class CDropListButton;
class CEqGraph;
class CFilter;
class CFontStatic;
class CNumEdit;
class CNumSpin;
class CPictureButton;
class COutputBandPanel;
class COutputCommands;
class COutputControls;
class COutputCrossoverPanel;
class COutputFocusOrder;
class COutputLevelPanel;
class COutputChannel;
class CPresetModel;

// What the page keeps of an output panel: the panels of the page have no
// window; they carry each output's joint-debug link mask.
struct COutPanelState {
    int mask = 0;
    // The output (its own index) shares its joint-editing mask with another.
    bool SharesMask(int output) const { return (mask & ~(1 << output)) != 0; }
};

class COutputPage : public CViewPage, public IOutputPageView, private IOutputPanelHost {
public:
    // Control ids of template 136.
    enum : int {
        IDC_GRAPH = 4000,
        IDC_ALL_BYPASS = 1976,
        IDC_EQ_MODE = 5686,
        IDC_EQ_RESET = 5687,
        IDC_HPF_FREQ = 1004,
        IDC_HPF_SPIN = 1351,
        IDC_LPF_FREQ = 1005,
        IDC_LPF_SPIN = 1352,
        IDC_HPF_FAMILY = 1010,
        IDC_LPF_FAMILY = 1011,
        IDC_HPF_SLOPE = 1012,
        IDC_LPF_SLOPE = 1013,
        IDC_LEVEL = 2827,
        IDC_LEVEL_SPIN = 2829,
        IDC_LEVEL_SLIDER = 2826,
        IDC_DELAY = 2817,
        IDC_DELAY_SPIN = 2828,
        IDC_DELAY_UNIT = 4001,
        IDC_POLARITY = 2825,
        IDC_MUTE = 1001,
        IDC_PHASE = 2806,
        IDC_PHASE_SPIN = 2848,
        // Created hidden.
        IDC_PHASE_FREQ = 2807,
        IDC_PHASE_FREQ_SPIN = 2849,
        IDC_POLARITY_PICTURE = 2853,
        IDC_LEVEL2 = 4002,
        IDC_LEVEL2_SPIN = 4003,
        IDC_LEVEL2_SLIDER = 4004,
        IDC_DELAY_MS = 4010,
        IDC_DELAY_CM = 4011,
        IDC_DELAY_INCH = 4012,
        IDC_DELAY_MS_SPIN = 4013,
        IDC_DELAY_CM_SPIN = 4014,
        IDC_DELAY_INCH_SPIN = 4015,
        IDC_DELAY_MS_STRIP = 4016,
        IDC_HPF_LIST = 4703,
        IDC_LPF_LIST = 4704,
        IDC_LANGUAGE = 5311,
        IDC_SOURCE = 5688,
        IDC_PAGE_BUTTON = 5689,
        IDC_CAPTION = 2883,
        IDC_PHASE_PICTURE = 5084,
        IDC_PHASE_PICTURE_LIT = 5085,
        IDC_DELAY_LOCK_MARK = 5083,
        IDC_POSITION_FIRST = 4600, // .. 4623
        // Band columns: id = base + band (0..30).
        kBandGain = 5000,
        kBandGainSpin = 5040,
        kBandSlider = 5100,
        kBandFreq = 5200,
        kBandFreqSpin = 5240,
        kBandLabel = 5280,
        kBandBypass = 5320,
        kBandQ = 4500,
        kBandQSpin = 4540,
        // The master-volume strip's field in the focus ring.
        kMasterField = 2812,
    };
    // Notification ids of the drop lists (wParam of WM_USER+802).
    enum : int {
        kListHpfFamily = 1014,
        kListHpfSlope = 1015,
        kListLpfFamily = 1016,
        kListLpfSlope = 1017,
        kListHpfFreq = 1100,
        kListLpfFreq = 1101,
        kListDelayUnit = 1102,
    };
    static constexpr int kBandCount = 31;
    static constexpr int kPhaseOff = kPhaseOffValue; // the phase value of 0 degrees
    static constexpr int kPhaseBandwidth = kPhaseBandwidthCode;
    static constexpr int kBandSliderRange = 240; // gain codes 80..320
    static constexpr int kPhaseTimerId = 84559;
    static constexpr int kPhaseRedisplayMs = 500;
    // Fields of a band column.
    enum BandField : int { kFieldFreq = 0, kFieldQ = 1, kFieldGain = 2 };

    explicit COutputPage(QWidget* parent = nullptr);
    ~COutputPage() override;

    // ---- the view's operations ------------------------------------------
    void SetChannelArray(CPresetModel* data) override;
    // Every control from the model (0: stopped early).
    int RefreshAll();
    void RefreshChannel() override { RefreshChannelChecked(); }
    // Every control of the current output from the model; false when a
    // stored value was out of range and the user asked for the device's data.
    bool RefreshChannelChecked();
    // The 31 bands, or the crossover controls, from the model (after a
    // speaker-type change, an EQ reset); band 30 leaves its phase setting.
    void RefreshBands();
    void RefreshCrossover() override;
    void ApplyLanguage() override { FillFilterLists(); }
    void FillFilterLists();
    void CheckTopBand(int band) override;
    // The first band field, or a numeric field, takes the keyboard focus.
    void FocusFirstBand();
    void FocusField(int id) override;
    void ClearBandSelection() override;
    void RedrawGraph() override;
    // Output n becomes current and its controls are loaded.
    void SelectOutput(int output);
    // The view's key filter hands the page its keys first; true eats the key.
    bool PreTranslateKey(QWidget* focus, QKeyEvent* key);
    // An output joins (on) or leaves the current output's group: the response
    // graph is redrawn and the position button of the output's speaker type
    // marked or unmarked.
    void MarkGroupMember(int output, bool on);
    QWidget* PageWindow() override { return this; }

    // ---- helpers of the other operations ---------------------------------
    // The source button shows a source's picture (the active one on a refresh).
    void ShowSourcePicture(int source);

    // ---- joint editing and paste ----------------------------------------
    // The joint-groups dialog stored the panel masks: they become link keys
    // and output o's settings go to the outputs of its group, with their on
    // flags off meanwhile.
    void OnJointDebugResult(int output);
    // The on flags of the outputs of o's mask off (begin) or back, each sent
    // at once as the output's basic item; nothing while not synchronised.
    virtual void MuteMaskOutputs(int output, bool begin);
    virtual void CopyToLinkedOutputs(int output);
    // Output from's equaliser pasted onto output to.
    void PasteEq(int from, int to);

    // A band (0..30) or crossover (31, 32) the graph has moved in the model
    // (the graph's band handler).
    void ApplyGraphBand(int code);

    // ---- what the page hands its owners, each queued behind the events
    // already waiting ---------------------------------------------------------
    struct LevelHandlers {
        // The current output's level (gain code 0..600): the owner stores it,
        // switches the output on and moves the link group alike.
        std::function<void(int output, int level)> level;
        // The mute button asks for the other state of the output's on flag.
        std::function<void(int output, int on)> on;
    };
    void SetLevelHandlers(LevelHandlers handlers) { m_LevelHandlers = std::move(handlers); }
    // The page-switch button asks for page 2.
    void SetPageRequestHandler(std::function<void()> handler) {
        m_OnPageRequest = std::move(handler);
    }

    // ---- the view's output operations -------------------------------------
    // The model's on flag or polarity of an output (the outputs' answer to
    // the mute button), and the mute button's look.
    void SetChannelOn(int output, int on);
    void SetChannelPolarity(int output, int polarity);
    void ShowMuteCheck(bool checked);

    // ---- the parts ------------------------------------------------------
    COutputBandPanel& Bands() const override { return *m_BandPanel; }
    COutputCrossoverPanel& Crossover() const override { return *m_CrossoverPanel; }
    COutputLevelPanel& Levels() const override { return *m_LevelPanel; }
    COutputFocusOrder& Focus() const { return *m_FocusOrder; }

    // ---- state, for the view and the tests ------------------------------
    CEqGraph* Graph() const override { return m_Graph; }
    // The controls by their ids.
    COutputControls& Controls() const override { return *m_ControlMap; }
    // What the page and its position buttons ask of the program.
    void SetHosts(IPageSender* sender, IOutputEdits* edits, IOutputTransfers* transfers,
                  IOutputWindows* outputs);
    CCurveToggleStrip* CurveBar() const { return m_CurveBar; }
    COutPanelState& Panel(int output) { return m_Panels[output]; }
    // The layer of the speaker-position buttons (the view marks them too).
    CPositionButtons* PositionLayer() const { return m_Positions; }
    // The speaker type the page works with, the model's: a stored type above
    // 24 counts as none, and so does any type without a model.
    int PageSpeakerType(int output) const;

protected:
    LRESULT WindowProc(unsigned msg, WPARAM wParam, LPARAM lParam) override;
    void paintEvent(QPaintEvent* event) override;

    // The current output, fetched again from the model.
    COutputChannel* CurrentOut() const override;
    // The outputs other than the current one that share its link key.
    std::vector<COutputChannel*> LinkedOutputs() const override;
    // Shows a value through a spin for a handler: outside the spin's range
    // the data-exception question is asked; Yes asks the view for the
    // device's data and returns false (the handler ends).
    bool Offer(CNumSpin* spin, int value) override;
    void RequestResync();

private:
    using RefreshCheck = OutputRefreshCheck;

    // ---- what the panels reach of the page ------------------------------
    CPresetModel* Data() const override { return m_Data; }
    int CurrentOutput() const override;
    QWidget& PageWidget() override { return *this; }
    IOutputEdits* Edits() const override { return m_Edits; }
    IOutputTransfers* Transfers() const override { return m_Transfers; }
    // Shows a stored value through a spin during a refresh (see the .cpp).
    void OfferStored(RefreshCheck& check, CNumSpin* spin, int value) override;
    void QueueLevel(int output, int level) override;
    void QueueOutputOn(int output, int on) override;
    void QueuePageRequest() override;

    void FinishRefresh(RefreshCheck& check);

    void InitControls();
    void CreateHiddenControls();
    void ApplyButtonPictures();

    std::unique_ptr<COutputControls> m_ControlMap;
    std::unique_ptr<COutputBandPanel> m_BandPanel;
    std::unique_ptr<COutputCrossoverPanel> m_CrossoverPanel;
    std::unique_ptr<COutputLevelPanel> m_LevelPanel;
    std::unique_ptr<COutputFocusOrder> m_FocusOrder;
    std::unique_ptr<COutputCommands> m_Commands;
    CPositionButtons* m_Positions = nullptr;
    LevelHandlers m_LevelHandlers;
    std::function<void()> m_OnPageRequest;
    IOutputEdits* m_Edits = nullptr;
    IOutputTransfers* m_Transfers = nullptr;

    CEqGraph* m_Graph = nullptr;
    int m_SavedOn[12] = {};
    CCurveToggleStrip* m_CurveBar = nullptr;
    // The graph covers a third of it: kept only where it shows.
    skin::PartedPixmap m_Background{286, 287};
    std::array<COutPanelState, 12> m_Panels;

    // Per output, the out-of-range values the last refresh met: the same
    // values coming back (the device's data read again) are not asked about.
    std::map<int, std::set<std::pair<int, int>>> m_AskedOutOfRange;
};
