// The grid's printout: the table scaled to the width of the paper, a header
// line with the program's title and the dialog's caption, the headings again
// on every page, and a footer with the page number and the date. The print
// dialog goes through the modal seam; tests choose the print target.
#pragma once

#include "controls/core/GridPrintLayout.h"
#include "controls/core/GridTypes.h"

#include <QFont>
#include <QString>

#include <functional>
#include <memory>

class CGridCtrl;
class QPaintDevice;
class QPainter;
class QWidget;

// Where a printout goes: a printer, a PDF file, or a test's recorder.
class CGridPrintTarget {
public:
    virtual ~CGridPrintTarget() = default;
    // The device of the printable area (its width and height in device pixels).
    virtual QPaintDevice* Device() = 0;
    virtual void SetDocumentName(const QString& name) { (void)name; }
    // Ends a page and starts the next; false when printing cannot go on.
    virtual bool NewPage() = 0;
    // Drops the document (after the painter has ended).
    virtual void Abort() {}
    // The document is complete (the painter has ended).
    virtual void Finish() {}
};

// A PDF file as the print target, written whole once the printout is complete.
std::unique_ptr<CGridPrintTarget> MakePdfPrintTarget(const QString& path);

// The print information of one printout: the pages, the page being printed
// and the rectangle a part of the page is drawn in.
struct GridPrintInfo {
    static constexpr int kUnsetLastPage = 65535;
    int minPage = 1;
    int maxPage = kUnsetLastPage;
    int currentPage = 1;
    GridRect drawRect;
};

class CGridPrinter {
public:
    explicit CGridPrinter(CGridCtrl& grid) : grid_(grid) {}

    // Chooses where a printout goes (the print dialog by default); none: no printout.
    using PrintTargetChooser = std::function<std::unique_ptr<CGridPrintTarget>(QWidget* parent)>;
    static PrintTargetChooser SetPrintTargetChooser(PrintTargetChooser chooser);
    void Print();
    const GridPrintLayout& Layout() const { return layout_; }
    // While printing, cells are drawn without selection, focus or fills.
    bool IsPrinting() const { return printing_; }

private:
    void OnBeginPrinting(QPainter& dc, GridPrintInfo& info);
    void OnPrint(QPainter& dc, GridPrintInfo& info);
    void OnEndPrinting();
    void PrintColumnHeadings(QPainter& dc);
    // Prints one row of cells (headings drawn as headings) from top with
    // their grid lines; the next row's top.
    int PrintRowOfCells(QPainter& dc, int row, int top, bool headings, bool firstLine);
    void PrintHeader(QPainter& dc, GridPrintInfo& info);
    void PrintFooter(QPainter& dc, GridPrintInfo& info);

    CGridCtrl& grid_;
    bool printing_ = false;
    QFont font_;
    GridPrintLayout layout_;
};
