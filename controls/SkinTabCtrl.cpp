/*
 * Lays out and paints a row of tabs over a frame. Tab places come from GetItemRect alone, so
 * painting, the background fill and the mouse handlers all agree on them. paintEvent leaves tabs
 * and frame to the widget style (mode 0), draws the tabs through DrawItem (mode 1, or CSkinTabCtrl
 * with look flags set), or draws tabs and borders through the three drawing operations (mode 2).
 * CSkinTabCtrl's colours depend on the class-wide look flags and on the tab that DrawItem last
 * recorded in itemDrawn_.
 */
#include "controls/SkinTabCtrl.h"

#include "controls/SkinControl.h"
#include "platform/Fonts.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionTab>
#include <QStylePainter>

#include <algorithm>
#include <cmath>

namespace {
// Shared by every CSkinTabCtrl; changing it requests no repaint, so open controls show the change
// at their next paint.
int g_lookFlags = 0;
constexpr int kTabPadding = 6;
constexpr int kMinTabWidth = 40;
} // namespace

CTabCtrlBase::CTabCtrlBase(int drawMode, QWidget* parent) : MessageTarget(parent) {
    // Lets mouseMoveEvent set the cursor while no mouse button is held.
    setMouseTracking(true);
    EnableDraw(drawMode);
}

void CTabCtrlBase::SetBkgndColor(QColor color) {
    background_ = color;
    update();
}

QColor CTabCtrlBase::BkgndColor() const {
    return background_.isValid() ? background_ : ctl::kButtonFace;
}

void CTabCtrlBase::EnableDraw(int mode) {
    if (mode < 0 || mode > 2) return;
    drawMode_ = mode;
    update();
}

int CTabCtrlBase::InsertItem(int index, const QString& text) {
    index = std::clamp(index, 0, GetItemCount());
    tabs_.insert(index, text);
    // The first tab becomes selected. An insert at or before the selection moves current_ up so
    // the same tab stays selected: with tabs A and B and B selected (1), a new tab at 0 leaves B
    // selected as 2.
    if (current_ < 0)
        current_ = 0;
    else if (index <= current_ && GetItemCount() > 1)
        ++current_;
    update();
    return index;
}

int CTabCtrlBase::SetCurSel(int index) {
    const int previous = current_;
    if (index < 0 || index >= GetItemCount()) return -1;
    current_ = index;
    update();
    return previous;
}

QRect CTabCtrlBase::GetItemRect(int index) const {
    if (index < 0 || index >= GetItemCount()) return QRect();
    const QFontMetrics fm(TabFont());
    int x = 2;
    for (int i = 0;; ++i) {
        // Each tab is as wide as its text plus 6 pixels a side, but at least 40: text 50 pixels
        // wide gives 62, text 20 wide gives 40. The loop ends because the index was checked
        // against the count.
        const int w = std::max(kMinTabWidth, fm.horizontalAdvance(tabs_[i]) + 2 * kTabPadding);
        if (i == index) return QRect(x, 2, w, kTabHeight);
        x += w;
    }
}

QRect CTabCtrlBase::DisplayRect() const {
    // The display area starts 2 pixels under the tab row (2 + 20 + 2 = 24), or at 4 without tabs.
    const int top = tabs_.isEmpty() ? 4 : 2 + kTabHeight + 2;
    return QRect(2, top, width() - 4, height() - top - 2);
}

QColor CTabCtrlBase::GetTabColor(bool) const {
    return QColor(255, 0, 0);
}
QColor CTabCtrlBase::GetTabTextColor(bool) const {
    return ctl::kWindowText;
}

void CTabCtrlBase::PaintBackground(QPainter& p) {
    p.fillRect(rect(), ctl::kButtonFace);
    // The union of the tabs, in edges (right and bottom one past the last
    // pixel); all 0 without tabs.
    int l = 0, t = 0, r = 0, b = 0;
    for (int i = 0; i < GetItemCount(); ++i) {
        const QRect tab = GetItemRect(i);
        if (i == 0) {
            l = tab.left(), t = tab.top(), r = tab.left() + tab.width(),
            b = tab.top() + tab.height();
        } else {
            l = std::min(l, tab.left()), t = std::min(t, tab.top());
            r = std::max(r, tab.left() + tab.width()), b = std::max(b, tab.top() + tab.height());
        }
    }
    // Taken before the margins: with tabs from y 2 to 22, h is 20, so the side fills cover 22
    // rows.
    const int h = b - t;
    // With tabs from x 2, l becomes 0, so (r - l) - 2 below is the right edge of the last tab.
    // Without tabs, only the top two rows get the background colour and the rest stays button
    // face.
    l -= 2, r += 2, t -= 3, b += 3;
    const QColor bk = BkgndColor();
    auto fill = [&](int x0, int y0, int x1, int y1) {
        if (x1 > x0 && y1 > y0) p.fillRect(QRect(x0, y0, x1 - x0, y1 - y0), bk);
    };
    fill(0, 0, width(), t + 3);           // above the tabs
    fill(0, 0, 2, h + 2);                 // left of the tab row
    fill((r - l) - 2, 0, width(), h + 2); // right of the tabs
}

void CTabCtrlBase::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PaintBackground(p);
    const QRect display = DisplayRect();
    // Mode 2 draws the frame first, then the unselected tabs from last to first, each 2 pixels
    // shorter. The selected tab comes last, 2 pixels taller at both ends, so it overlaps its
    // neighbours and the frame's top line.
    if (drawMode_ == 2) {
        DrawItemStruct border{&p, 0, false,
                              QRect(0, display.top() - 2, width(), height() - display.top() + 2)};
        DrawMainBorder(border);
        if (tabs_.isEmpty()) return;
        for (int i = GetItemCount() - 1; i >= 0; --i) {
            if (i == current_) continue;
            DrawItemStruct item{&p, i, false, GetItemRect(i).adjusted(0, 0, 0, -2)};
            DrawItem(item);
            DrawItemBorder(item);
        }
        if (current_ >= 0) {
            DrawItemStruct item{&p, current_, true, GetItemRect(current_).adjusted(0, -2, 0, 2)};
            DrawItem(item);
            DrawItemBorder(item);
        }
        return;
    }
    // The plain look of the style; mode 1 draws the tabs through DrawItem.
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    frame.rect = QRect(0, display.top() - 2, width(), height() - display.top() + 2);
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &p, this);
    for (int i = 0; i < GetItemCount(); ++i) {
        if (OwnerDrawsTabs()) {
            DrawItemStruct item{&p, i, i == current_, GetItemRect(i)};
            DrawItem(item);
            continue;
        }
        QStyleOptionTab tab;
        tab.initFrom(this);
        tab.rect = GetItemRect(i);
        tab.text = tabs_[i];
        if (i == current_) tab.state |= QStyle::State_Selected;
        style()->drawControl(QStyle::CE_TabBarTab, &tab, &p, this);
    }
}

void CTabCtrlBase::mouseMoveEvent(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    // Searched from the last tab, as in mousePressEvent; when the pointer is over a tab, the
    // cursor is set and the base handler is skipped.
    for (int i = GetItemCount() - 1; i >= 0; --i) {
        if (!GetItemRect(i).contains(at)) continue;
        // Tab 3 and the selected tab are not for clicking.
        setCursor(i == current_ || i == 3 ? QCursor(Qt::ArrowCursor) : ctl::HandCursor());
        return;
    }
    setCursor(Qt::ArrowCursor);
    QWidget::mouseMoveEvent(e);
}

void CTabCtrlBase::mousePressEvent(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    for (int i = GetItemCount() - 1; i >= 0; --i)
        if (GetItemRect(i).contains(at)) {
            // Any tab under the press is selected, whatever cursor it shows.
            SetCurSel(i);
            return;
        }
    QWidget::mousePressEvent(e);
}

// ---------------------------------------------------------------------------

CSkinTabCtrl::CSkinTabCtrl(QWidget* parent)
    : CTabCtrlBase(0, parent),
      tabFont_(platform::FaceFont(QStringLiteral("Microsoft Verdana"), 20, 400)) {}

// Tabs are drawn here whenever the class has a look.
bool CSkinTabCtrl::OwnerDrawsTabs() const {
    return CTabCtrlBase::OwnerDrawsTabs() || g_lookFlags != 0;
}

void CSkinTabCtrl::SetLookFlags(int enable, int flags) {
    g_lookFlags = enable ? flags : 0;
}
int CSkinTabCtrl::LookFlags() {
    return g_lookFlags;
}

QColor CSkinTabCtrl::Darker(QColor c, float factor) {
    // The factor is clamped to 0..1, each channel is truncated and alpha is not kept: Darker((127,
    // 168, 222), 0.9) is (114, 151, 199).
    factor = std::clamp(factor, 0.0f, 1.0f);
    auto ch = [factor](int v) { return static_cast<int>(v * factor); };
    return QColor(ch(c.red()), ch(c.green()), ch(c.blue()));
}

QColor CSkinTabCtrl::Lighter(QColor c, float factor) {
    if (factor <= 1.0f) factor = 1.0f;
    auto ch = [factor](int v) { return std::min(255, static_cast<int>(v * factor)); };
    return QColor(ch(c.red()), ch(c.green()), ch(c.blue()));
}

QColor CSkinTabCtrl::GetTabColor(bool selected) const {
    // In order: a highlighted selection; unselected tabs with back-tab borders or without the flat
    // look, where in the colour look tab 3 (by itemDrawn_) has its own colour; other unselected
    // tabs take the background; otherwise the selected tab takes the button face.
    const int f = g_lookFlags;
    if (selected && (f & kSelectionHighlight))
        return f & kColour ? Lighter(QColor(0, 0, 0), 1.9f) : Lighter(ctl::kButtonFace, 1.4f);
    if (!selected && ((f & kBackTabBorders) || !(f & kFlat))) {
        if (f & kColour)
            return itemDrawn_ == 3 ? QColor(227, 228, 238) : Darker(QColor(127, 168, 222), 0.9f);
        return Darker(ctl::kButtonFace, 0.9f);
    }
    if (!selected) return BkgndColor();
    return ctl::kButtonFace;
}

QColor CSkinTabCtrl::GetTabTextColor(bool selected) const {
    // Selected text is (229, 0, 0) and other text (229, 229, 229), which is 0.9 of red and of
    // white.
    return selected ? Darker(QColor(255, 0, 0), 0.9f) : Darker(QColor(255, 255, 255), 0.9f);
}

void CSkinTabCtrl::DrawItem(DrawItemStruct& item) {
    // Recorded first, because GetTabColor and later DrawItemBorder read it.
    itemDrawn_ = item.itemId;
    const bool selected = item.itemId == GetCurSel();
    // Selection comes from GetCurSel, not item.selected; selected faces stop 1 pixel short at the
    // bottom, and the others run 2 pixels further down.
    QRect r = item.rect.adjusted(0, 0, 0, selected ? -1 : 2);
    QPainter& p = *item.painter;
    const QColor c = GetTabColor(selected);
    if (!(LookFlags() & kGradient)) {
        p.fillRect(r, c);
    } else {
        const QColor base = (LookFlags() & kColour) ? BkgndColor() : ctl::kButtonFace;
        const QColor e = selected ? ctl::kButtonFace : Darker(base, 0.7f);
        const int H = r.height();
        // Bands 2 pixels high blend from the tab colour at the top towards e by n / H: with H at
        // 20, the band at n 10 is halfway. The last band is cut to the rows that remain.
        for (int n = 0; n < H; n += 2) {
            auto mix = [&](int from, int to) { return from + (n * (to - from)) / H; };
            p.fillRect(
                QRect(r.left(), r.top() + n, r.width(), std::min(2, H - n)),
                QColor(mix(c.red(), e.red()), mix(c.green(), e.green()), mix(c.blue(), e.blue())));
        }
    }
    // The text box is 20 pixels high, 3 pixels in from each side and 1 pixel lower on the selected
    // tab; the text is cut to 99 characters, then elided to fit the width.
    const QRect text(r.left() + 3, r.top() + (selected ? 4 : 3), r.width() - 6, 20);
    p.setFont(tabFont_);
    p.setPen(GetTabTextColor(selected));
    p.drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
               QFontMetrics(tabFont_).elidedText(ItemText(item.itemId).left(99), Qt::ElideRight,
                                                 text.width()));
}

void CSkinTabCtrl::DrawItemBorder(DrawItemStruct& item) {
    const bool selected = item.itemId == GetCurSel();
    const QColor t = GetTabColor(selected);
    const QColor light = Lighter(t, 1.5f), shadow = Darker(t, 0.75f);
    QPainter& p = *item.painter;
    const int L = item.rect.left(), T = item.rect.top(), R = item.rect.left() + item.rect.width();
    int B = item.rect.top() + item.rect.height();
    // Unselected tabs without back-tab borders get only a 6-pixel shadow strip just left of the
    // tab and a 1-pixel shadow at its right edge.
    if (!selected && !(LookFlags() & kBackTabBorders)) {
        p.fillRect(QRect(L - 6, T, 6, B - T), shadow);
        p.fillRect(QRect(R - 1, T, 1, B - T), shadow);
        return;
    }
    B += selected ? -1 : 1;
    const int index = item.itemId;
    // Tab 3 gets no border. Tabs 0 and 4 draw left and top in shadow with a 3-pixel right edge.
    // Tab 9 gets a 3-pixel left edge and no right edge. The others get 4 pixels, with a light left
    // and top.
    if (index == 3) return;
    const bool dark = index == 0 || index == 4;
    const QColor edge = dark ? shadow : light;
    p.fillRect(QRect(L, T, index == 9 ? 3 : 4, B - T), edge); // left
    p.fillRect(QRect(L, T, R - L, 1), edge);                  // top
    if (index == 9) return;
    const int rw = dark ? 3 : 4;
    p.fillRect(QRect(R - rw, T, rw, B - T), shadow); // right
}

void CSkinTabCtrl::DrawMainBorder(DrawItemStruct& item) {
    const QColor t = GetTabColor(false);
    const QColor light = Lighter(t, 1.5f), shadow = Darker(t, 0.75f);
    QPainter& p = *item.painter;
    const QRect r = item.rect;
    // Light on top and left and shadow on bottom and right, drawn on the rectangle's last pixels
    // because QRect's right and bottom are inclusive.
    p.setPen(light);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(shadow);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}
