// The top bar of the main view: the controls of template 101 (the connect
// button, the menus' buttons, the page and mode-page buttons, the preset
// name, the link status, the lock, the mix toggle, the source lists, the
// scene buttons, minimise and close) and the page area the template places
// among them. It makes them as children of the view in the template's order,
// so that they stack and draw as the template has them, lays them out, gives
// them their pictures and texts for the language, hands each feature the
// controls it drives, and routes their clicks to the feature they belong to.
#pragma once

#include <QFont>
#include <QRect>

#include <map>

class CConnectionFeature;
class IEditCommands;
class ILinkCommands;
class CDropListButton;
class CGradientProgressCtrl;
class CLinkStateText;
class CLockFeature;
class COutputsFeature;
class CPictureButton;
class CPresetsFeature;
class CProgramMenus;
class CSkinTabCtrl;
class CSourcesFeature;
class CStateButton;
class CSystemFeature;
class QLineEdit;
class QWidget;

// What the top bar's buttons ask of the window that holds them.
class ITopBarHost {
public:
    // page 0..2; leaveOld: the old page's button goes off first.
    virtual void SelectPage(int page, bool leaveOld) = 0;
    // The page shown, 0..2.
    virtual int CurrentPage() const = 0;
    // The lock panel, or the output page or the mix page (mix) in front.
    virtual void ShowMixPage(bool mix) = 0;
    // Closes the window's own windows, stops the link and closes the window.
    virtual void OnCloseButton() = 0;

protected:
    ~ITopBarHost() = default;
};

class CTopBar {
public:
    // Controls of template 101.
    enum : int {
        IDC_CONNECT = 1413,
        IDC_TAB = 1368,
        IDC_MODE_MENU = 8801,
        IDC_SYSTEM_DIALOG = 8803,
        IDC_REPORT = 8804,
        IDC_PROGRESS = 1414,
        IDC_PRESET_EDIT = 1002,
        IDC_SYSTEM_MENU = 8802,
        IDC_MODE_PAGE0 = 2066, // ... 2069: output-mode pages 0 to 3
        IDC_PAGE1 = 2561,
        IDC_PAGE0 = 2562,
        IDC_PAGE2 = 2563,
        IDC_PRESET_NAME = 2770,
        IDC_MINIMISE = 2772,
        IDC_CLOSE = 2773,
        IDC_LINK_STATUS = 2776,
        IDC_SCENE_SLOT1 = 2819, // hidden: the first of the scene picker's slot ids
        IDC_LOCK = 1415,
        IDC_MIX_TOGGLE = 2823,
        IDC_BRIDGE = 4700,
        IDC_LR_LINK = 4701,
        IDC_MAP_RESET = 4702,
        IDC_SCENE_LOAD = 4703,
        IDC_SCENE_STORE = 4704,
        IDC_INPUT_SOURCE = 4705,
        IDC_MIX_SOURCE = 4706,
        IDC_MIX_WARNING = 2821,
    };
    // A control's place in pixels, from template 101; empty for an unknown id.
    static QRect TemplateRect(int id);

    // The features the buttons' clicks go to and that drive the controls.
    struct Features {
        CConnectionFeature& connection;
        CLockFeature& lock;
        CPresetsFeature& presets;
        CSystemFeature& system;
        CProgramMenus& menus;
        CSourcesFeature& sources;
        COutputsFeature& outputs;
        ILinkCommands& link;  // the session's: whether the link is open
        IEditCommands& edits; // the session's: the mode page's record
    };

    // owner: the view, the controls' parent and the receiver of their clicks.
    CTopBar(QWidget& owner, ITopBarHost& host, const Features& features);

    // Makes the controls and hands the features theirs.
    void Create();
    // Their pictures, colours, fonts and the lists' drop-downs; the menus.
    void Layout();
    // Their pictures and texts in the current language.
    void ApplyLanguage();
    // A click of one of the top bar's buttons (WM_COMMAND); false for
    // any other id.
    bool OnCommand(int id);

    // Output-mode page buttons: set 0 unchecks the current page's button;
    // otherwise a different page becomes current.
    void SetModePage(int page, int set);
    // Buttons 2066..2069: a mode page is chosen and sent.
    void OnModePageButton(int page);

    // ---- the controls ---------------------------------------------------------
    QWidget* PageArea() const;
    CStateButton* StateButton(int id) const;
    CStateButton* PageButton(int page) const {
        return page >= 0 && page < 3 ? m_PageButtons[page] : nullptr;
    }
    CPictureButton* ModeButton(int page) const {
        return page >= 0 && page < 4 ? m_ModeButtons[page] : nullptr;
    }
    CDropListButton* InputSourceList() const { return m_InputSourceList; }
    CDropListButton* MixSourceList() const { return m_MixSourceList; }
    CLinkStateText* LinkStatus() const { return m_LinkStatus; }
    CPictureButton* ConnectButton() const { return m_ConnectButton; }
    CGradientProgressCtrl* Progress() const { return m_Progress; }
    QLineEdit* PresetNameEdit() const { return m_PresetNameEdit; }
    CStateButton* MixToggle() const { return m_MixToggle; }

private:
    // Buttons 2562, 2561, 2563: page 0..2.
    void OnPageButton(int page);
    // Button 2823: the output page or the mix page in front.
    void OnPageToggle();
    // Button 2772: minimises the main window.
    void OnMinimise();

    QWidget& m_Owner;
    ITopBarHost& m_Host;
    Features m_Features;

    // In template order.
    CPictureButton* m_ConnectButton = nullptr;
    CSkinTabCtrl* m_Tab = nullptr;
    CPictureButton* m_ModeMenuButton = nullptr;
    CPictureButton* m_SystemDialogButton = nullptr;
    CPictureButton* m_ReportButton = nullptr;
    CGradientProgressCtrl* m_Progress = nullptr;
    QLineEdit* m_PresetNameEdit = nullptr;
    CPictureButton* m_SystemMenuButton = nullptr;
    CPictureButton* m_ModeButtons[4] = {};
    CStateButton* m_PageButtons[3] = {}; // pages 0, 1, 2 (2562, 2561, 2563)
    CStateButton* m_PresetNameButton = nullptr;
    CStateButton* m_MinimiseButton = nullptr;
    CStateButton* m_CloseButton = nullptr;
    CLinkStateText* m_LinkStatus = nullptr;
    CStateButton* m_SceneSlot1 = nullptr; // hidden
    CStateButton* m_LockButton = nullptr;
    CStateButton* m_MixToggle = nullptr;
    CStateButton* m_BridgeButton = nullptr;
    CStateButton* m_LRLinkButton = nullptr;
    CStateButton* m_MapResetButton = nullptr;
    CStateButton* m_SceneLoadButton = nullptr;
    CStateButton* m_SceneStoreButton = nullptr;
    CDropListButton* m_InputSourceList = nullptr;
    CDropListButton* m_MixSourceList = nullptr;
    CStateButton* m_MixWarning = nullptr;
    std::map<int, CStateButton*> m_StateButtons; // by control id

    // The preset name's font; its button keeps a pointer to it.
    QFont m_EditFont;
};
