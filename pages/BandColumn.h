// BandColumn: one equaliser band's controls on the input or the output page
// (number label, frequency, Q and gain fields with their hidden spins, gain
// slider, bypass lamp), and the maker of them both pages use. What the pages'
// columns differ in comes in as ids and a look; the slider's pictures, range,
// margins and place, and the lamp's place, stay with each page.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QSize>

#include <functional>

class CBitmapSlider;
class CFontStatic;
class CNumEdit;
class CNumSpin;
class CPictureButton;
class QWidget;

struct BandColumn {
    CFontStatic* label = nullptr;
    CNumEdit* freq = nullptr;
    CNumSpin* freqSpin = nullptr;
    CNumEdit* q = nullptr;
    CNumSpin* qSpin = nullptr;
    CNumEdit* gain = nullptr;
    CNumSpin* gainSpin = nullptr;
    CBitmapSlider* slider = nullptr;
    CPictureButton* bypass = nullptr;
};

// The ids of band 0's controls; band b's are these plus b.
struct BandColumnIds {
    int label, freq, freqSpin, q, qSpin, gain, gainSpin, slider, bypass;
};

// The fields' look, in dialog units of Arial 7.
struct BandColumnLook {
    QSize field;          // each field's size
    int freqY, qY, gainY; // the fields' tops
    int maxLength;        // characters a field takes; 0 leaves the default
    QFont font;           // of the fields
    QColor labelColour;
};

class CBandColumnMaker {
public:
    // Gives a new control its id among the page's controls.
    using Registrar = std::function<void(QWidget* control, int id)>;

    CBandColumnMaker(QWidget& page, Registrar registrar, const BandColumnIds& ids,
                     const BandColumnLook& look);

    // Band `band`'s controls, made in the pages' tab and stacking order: the
    // fields at `fieldX` with their spins, the slider tied to the gain field,
    // the label at `labelDlu` showing the band's number, and the lamp.
    void Make(BandColumn& c, int band, int fieldX, const QRect& labelDlu) const;

private:
    CNumEdit* NewField(int id, int x, int y) const;
    CNumSpin* NewSpin(int id, CNumEdit* field) const;

    QWidget& m_Page;
    Registrar m_Register;
    BandColumnIds m_Ids;
    BandColumnLook m_Look;
};
