/*
 * Implements the drop-down list button, its parentless popup and the owner-drawn list inside it. A
 * left press on the button opens the popup where DropRect places it. The list's current row
 * follows the pointer, and a left click begun inside it reaches the popup, which hides and sends
 * WM_DROP_CHOICE to the button. OnChoice then sets the caption, records the committed row and
 * queues the notice. Until CreateDropList makes the popup, adding, selecting and showing do
 * nothing.
 */
#include "controls/DropListButton.h"

#include "platform/Fonts.h"

#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>

namespace {

const QColor kListBack(27, 34, 50);
const QColor kListHighlight(13, 133, 138);
const QColor kItemText(255, 255, 255);

// Each item: an outlined box (neighbours share their outlines), filled with
// the highlight while selected, its text centred and cut with an ellipsis.
class DropItemDelegate : public QStyledItemDelegate {
public:
    DropItemDelegate(CDropListBox* list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The box is grown by a pixel on every side, so each row's outline lies on its
        // neighbours'. drawRect with a one-pixel pen covers one pixel more than the rectangle,
        // hence the -1 on the right and bottom.
        const QRect box = option.rect.adjusted(-1, -1, 1, 1);
        const bool lit = option.state & QStyle::State_Selected;
        p->save();
        // The outline is in the background colour, so a highlighted item shows a dark one-pixel
        // edge and plain items show none.
        p->setPen(kListBack);
        p->setBrush(lit ? kListHighlight : kListBack);
        p->drawRect(box.adjusted(0, 0, -1, -1));
        // The text ends 5 pixels before the box's right edge: with box.right() at 100 it is 91
        // wide, from 4 to 94.
        const QRect textArea(4, box.top(), box.right() - 5 - 4, box.height());
        p->setFont(list_->font());
        p->setPen(kItemText);
        const QString text = index.data().toString();
        p->drawText(textArea, Qt::AlignCenter | Qt::TextSingleLine,
                    p->fontMetrics().elidedText(text, Qt::ElideRight, textArea.width()));
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        // Every row is as wide as the viewport and ItemHeight tall, so the height given to
        // SetItemFont sets the row pitch that DropRect also uses.
        return QSize(list_->viewport()->width(), list_->ItemHeight());
    }

private:
    CDropListBox* list_;
};

} // namespace

// ---------------------------------------------------------------------------
// CDropListBox
// ---------------------------------------------------------------------------

CDropListBox::CDropListBox(QWidget* parent) : QListWidget(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setMouseTracking(true);
    setItemDelegate(new DropItemDelegate(this));
    QPalette pal = palette();
    pal.setColor(QPalette::Base, kListBack);
    pal.setColor(QPalette::Window, kListBack);
    setPalette(pal);
}

int CDropListBox::AddString(const QString& text) {
    if (count() == 1 && committed_ >= 0 && committed_ < 1) setCurrentRow(committed_);
    addItem(text);
    return count() - 1;
}

void CDropListBox::ResetContent() {
    committed_ = 0;
    clear();
}

void CDropListBox::SetItemFont(const QFont& font, int height) {
    if (fontSet_) return;
    fontSet_ = true;
    setFont(font);
    // A height of 0 also falls back to the font's line height; doItemsLayout lays the rows out
    // again at the new height.
    itemHeight_ = height > 0 ? height : QFontMetrics(font).height();
    doItemsLayout();
}

void CDropListBox::mouseMoveEvent(QMouseEvent* e) {
    // The selection follows the pointer, without a notice.
    const QModelIndex under = indexAt(e->position().toPoint());
    // The base handler is not called, so the view's own press-and-drag selection never runs here.
    if (under.isValid() && under.row() != currentRow()) setCurrentRow(under.row());
}

void CDropListBox::mousePressEvent(QMouseEvent* e) {
    pressedInside_ = e->button() == Qt::LeftButton && indexAt(e->position().toPoint()).isValid();
    QListWidget::mousePressEvent(e);
}

void CDropListBox::mouseReleaseEvent(QMouseEvent* e) {
    // Only a click that began in the list chooses: the release of the press
    // that opened the list may land on it too.
    const bool chosen = pressedInside_ && e->button() == Qt::LeftButton;
    pressedInside_ = false;
    const QModelIndex under = indexAt(e->position().toPoint());
    QListWidget::mouseReleaseEvent(e);
    if (!chosen || !under.isValid()) return;
    setCurrentRow(under.row());
    // window() is the popup only while the list sits in a CDropListPopup; elsewhere the click just
    // selects the row.
    if (auto* popup = dynamic_cast<CDropListPopup*>(window()))
        popup->OnSelectionChange(under.row(), true);
}

void CDropListBox::keyPressEvent(QKeyEvent* e) {
    auto* popup = dynamic_cast<CDropListPopup*>(window());
    if (e->key() == Qt::Key_Escape) {
        if (popup) popup->OnSelectionChange(currentRow(), false);
        return;
    }
    const int before = currentRow();
    // Any key that moves the current row, such as an arrow, closes the popup, which then puts the
    // committed row back. Keys that leave the row alone keep the popup open.
    QListWidget::keyPressEvent(e);
    if (popup && currentRow() != before) popup->OnSelectionChange(currentRow(), false);
}

// ---------------------------------------------------------------------------
// CDropListPopup
// ---------------------------------------------------------------------------

CDropListPopup::CDropListPopup(CDropListButton* owner)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), owner_(owner),
      list_(new CDropListBox(this)) {
    SetControlId(list_, CDropListBox::kId);
    list_->show();
}

void CDropListPopup::OnSelectionChange(int index, bool byMouse) {
    hide();
    if (!byMouse) {
        // The highlight left by the pointer or a key gives way to the committed row, so the next
        // opening starts there.
        list_->setCurrentRow(list_->GetCommittedSel());
        return;
    }
    // owner_ is a QPointer and becomes null once the button is destroyed; the button's WindowProc
    // turns WM_DROP_CHOICE into OnChoice.
    if (owner_) platform::SendMessage(owner_, WM_DROP_CHOICE, static_cast<WPARAM>(index), 0);
}

void CDropListPopup::resizeEvent(QResizeEvent* e) {
    list_->setGeometry(rect());
    QWidget::resizeEvent(e);
}

void CDropListPopup::mousePressEvent(QMouseEvent* e) {
    // A click outside closes the list without a notice. On the owner button
    // the click only closes it: it must not open the list again.
    const QPoint global = e->globalPosition().toPoint();
    // A Qt::Popup receives the presses that land outside it. WA_NoMouseReplay keeps the press from
    // reaching the widget beneath, and it is set only over the owner button, so that press does
    // not reopen the list.
    setAttribute(Qt::WA_NoMouseReplay,
                 owner_ && owner_->rect().contains(owner_->mapFromGlobal(global)));
    hide();
}

// ---------------------------------------------------------------------------
// CDropListButton
// ---------------------------------------------------------------------------

CDropListButton::CDropListButton(QWidget* parent, int id)
    : SkinButtonBase(parent, id), normalFont_(platform::ArialFont(14, 400)),
      struckFont_(normalFont_) {
    struckFont_.setStrikeOut(true);
}

CDropListButton::~CDropListButton() {
    // The popup has no parent, so Qt does not delete it along with the button.
    delete popup_;
}

void CDropListButton::SetBitmaps(unsigned normal, unsigned hover) {
    normalBitmap_ = normal;
    hoverBitmap_ = hover;
    ctl::FitToPicture(this, normal);
}

bool CDropListButton::CreateDropList(QWidget* owner, int notificationId) {
    // The list keeps this width even if the button is resized later.
    listWidth_ = width();
    // On a second call the existing popup and its items are kept; SetItemFont ignores every call
    // after the first, so the 14-pixel rows stay.
    if (!popup_) popup_ = new CDropListPopup(this);
    popup_->List()->SetItemFont(normalFont_, 14);
    owner_ = owner;
    notifyId_ = notificationId;
    return true;
}

void CDropListButton::AddString(const QString& text) {
    if (!popup_) return;
    popup_->List()->AddString(text);
    ++count_;
}

void CDropListButton::ResetContent() {
    if (popup_) popup_->List()->ResetContent();
    count_ = 0;
}

void CDropListButton::SetCurSel(int index) {
    if (!popup_) return;
    CDropListBox* list = popup_->List();
    const int n = list->count();
    if (n == 0) {
        list->setCurrentRow(-1);
        setText(QString());
    } else {
        // With three items, 7 becomes 2 and -1 becomes 0.
        index = std::clamp(index, 0, n - 1);
        list->setCurrentRow(index);
        setText(list->item(index)->text());
    }
    // Painted with the rest at the event loop's next pass: painted at once,
    // each of the lists a language switch refills would paint the window.
    update();
}

int CDropListButton::GetCurSel() const {
    return popup_ ? popup_->List()->currentRow() : -1;
}

QRect CDropListButton::DropRect(const QRect& button, const QRect& workArea, int listWidth,
                                int itemHeight, int count, int maxHeight) {
    // Five items of 14 pixels give 70. Twelve would need 168, over the 130 limit, so they get 130.
    // No items also give 130.
    const int height = count > 0 && count * itemHeight < maxHeight ? count * itemHeight : maxHeight;
    const int buttonBottom = button.y() + button.height(); // first row below the button
    // A list that would cross the work area's bottom goes above, its last row on the pixel above
    // the button. Button at y 700, 20 high, work area ending at 768, list 70 high: 720 + 70 > 768,
    // so the list runs from 630 to 699.
    if (buttonBottom + height > workArea.y() + workArea.height())
        return QRect(button.x(), button.y() - height, listWidth, height);
    // Below the button, the list starts on the button's last row and is one pixel taller: a button
    // at y 100, 20 high, gives a list from 119 with height 71.
    return QRect(button.x(), buttonBottom - 1, listWidth, height + 1);
}

void CDropListButton::ShowDropList() {
    if (!popup_) return;
    const QRect button(mapToGlobal(QPoint(0, 0)), size());
    const QScreen* s = screen();
    const QRect workArea = s ? s->availableGeometry() : QRect(0, 0, 1 << 16, 1 << 16);
    popup_->setGeometry(
        DropRect(button, workArea, listWidth_, popup_->List()->ItemHeight(), count_));
    popup_->show();
    // Putting the focus on the list lets Escape and the arrow keys reach its keyPressEvent.
    popup_->List()->setFocus(Qt::PopupFocusReason);
}

void CDropListButton::SetWarning(bool on, bool struckOut) {
    if (warning_ == on && warningStruck_ == struckOut) return;
    warning_ = on;
    warningStruck_ = struckOut;
    update();
}

CDropListButton::Shown CDropListButton::Current() const {
    // The order sets precedence: disabled over hover over warning, so the pointer on the button
    // hides the warning look. Disabled text uses the button's own font.
    if (!isEnabled()) return {disabledBitmap_, FontKind::Own, disabledColor_};
    if (hover_) return {hoverBitmap_, FontKind::Normal, hoverColor_};
    if (warning_)
        return {normalBitmap_, warningStruck_ ? FontKind::StruckOut : FontKind::Normal,
                highlightColor_};
    return {normalBitmap_, FontKind::Normal, normalColor_};
}

QSize CDropListButton::sizeHint() const {
    const QSize s = ctl::Picture(normalBitmap_).size();
    return s.isEmpty() ? size() : s;
}

void CDropListButton::paintEvent(QPaintEvent*) {
    const Shown shown = Current();
    QPainter p(this);
    const QPixmap disabled =
        isEnabled() ? QPixmap() : ctl::DisabledFace(shown.bitmap, normalBitmap_);
    if (disabled.isNull())
        ctl::DrawFace(p, this, shown.bitmap);
    else
        p.drawPixmap(0, 0, disabled);
    const QString caption = text();
    if (caption.isEmpty()) return;
    p.setFont(shown.font == FontKind::Own         ? font()
              : shown.font == FontKind::StruckOut ? struckFont_
                                                  : normalFont_);
    p.setPen(shown.textColor);
    p.drawText(rect().adjusted(5, 0, -20, 0), Qt::AlignCenter | Qt::TextSingleLine, caption);
}

void CDropListButton::mousePressEvent(QMouseEvent* e) {
    hover_ = false;
    // The base handler is skipped for this press, so the button does not go down.
    if (e->button() == Qt::LeftButton && popup_) {
        // The list takes the mouse from here on; the button only takes the
        // focus, as a pressed button does.
        setFocus(Qt::MouseFocusReason);
        ShowDropList();
        update();
        return;
    }
    update();
    QAbstractButton::mousePressEvent(e);
}

void CDropListButton::mouseMoveEvent(QMouseEvent* e) {
    if (!hover_) {
        hover_ = true;
        update();
    }
    const bool listOpen = popup_ && popup_->isVisible();
    // A move is reported through MoveReport only when moves_ calls the position new, the list is
    // closed and the button lacks the focus.
    if (moves_.IsNew(e->position().toPoint()) && !listOpen && !hasFocus())
        ctl::MoveReport::Send(this, ctl::MouseKeyFlags(e));
    QAbstractButton::mouseMoveEvent(e);
}

void CDropListButton::focusOutEvent(QFocusEvent* e) {
    hover_ = false;
    update();
    QAbstractButton::focusOutEvent(e);
}

void CDropListButton::wheelEvent(QWheelEvent* e) {
    e->accept();
    if (count_ == 0 || !popup_) return; // nothing to step to
    // Deltas add up, clamped to one notch of 120, and a step is taken only at a full notch: three
    // touchpad deltas of 40 make one step.
    wheel_ = std::clamp(wheel_ + e->angleDelta().y(), -120, 120);
    if (wheel_ != 120 && wheel_ != -120) return;
    const int from = GetCurSel();
    // A negative delta goes to the next item, a positive one to the previous. At either end the
    // same index is set and reported again.
    const int to = wheel_ < 0 ? std::min(from + 1, count_ - 1) : std::max(from - 1, 0);
    wheel_ = 0;
    SetCurSel(to);
    NotifyChoice(GetCurSel());
}

LRESULT CDropListButton::WindowProc(unsigned msg, WPARAM wParam, LPARAM) {
    if (msg != WM_DROP_CHOICE) return 0;
    OnChoice(static_cast<int>(wParam));
    return 1;
}

void CDropListButton::OnChoice(int index) {
    if (!popup_ || index < 0 || index >= popup_->List()->count()) return;
    setText(popup_->List()->item(index)->text());
    // The choice was made in the list, off the button: the hover look only
    // where the pointer is still on the button, so that the look the choice
    // gives it (the mix source's warning) shows at once rather than once the
    // pointer has passed over it.
    hover_ = isEnabled() && rect().contains(mapFromGlobal(QCursor::pos()));
    repaint();
    NotifyChoice(index);
    // This is set after the notice is queued; a later Escape or key in the list returns to this
    // row.
    popup_->List()->SetCommittedSel(index);
}

void CDropListButton::NotifyChoice(int index) {
    if (onChoice_) {
        // Posted like the message, so that the choice is handled after the
        // list has closed and the caption changed.
        QMetaObject::invokeMethod(
            this, [this, index] { onChoice_(index); }, Qt::QueuedConnection);
        return;
    }
    if (QWidget* parent = parentWidget())
        platform::PostMessage(parent, WM_DROP_CHOICE, static_cast<WPARAM>(notifyId_), index);
}
