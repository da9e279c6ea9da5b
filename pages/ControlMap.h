// CControlMap: a page's controls by their template ids, and the look-ups of
// them by kind (null for an id without a control or with another kind).
#pragma once

#include <unordered_map>

class CBitmapSlider;
class CDropListButton;
class CNumEdit;
class CNumSpin;
class CPictureButton;
class CPngButton;
class CStateButton;
class QWidget;

class CControlMap {
public:
    // Gives the control its id and files it under it.
    void Register(QWidget* control, int id);
    QWidget* Control(int id) const;
    CNumEdit* Field(int id) const;
    CNumSpin* Spin(int id) const;
    CBitmapSlider* Slider(int id) const;
    CPictureButton* PictureButton(int id) const;
    CStateButton* StateButton(int id) const;
    CPngButton* PngButton(int id) const;
    CDropListButton* List(int id) const;

private:
    std::unordered_map<int, QWidget*> m_Controls;
};
