/*
 * Gives the picture buttons their shared behaviour. The constructor names the control, sets the
 * hand cursor and turns each click into a WM_COMMAND with BN_CLICKED. The mouse handlers keep
 * hover_ and pressed_ in step with the pointer and the left button through SetHover and
 * SetPressed, which repaint through Refresh. A change of hover is passed to up to two partner
 * buttons, which take it through SetHoverLook without passing it on.
 */
#include "controls/SkinButtonBase.h"

#include <QMouseEvent>

namespace ctl {

SkinButtonBase::SkinButtonBase(QWidget* parent, int id) : MessageTarget(parent) {
    SetControlId(this, id);
    setCursor(HandCursor());
    // Needed so that moves arrive while no mouse button is held; without tracking, the hover look
    // would only start during a drag.
    setMouseTracking(true);
    connect(this, &QAbstractButton::clicked, this, [this] { SendCommand(this, BN_CLICKED); });
}

bool SkinButtonBase::event(QEvent* e) {
    // This applies only to a button that takes input while disabled: its mouse events go straight
    // to its own handlers and count as handled.
    if (!isEnabled() && TakesInput()) {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
            mousePressEvent(static_cast<QMouseEvent*>(e));
            return true;
        case QEvent::MouseButtonRelease:
            mouseReleaseEvent(static_cast<QMouseEvent*>(e));
            return true;
        case QEvent::MouseButtonDblClick:
            mouseDoubleClickEvent(static_cast<QMouseEvent*>(e));
            return true;
        case QEvent::MouseMove:
            mouseMoveEvent(static_cast<QMouseEvent*>(e));
            return true;
        default:
            break;
        }
    }
    return MessageTarget<QAbstractButton>::event(e);
}

void SkinButtonBase::SetHoverLook(bool hover) {
    // Sets the look without lending it on, so two partners cannot keep passing a hover back and
    // forth.
    hover_ = hover && TakesInput();
    Refresh();
}

void SkinButtonBase::SetPartnerButtons(SkinButtonBase* first, SkinButtonBase* second) {
    partners_[0] = first;
    partners_[1] = second;
}

void SkinButtonBase::ForgetPartners() {
    partners_[0] = partners_[1] = nullptr;
}

void SkinButtonBase::LendHover(bool hover) {
    if (!LendsHover()) return;
    for (SkinButtonBase* partner : partners_)
        if (partner) partner->SetHoverLook(hover);
}

void SkinButtonBase::SetHover(bool hover) {
    hover = hover && TakesInput();
    if (hover == hover_) return;
    hover_ = hover;
    LendHover(hover);
    Refresh();
}

void SkinButtonBase::SetPressed(bool pressed) {
    pressed_ = pressed && TakesInput();
    Refresh();
}

void SkinButtonBase::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) SetPressed(true);
    QAbstractButton::mousePressEvent(e);
}

void SkinButtonBase::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) SetPressed(false);
    QAbstractButton::mouseReleaseEvent(e);
}

void SkinButtonBase::mouseMoveEvent(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    // While the button holds the mouse the pointer may be outside it.
    const bool inside = rect().contains(at);
    // Computed before SetHover changes hover_, so OnEntered runs once each time the pointer comes
    // in, not on every move.
    const bool entered = inside && !hover_;
    SetHover(inside);
    if (entered) OnEntered(e);
    if (moves_.IsNew(at)) MoveReport::Send(this, MouseKeyFlags(e));
    QAbstractButton::mouseMoveEvent(e);
}

void SkinButtonBase::leaveEvent(QEvent* e) {
    SetHover(false);
    QAbstractButton::leaveEvent(e);
}

void SkinButtonBase::changeEvent(QEvent* e) {
    // A disabled button takes no mouse input, so nothing would end a hover or
    // a press it had: both end now, and an enabled one starts without them
    // (the pointer's next move over it brings the hover back).
    if (e->type() == QEvent::EnabledChange && (hover_ || pressed_)) {
        if (hover_) LendHover(false);
        hover_ = pressed_ = false;
        Refresh();
    }
    QAbstractButton::changeEvent(e);
}

} // namespace ctl
