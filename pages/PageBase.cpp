/*
 * Implements the shared state behind the page-area bases: a page's editor-state fallback, an
 * output strip's bitmap ids, caption, mix toggles and flags, and the master level bar's list and
 * slider range. Most setters only store their argument and repaint through update(). The strip's
 * caption is derived from its output's speaker type. The level bar clamps its value into the range
 * whenever the range or the value changes.
 */
#include "pages/PageBase.h"

#include "model/OutputChannel.h"
#include "model/PresetModel.h"
#include "model/SpeakerTypes.h"

#include <algorithm>

CViewPage::CViewPage(QWidget* parent) : MessageTarget(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

EditorState& CViewPage::Editor() const {
    // Until SetChannelArray hands over a model, the page's own EditorState is used. Edits made on
    // it before then are not carried into the model's state.
    return m_Data ? m_Data->Editor() : m_EditorBeforeModel;
}

// ---------------------------------------------------------------------------

CStripBase::CStripBase(QWidget* parent) : MessageTarget(parent) {}

int CStripBase::CurrentOutput() const {
    // -1 stands for "no model yet", so callers must check for it before using the result as an
    // output index.
    return m_Data ? m_Data->Editor().currentOutput : -1;
}

void CStripBase::SetBackgroundBitmap(int normal, int hover, int down, int disabled) {
    m_Background[0] = normal;
    m_Background[1] = hover;
    m_Background[2] = down;
    m_Background[3] = disabled;
    update();
}

void CStripBase::SetCaptionBitmaps(int normal, int hover, int on) {
    m_Caption[0] = normal;
    m_Caption[1] = hover;
    m_Caption[2] = on;
    update();
}

void CStripBase::SetLanguage(int chinese) {
    m_Chinese = chinese;
}

void CStripBase::UpdateCaption() {
    // With no output the caption is empty. The stored type goes through EffectiveSpeakerType
    // before it is named.
    m_CaptionText =
        m_Output
            ? QString::fromUtf8(SpeakerTypeName(EffectiveSpeakerType(m_Output->GetSpeakerType())))
            : QString();
    m_CaptionText.replace(QLatin1String("&&"),
                          QLatin1String("&")); // menu texts double the ampersand
    update();
}

void CStripBase::SetToggle(int source, int state) {
    // Source n lands in m_Toggles[n-1], so source 1 is slot 0. Values outside 1..16 are ignored,
    // matching Toggle(), which returns 0 for them. No repaint is triggered here.
    if (source >= 1 && source <= 16) m_Toggles[source - 1] = state;
}

void CStripBase::SetCaptionChecked(bool on) {
    m_CaptionChecked = on;
    update();
}

void CStripBase::SetSelected(bool on) {
    m_Selected = on;
    update();
}

// ---------------------------------------------------------------------------

CLevelBarBase::CLevelBarBase(QWidget* parent) : MessageTarget(parent) {}

void CLevelBarBase::SetBackgroundBitmap(int id) {
    m_BackgroundId = id;
    update();
}

void CLevelBarBase::SetListButtonBitmaps(int normal, int hover) {
    m_ListBitmaps[0] = normal;
    m_ListBitmaps[1] = hover;
}

void CLevelBarBase::AddListString(const QString& text) {
    m_List << text;
}

void CLevelBarBase::SetListSelection(int index) {
    // An out-of-range index keeps the previous selection, which is -1 until a valid index arrives.
    if (index >= 0 && index < m_List.size()) m_ListSelection = index;
}

void CLevelBarBase::SetSliderChannelBitmap(int id, int activeId, unsigned) {
    m_Channel[0] = id;
    m_Channel[1] = activeId;
    update();
}

void CLevelBarBase::SetSliderThumbBitmap(int id, int activeId, unsigned) {
    m_Thumb[0] = id;
    m_Thumb[1] = activeId;
    update();
}

void CLevelBarBase::SetSliderRange(int lower, int upper, bool redraw) {
    m_Lower = lower;
    m_Upper = upper;
    // std::clamp needs its low bound not above its high bound. max(lower, upper) guarantees that:
    // an inverted range 10..5 pins the value to 10, and a value of 120 in 0..100 becomes 100.
    m_Value = std::clamp(m_Value, lower, std::max(lower, upper));
    if (redraw) update();
}

void CLevelBarBase::SetValue(int value) {
    // For example, SetValue(-5) with the default range 0..100 stores 0.
    m_Value = std::clamp(value, m_Lower, std::max(m_Lower, m_Upper));
    update();
}
