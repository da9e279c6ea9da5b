/*
 * Builds the editor over the cell, focused, and applies the key that started it; keyPressEvent
 * routes each key either to EndWith or to TypeChar; EndWith hands the focus to the owning grid, so
 * focusOutEvent calls EndEdit; EndEdit reports through FinishInPlaceEdit once, guarded by m_Ended,
 * and the editor is then deleted later.
 */
#include "controls/grid/InPlaceEdit.h"

#include "controls/ControlNotify.h"
#include "controls/grid/GridCtrl.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>

// Walks up from parent itself to the first CGridCtrl; with none found, parent is the owner.
QWidget* InPlaceEditOwner(QWidget* parent) {
    for (QWidget* w = parent; w; w = w->parentWidget())
        if (dynamic_cast<CGridCtrl*>(w)) return w;
    return parent;
}

// When the owner is not a grid nothing is reported, but the editor still hides and is deleted;
// deleteLater keeps it alive while its own handler is still running.
void FinishInPlaceEdit(QWidget* editor, int row, int col, const QString& text, int endKey) {
    if (auto* grid = dynamic_cast<CGridCtrl*>(InPlaceEditOwner(editor->parentWidget())))
        grid->OnEndInPlaceEdit(row, col, text.toStdString(), endKey);
    editor->hide();
    editor->deleteLater();
}

bool IsTabKeyEvent(const QEvent* e) {
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
    const int key = static_cast<const QKeyEvent*>(e)->key();
    return key == Qt::Key_Tab || key == Qt::Key_Backtab;
}

int InPlaceWalkKey(int qtKey) {
    switch (qtKey) {
    case Qt::Key_PageUp:
        return vk::kPrior;
    case Qt::Key_PageDown:
        return vk::kNext;
    case Qt::Key_Left:
        return vk::kLeft;
    case Qt::Key_Up:
        return vk::kUp;
    case Qt::Key_Right:
        return vk::kRight;
    case Qt::Key_Down:
        return vk::kDown;
    default:
        return 0;
    }
}

int InPlaceEndKey(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return vk::kTab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return vk::kReturn;
    case Qt::Key_Escape:
        return vk::kEscape;
    default:
        return 0;
    }
}

// m_Rect drops the cell's last pixel: rect {10,20,59,39} becomes a 49 by 19 box at (10,20). Only a
// left click clears m_ExitOnArrows.
CInPlaceEdit::CInPlaceEdit(QWidget* parent, const GridRect& rect, uint32_t style, int id, int row,
                           int col, const std::string& initialText, int firstChar)
    : QLineEdit(parent), m_Row(row), m_Col(col), m_InitialText(initialText),
      m_ExitOnArrows(firstChar != vk::kLButton),
      m_Rect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top) {
    setObjectName(QString::number(id));
    SetControlId(this, id);
    setAttribute(Qt::WA_DeleteOnClose);
    if (style & 0x2)
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    else if (style & 0x1)
        setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    setGeometry(m_Rect);
    setText(QString::fromStdString(initialText));
    show();
    setFocus(Qt::OtherFocusReason);
    // A click or Return keeps the text with the caret at its end; Backspace removes its last
    // character; Tab, Space and the walk keys only select it all; Escape ends at once; any other
    // code is typed over the selected text.
    switch (firstChar) {
    case vk::kLButton:
    case vk::kReturn:
        end(false);
        break;
    case vk::kBack:
        end(false);
        backspace();
        GrowToText();
        break;
    case vk::kTab:
    case vk::kSpace:
        selectAll();
        break;
    default:
        selectAll();
        if (firstChar >= vk::kPrior && firstChar <= vk::kDown) break;
        if (firstChar == vk::kEscape) {
            EndWith(vk::kEscape);
            break;
        }
        // Typed through TypeChar so the starting character keeps to kTextLimit as well.
        TypeChar(QString(QChar(static_cast<char16_t>(firstChar))));
        break;
    }
}

// Tab is caught here because QWidget::event would otherwise move the focus before keyPressEvent
// sees it.
bool CInPlaceEdit::event(QEvent* e) {
    // Every key is the editor's: Tab does not move the focus on.
    if (e->type() == QEvent::KeyPress && IsTabKeyEvent(e)) {
        keyPressEvent(static_cast<QKeyEvent*>(e));
        return true;
    }
    return QLineEdit::event(e);
}

void CInPlaceEdit::EndWith(int key) {
    if (key == vk::kEscape) setText(QString::fromStdString(m_InitialText));
    m_EndKey = key;
    // Taking the focus away runs focusOutEvent, which ends the edit; the EndEdit call below then
    // does nothing, as m_Ended is already set.
    if (QWidget* owner = InPlaceEditOwner(parentWidget())) owner->setFocus(Qt::OtherFocusReason);
    // Without the focus to lose (a window that is not active) it ends here.
    EndEdit();
}

void CInPlaceEdit::keyPressEvent(QKeyEvent* e) {
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    // Ctrl with an arrow always ends the edit, even when the arrows would otherwise move the
    // caret.
    if (const int walk = InPlaceWalkKey(e->key())) {
        // A click started the edit: the arrows move the caret unless Ctrl is held.
        if (m_ExitOnArrows || ctrl)
            EndWith(walk);
        else
            QLineEdit::keyPressEvent(e);
        return;
    }
    if (const int end = InPlaceEndKey(e->key())) {
        EndWith(end);
        return;
    }
    // Alt with a key: no mnemonic of the dialog fires while editing.
    if (e->modifiers() & Qt::AltModifier) {
        e->accept();
        return;
    }
    const QString text = e->text();
    // Printable text without Ctrl goes through TypeChar so that the limit holds.
    if (!ctrl && !text.isEmpty() && text[0].isPrint()) {
        TypeChar(text);
        return;
    }
    if (e->matches(QKeySequence::Paste)) {
        e->accept(); // a paste must keep to the limit as typing does
        return;
    }
    // Other keys (Delete, Home, Backspace and the like) are QLineEdit's; the editor grows only
    // when the key carried text.
    QLineEdit::keyPressEvent(e);
    if (!text.isEmpty()) GrowToText();
}

void CInPlaceEdit::TypeChar(const QString& ch) {
    // The selection is replaced, so it counts as removed: with "1234567" and nothing selected, one
    // more character makes 8 and is taken, a ninth is refused; with all selected, any single
    // character fits.
    const int after = static_cast<int>(text().size() - selectedText().size() + ch.size());
    if (after > kTextLimit) return;
    insert(ch);
    GrowToText();
}

// The editor only widens, to its text plus two spaces, never past the parent's right edge, and
// never shrinks back.
void CInPlaceEdit::GrowToText() {
    const int width = fontMetrics().horizontalAdvance(text() + QStringLiteral("  "));
    if (width <= m_Rect.width()) return;
    int right = m_Rect.left() + width;
    if (QWidget* p = parentWidget()) right = std::min(right, p->rect().right() + 1);
    m_Rect.setWidth(right - m_Rect.left());
    setGeometry(m_Rect);
}

void CInPlaceEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    EndEdit();
}

// No context menu, so no paste can come through it.
void CInPlaceEdit::contextMenuEvent(QContextMenuEvent* e) {
    e->accept();
}

void CInPlaceEdit::EndEdit() {
    if (m_Ended) return;
    m_Ended = true;
    FinishInPlaceEdit(this, m_Row, m_Col, text(), m_EndKey);
}
