// The grid's side of the clipboard: the selection as plain tab-separated
// text, pasted from a cell on (controls/core/GridClipboardText.h for the
// text's rules), and whether each command is open.
#pragma once

#include <memory>

class CGridCtrl;
class QMimeData;

class CGridClipboard {
public:
    explicit CGridClipboard(CGridCtrl& grid) : grid_(grid) {}

    // The selection as plain text for the clipboard or a drag; none without one.
    std::unique_ptr<QMimeData> CopyDataFromGrid() const;
    bool PasteDataToGrid(int row, int col, const QMimeData* data);

    // The selection to the clipboard.
    void Copy();
    // An editable grid's selection to the clipboard, and emptied.
    void Cut();
    // Into an editable grid from its focus cell (else its first shown cell) on.
    void Paste();

    // Whether the commands are enabled.
    bool CanCopy() const;
    bool CanCut() const;
    bool CanPaste() const;
    bool CanSelectAll() const;

private:
    CGridCtrl& grid_;
};
