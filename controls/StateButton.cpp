/*
 * Draws a two-state picture button whose picture, caption colour and font are picked by Current
 * from the on/off state, hover, press and whether the button takes input. Setters that change
 * pictures call Refresh, which hands the current picture to ctl::FitToPicture and repaints. Right
 * clicks and the speaker button's single and double left clicks are posted to the parent; a single
 * click waits on clickTimer_ so that a double click can cancel it.
 */
#include "controls/StateButton.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

CStateButton::CStateButton(QWidget* parent, int id)
    : SkinButtonBase(parent, id), clickTimer_([this] { OnClickTimer(); }) {
    for (QColor& c : colors_)
        c = QColor(0, 0, 0);
}

void CStateButton::SetBitmaps(unsigned offNormal, unsigned offHover, unsigned offPressed,
                              unsigned onNormal, unsigned onHover, unsigned onPressed) {
    bitmaps_[OffNormal] = offNormal;
    bitmaps_[OffHover] = offHover;
    bitmaps_[OffPressed] = offPressed;
    // An on picture of 0 falls back to the matching off picture.
    bitmaps_[OnNormal] = onNormal ? onNormal : offNormal;
    bitmaps_[OnHover] = onHover ? onHover : offHover;
    bitmaps_[OnPressed] = onPressed ? onPressed : offPressed;
    Refresh();
}

void CStateButton::SetOnBitmap(unsigned id) {
    bitmaps_[OnNormal] = bitmaps_[OnHover] = bitmaps_[OnPressed] = id;
    Refresh();
}

void CStateButton::SetDisabledBitmaps(unsigned off, unsigned on) {
    bitmaps_[DisabledOff] = off;
    bitmaps_[DisabledOn] = on;
    Refresh();
}

void CStateButton::SetAltBitmaps(unsigned off, unsigned on) {
    altBitmaps_[0] = off;
    // Only stored; nothing is repainted until UseAltBitmaps or another refresh.
    altBitmaps_[1] = on;
}

void CStateButton::UseAltBitmaps(bool use) {
    if (use == useAlt_) return;
    useAlt_ = use;
    Refresh();
}

void CStateButton::SetTextColors(QColor offNormal, QColor offHover, QColor offPressed,
                                 QColor onNormal, QColor onHover, QColor onPressed) {
    // Colours take effect at the next paint, because nothing is repainted here.
    colors_[OffNormal] = offNormal;
    colors_[OffHover] = offHover;
    colors_[OffPressed] = offPressed;
    colors_[OnNormal] = onNormal;
    colors_[OnHover] = onHover;
    colors_[OnPressed] = onPressed;
}

void CStateButton::SetDisabledTextColor(QColor color) {
    colors_[DisabledOff] = color;
}

void CStateButton::SetFonts(const QFont* offNormal, const QFont* offHover, const QFont* offPressed,
                            const QFont* onNormal, const QFont* onHover, const QFont* onPressed) {
    // Only the pointers are kept, so each font must outlive its use by the button; null on fonts
    // fall back to the off ones.
    fonts_[OffNormal] = offNormal;
    fonts_[OffHover] = offHover;
    fonts_[OffPressed] = offPressed;
    fonts_[OnNormal] = onNormal ? onNormal : offNormal;
    fonts_[OnHover] = onHover ? onHover : offHover;
    fonts_[OnPressed] = onPressed ? onPressed : offPressed;
}

void CStateButton::SetDisabledFont(const QFont* font) {
    // Disabled on buttons use this slot as well (see Current).
    fonts_[DisabledOff] = font;
}
void CStateButton::SetDisabledTextFormat(unsigned format) {
    disabledFormat_ = format;
}
void CStateButton::SetDisabledTextIndent(int pixels) {
    disabledIndent_ = pixels;
}

void CStateButton::SetMultiLineText(bool enable, int value) {
    multiLine_ = enable;
    multiLineValue_ = value;
}

void CStateButton::SetCheck(int state) {
    on_ = state;
    // While checked, the button lends its hover look to its partners; unchecking takes it back.
    LendHover(on_ != 0);
    Refresh();
}

void CStateButton::ShowWindow(int command) {
    // Hiding drops the partners, so a hidden button no longer lends them its hover.
    if (command == 0) ForgetPartners();
    setVisible(command != 0);
}

void CStateButton::WorkInDisabledWindow(bool work) {
    worksInDisabledWindow_ = work;
    Refresh();
}

bool CStateButton::TakesInput() const {
    // Disabled itself, not only with its window.
    return isEnabled() || (worksInDisabledWindow_ && !testAttribute(Qt::WA_ForceDisabled));
}

CStateButton::Shown CStateButton::Current() const {
    Look look;
    // This relies on each state's Normal, Hover and Pressed looks being consecutive: OnNormal + 2
    // is OnPressed and OnNormal + 1 is OnHover.
    if (!TakesInput())
        look = on_ ? DisabledOn : DisabledOff;
    else if (hover_) // a press whose pointer has left the button shows the normal look
        look = Look((on_ ? OnNormal : OffNormal) + (pressed_ ? 2 : 1));
    else
        look = on_ ? OnNormal : OffNormal;
    unsigned bitmap = bitmaps_[look];
    // The alternates replace only the normal looks; index 1 holds the on picture.
    if (useAlt_ && (look == OnNormal || look == OffNormal)) bitmap = altBitmaps_[look == OnNormal];
    // A disabled picture that is one of the enabled ones would look usable:
    // the normal picture is shown dimmed instead.
    if ((look == DisabledOff || look == DisabledOn) &&
        std::find(bitmaps_, bitmaps_ + DisabledOff, bitmap) != bitmaps_ + DisabledOff)
        bitmap = 0;
    // DisabledOn shares DisabledOff's colour and font.
    const int style = look == DisabledOn ? DisabledOff : look;
    return {look, bitmap, colors_[style], fonts_[style]};
}

QSize CStateButton::sizeHint() const {
    const QSize size = ctl::Picture(Current().bitmap).size();
    // Without a picture, the hint is the current size.
    return size.isEmpty() ? QAbstractButton::size() : size;
}

void CStateButton::Refresh() {
    ctl::FitToPicture(this, Current().bitmap);
    update();
}

void CStateButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Shown shown = Current();
    if (shown.look == DisabledOff || shown.look == DisabledOn) {
        // Without a disabled picture of its own the button shows its normal face dimmed.
        const bool on = shown.look == DisabledOn;
        const unsigned normal =
            useAlt_ ? altBitmaps_[on ? 1 : 0] : bitmaps_[on ? OnNormal : OffNormal];
        const QPixmap face = ctl::DisabledFace(shown.bitmap, normal);
        // A null face falls back to DrawFace with picture 0.
        if (face.isNull())
            ctl::DrawFace(p, this, 0);
        else
            p.drawPixmap(0, 0, face);
    } else {
        ctl::DrawFace(p, this, shown.bitmap);
    }
    const QString caption = text();
    p.setFont(shown.font ? *shown.font : font());
    p.setPen(shown.textColor);
    if (!TakesInput()) {
        // Drawn even when empty, as the disabled caption always is.
        const int h = disabledFormat_ & kDtRight    ? Qt::AlignRight
                      : disabledFormat_ & kDtCenter ? Qt::AlignHCenter
                                                    : Qt::AlignLeft;
        // Indented from the left and moved 3 pixels down; the box keeps its height.
        const QRect box = rect().adjusted(disabledIndent_, 3, 0, 3);
        p.drawText(box, h | Qt::AlignVCenter | Qt::TextSingleLine, caption);
        return;
    }
    if (caption.isEmpty()) return;
    if (multiLine_) {
        // Multi-line captions are always white and are centred vertically by measuring their
        // height: in a 40-pixel button, text 30 pixels high starts 5 pixels down.
        p.setPen(QColor(255, 255, 255));
        const QRect need = p.boundingRect(rect(), Qt::AlignHCenter | Qt::AlignTop, caption);
        const QRect box = rect().adjusted(0, (height() - need.height()) / 2, 0, 0);
        p.drawText(box, Qt::AlignHCenter | Qt::AlignTop, caption);
    } else {
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, caption);
    }
}

bool CStateButton::IsSceneSlot() const {
    const int id = ControlId(this);
    return id >= kSceneSlotFirstId && id <= kSceneSlotLastId;
}

void CStateButton::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) {
        e->accept(); // the release reports it
        return;
    }
    // Only the speaker button delays its single click, remembering the parent the report goes to.
    if (e->button() == Qt::LeftButton && ControlId(this) == kSpeakerButtonId) {
        clickParent_ = parentWidget();
        clickTimer_.Start(kClickTimerMs);
    }
    SkinButtonBase::mousePressEvent(e);
}

void CStateButton::mouseDoubleClickEvent(QMouseEvent* e) {
    // Other buttons' double clicks go to mousePressEvent, so a right one is accepted there and
    // ignored.
    if (e->button() != Qt::LeftButton) return mousePressEvent(e);
    if (ControlId(this) == kSpeakerButtonId) {
        if (QWidget* parent = parentWidget())
            platform::PostMessage(parent, WM_SPEAKER_CLICK, WM_LBUTTONDBLCLK, 0);
        // Stopping the timer keeps the pending single click from also being posted.
        clickTimer_.Stop();
    }
    // The second press of a double click is a press like any other, without
    // starting the single-click timer again.
    SkinButtonBase::mousePressEvent(e);
}

void CStateButton::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::RightButton) return SkinButtonBase::mouseReleaseEvent(e);
    e->accept();
    QWidget* parent = parentWidget();
    // Only a release inside the button counts. The speaker reports it as WM_RBUTTONDOWN; a scene
    // slot reports it with its id, and only when its reports are on.
    if (!parent || !rect().contains(e->position().toPoint())) return;
    if (ControlId(this) == kSpeakerButtonId)
        platform::PostMessage(parent, WM_SPEAKER_CLICK, WM_RBUTTONDOWN, 0);
    else if (IsSceneSlot() && reportSlotRightClicks_)
        platform::PostMessage(parent, WM_SLOT_RIGHT_CLICK, WM_RBUTTONDOWN, ControlId(this));
}

void CStateButton::changeEvent(QEvent* e) {
    // Refreshes for the new picture first; the base then clears hover and press, and refreshes
    // again if either was set.
    if (e->type() == QEvent::EnabledChange) Refresh();
    SkinButtonBase::changeEvent(e);
}

void CStateButton::OnClickTimer() {
    clickTimer_.Stop();
    // Reached only when no double click stopped the timer within kClickTimerMs.
    if (clickParent_) platform::PostMessage(clickParent_, WM_SPEAKER_CLICK, WM_LBUTTONDOWN, 0);
}
