// COutputControls: the output page's controls by their template ids, and the
// makers of its fields, spins and drop lists (children of the page, in
// dialog units of Arial 7).
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

#include <unordered_map>
#include <vector>

class CStateButton;
class CBitmapSlider;
class CDropListButton;
class CNumEdit;
class CNumSpin;
class CPictureButton;
class QWidget;

class COutputControls {
public:
    explicit COutputControls(QWidget& page) : m_Page(page) {}

    void Register(QWidget* control, int id);
    QWidget* Control(int id) const;
    CNumEdit* Field(int id) const;
    CNumSpin* Spin(int id) const;
    CBitmapSlider* Slider(int id) const;
    CPictureButton* PictureButton(int id) const;
    CStateButton* StateButton(int id) const;
    CDropListButton* List(int id) const;

    CNumEdit* NewField(int id, const QRect& dlu);
    // The spin of a field; its arrows stay hidden.
    CNumSpin* NewSpin(int id, CNumEdit* field);
    CDropListButton* NewList(int id, int notifyId, const QPoint& dlu, unsigned normal,
                             unsigned hover);

    static void FillList(CDropListButton* list, const std::vector<QString>& texts);
    // A list repaints at once when told its choice: only a new one is told.
    static void SelectListEntry(CDropListButton* list, int index);

private:
    QWidget& m_Page;
    std::unordered_map<int, QWidget*> m_Controls;
};
