/*
 * A Qt scroll-area widget that hosts the grid core. It turns Qt events (keys, mouse buttons, the
 * wheel, scroll-bar actions, palette changes) into the core's Win32-style handlers and codes. In
 * the other direction it gives the core window services: fonts and their metrics, repaint
 * requests, WM_NOTIFY records for the parent and scroll-bar ranges. The view owns the scroll
 * positions and the Qt bars only mirror them; m_SyncingBars keeps that mirroring from feeding back
 * into the view. A right press runs the machine-preset menu and posts the chosen command to the
 * parent. CComboGridCtrl limits a column's texts to its choice list and edits such a column with
 * an in-place list.
 */
#include "controls/grid/GridCtrl.h"

#include "controls/ControlNotify.h"
#include "controls/MessageBox.h"
#include "controls/core/GridTextFile.h"
#include "controls/grid/GridDropTarget.h"
#include "controls/grid/InPlaceEdit.h"
#include "controls/grid/InPlaceList.h"
#include "controls/grid/TitleTip.h"
#include "model/ChannelColors.h"
#include "model/Globals.h"
#include "model/ThreadRole.h"
#include "platform/Fonts.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// Alpha is dropped: only red, green and blue reach the core's colour value.
COLORREF ToColorRef(const QColor& c) {
    return RgbColor(c.red(), c.green(), c.blue());
}

using gridpaint::Area;
using gridpaint::SysColour;

// A function-local static, so every grid shares one chooser; it is built on first use. While it is
// empty, OnRButtonDown runs the menu itself with exec.
CGridCtrl::MenuChooser& MenuChooserSlot() {
    static CGridCtrl::MenuChooser chooser;
    return chooser;
}

// The owner of a window's resize handler: one for the whole program, as a
// resize may resize others.
UiThreadOnly<bool> g_InGridResize{false};

} // namespace

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------

CGridCtrl::CGridCtrl(QWidget* parent, int rows, int cols, int fixedRows, int fixedCols)
    : MessageTarget(parent), CGridWindow(static_cast<CGridCore&>(*this)),
      m_DropTarget(std::make_unique<CGridDropTarget>()) {
    // Registers this widget as the core's window before the sizes, counts and menu below are set
    // up.
    SetWindow(this);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Qt skips erasing the viewport because paintEvent draws every cell over its whole area.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setCursor(Qt::ArrowCursor);
    ConnectScrollBar(sb::kHorz);
    ConnectScrollBar(sb::kVert);
    m_Colours.Init(SystemColours());
    m_Options.wheelLines = QApplication::wheelScrollLines();
    View().SetClientSize(viewport()->width(), viewport()->height());
    SetRowCount(rows);
    SetColumnCount(cols);
    SetFixedRowCount(fixedRows);
    SetFixedColumnCount(fixedCols);
    BuildPresetMenu();
}

CGridCtrl::~CGridCtrl() = default;

void CGridCtrl::BuildPresetMenu() {
    // The language of the moment: the menu keeps it for the load and save texts.
    const bool cn = g_LanguageFlag.load() != 0;
    m_PresetMenu = new QMenu(this);
    auto add = [this](int command, const QString& text) {
        QAction* a = m_PresetMenu->addAction(text);
        // The command id rides in the action's data; OnRButtonDown reads it back with toInt.
        a->setData(command);
    };
    add(ID_GRID_LOAD_PRESET,
        cn ? QStringLiteral("加载 机器预置场景(&E)") : QStringLiteral("Load Machine Preset(&E)"));
    add(ID_GRID_SAVE_AS_PRESET, cn ? QStringLiteral("另存为 机器预置场景(&I)")
                                   : QStringLiteral("Save As Machine Preset(&I)"));
    // Left without text here; OnRButtonDown sets it on every press, in the language of that
    // moment.
    add(ID_GRID_DELETE_PRESET, QString());
}

GridSystemColours CGridCtrl::SystemColours() const {
    GridSystemColours c;
    c.windowText = ToColorRef(SysColour(QPalette::Text));
    c.window = ToColorRef(SysColour(QPalette::Base));
    c.btnFace = ToColorRef(SysColour(QPalette::Button));
    c.btnShadow = ToColorRef(SysColour(QPalette::Dark));
    return c;
}

void CGridCtrl::ConnectScrollBar(int bar) {
    QScrollBar* s = bar == sb::kHorz ? horizontalScrollBar() : verticalScrollBar();
    // A bar action becomes the view's scroll code. The view applies its own step, and the slider
    // is then set back to the view's position.
    connect(s, &QAbstractSlider::actionTriggered, this, [this, s, bar](int action) {
        if (m_SyncingBars) return;
        int code;
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            code = sb::kLineDown;
            break;
        case QAbstractSlider::SliderSingleStepSub:
            code = sb::kLineUp;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            code = sb::kPageDown;
            break;
        case QAbstractSlider::SliderPageStepSub:
            code = sb::kPageUp;
            break;
        case QAbstractSlider::SliderToMinimum:
            code = sb::kTop;
            break;
        case QAbstractSlider::SliderToMaximum:
            code = sb::kBottom;
            break;
        case QAbstractSlider::SliderMove:
            code = sb::kThumbTrack;
            break;
        // Any other action, such as SliderNoAction, is ignored.
        default:
            return;
        }
        View().OnScroll(bar, code, s->sliderPosition());
        // The grid's step wins over the bar's own.
        const QSignalBlocker block(s);
        // With the signal blocked, this setSliderPosition does not reach the valueChanged handler
        // below, so the view does not scroll a second time.
        s->setSliderPosition(View().GetScrollPos32(bar));
    });
    // Acts only when the value differs from the view's own, such as a value set from outside.
    // While ScrollBarsChanged runs, m_SyncingBars silences it.
    connect(s, &QAbstractSlider::valueChanged, this, [this, bar](int value) {
        if (!m_SyncingBars && value != View().GetScrollPos32(bar))
            View().OnScroll(bar, sb::kThumbPosition, value);
    });
}

bool CGridCtrl::Create(const QRect& rect, QWidget* parent, int id) {
    setParent(parent);
    setGeometry(rect);
    SetControlId(this, id);
    // The widget is shown only after SubclassWindow's setup has run.
    if (!SubclassWindow()) return false;
    show();
    return true;
}

bool CGridCtrl::SubclassWindow() {
    m_DropTarget->Register(this);
    // The title tip is created once, and only when the option is on.
    if (m_Options.titleTips && !m_TitleTip) m_TitleTip = new CTitleTip(this);
    // The font description becomes the grid's font, without a redraw.
    const bool allow = IsRedrawAllowed();
    // Redraw is switched off for the font change and then restored to its previous state.
    SetRedraw(false);
    ApplyFont(GetFont());
    SetRedraw(allow);
    setFont(GetGridQFont()); // the editors and the title tip take it
    View().SetClientSize(viewport()->width(), viewport()->height());
    View().ResetScrollBars();
    return true;
}

int CGridCtrl::GetDlgCtrlID() const {
    return ControlId(this);
}

// ---------------------------------------------------------------------------
// Fonts
// ---------------------------------------------------------------------------

QFont CGridCtrl::ToQFont(const GridFont& font) {
    QFont f = platform::FaceFont(QString::fromStdString(font.face), font.height, font.weight);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setStrikeOut(font.strikeOut);
    return f;
}

GridFont CGridCtrl::ToGridFont(const QFont& font) {
    GridFont g;
    g.face = font.family().toStdString();
    // The height is stored negative, which in Win32 font terms means the character height in
    // pixels. Without a pixel size, points are converted at 96 DPI: 9 pt gives 9 × 96 / 72 + 0.5 =
    // 12.5, truncated to 12, so the height is −12.
    g.height = font.pixelSize() > 0 ? -font.pixelSize()
                                    : -static_cast<int>(font.pointSizeF() * 96.0 / 72.0 + 0.5);
    g.weight = font.weight();
    g.italic = font.italic();
    g.underline = font.underline();
    g.strikeOut = font.strikeOut();
    return g;
}

void CGridCtrl::SetGridFont(const QFont& font) {
    ApplyFont(ToGridFont(font));
    setFont(GetGridQFont()); // the editors and the title tip take it
}

QFont CGridCtrl::GetGridQFont() const {
    return ToQFont(GetFont());
}

GridFontMetrics CGridCtrl::MeasureFont(const GridFont& font) const {
    const QFontMetrics fm(ToQFont(font));
    GridFontMetrics m;
    m.height = fm.height();
    // QFontMetrics::leading can be negative; it is clamped to 0.
    m.externalLeading = std::max(0, fm.leading());
    m.aveCharWidth = fm.averageCharWidth();
    m.spaceWidth = fm.horizontalAdvance(QLatin1Char(' '));
    return m;
}

GridSize CGridCtrl::MeasureText(const std::string& text, const GridFont& font) const {
    const QFontMetrics fm(ToQFont(font));
    return {fm.horizontalAdvance(QString::fromStdString(text)), fm.height()};
}

// ---------------------------------------------------------------------------
// The window's side of the grid's rules
// ---------------------------------------------------------------------------

intptr_t CGridCtrl::SendMessageToParent(int row, int col, int code) {
    // A grid without a parent sends nothing and returns 0.
    QWidget* owner = parentWidget();
    if (!owner) return 0;
    GridNotify record;
    record.hdr.from = this;
    record.hdr.idFrom = static_cast<uintptr_t>(GetDlgCtrlID());
    record.hdr.code = code;
    record.row = row;
    record.col = col;
    // The parent gets WM_NOTIFY with the control id as wParam and the record's address as lParam;
    // the parent's reply is returned.
    return platform::SendMessage(owner, WM_NOTIFY, record.hdr.idFrom,
                                 reinterpret_cast<LPARAM>(&record));
}

bool CGridCtrl::RedrawCell(int row, int col) {
    // Nothing is invalidated while redraw is off or the cell is out of view; the result is false.
    if (!IsRedrawAllowed() || !View().IsCellVisible(row, col)) return false;
    GridRect r;
    if (!View().GetCellRect(row, col, &r)) return false;
    // The cell with the grid lines on its last pixel row and column.
    viewport()->update(QRect(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1));
    return true;
}

void CGridCtrl::InvalidateClientRect(const GridRect& rect) {
    viewport()->update(Area(rect));
}

void CGridCtrl::Invalidate() {
    if (IsRedrawAllowed()) viewport()->update();
}

void CGridCtrl::ScrollBarsChanged() {
    // The flag is held while range, page and value are set, so the bar handlers leave the view
    // alone.
    m_SyncingBars = true;
    for (int bar : {sb::kHorz, sb::kVert}) {
        QScrollBar* s = bar == sb::kHorz ? horizontalScrollBar() : verticalScrollBar();
        s->setRange(0, View().GetScrollLimit(bar));
        // The page step is kept at least 1, even when the view reports 0.
        s->setPageStep(std::max(1, View().GetScrollPage(bar)));
        s->setValue(View().GetScrollPos32(bar));
    }
    m_SyncingBars = false;
}

void CGridCtrl::BeforeScroll() {
    // A scroll takes the keyboard focus and hides the title tip.
    if (!hasFocus()) setFocus(Qt::OtherFocusReason);
    if (m_TitleTip) m_TitleTip->Hide();
}

void CGridCtrl::scrollContentsBy(int, int) {
    // The grid draws from its own positions; it never moves pixels.
    viewport()->update();
}

// ---------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------

bool CGridCtrl::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::KeyPress: {
        // The grid takes Tab for itself unless Ctrl is held.
        auto* key = static_cast<QKeyEvent*>(e);
        // Tab and Backtab go to the grid here, before Qt can use them to move the focus. With Ctrl
        // held, or with handleTabKey off, they fall through to the default handling.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            m_Options.handleTabKey && !(key->modifiers() & Qt::ControlModifier)) {
            keyPressEvent(key);
            return true;
        }
        break;
    }
    case QEvent::ApplicationPaletteChange:
        // The colours are rebuilt from the new palette and the grid is repainted.
        m_Colours.OnSysColourChange(SystemColours());
        viewport()->update();
        break;
    default:
        break;
    }
    return MessageTarget::event(e);
}

bool CGridCtrl::viewportEvent(QEvent* e) {
    // The cells are drawn over their whole area: no background first.
    return QAbstractScrollArea::viewportEvent(e);
}

void CGridCtrl::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    // One flag for the whole program: a resize handler that causes another grid's resize skips the
    // nested call.
    if (g_InGridResize) return;
    g_InGridResize = true;
    // A resize ends an in-place edit.
    QWidget* f = QApplication::focusWidget();
    // Moving the focus from a child editor back to the grid ends the edit.
    if (f && f != this && isAncestorOf(f)) setFocus(Qt::OtherFocusReason);
    View().SetClientSize(viewport()->width(), viewport()->height());
    View().ResetScrollBars();
    g_InGridResize = false;
}

void CGridCtrl::paintEvent(QPaintEvent* e) {
    QPainter dc(viewport());
    m_Painter.OnDraw(dc, e->rect());
}

void CGridCtrl::mousePressEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    // Only the left and right buttons reach the grid's handlers; other buttons are accepted and
    // ignored.
    if (e->button() == Qt::LeftButton)
        OnLButtonDown(shift, e->modifiers() & Qt::ControlModifier, {p.x(), p.y()});
    else if (e->button() == Qt::RightButton)
        OnRButtonDown(shift, {p.x(), p.y()}, e->globalPosition().toPoint());
    e->accept();
}

void CGridCtrl::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        const QPoint p = e->position().toPoint();
        OnLButtonUp({p.x(), p.y()});
    }
    e->accept();
}

void CGridCtrl::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        const QPoint p = e->position().toPoint();
        OnLButtonDblClk({p.x(), p.y()});
    }
    e->accept();
}

void CGridCtrl::mouseMoveEvent(QMouseEvent* e) {
    // Moving the mouse selects, sizes and drags nothing.
    e->accept();
}

void CGridCtrl::wheelEvent(QWheelEvent* e) {
    OnMouseWheel(e->angleDelta().y());
    e->accept();
}

void CGridCtrl::keyPressEvent(QKeyEvent* e) {
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    int vkey = 0;
    switch (e->key()) {
    case Qt::Key_Tab:
        vkey = vk::kTab;
        break;
    case Qt::Key_Backtab:
        // Backtab maps to Tab; the shift flag is forced on for it when OnKeyDown is called below.
        vkey = vk::kTab;
        break;
    case Qt::Key_PageUp:
        vkey = vk::kPrior;
        break;
    case Qt::Key_PageDown:
        vkey = vk::kNext;
        break;
    case Qt::Key_End:
        vkey = vk::kEnd;
        break;
    case Qt::Key_Home:
        vkey = vk::kHome;
        break;
    case Qt::Key_Left:
        vkey = vk::kLeft;
        break;
    case Qt::Key_Up:
        vkey = vk::kUp;
        break;
    case Qt::Key_Right:
        vkey = vk::kRight;
        break;
    case Qt::Key_Down:
        vkey = vk::kDown;
        break;
    case Qt::Key_Delete:
        vkey = vk::kDelete;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // Enter and Escape belong to the dialog the grid sits in.
        e->ignore();
        return;
    default:
        // A letter maps to its uppercase virtual-key code: Qt::Key_C gives 'C'.
        if (e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z) vkey = 'A' + (e->key() - Qt::Key_A);
        break;
    }
    if (vkey) OnKeyDown(vkey, ctrl, shift || e->key() == Qt::Key_Backtab);
    const QString text = e->text();
    // The typed character also goes to OnChar, except for the DEL character and the Delete key.
    if (!text.isEmpty() && text[0].unicode() != 0x7F && vkey != vk::kDelete)
        OnChar(text[0].unicode(), ctrl);
    e->accept();
}

void CGridCtrl::OnChar(int ch, bool ctrl) {
    // Ctrl combinations and keys typed during any mouse mode open no editor.
    if (ctrl || m_Mouse.mode != MOUSEMODE_NONE) return;
    // With handleTabKey on, OnKeyDown has already handled Tab, so it must not also start an edit.
    if (ch == vk::kTab && m_Options.handleTabKey) return;
    const CellId focus = Selection().GetFocusCell();
    OnEditCell(focus.row, focus.col, ch);
}

LRESULT CGridCtrl::WindowProc(unsigned msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_HSCROLL:
    case WM_VSCROLL:
        // In the manner of WM_HSCROLL and WM_VSCROLL, the low word of wParam is the scroll code
        // and the high word is the position.
        View().OnScroll(msg == WM_HSCROLL ? sb::kHorz : sb::kVert,
                        static_cast<int>(wParam & 0xFFFF),
                        static_cast<int>((wParam >> 16) & 0xFFFF));
        return 0;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// The mouse and the machine-preset menu
// ---------------------------------------------------------------------------

CGridCtrl::MenuChooser CGridCtrl::SetMenuChooser(MenuChooser chooser) {
    // The previous chooser is returned so the caller can put it back.
    MenuChooser previous = std::move(MenuChooserSlot());
    MenuChooserSlot() = std::move(chooser);
    return previous;
}

void CGridCtrl::UpdateCursor() {
    switch (m_Mouse.mode) {
    case MOUSEMODE_OVER_ROW_BORDER:
        viewport()->setCursor(Qt::SizeVerCursor);
        break;
    case MOUSEMODE_OVER_COLUMN_BORDER:
        viewport()->setCursor(Qt::SizeHorCursor);
        break;
    case MOUSEMODE_DRAGGING:
        break;
    default:
        viewport()->setCursor(Qt::ArrowCursor);
        break;
    }
}

void CGridCtrl::OnLButtonDown(bool shift, bool ctrl, GridPoint point) {
    const bool hadFocus = hasFocus();
    // Every left press starts in row-select mode; an early return leaves it there until
    // OnLButtonUp resets it to none.
    m_Mouse.mode = MOUSEMODE_SELECT_ROWS;
    m_Mouse.leftDownPoint = point;
    m_Mouse.leftDownCell = View().GetCellFromPoint(point, true);
    CellId& cell = m_Mouse.leftDownCell;
    if (cell.row == 0) return;
    // A press at (3, 0) acts on (3, 1).
    if (cell.col == 0) cell.col = 1; // a press in the first column acts on the second
    if (!IsValid(cell)) return;
    Selection().SetSelectionStartCell(shift ? Selection().GetFocusCell() : cell);
    setFocus(Qt::MouseFocusReason);
    Selection().SetFocusCellAt(-1, -1);
    Selection().SetFocusCell(cell);
    // Only the selected and focused bits change: the cell stays read-only
    // or modified as it was.
    Cells().SetItemState(cell.row, cell.col,
                         (Cells().GetItemState(cell.row, cell.col) & ~CELLSTATE_FOCUSED) |
                             CELLSTATE_SELECTED);
    Invalidate();
    // When drag-and-drop is on and the grid already had the focus, the press only prepares a drag.
    // A release without a drag then clears the selection in OnLButtonUp.
    if (m_Options.dragAndDrop && hadFocus) {
        m_Mouse.mode = MOUSEMODE_PREPARE_DRAG;
        return;
    }
    Selection().KeepSelectionForNext(ctrl);
    // A press in a fixed row goes to OnFixedRowClick; a press in a fixed column selects nothing.
    if (cell.row < GetFixedRowCount()) {
        OnFixedRowClick(cell);
        return;
    }
    if (cell.col < GetFixedColumnCount()) return;
    // In list mode a press selects whole rows.
    m_Mouse.mode = m_Options.listMode ? MOUSEMODE_SELECT_ROWS : MOUSEMODE_SELECT_CELLS;
    Selection().OnSelecting(cell);
}

void CGridCtrl::OnLButtonUp(GridPoint point) {
    m_Mouse.lastPoint = point;
    // PREPARE_EDIT comes from a double click or from a right press on the focus cell. Here the
    // editor opens on the focus cell, with vk::kLButton as its starting key.
    if (m_Mouse.mode == MOUSEMODE_PREPARE_EDIT) {
        const CellId focus = Selection().GetFocusCell();
        OnEditCell(focus.row, focus.col, vk::kLButton);
    } else if (m_Mouse.mode == MOUSEMODE_PREPARE_DRAG) {
        Selection().ClearSelection();
    }
    m_Mouse.mode = MOUSEMODE_NONE;
    UpdateCursor();
    // After a press on a valid cell, the parent is sent a posted WM_COMMAND with the control id,
    // notification 0 and this widget as lParam, so it runs after the release is handled.
    if (IsValid(m_Mouse.leftDownCell))
        if (QWidget* owner = parentWidget())
            platform::PostMessage(owner, WM_COMMAND, CommandWParam(GetDlgCtrlID(), 0),
                                  reinterpret_cast<LPARAM>(this));
}

void CGridCtrl::OnLButtonDblClk(GridPoint point) {
    const CellId cell = View().GetCellFromPoint(point, true);
    if (!IsValid(cell) || m_Mouse.mode != MOUSEMODE_NONE) return;
    const int fr = GetFixedRowCount();
    const int fc = GetFixedColumnCount();
    // In an editable grid a double click only prepares the edit; the editor opens on the following
    // release through OnLButtonUp. The press must have been on a cell past the fixed rows and
    // columns.
    if (IsEditable()) {
        const CellId& down = m_Mouse.leftDownCell;
        if (down.row >= fr && IsValid(down) && down.col >= fc) {
            setFocus(Qt::MouseFocusReason);
            // The focus is clamped to the scrollable area: with one fixed row and one fixed
            // column, a double click on (0, 3) focuses (1, 3).
            Selection().SetFocusCellAt(std::max(cell.row, fr), std::max(cell.col, fc));
            m_Mouse.mode = MOUSEMODE_PREPARE_EDIT;
        }
        return;
    }
    // In a grid that is not editable, OnEditCell runs for the cell but still returns unless the
    // cell itself is editable. The focus then goes back quietly to the pressed cell, and the
    // parent gets NM_DBLCLK.
    if (cell.row >= fr && cell.col <= fc) {
        OnEditCell(cell.row, cell.col, vk::kLButton);
        Selection().SetFocusCellQuietly(m_Mouse.leftDownCell);
        SendMessageToParent(cell.row, cell.col, NM_DBLCLK);
    }
}

void CGridCtrl::OnRButtonDown(bool shift, GridPoint point, const QPoint& screen) {
    m_Mouse.mode = MOUSEMODE_SELECT_ROWS;
    m_Mouse.leftDownPoint = point;
    m_Mouse.leftDownCell = View().GetCellFromPoint(point, true);
    const CellId cell = m_Mouse.leftDownCell;
    if (cell.row == 0 || !IsValid(cell)) return; // no menu over the headings or outside
    Selection().SetSelectionStartCell(shift ? Selection().GetFocusCell() : cell);
    setFocus(Qt::MouseFocusReason);
    // A right press on the focus cell prepares an edit; any other cell becomes the start of a new
    // selection.
    if (cell == Selection().GetFocusCell()) {
        m_Mouse.mode = MOUSEMODE_PREPARE_EDIT;
    } else {
        Selection().SetFocusCellAt(-1, -1);
        Selection().OnSelecting(cell);
    }
    m_Mouse.rightClickCell = cell;
    // The delete text follows the language of each press.
    for (QAction* a : m_PresetMenu->actions())
        if (a->data().toInt() == ID_GRID_DELETE_PRESET)
            a->setText(g_LanguageFlag.load() ? QStringLiteral("删除 机器预置场景(&D)")
                                             : QStringLiteral("Delete Machine Preset(&D)"));
    int command = 0;
    // exec runs a nested event loop in which the grid may be deleted; the QPointer detects that
    // before the command is posted.
    QPointer<CGridCtrl> alive(this);
    if (MenuChooserSlot()) {
        // A chooser set with SetMenuChooser stands in for exec and returns the command id
        // directly; 0 means no choice.
        command = MenuChooserSlot()(*m_PresetMenu, screen);
    } else if (const QAction* chosen = m_PresetMenu->exec(screen)) {
        command = chosen->data().toInt();
    }
    if (!alive || command == 0) return;
    if (QWidget* owner = parentWidget())
        platform::PostMessage(owner, WM_COMMAND, CommandWParam(command, 0), 0);
}

void CGridCtrl::OnMouseWheel(int delta) {
    const int lines = m_Options.wheelLines;
    int n;
    int up, down;
    // A wheelLines of −1 scrolls by pages, one page per 120-unit notch. Otherwise each notch
    // scrolls wheelLines lines: a delta of 120 with 3 lines gives n = 3, so three LineUp codes are
    // posted; −240 gives six LineDown codes. Integer division drops part notches: a delta of 60
    // with 1 line gives 0, so nothing scrolls.
    if (lines == -1) {
        n = delta / 120;
        up = sb::kPageUp;
        down = sb::kPageDown;
    } else {
        n = delta * lines / 120;
        up = sb::kLineUp;
        down = sb::kLineDown;
    }
    for (int i = 0; i < std::abs(n); ++i)
        PostMessage(WM_VSCROLL, static_cast<WPARAM>(n > 0 ? up : down));
}

void CGridCtrl::OnFixedRowClick(const CellId& cell) {
    if (!IsValid(cell)) return;
    // In list mode a heading click sorts by that column, and only when sortOnClick is on; the wait
    // cursor shows while the sort runs.
    if (m_Options.listMode) {
        if (!m_Options.sortOnClick) return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        Sorting().SortOnHeading(cell.col);
        QApplication::restoreOverrideCursor();
        return;
    }
    // A click in the fixed corner selects everything; a click on any other heading selects its
    // column.
    m_Mouse.mode =
        cell.col < GetFixedColumnCount() ? MOUSEMODE_SELECT_ALL : MOUSEMODE_SELECT_COLUMNS;
    Selection().OnSelecting(cell);
}

void CGridCtrl::OnFixedColumnClick(const CellId& cell) {
    if (!IsValid(cell)) return;
    // A click in the fixed corner selects everything; a click on any other row heading selects its
    // row.
    m_Mouse.mode = cell.row < GetFixedRowCount() ? MOUSEMODE_SELECT_ALL : MOUSEMODE_SELECT_ROWS;
    Selection().OnSelecting(cell);
}

// ---------------------------------------------------------------------------
// Editing
// ---------------------------------------------------------------------------

void CGridCtrl::OnEditCell(int row, int col, int ch) {
    if (!IsValid(row, col)) return;
    // The cell is scrolled into view first, so the visibility check below tests its new position.
    View().EnsureVisible(row, col);
    if (!IsCellEditable(row, col) || !View().IsCellVisible(row, col)) return;
    GridRect rect;
    if (!View().GetCellRect(row, col, &rect)) return;
    SendMessageToParent(row, col, GRIDN_BEGIN_EDIT);
    GridItem item;
    item.row = row;
    item.col = col;
    item.mask = GIM_TEXT | GIM_FORMAT;
    if (!Cells().GetItem(&item)) return;
    uint32_t style = 0;
    // The cell's right or centre alignment becomes the editor's ES_ style; left alignment leaves
    // the style 0.
    if (item.format & dt::kRight)
        style = ES_RIGHT;
    else if (item.format & dt::kCenter)
        style = ES_CENTER;
    CreateInPlaceEditControl(rect, style, IDC_INPLACE_EDIT, row, col, item.text, ch);
}

QWidget* CGridCtrl::CreateInPlaceEditControl(const GridRect& rect, uint32_t style, int id, int row,
                                             int col, const std::string& text, int ch) {
    // The editor is created as a child of the viewport, so Qt's parent–child ownership covers it.
    return new CInPlaceEdit(viewport(), rect, style, id, row, col, text, ch);
}

void CGridCtrl::OnEndEditCell(int row, int col, const std::string& text) {
    // Unchanged text neither marks the cell modified nor sets it again.
    if (text == GetItemText(row, col)) return;
    Cells().SetModified(true, row, col);
    SetItemText(row, col, text);
}

void CGridCtrl::OnEndInPlaceEdit(int row, int col, const std::string& text, int key) {
    OnEndEditCell(row, col, text);
    View().InvalidateCell({row, col});
    SendMessageToParent(row, col, GRIDN_END_EDIT);
    // Only Tab and the keys from vk::kPrior to vk::kDown move on to the next cell; any other key
    // ends the edit where it is.
    if (key != vk::kTab && (key < vk::kPrior || key > vk::kDown)) return;
    // The walk to the next cell runs once the editor has let the focus go.
    QPointer<CGridCtrl> self(this);
    // The call is queued so it runs after the editor's own focus handling. The QPointer drops it
    // if the grid is gone by then, and Shift is read when it runs, not when the key was pressed.
    QMetaObject::invokeMethod(
        this,
        [self, key] {
            if (!self) return;
            const bool shift = QApplication::keyboardModifiers() & Qt::ShiftModifier;
            self->OnKeyDown(key, false, shift);
            const CellId focus = self->Selection().GetFocusCell();
            self->OnEditCell(focus.row, focus.col, key);
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// Clipboard
// ---------------------------------------------------------------------------

void CGridCtrl::OnEditCopy() {
    m_Clipboard.Copy();
}

void CGridCtrl::OnEditCut() {
    m_Clipboard.Cut();
}

void CGridCtrl::OnEditPaste() {
    m_Clipboard.Paste();
}

// ---------------------------------------------------------------------------
// Text files
// ---------------------------------------------------------------------------

namespace {

// A text file that could not be opened: said, and false. Other failures
// on the way are false without a word.
bool LoadDone(GridFileResult result, const QString& path) {
    if (result == GridFileResult::Ok) return true;
    // Any result other than OpenFailed returns false without a message.
    if (result != GridFileResult::OpenFailed) return false;
    const bool cn = g_LanguageFlag.load() != 0;
    const QString text =
        cn ? QStringLiteral("无法打开文件 %1。") : QStringLiteral("The file %1 cannot be opened.");
    ShowMessageBox(nullptr, text.arg(path).toStdString(), g_ProductTitle, MB_OK, cn ? 1 : 0,
                   cn ? -4 : -5);
    return false;
}

} // namespace

// Any failure is said with its reason: the old file is still whole, and the
// user should know the new one is not there.
bool CGridCtrl::Save(const QString& path) {
    std::string why;
    // WriteGridTextFile fills why on failure; SayFileNotWritten reports it together with the path.
    if (WriteGridTextFile(*this, path.toStdString(), why)) return true;
    SayFileNotWritten(path, why);
    return false;
}

bool CGridCtrl::Load(const QString& path) {
    return LoadDone(ReadGridTextFile(*this, path.toStdString()), path);
}

// ---------------------------------------------------------------------------
// The choice-list grid
// ---------------------------------------------------------------------------

CComboGridCtrl::CComboGridCtrl(QWidget* parent) : CGridCtrl(parent) {}

void CComboGridCtrl::SetColumnChoices(int col, const std::vector<std::string>& choices) {
    // Fixed columns take no choice list.
    if (col < GetFixedColumnCount()) return;
    m_Choices.Add(col, choices);
}

bool CComboGridCtrl::SetItemTextFromChoice(int row, int col, int index) {
    const std::vector<std::string>* list = m_Choices.Choices(col);
    // A column without a list, or an index outside it, leaves the cell unchanged and returns
    // false.
    if (!list || index < 0 || index >= static_cast<int>(list->size())) return false;
    return CGridCtrl::SetItemText(row, col, (*list)[static_cast<size_t>(index)]);
}

bool CComboGridCtrl::SetItemText(int row, int col, const std::string& text) {
    // Fixed rows take any text; other rows take only a text that m_Choices accepts for the column.
    if (row < GetFixedRowCount() || m_Choices.Accepts(col, text))
        return CGridCtrl::SetItemText(row, col, text);
    return false;
}

bool CComboGridCtrl::SetItem(const GridItem* item) {
    // A null item, or one whose cell does not exist, is refused.
    if (!item || !Cells().GetCell(item->row, item->col)) return false;
    // A refused text refuses the whole item.
    if ((item->mask & GIM_TEXT) && item->row >= GetFixedRowCount() &&
        !m_Choices.Accepts(item->col, item->text))
        return false;
    return CGridCtrl::SetItem(item);
}

QWidget* CComboGridCtrl::CreateInPlaceEditControl(const GridRect& rect, uint32_t style, int id,
                                                  int row, int col, const std::string& text,
                                                  int ch) {
    // A column with a choice list gets an in-place list drawn with m_ListStyle instead of the
    // given style; any other column gets the plain editor.
    if (const std::vector<std::string>* list = m_Choices.Choices(col))
        return new CInPlaceList(viewport(), rect, m_ListStyle, id, row, col, *list, text, ch);
    return CGridCtrl::CreateInPlaceEditControl(rect, style, id, row, col, text, ch);
}
