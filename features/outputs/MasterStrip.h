// CMasterStrip: the master-volume strip of the main view's top bar (template
// 737): the volume field (hidden spin beside it), the slider 0..66, minus and
// plus, and the master mute. The strip keeps no value of its own: a new
// volume and the mute button's click both go to the session's user's own
// master (IUserMaster, its one way to the master), which writes the record
// and has it sent.
#pragma once

#include "controls/BitmapSlider.h"
#include "controls/DropListButton.h"
#include "controls/NumEdit.h"
#include "controls/NumSpin.h"
#include "controls/StateButton.h"
#include "pages/PageBase.h"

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
    // A new volume 0..66 to the user's own master, queued behind the events
    // already waiting.
    void ReportVolume(int volume);
    // The level set (the device's reports wait meanwhile): a master off goes
    // on, and the mute button shows it.
    void SetLevel(int volume);
    void FocusOutputField(int id);
    // The arrow keys' move, queued so that the field first handles the key.
    void QueueFocusOutputField(int id);

    CNumEdit* m_Field = nullptr;
    CNumSpin* m_Spin = nullptr;
    CBitmapSlider* m_Slider = nullptr;
    CDropListButton* m_List = nullptr;
    CStateButton* m_Mute = nullptr;
    CStateButton* m_Minus = nullptr;
    CStateButton* m_Plus = nullptr;
};
