// CInputPage: the music-input page (template 382). It chooses the active
// input source and the input mode (how the six analogue inputs are grouped),
// a second source beside the active one and the 1-way / 2-way option, and
// edits bands 0 to 14 of the equaliser of the music input behind the active
// source (frequency, Q, gain, fader and bypass per band, the response graph,
// Bypass EQ, Reset EQ and P.EQ / G.EQ).
//
// Source and mode choices go to the device at once through the view (the
// source record, command 2; the master record, command 5, when the input
// lock is cleared; the source-setup record, command 8, for the second source
// and the 1-way / 2-way option). Band edits go into the model's filters,
// which the link's poller sends. Only S/PDIF, Hi.Level, Phone and AUX1 have a
// music input; for AUX2, AUX3 and off the equaliser half is disabled.
//
// The frame (sources, modes, second source, lock, language) is in
// InputPage.cpp, the equaliser and its keys in the equaliser panel
// (InputEqPanel.h).
#pragma once

#include "pages/ControlMap.h"
#include "pages/SourcePages.h"
#include "pages/input/InputEqPanel.h"
#include "platform/Skin.h"

#include <QPixmap>
#include <QRect>

#include <array>
#include <unordered_map>

class CStateButton;
class CBitmapSlider;
class CEqGraph;
class CFilter;
class CFontStatic;
class CInputConnectorStrip;
class CMusicInput;
class CNumEdit;
class CNumSpin;
class CPictureButton;
class QMenu;
class CPresetModel;

class CInputPage : public CSourcePage {
public:
    // Controls of template 382; band controls are base + band (0..30).
    enum : int {
        IDC_GRAPH = 3952,
        kBandLabel = 3500,
        kBandFreq = 3550,
        kBandQ = 3600,
        kBandGain = 3650,
        kBandFreqSpin = 3700,
        kBandQSpin = 3750,
        kBandGainSpin = 3800,
        kBandFader = 3850,
        kBandBypass = 3900,
        IDC_BYPASS_EQ = 3950,
        IDC_RESET_EQ = 3951,
        IDC_EQ_MODE = 3940,
        IDC_MODE0 = 3956,   // .. 3958: input modes 0, 1, 2
        IDC_SOURCE0 = 3960, // .. 3965: sources 0..5
        IDC_SECOND_SOURCE = 3967,
        IDC_ACTIVE_SOURCE = 3953,
        IDC_DB_SCALE = 3881,
        IDC_ONE_WAY = 3980,
        IDC_TWO_WAY = 3981,
        // Items of the second-source menu (menu 173): 174 + source.
        ID_SECOND_SOURCE0 = 174,
    };
    // Directions of a focus step.
    static constexpr int kKeyLeft = 37;
    static constexpr int kKeyRight = 39;
    static constexpr int kBandCount = CInputEqPanel::kBandCount;
    static constexpr int kShownBands = CInputEqPanel::kShownBands;
    static constexpr int kFaderRange = 240; // gain codes 80..320
    // The strip's place in the page.
    static constexpr QPoint kStripPlace{221, 462};

    explicit CInputPage(QWidget* parent = nullptr);
    ~CInputPage() override;

    // What the page asks of the program; master: the session's user's own
    // master, which a source chosen asks to free a locked input.
    void SetHosts(IPageSender* sender, ISourceSetupHost* sources, IInputTransfers* transfers,
                  IViewMessages* messages, IUserMaster* master) {
        SetView(sender);
        m_Sources = sources;
        m_Transfers = transfers;
        m_Messages = messages;
        m_Master = master;
    }

    // ---- the model and the frame (InputPage.cpp) --------------------------
    // Keeps the model; the graph is attached to its music inputs.
    void SetDataModel(CPresetModel* data);
    void SetChannelArray(CPresetModel* data) override { SetDataModel(data); }
    // Every source and mode control from the editor state's mode and source, then
    // the equaliser (Refresh). hook: the mode was just chosen.
    void ApplyModeAndSource(int hook);
    // The second source's availability for the active source and mode; an
    // unavailable one falls back to off (sent, and the button shows it).
    void UpdateSourceButton(int source, int mode) override;
    void ApplyLanguage() override;

    void OnSourceButton(int source);
    // A connector of the strip; the source is sent also when it is already
    // active.
    void OnStripSource(int source);
    void SetInputMode(int mode);
    void OnModeButton(int mode) { SetInputMode(mode); }
    // A source made active elsewhere; nothing is sent.
    void OnSourceReported(int source);
    // The level and delay page changed the source (it cleared the lock flag
    // when it was set); nothing is sent.
    void OnSourceChanged(int lockFlag, int previous) override;
    // Equaliser controls locked or free by the input lock (of the master record).
    void ApplyLockState();

    void OnSecondSourceButton();
    void OnSecondSourceItem(int source) { SelectSecondSource(source); }
    void SelectSecondSource(int source);
    void ShowSecondSource();
    void OnOneWay() { SetWays(0); }
    void OnTwoWay() { SetWays(1); }
    // The menu of OnSecondSourceButton, at the button's bottom left; the
    // source chosen, -1 for none. Tests choose without a menu on screen.
    virtual int TrackSecondSourceMenu(QMenu& menu, const QPoint& at);

    // ---- the equaliser (its panel) -----------------------------------------
    // The frame's indicators, then the panel loads the music input of the
    // active source. Always 1.
    int Refresh();
    CInputEqPanel& Eq() const { return *m_Eq; }

    // ---- state, for the tests and the gallery -----------------------------
    QWidget* Control(int id) const { return m_Controls.Control(id); }
    CNumEdit* Field(int id) const { return m_Controls.Field(id); }
    CNumSpin* Spin(int id) const { return m_Controls.Spin(id); }
    CStateButton* StateButton(int id) const { return m_Controls.StateButton(id); }
    CEqGraph* Graph() const { return m_Graph; }
    CInputConnectorStrip* Strip() const { return m_Strip; }
    // The pictures of a button as last set (six looks, then two disabled).
    struct Looks {
        unsigned ids[8] = {};
    };
    Looks ButtonLooks(int id) const;

protected:
    LRESULT WindowProc(unsigned msg, WPARAM wParam, LPARAM lParam) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void InitControls();
    void CreateFrameButtons();
    void LayoutSourceButtons();
    void Register(QWidget* control, int id) { m_Controls.Register(control, id); }
    CStateButton* NewButton(int id, const QRect& dlu);
    void SetButtonLooks(int id, std::initializer_list<unsigned> six, unsigned disabledOff = 0,
                        unsigned disabledOn = 0);
    void ShowActiveSourceIndicator();
    void SourceButtonPictures(bool locked);
    void UncheckSourceButton(int source);
    void CheckSourceButton(int source);
    // Every source or mode choice tells the level and delay page first and
    // clears the input lock (sending the master record).
    void NotifySourceChange();
    void FlushViewMessages();
    // The common end of a source choice: made active, the second source
    // follows, command 2, the controls, the view's queue.
    void MakeSourceActive(int source, int hook);
    void SetWays(int twoWay);

    void OnCommand(int id, int code);

    CControlMap m_Controls;
    std::unordered_map<int, Looks> m_Looks;
    std::array<QRect, 6> m_SourcePlaces;

    CEqGraph* m_Graph = nullptr;
    CInputConnectorStrip* m_Strip = nullptr;
    CInputEqPanel* m_Eq = nullptr;
    skin::LanguagePixmap m_Page{383, 389};
    ISourceSetupHost* m_Sources = nullptr;
    IInputTransfers* m_Transfers = nullptr;
    IUserMaster* m_Master = nullptr;
    IViewMessages* m_Messages = nullptr;

    // The panel is a part of the page: it registers its controls here and
    // reaches the view through the page.
    friend class CInputEqPanel;
};
