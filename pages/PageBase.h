// What the main view asks of the windows of its page area (output page, mix
// page, lock panel), of the twelve output strips and of the master level bar.
// Each window derives from its base here and overrides what it has; the
// windows reach the program through the narrow interfaces of
// pages/PageHost.h they are given.
#pragma once

#include "model/EditorState.h"
#include "pages/PageHost.h"
#include "platform/Message.h"

#include <QMouseEvent>
#include <QString>
#include <QWidget>

class CPresetModel;
class COutputChannel;

// A page of the page area. Hidden pages keep their place; the view shows one.
// What only one page does is that page's own: the view and the outputs hold
// the output and mix pages by their own types, the windows around them
// through the narrow views below.
class CViewPage : public platform::MessageTarget<QWidget> {
public:
    explicit CViewPage(QWidget* parent);

    void SetView(IPageSender* view) { m_View = view; }
    virtual void SetChannelArray(CPresetModel* data) { m_Data = data; }
    virtual void ApplyLanguage() { update(); }
    // What the user is editing: the model's editor state. A page is built
    // before it is handed its model; until then it has the start values of
    // its own.
    EditorState& Editor() const;

protected:
    // A press on a page is the page's, not a drag of the main window.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

    IPageSender* m_View = nullptr;
    CPresetModel* m_Data = nullptr;

private:
    mutable EditorState m_EditorBeforeModel;
};

// The output page as the windows around it see it (the strips, the
// speaker-position buttons, the master strip, the system's settings).
class IOutputPageView {
public:
    virtual ~IOutputPageView() = default;
    // The current output's controls from the model.
    virtual void RefreshChannel() = 0;
    // The response graph is redrawn with no band selected, or with its band
    // selection kept.
    virtual void ClearBandSelection() = 0;
    virtual void RedrawGraph() = 0;
    // The crossover controls from the model (after a speaker-type change).
    virtual void RefreshCrossover() = 0;
    // A numeric field takes the keyboard focus (the master strip's focus
    // ring continues on the page).
    virtual void FocusField(int id) = 0;
    // The page's window, painted again when a display setting changes.
    virtual QWidget* PageWindow() = 0;
};

// The mix page as the speaker-position buttons and the sources see it.
class IMixPageView {
public:
    virtual ~IMixPageView() = default;
    // The tiles, before and after the current output changes.
    virtual void ChannelChanging() = 0;
    virtual void ChannelChanged() = 0;
    // Loads the current output (0: stopped early).
    virtual int Refresh() = 0;
    // The rows laid out for an input source.
    virtual void LayoutForInputMode(int source) = 0;
};

// One output strip of the strip row (template 110).
class CStripBase : public platform::MessageTarget<QWidget> {
public:
    explicit CStripBase(QWidget* parent);

    virtual void SetBackgroundBitmap(int normal, int hover, int down, int disabled);
    virtual void SetCaptionBitmaps(int normal, int hover, int on);
    virtual void SetLanguage(int chinese);
    // The caption shows the output's speaker type.
    virtual void UpdateCaption();
    virtual void SetCaptionChecked(bool on);
    virtual void SetSelected(bool on);
    virtual void ShowGain(int word) { m_LevelValue = word; }
    // The speaker-type button (off while the left/right link is on).
    virtual void EnableSpeakerTypeButton(bool on) { m_SpeakerTypeEnabled = on; }
    // Mix toggle 1..16: source n is part of the output's mix (state non-zero).
    virtual void SetToggle(int source, int state);
    int Toggle(int source) const { return source >= 1 && source <= 16 ? m_Toggles[source - 1] : 0; }
    // The link button shows the joint-editing group of a link key (language switch).
    virtual void ShowLinkGroup(int /*key*/) {}

    bool IsCaptionChecked() const { return m_CaptionChecked; }
    bool IsSpeakerTypeEnabled() const { return m_SpeakerTypeEnabled; }
    bool IsSelected() const { return m_Selected; }
    // The output every page edits (the model's editor state); -1 while the
    // strip has no model.
    int CurrentOutput() const;

    int m_OutputIndex = 0;
    CPresetModel* m_Data = nullptr; // the model: its speaker types and link groups
    COutputChannel* m_Output = nullptr;
    IOutputWindows* m_Outputs = nullptr;
    IOutputTransfers* m_Transfers = nullptr;
    int m_Mask = 0;
    int m_LevelValue = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

    int m_Background[4] = {};
    int m_Caption[3] = {};
    int m_Chinese = 0;
    bool m_CaptionChecked = false;
    bool m_Selected = false;
    bool m_SpeakerTypeEnabled = true;
    QString m_CaptionText;
    int m_Toggles[16] = {};
};

// The master level bar (template 737).
class CLevelBarBase : public platform::MessageTarget<QWidget> {
public:
    explicit CLevelBarBase(QWidget* parent);

    void SetView(IPageSender* view) { m_View = view; }
    // master: the session's user's own master, which the level bar's level
    // and switch set (its one way to the master).
    void SetOutputs(IUserMaster* master, IOutputWindows* outputs) {
        m_Master = master;
        m_Outputs = outputs;
    }
    void SetChannelArray(CPresetModel* data) { m_Data = data; }

    virtual void SetBackgroundBitmap(int id);
    virtual void SetListButtonBitmaps(int normal, int hover);
    virtual void AddListString(const QString& text);
    virtual void SetListSelection(int index);
    // transparent: the colour left out of the picture, 0xFF000000 for none.
    virtual void SetSliderChannelBitmap(int id, int activeId, unsigned transparent);
    virtual void SetSliderThumbBitmap(int id, int activeId, unsigned transparent);
    virtual void SetSliderRange(int lower, int upper, bool redraw);
    virtual void SetValue(int value);
    virtual int GetValue() const { return m_Value; }
    // The master mute button: checked while the master is off.
    virtual void SetMuteCheck(bool on) { m_MuteChecked = on; }
    bool IsMuteChecked() const { return m_MuteChecked; }
    virtual void ApplyLanguage() { update(); }

    int Background() const { return m_BackgroundId; }
    QStringList ListStrings() const { return m_List; }
    int ListSelection() const { return m_ListSelection; }
    int RangeLower() const { return m_Lower; }
    int RangeUpper() const { return m_Upper; }

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

    IPageSender* m_View = nullptr;
    IUserMaster* m_Master = nullptr;
    IOutputWindows* m_Outputs = nullptr;
    CPresetModel* m_Data = nullptr;
    int m_BackgroundId = 0;
    int m_ListBitmaps[2] = {};
    QStringList m_List;
    int m_ListSelection = -1;
    int m_Channel[2] = {};
    int m_Thumb[2] = {};
    int m_Lower = 0;
    int m_Upper = 100;
    int m_Value = 0;
    bool m_MuteChecked = false;
};
