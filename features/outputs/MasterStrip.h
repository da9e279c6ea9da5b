// CMasterStrip: the master-volume strip of the main view's top bar (template
// 737): the volume field (hidden spin beside it), the slider 0..66, minus and
// plus, and the master mute. The strip keeps no value of its own: it tells
// its volume handler (the outputs feature) of a new volume and the handler
// stores it in the master record; the mute button's click goes to the
// window's writer of the master (the outputs feature again), which switches
// the master and has the record sent.
#pragma once

#include "controls/BitmapSlider.h"
#include "controls/DropListButton.h"
#include "controls/NumEdit.h"
#include "controls/NumSpin.h"
#include "controls/StateButton.h"
#include "pages/PageBase.h"

#include <functional>

class CMasterStrip : public CLevelBarBase {
public:
    enum : int {
        IDD = 737,
        IDC_VOLUME = 2812,
        IDC_SPIN = 2814,
        IDC_LIST = 2815,
        IDC_SLIDER = 2816,
        IDC_MINUS = 2817,
        IDC_PLUS = 2818,
        IDC_MUTE = 2819,
    };
    static constexpr int kVolumeMax = 66;
    // The output page's fields the arrow keys lead to.
    static constexpr int kDelayFieldId = 2817;
    static constexpr int kHighPassFieldId = 1004;

    explicit CMasterStrip(QWidget* parent);

    // Who hears of a new volume 0..66, queued behind the events already waiting.
    void SetVolumeHandler(std::function<void(int volume)> handler) {
        m_OnVolume = std::move(handler);
    }

    // ---- what the view calls --------------------------------------------------
    void SetBackgroundBitmap(int id) override;
    void SetListButtonBitmaps(int id, int secondId) override;
    void AddListString(const QString& text) override;
    void SetListSelection(int index) override;
    void SetSliderChannelBitmap(int id, int activeId, unsigned transparent) override;
    void SetSliderThumbBitmap(int id, int activeId, unsigned transparent) override;
    void SetSliderRange(int lower, int upper, bool redraw) override;
    // The slider takes the value; the field is offered it (outside 0..66 the
    // user is asked whether to restore the default data).
    void SetValue(int value) override;
    // The field's value.
    int GetValue() const override;
    void SetMuteCheck(bool on) override;
    void ApplyLanguage() override { update(); }

    // Nothing of the program calls these.
    int GetListSelection() const { return m_List->GetCurSel(); }
    void ResetList() { m_List->ResetContent(); }
    void SetSliderThumbMask(int id) { m_Slider->SetThumbMask(id); }
    void PostValue();
    void StepValue(bool up);

    // The mute button (2819): the master switched, then the button's state.
    void OnOnOffButton();

    CNumEdit* Field() const { return m_Field; }
    CNumSpin* Spin() const { return m_Spin; }
    CBitmapSlider* Slider() const { return m_Slider; }
    CStateButton* MuteButton() const { return m_Mute; }
    CStateButton* MinusButton() const { return m_Minus; }
    CStateButton* PlusButton() const { return m_Plus; }
    CDropListButton* UnitList() const { return m_List; }

    LRESULT WindowProc(unsigned msg, WPARAM wParam, LPARAM lParam) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The slider stopped or moved at a position: offered to the field, then
    // reported (a refusal asks the device for its data instead).
    void OnSliderAt(int position, bool ended);
    // Minus and plus: one step from the slider's position, within 0..66.
    void Step(int delta);
    void ReportVolume(int volume);
    void FocusOutputField(int id);
    // The arrow keys' move, queued so that the field first handles the key.
    void QueueFocusOutputField(int id);

    std::function<void(int volume)> m_OnVolume;
    CNumEdit* m_Field = nullptr;
    CNumSpin* m_Spin = nullptr;
    CBitmapSlider* m_Slider = nullptr;
    CDropListButton* m_List = nullptr;
    CStateButton* m_Mute = nullptr;
    CStateButton* m_Minus = nullptr;
    CStateButton* m_Plus = nullptr;
};
