// The making of an equaliser band column (see the header).
#include "pages/BandColumn.h"

#include "controls/BitmapSlider.h"
#include "controls/FontStatic.h"
#include "controls/NumEdit.h"
#include "controls/NumSpin.h"
#include "controls/PictureButton.h"
#include "controls/core/NumValue.h"
#include "controls/core/SliderCore.h"
#include "platform/DialogUnits.h"

#include <utility>

using platform::DluToPixels;
using platform::kArial7;

// Keeps a reference to the page, which parents every control made and must outlive the maker; the
// registrar, ids and look are held by value.
CBandColumnMaker::CBandColumnMaker(QWidget& page, Registrar registrar, const BandColumnIds& ids,
                                   const BandColumnLook& look)
    : m_Page(page), m_Register(std::move(registrar)), m_Ids(ids), m_Look(look) {}

// Makes a numeric field parented to the page, registers it under id and places it at (x, y) with
// the look's field size, converted from dialog units of Arial 7 to pixels; a maxLength of 0 leaves
// the field's own limit.
CNumEdit* CBandColumnMaker::NewField(int id, int x, int y) const {
    auto* field = new CNumEdit(&m_Page);
    m_Register(field, id);
    field->setGeometry(DluToPixels(QRect(QPoint(x, y), m_Look.field), kArial7));
    if (m_Look.maxLength > 0) field->setMaxLength(m_Look.maxLength);
    field->setAlignment(Qt::AlignCenter);
    field->setFont(m_Look.font);
    return field;
}

CNumSpin* CBandColumnMaker::NewSpin(int id, CNumEdit* field) const {
    // The arrows stay hidden: the field's Up and Down keys step it.
    auto* spin = new CNumSpin(&m_Page);
    m_Register(spin, id);
    spin->hide();
    spin->SetBuddy(field);
    return spin;
}

// Each id is band 0's plus band, so band 2's Q field gets m_Ids.q + 2; the order of creation below
// sets the tab and stacking order.
void CBandColumnMaker::Make(BandColumn& c, int band, int fieldX, const QRect& labelDlu) const {
    // A spin takes its step rule from its field's type when given its range:
    // the frequency's steps 1 Hz, the Q's follows the Q table.
    c.freq = NewField(m_Ids.freq + band, fieldX, m_Look.freqY);
    c.freqSpin = NewSpin(m_Ids.freqSpin + band, c.freq);
    c.freqSpin->SetRange32(20, 20000);
    c.freq->SetType(numfield::kInteger);

    c.q = NewField(m_Ids.q + band, fieldX, m_Look.qY);
    c.qSpin = NewSpin(m_Ids.qSpin + band, c.q);
    c.q->SetType(numfield::kQ);
    c.qSpin->SetRange32(0, 295);

    c.gain = NewField(m_Ids.gain + band, fieldX, m_Look.gainY);
    c.gainSpin = NewSpin(m_Ids.gainSpin + band, c.gain);
    c.gainSpin->SetRange32(80, 320);
    c.gain->SetScale(0.1);
    c.gain->SetOffset(20.0);
    c.gain->SetType(numfield::kLevel);

    // The slider and the gain field are tied both ways: the slider names the field as its buddy
    // edit, and the field names the slider as its buddy spin, beside the hidden gain spin.
    c.slider = new CBitmapSlider(&m_Page);
    m_Register(c.slider, m_Ids.slider + band);
    c.slider->EnableMoveNotify(true);
    c.slider->SetValueKind(slider::kEqGain);
    c.slider->SetBuddyEdit(c.gain);
    c.gain->SetBuddySpin(c.slider);

    c.label = new CFontStatic(&m_Page);
    m_Register(c.label, m_Ids.label + band);
    c.label->setGeometry(DluToPixels(labelDlu, kArial7));
    // Numbered from 1, so band 0's label reads "1".
    c.label->SetText(QString::number(band + 1));
    c.label->SetFontStyle(QString(), 14, m_Look.labelColour, 1);

    // The button takes its id when constructed and is also filed through the registrar like every
    // other control.
    c.bypass = new CPictureButton(&m_Page, m_Ids.bypass + band);
    m_Register(c.bypass, m_Ids.bypass + band);
    c.bypass->SetBitmaps(8832, 8833, 8833, 8830, 8831, 8831);
    c.bypass->EnableHoverNotify(true);
}
