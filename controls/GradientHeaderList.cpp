/*
 * Paints a report list and its header entirely by hand. The header fills each visible section with
 * a vertical gradient that gets darker line by line, draws that section's recorded heading with
 * the alignment character stored for its column, and then fills the space to the right of the last
 * section. The list keeps four lists of colour entries (column and cell, background and text), and
 * each lookup returns the first match. The delegate passes every cell to DrawCell, which paints
 * the base background, then the column colour, then the cell colour. Headings and alignment
 * characters are appended in call order, so section i shows the i-th inserted heading.
 */
#include "controls/GradientHeaderList.h"

#include "model/Globals.h"
#include "platform/DialogUnits.h"
#include "platform/UiGlobals.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

QFont ListFont() {
    // The flag is read on every call, so a change appears at the next repaint of the header or of
    // a cell.
    return g_LanguageFlag.load() ? SharedFonts().bold16 : SharedFonts().list16;
}

// The alignment character of a column: '0' left, '1' centre, '2' right.
QChar AlignmentChar(int format) {
    // Any format value other than left or right, including combined flags, maps to centre.
    if (format == LVCFMT_LEFT) return QLatin1Char('0');
    if (format == LVCFMT_RIGHT) return QLatin1Char('2');
    return QLatin1Char('1');
}

Qt::Alignment AlignmentOfChar(const QString& alignment, int column) {
    // A negative column, or one past the recorded characters, gives a null character and so is
    // centred.
    const QChar c = column >= 0 && column < alignment.size() ? alignment[column] : QChar();
    if (c == QLatin1Char('0')) return Qt::AlignLeft;
    if (c == QLatin1Char('2')) return Qt::AlignRight;
    return Qt::AlignHCenter;
}

// This is a linear search in which the earliest matching entry wins, so an entry added later for
// the same cell is never seen.
bool FindCell(const std::list<ColourEntry>& entries, int column, int row, QColor& colour) {
    for (const ColourEntry& e : entries) {
        if (e.column == column && e.row == row) {
            colour = e.colour;
            return true;
        }
    }
    return false;
}

// Matches on column alone, so any entry for that column matches, whatever its row field holds.
bool FindColumn(const std::list<ColourEntry>& entries, int column, QColor& colour) {
    for (const ColourEntry& e : entries) {
        if (e.column == column) {
            colour = e.colour;
            return true;
        }
    }
    return false;
}

// Replaces the colour of the first matching entry in place, so a cell entry made by SetRowBkColor
// can be recoloured here.
void SetCell(std::list<ColourEntry>& entries, int column, int row, const QColor& colour) {
    for (ColourEntry& e : entries) {
        if (e.column == column && e.row == row) {
            e.colour = colour;
            return;
        }
    }
    // Braced order follows the struct's fields: row, column, colour.
    entries.push_back({row, column, colour});
}

class CellDelegate : public QStyledItemDelegate {
public:
    // The list is the delegate's parent, so the list deletes the delegate.
    explicit CellDelegate(CGradientHeaderList* list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Only the rectangle, the row, the column and the selected state reach DrawCell, so other
        // view states such as focus are not drawn.
        list_->DrawCell(*painter, option.rect, index.row(), index.column(),
                        (option.state & QStyle::State_Selected) != 0);
    }

private:
    CGradientHeaderList* list_;
};

} // namespace

// ---------------------------------------------------------------------------
// The header
// ---------------------------------------------------------------------------

CGradientHeader::CGradientHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // Column widths are fixed: a divider cannot be dragged.
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(false);
    setHighlightSections(false);
}

int CGradientHeader::ScaledHeight(int height, float factor) {
    // For example, 21 at factor 0.5 gives 10.5, which truncates to 10.
    return static_cast<int>(static_cast<float>(height) * factor);
}

QSize CGradientHeader::sizeHint() const {
    QSize size = QHeaderView::sizeHint();
    // A header without items keeps the height one item would give it.
    if (count() == 0)
        size.setHeight(fontMetrics().height() +
                       2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this));
    // The factor is applied after the empty-header fallback, so an empty header scales too.
    size.setHeight(ScaledHeight(size.height(), m_HeightFactor));
    return size;
}

void CGradientHeader::FillGradient(QPainter& painter, int left, int top, int bottom,
                                   int right) const {
    // Each call restarts from the top colour, so every section and the filler start at the same
    // shade.
    int r = m_R, g = m_G, b = m_B;
    for (int y = top; y <= bottom; ++y) {
        // A zero-width span skips the fill, but the colour still darkens for the next line.
        if (right > left) painter.fillRect(QRect(left, y, right - left, 1), QColor(r, g, b));
        r = std::max(0, r - m_Gradient);
        g = std::max(0, g - m_Gradient);
        b = std::max(0, b - m_Gradient);
    }
}

void CGradientHeader::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QFont font = ListFont();
    const int textHeight = QFontMetrics(font).height();
    const int n = count();
    // These defaults make the filler cover the full height when no section is visible.
    int lastRight = -1, lastTop = 0, lastBottom = height();
    for (int i = 0; i < n; ++i) {
        if (isSectionHidden(i)) continue;
        // The item's rectangle with an exclusive right and bottom edge.
        const int left = sectionViewportPosition(i);
        const int right = left + sectionSize(i);
        const int top = 0, bottom = height();
        // Starting at left + 1 leaves each section's first pixel column unpainted, which shows as
        // a seam between sections.
        FillGradient(painter, left + 1, top, bottom, right);
        painter.setPen(m_TextColor);
        painter.setFont(font);
        const Qt::Alignment align = AlignmentOfChar(m_Alignment, i);
        int textLeft = left, textRight = right;
        if (align == Qt::AlignLeft) textLeft += 3;
        if (align == Qt::AlignRight) textRight -= 3;
        // A 24-pixel header with 16-pixel text gives a shift of 4; the text is then top-aligned
        // inside a rectangle that starts there.
        const int shift = (bottom - top - textHeight) / 2;
        // A column added without InsertColumn has no recorded heading.
        if (i < m_Headings.size())
            painter.drawText(QRect(textLeft, top + shift, textRight - textLeft, bottom - top),
                             static_cast<int>(align | Qt::AlignTop), m_Headings[i]);
        lastRight = std::max(lastRight, right);
        lastTop = top;
        lastBottom = bottom;
    }
    // The filler to the right of the last item; without items it is the whole header.
    const int fillLeft = lastRight < 0 ? 0 : lastRight + 1;
    FillGradient(painter, fillLeft, lastTop, lastBottom, viewport()->width());
}

// ---------------------------------------------------------------------------
// The list
// ---------------------------------------------------------------------------

CGradientHeaderList::CGradientHeaderList(QWidget* parent)
    : CListCtrl(parent), header_(new CGradientHeader(this)) {
    setHorizontalHeader(header_);
    setItemDelegate(new CellDelegate(this));
    setShowGrid(false);
}

CGradientHeaderList::~CGradientHeaderList() = default;

int CGradientHeaderList::InsertColumn(int column, const QString& heading, int format, int width,
                                      int subItem) {
    // The heading is appended whatever column number is given, so inserting anywhere but at the
    // end misaligns the headings.
    header_->m_Headings.append(heading);
    header_->m_Alignment.append(AlignmentChar(format));
    return CListCtrl::InsertColumn(column, heading, format, width, subItem);
}

bool CGradientHeaderList::ClearHeadingTexts() {
    header_->m_Headings.clear();
    header_->viewport()->update();
    return true;
}

void CGradientHeaderList::SetRowHeight(int height) {
    // A value of 0 or less makes ItemHeight fall back to the list's own height.
    rowHeight_ = height;
    // The list asks for the item height again.
    UpdateItemHeight();
}

int CGradientHeaderList::ItemHeight() const {
    // 0 or less leaves the list's own height.
    return rowHeight_ > 0 ? rowHeight_ : CListCtrl::ItemHeight();
}

bool CGradientHeaderList::SetTextColor(const QColor& colour) {
    textColour_ = colour;
    viewport()->update();
    return true;
}

void CGradientHeaderList::SetFontHW(int height, int width) {
    fontHeight_ = height;
    // Stored only: DrawCell always uses ListFont.
    fontWidth_ = width;
}

void CGradientHeaderList::SetHeaderFontHW(int height, int width) {
    header_->m_FontHeight = height;
    header_->m_FontWidth = width;
}

void CGradientHeaderList::SetHeaderBkColor(int red, int green, int blue, int step) {
    header_->m_R = red;
    header_->m_G = green;
    header_->m_B = blue;
    header_->m_Gradient = step;
    header_->viewport()->update();
}

void CGradientHeaderList::SetHeaderTextColor(const QColor& colour) {
    header_->m_TextColor = colour;
    header_->viewport()->update();
}

void CGradientHeaderList::SetHeaderHeight(float factor) {
    header_->m_HeightFactor = factor;
    // The header's size hint and the list's layout are both recomputed, so the viewport moves to
    // fit the new header height.
    header_->updateGeometry();
    updateGeometries();
}

void CGradientHeaderList::SetColumnBkColor(int column, const QColor& colour) {
    // Each call appends, and lookups take the first entry, so calling again for the same column
    // does not change what is painted.
    columnBk_.push_back({-1, column, colour});
}

void CGradientHeaderList::SetColumnTextColor(int column, const QColor& colour) {
    columnText_.push_back({-1, column, colour});
}

void CGradientHeaderList::SetRowBkColor(int row, const QColor& colour) {
    // Only columns that exist now get entries, and because entries are appended, an existing entry
    // for a cell still wins.
    for (int c = 0; c < header_->count(); ++c)
        itemBk_.push_back({row, c, colour});
}

void CGradientHeaderList::SetRowTextColor(int row, const QColor& colour) {
    for (int c = 0; c < header_->count(); ++c)
        itemText_.push_back({row, c, colour});
}

void CGradientHeaderList::SetItemBkColor(int column, int row, const QColor& colour) {
    SetCell(itemBk_, column, row, colour);
}

void CGradientHeaderList::SetItemTextColor(int column, int row, const QColor& colour) {
    SetCell(itemText_, column, row, colour);
}

bool CGradientHeaderList::FindColumnBkColor(int column, QColor& colour) const {
    return FindColumn(columnBk_, column, colour);
}

bool CGradientHeaderList::FindColumnTextColor(int column, QColor& colour) const {
    return FindColumn(columnText_, column, colour);
}

bool CGradientHeaderList::FindItemBkColor(int column, int row, QColor& colour) const {
    return FindCell(itemBk_, column, row, colour);
}

bool CGradientHeaderList::FindItemTextColor(int column, int row, QColor& colour) const {
    return FindCell(itemText_, column, row, colour);
}

void CGradientHeaderList::DrawCell(QPainter& painter, const QRect& labelRect, int row, int column,
                                   bool selected) const {
    // An empty rectangle draws nothing at all, not even the background.
    if (labelRect.isEmpty()) return;
    QRect background = labelRect;
    // Column 0's background reaches two pixels left of its label rectangle.
    if (column == 0) background.setLeft(background.left() - 2);
    QColor colour;
    if (selected) {
        // A selected cell ignores every background entry.
        painter.fillRect(background, palette().color(QPalette::Highlight));
    } else {
        painter.fillRect(background, GetBkColor());
        // Fills are layered, so a cell colour covers a column colour, which covers the list's base
        // colour.
        if (FindColumnBkColor(column, colour)) painter.fillRect(background, colour);
        if (FindItemBkColor(column, row, colour)) painter.fillRect(background, colour);
    }
    const Qt::Alignment align = AlignmentOfChar(header_->m_Alignment, column);
    // Centred by the height of the system's default dialog font, as the
    // list measures its rows with it.
    const int guiTextHeight =
        QFontMetrics(platform::TemplateQFont(platform::kMsSansSerif8)).height();
    QRect textRect = labelRect;
    // A 20-pixel row with 13-pixel font metrics moves the text down 3 (integer division).
    textRect.translate(0, (labelRect.height() - guiTextHeight) / 2);
    QColor text = textColour_;
    if (FindColumnTextColor(column, colour)) text = colour;
    // The cell's text colour is checked last, so it overrides the column's.
    if (FindItemTextColor(column, row, colour)) text = colour;
    // Saving and restoring keeps this pen and font from leaking into the delegate's painter.
    painter.save();
    painter.setPen(text);
    painter.setFont(ListFont());
    painter.drawText(textRect, static_cast<int>(align | Qt::AlignTop), GetItemText(row, column));
    painter.restore();
}

void CGradientHeaderList::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Delete:
        // Accepting the event here means the list's default handling never receives these keys.
        event->accept(); // dropped
        return;
    default:
        CListCtrl::keyPressEvent(event);
    }
}
