/*
 * Connects the grid's selection to the Qt clipboard. GridClipboardText turns the selection into
 * text and text back into cells; this class wraps that text in QMimeData and gates each command on
 * the grid's editability, focus cell and clipboard contents. Cut empties the selection only after
 * the clipboard holds the copy.
 */
#include "controls/grid/GridClipboard.h"

#include "controls/core/GridClipboardText.h"
#include "controls/grid/GridCtrl.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

std::unique_ptr<QMimeData> CGridClipboard::CopyDataFromGrid() const {
    std::optional<std::string> bytes = GridClipboardText::Copy(grid_);
    if (!bytes) return nullptr;
    bytes->pop_back(); // the NUL that ends the block
    auto data = std::make_unique<QMimeData>();
    data->setText(QString::fromStdString(*bytes));
    return data;
}

bool CGridClipboard::PasteDataToGrid(int row, int col, const QMimeData* data) {
    if (!data || !data->hasText()) return false;
    return GridClipboardText::Paste(grid_, row, col, data->text().toStdString());
}

void CGridClipboard::Copy() {
    // setMimeData takes ownership of the released data, and only when a copy was produced.
    if (std::unique_ptr<QMimeData> data = CopyDataFromGrid())
        QApplication::clipboard()->setMimeData(data.release());
}

void CGridClipboard::Cut() {
    if (!grid_.IsEditable()) return;
    std::unique_ptr<QMimeData> data = CopyDataFromGrid();
    // With no selection there is nothing to put on the clipboard, and so nothing is emptied.
    if (!data) return;
    QApplication::clipboard()->setMimeData(data.release());
    GridClipboardText::Cut(grid_);
}

void CGridClipboard::Paste() {
    if (!grid_.IsEditable()) return;
    CellId cell = grid_.Selection().GetFocusCell();
    // The focus cell is tried first, then the top-left scrolled cell; when neither is valid,
    // nothing is pasted.
    if (!grid_.IsValid(cell)) cell = grid_.View().GetTopLeftScrolledCell();
    if (!grid_.IsValid(cell)) return;
    PasteDataToGrid(cell.row, cell.col, QApplication::clipboard()->mimeData());
}

bool CGridClipboard::CanCopy() const {
    const CellRange r = grid_.Selection().GetSelectionBounds();
    return grid_.IsValid(r) && r.Count() > 0;
}

bool CGridClipboard::CanCut() const {
    return grid_.IsEditable() && CanCopy();
}

bool CGridClipboard::CanPaste() const {
    const CellId focus = grid_.Selection().GetFocusCell();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return grid_.IsValid(focus) && grid_.IsCellEditable(focus.row, focus.col) && data &&
           data->hasText();
}

bool CGridClipboard::CanSelectAll() const {
    return grid_.Options().selectable;
}
