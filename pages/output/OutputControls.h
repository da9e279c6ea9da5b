// COutputControls: the output page's controls by their template ids (a
// control map), and the makers of its fields, spins and drop lists (children
// of the page, in dialog units of Arial 7).
#pragma once

#include "pages/ControlMap.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <vector>

class CDropListButton;
class CNumEdit;
class CNumSpin;
class QWidget;

class COutputControls : public CControlMap {
public:
    explicit COutputControls(QWidget& page) : m_Page(page) {}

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
};
