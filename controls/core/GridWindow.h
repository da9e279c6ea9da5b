// The window's side of the grid: what the grid's rules ask of the window it
// lies in (notifications to the owner, redraws, the scroll bars, measuring
// texts and fonts, image sizes, the edit commands of Ctrl+A, C, V and X).
// This base is the grid without a window: it tells no one and draws nothing,
// a visible cell counts as redrawn while redrawing is allowed, texts are
// measured by a plain estimate and Ctrl+A selects every cell, so every rule
// can be tested without a window. The grid control (controls/grid/GridCtrl.h)
// is a window of its own and answers each of these itself.
#pragma once

#include "controls/core/GridTypes.h"

#include <cstdint>
#include <string>

class CGridCore;

class CGridWindow {
public:
    explicit CGridWindow(CGridCore& grid) : grid_(grid) {}
    virtual ~CGridWindow() = default;
    CGridWindow(const CGridWindow&) = delete;
    CGridWindow& operator=(const CGridWindow&) = delete;

    // A notification to the owner; its answer.
    virtual intptr_t SendMessageToParent(int row, int col, int code);
    // Draws a cell at once (or has it drawn); whether it was.
    virtual bool RedrawCell(int row, int col);
    virtual void InvalidateClientRect(const GridRect& rect);
    virtual void Invalidate();
    // The scroll ranges, pages or positions changed.
    virtual void ScrollBarsChanged();
    // Before a scroll request is handled: the window takes the keyboard
    // focus and hides its title tip.
    virtual void BeforeScroll();
    virtual GridSize MeasureText(const std::string& text, const GridFont& font) const;
    virtual GridFontMetrics MeasureFont(const GridFont& font) const;
    // The size of an image of the image list; (0, 0) without one.
    virtual GridSize ImageSize(int image) const;
    // The edit commands of the keys Ctrl+A, C, V, X.
    virtual void OnEditSelectAll();
    virtual void OnEditCopy() {}
    virtual void OnEditPaste() {}
    virtual void OnEditCut() {}

private:
    CGridCore& grid_;
};
