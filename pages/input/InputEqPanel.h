// CInputEqPanel: the equaliser half of the input page. It edits bands 0 to 14
// of the music input behind the active source (frequency, Q and gain fields,
// fader and bypass per band), takes the graph's notices, and handles Bypass
// EQ, Reset EQ, P.EQ / G.EQ and the keyboard rings over the fields.
//
// Its controls are the page's children, registered under the page's ids, so
// the page's look and tab order are those of one window; the page hands the
// panel the commands and notices of those controls.
#pragma once

#include "pages/BandColumn.h"

#include <QObject>
#include <QRect>

#include <array>

class CBitmapSlider;
class CFilter;
class CFontStatic;
class CInputPage;
class CMusicInput;
class CNumEdit;
class CNumSpin;
class CPictureButton;

class CInputEqPanel : public QObject {
public:
    static constexpr int kBandCount = 31;
    static constexpr int kShownBands = 15;
    // Field kinds of HighlightEdit.
    enum FieldKind : int { kKindFreq = 0, kKindQ = 1, kKindGain = 2 };

    // Creates the band columns on the page.
    explicit CInputEqPanel(CInputPage& page);

    // Loads the music input of the active source into bands 0..14 (the
    // controls disabled for a source without one).
    void Refresh();
    // Equaliser controls locked or free by the input lock.
    void ApplyLock(bool locked);
    bool IsLocked() const { return m_Locked; }
    // A command of one of the panel's controls; false for another id.
    bool OnCommand(int id);

    void LayoutForEqMode(int mode);
    void LoadBand(int band);
    void ShowBandBypass(bool flat, int band);
    void ShowAllBypass();
    void HighlightBandLabel(int band, bool on);
    void SelectBand(int band);
    void HighlightEdit(int band, int kind, bool on);

    void OnBandFreq(int band);
    void OnBandQ(int band);
    void OnBandGain(int band);
    void OnBandSlider(int band, bool moved);
    void OnBandBypass(int band);
    void OnBypassAll();
    void OnResetEq();
    void OnEqMode();
    void OnGraphBandChanged(int band, int channel);
    void OnGraphBandSelected(int band, int channel);
    // A step of the focus ring from a field (key: CInputPage::kKeyLeft or
    // kKeyRight); Enter's step in the parametric layout.
    void OnFocusStep(int fieldId, int key);
    void OnEnterStep(int fieldId);
    void FocusNext(int fieldId);
    void FocusPrevious(int fieldId);
    // The first field of the ring takes the focus when no field has it.
    void FocusFirstField();

    // ---- state, for the page, the tests and the gallery --------------------
    CBitmapSlider* Fader(int band) const;
    CPictureButton* BypassButton(int band) const;
    CFontStatic* BandLabel(int band) const;
    CMusicInput* Input() const { return m_Input; }
    CFontStatic* HighlightedLabel() const { return m_HighlightedLabel; }
    CNumEdit* HighlightedField() const { return m_HighlightedField; }
    // Whether the panel takes edits (a music input, no lock).
    bool EqEditable() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateBandColumns();
    // Key filter of the numeric fields; true when the key was taken.
    bool OnFieldKey(QWidget* field, int key);
    // The focus steps run after the key that asked for them.
    void QueueFocusStep(int fieldId, int key);
    void QueueEnterStep(int fieldId);
    // The band's filter of the active input; null without one.
    CFilter* BandFilter(int band) const;
    // The page's active source (the editor state's) and its music input.
    int ActiveSource() const;
    int ActiveMusicInput() const;
    // Shows a stored value through a spin; false when the user asked for the
    // device's data (the data-exception question).
    bool Offer(CNumSpin* spin, int value);
    void EnableEqControls(bool enable);
    void MoveFocus(int id, int band);
    void AfterBandEdit(int band, int kind);
    bool GraphicLayout() const;

    // A column and the places recorded at set-up, between which the
    // parametric and graphic layouts move its gain field and slider.
    struct Column : BandColumn {
        QRect freqPlace, gainPlace, faderPlace, columnPlace;
    };
    CInputPage& m_Page;
    std::array<Column, kBandCount> m_Bands;
    CMusicInput* m_Input = nullptr;
    CFontStatic* m_HighlightedLabel = nullptr;
    CNumEdit* m_HighlightedField = nullptr;
    int m_AllBypass = 0;
    int m_EqMode = 0;
    bool m_Locked = false;
};
