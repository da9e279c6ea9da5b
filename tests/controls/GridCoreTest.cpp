// The grid without a window: counts and cells, item access, deleting and
// sorting, focus and selection and their notifications, the clipboard's
// bytes, geometry and scrolling, sizes and fitting, the keyboard's walk, the
// page layout of a printout and the text files.
#include "controls/core/GridClipboardText.h"
#include "controls/core/GridCore.h"
#include "controls/core/GridPrintLayout.h"
#include "controls/core/GridTextFile.h"
#include "model/UserFiles.h"
#include "tests/model/FileFaults.h"
#include "tests/model/UnusualPaths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// A grid that records what it tells its owner and what it redraws: its own
// window's side, as the grid control is.
class RecordingGrid : public CGridCore, private CGridWindow {
public:
    // CGridCore is the first base, so it is fully built before CGridWindow takes a reference to
    // it. SetWindow(this) then sends the grid's notifications, redraws and scroll hooks to the
    // overrides below, so every test can read back what the grid asked of its window.
    RecordingGrid(int rows, int cols, int fixedRows, int fixedCols)
        : CGridCore(rows, cols, fixedRows, fixedCols), CGridWindow(static_cast<CGridCore&>(*this)) {
        SetWindow(this);
    }

    // One notification as the owner received it: its code and the cell it names. The equality
    // operator lets gmock's ElementsAre compare whole notes field by field.
    struct Note {
        int code, row, col;
        bool operator==(const Note& o) const {
            return code == o.code && row == o.row && col == o.col;
        }
    };
    // Notifications in the order they were sent, cells redrawn in order, and how many times a
    // scroll was about to happen.
    std::vector<Note> notes;
    std::vector<std::pair<int, int>> redrawn;
    int scrolls = 0;
    // Focus state seen by the owner at each notification.
    std::vector<CellId> focusAtNote;

    // Tests call this after their setup steps, so later expectations see only what the step under
    // test caused. All four records are emptied together, which keeps focusAtNote aligned index
    // for index with notes.
    void ClearRecords() {
        notes.clear();
        redrawn.clear();
        focusAtNote.clear();
        scrolls = 0;
    }

protected:
    // Each notification is stored together with the focus cell at that moment, so focusAtNote[i]
    // belongs to notes[i]. Returning 0 gives the grid the same answer every time.
    intptr_t SendMessageToParent(int row, int col, int code) override {
        notes.push_back({code, row, col});
        focusAtNote.push_back(Selection().GetFocusCell());
        return 0;
    }
    // Every redraw request is recorded and reported as done.
    bool RedrawCell(int row, int col) override {
        redrawn.emplace_back(row, col);
        return true;
    }
    // The EnsureVisible test tells a cell already in view from one that is not by whether this
    // count stays at zero.
    void BeforeScroll() override { ++scrolls; }
};

// The texts of one column from row 0 down, fixed rows included, in a form ElementsAre can compare.
std::vector<std::string> Column(const CGridCore& g, int col) {
    std::vector<std::string> out;
    for (int r = 0; r < g.GetRowCount(); ++r)
        out.push_back(g.GetItemText(r, col));
    return out;
}

// The whole grid row by row. The outer vector is sized first and each row filled in column order;
// a grid with no rows gives an empty vector, which is what the empty-file case expects.
std::vector<std::vector<std::string>> Texts(const CGridCore& g) {
    std::vector<std::vector<std::string>> out(static_cast<size_t>(g.GetRowCount()));
    for (int r = 0; r < g.GetRowCount(); ++r)
        for (int c = 0; c < g.GetColumnCount(); ++c)
            out[static_cast<size_t>(r)].push_back(g.GetItemText(r, c));
    return out;
}

// The width of every column in order, for comparing a fitted layout in one expectation.
std::vector<int> Widths(const CGridCore& g) {
    std::vector<int> out;
    for (int c = 0; c < g.GetColumnCount(); ++c)
        out.push_back(g.Sizes().GetColumnWidth(c));
    return out;
}

// ---------------------------------------------------------------------------
// Counts and cells
// ---------------------------------------------------------------------------

TEST(GridCounts, SettersGrowShrinkAndKeepTheFixedCountsWithin) {
    // Five rows and three columns; the first two rows and the first column are fixed. The text put
    // at (4, 2) is the marker that the unchanged count keeps and the shrink removes.
    RecordingGrid g(5, 3, 2, 1);
    EXPECT_EQ(g.GetRowCount(), 5);
    EXPECT_EQ(g.GetColumnCount(), 3);
    EXPECT_EQ(g.GetFixedRowCount(), 2);
    EXPECT_EQ(g.GetFixedColumnCount(), 1);
    g.SetItemText(4, 2, "x");
    // The same count changes nothing.
    EXPECT_TRUE(g.SetRowCount(5));
    EXPECT_EQ(g.GetItemText(4, 2), "x");
    // Below the fixed rows: the fixed count follows.
    EXPECT_TRUE(g.SetRowCount(1));
    // One row is fewer than the two fixed rows, so the fixed count is expected to drop to 1. Cell
    // (4, 2) no longer exists, so GetCell gives null rather than an old cell.
    EXPECT_EQ(g.GetRowCount(), 1);
    EXPECT_EQ(g.GetFixedRowCount(), 1);
    EXPECT_EQ(g.Cells().GetCell(4, 2), nullptr);
    // Growing again gives empty cells of the default height.
    EXPECT_TRUE(g.SetRowCount(3));
    // Rows 1 and 2 are new cells when the grid grows again: the text of the old row 4 does not
    // come back, and each new row takes the grid's default height.
    EXPECT_EQ(g.GetItemText(2, 2), "");
    EXPECT_EQ(g.Sizes().GetRowHeight(2), g.Sizes().GetDefaultRowHeight());

    // A default grid has no rows, yet one fixed row is accepted: the grid is expected to grow to
    // that row, so the fixed count never ends up above the row count.
    CGridCore empty;
    EXPECT_TRUE(empty.SetFixedRowCount(1));
    EXPECT_EQ(empty.GetRowCount(), 1);
    EXPECT_EQ(empty.GetFixedRowCount(), 1);
}

TEST(GridCounts, NegativeCountsAreRefusedAndChangeNothing) {
    // The focus and a text are put in place and the records cleared first. An empty notes vector
    // after the refused setters then shows that none of them touched the focus or told the owner
    // anything.
    RecordingGrid g(4, 3, 1, 1);
    g.SetItemText(2, 2, "kept");
    g.Selection().SetFocusCellAt(2, 2);
    g.ClearRecords();
    // Each negative count is refused with false. The counts, the text at (2, 2) and the focus are
    // all read back afterwards to show nothing changed.
    EXPECT_FALSE(g.SetRowCount(-1));
    EXPECT_FALSE(g.SetColumnCount(-3));
    EXPECT_FALSE(g.SetFixedRowCount(-1));
    EXPECT_FALSE(g.SetFixedColumnCount(-2));
    EXPECT_EQ(g.GetRowCount(), 4);
    EXPECT_EQ(g.GetColumnCount(), 3);
    EXPECT_EQ(g.GetFixedRowCount(), 1);
    EXPECT_EQ(g.GetFixedColumnCount(), 1);
    EXPECT_EQ(g.GetItemText(2, 2), "kept");
    EXPECT_EQ(g.Selection().GetFocusCell(), CellId(2, 2));
    EXPECT_TRUE(g.notes.empty());
}

TEST(GridCounts, ShrinkingPastTheFocusAndTheSelectionForgetsThem) {
    // Focus at (4, 1) and a selection of rows 3 to 4 by columns 1 to 2, which is four cells.
    RecordingGrid g(5, 3, 1, 1);
    g.Selection().SetFocusCellAt(4, 1);
    g.Selection().SetSelectedRange(3, 1, 4, 2);
    ASSERT_EQ(g.Selection().SelectedCells().size(), 4u);
    g.ClearRecords();
    // Dropping row 4 removes the focus cell. The owner hears only GRIDN_FOCUS_CHANGING, naming the
    // old cell (4, 1), with no FOCUS_CHANGED after it because no new focus cell is chosen; the two
    // selected cells of row 4 leave the selection too.
    g.SetRowCount(4);
    EXPECT_EQ(g.Selection().GetFocusCell(), CellId());
    EXPECT_THAT(g.notes, ElementsAre(RecordingGrid::Note{GRIDN_FOCUS_CHANGING, 4, 1}));
    EXPECT_EQ(g.Selection().SelectedCells().size(), 2u); // row 3 only
    // Dropping column 2 leaves (3, 1) as the only selected cell. The map entry's second member
    // holds the cell id.
    g.SetColumnCount(2);
    EXPECT_EQ(g.Selection().SelectedCells().size(), 1u);
    EXPECT_EQ(g.Selection().SelectedCells().begin()->second, CellId(3, 1));
}

TEST(GridCounts, NewCellsTakeTheFormatOfTheCellAboveAndInsertsGiveTheirOwn) {
    // Format 0x25 goes on the last row's cell in column 1. The rows added below copy it; column 0,
    // whose cell above has format 0, stays at 0 on the new rows.
    CGridCore g(3, 2, 1, 1);
    g.Cells().SetItemFormat(2, 1, 0x25);
    g.SetRowCount(6);
    for (int r = 3; r < 6; ++r)
        EXPECT_EQ(g.Cells().GetItemFormat(r, 1), 0x25u) << r;
    EXPECT_EQ(g.Cells().GetItemFormat(5, 0), 0u);
    // A new column has format 0 all the way down.
    g.SetColumnCount(3);
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(g.Cells().GetItemFormat(r, 2), 0u) << r;
    // An inserted column takes the given format, its heading too.
    EXPECT_EQ(g.InsertColumn("H", 0x8025, 1), 1);
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(g.Cells().GetItemFormat(r, 1), 0x8025u) << r;
    EXPECT_EQ(g.GetItemText(0, 1), "H");
    // The old column 1 moved right with its formats.
    EXPECT_EQ(g.Cells().GetItemFormat(0, 2), 0u);
    EXPECT_EQ(g.Cells().GetItemFormat(2, 2), 0x25u);
}

TEST(GridCounts, InsertingRowsChecksThePlaceAndAppendsWithTheHeading) {
    // Three rows, no fixed ones. Position 3 equals the row count and is refused with -1. With no
    // position the row is appended at index 3, and its heading goes into column 0.
    CGridCore g(3, 2);
    EXPECT_EQ(g.InsertRow("late", 3), -1);
    EXPECT_EQ(g.GetRowCount(), 3);
    EXPECT_EQ(g.InsertRow("end"), 3);
    EXPECT_EQ(g.GetRowCount(), 4);
    EXPECT_EQ(g.GetItemText(3, 0), "end");
    // Inserting at 0 moves every row down by one, so "end" is now at row 4 and the rows between
    // keep their empty texts.
    EXPECT_EQ(g.InsertRow("first", 0), 0);
    EXPECT_THAT(Column(g, 0), ElementsAre("first", "", "", "", "end"));
    // As with rows, the column position must be an existing index: 2 equals the column count and
    // is refused.
    EXPECT_EQ(g.InsertColumn("c", 0, 2), -1);
    // Either insert on an empty grid makes the other dimension 1.
    CGridCore r;
    // An empty grid has no columns to hold a row's heading, so inserting a row is expected to make
    // one column too. Likewise a column insert makes one row, and the heading lands in cell (0,
    // 0).
    EXPECT_EQ(r.InsertRow("a"), 0);
    EXPECT_EQ(r.GetColumnCount(), 1);
    CGridCore c;
    EXPECT_EQ(c.InsertColumn("b"), 0);
    EXPECT_EQ(c.GetRowCount(), 1);
    EXPECT_EQ(c.GetItemText(0, 0), "b");
}

// ---------------------------------------------------------------------------
// Item access
// ---------------------------------------------------------------------------

TEST(GridItems, TextsStatesAndDefaultsOutsideTheGrid) {
    CGridCore g(7, 2, 1, 1);
    // Row 7 is one past the last of seven rows. Setting it fails, and reading it gives an empty
    // string rather than an error.
    EXPECT_FALSE(g.SetItemText(7, 0, "x"));
    EXPECT_EQ(g.GetItemText(7, 0), "");
    // Setting the text also fills the cell's second text, so it reads back as "abc". Setting the
    // second text afterwards leaves the first text alone, which shows the two are stored apart.
    EXPECT_TRUE(g.SetItemText(1, 1, "abc"));
    EXPECT_EQ(g.Cells().GetItemSecondText(1, 1), "abc");
    EXPECT_TRUE(g.Cells().SetItemSecondText(1, 1, "other"));
    EXPECT_EQ(g.GetItemText(1, 1), "abc");

    struct Outside {
        int row, col;
    } outside[] = {{-1, 0}, {0, -1}, {7, 1}, {1, 2}};
    // Each cell here is outside the grid: a negative index, or one past the last row or column.
    // Every getter is expected to give its default: no cell, data 0, image -1, state, format and
    // colours 0, and the grid's own font object (the same address). The state setter fails, yet
    // IsCellEditable still answers true.
    for (const Outside& o : outside) {
        SCOPED_TRACE(std::to_string(o.row) + "," + std::to_string(o.col));
        EXPECT_EQ(g.Cells().GetCell(o.row, o.col), nullptr);
        EXPECT_EQ(g.Cells().GetItemData(o.row, o.col), 0);
        EXPECT_EQ(g.Cells().GetItemImage(o.row, o.col), -1);
        EXPECT_EQ(g.Cells().GetItemState(o.row, o.col), 0u);
        EXPECT_EQ(g.Cells().GetItemFormat(o.row, o.col), 0u);
        EXPECT_EQ(g.Cells().GetItemBkColour(o.row, o.col), 0u);
        EXPECT_EQ(g.Cells().GetItemFgColour(o.row, o.col), 0u);
        EXPECT_EQ(&g.Cells().GetItemFont(o.row, o.col), &g.GetFont());
        EXPECT_FALSE(g.Cells().SetItemState(o.row, o.col, CELLSTATE_SELECTED));
        EXPECT_TRUE(g.IsCellEditable(o.row, o.col));
    }
    // The refused state setters added nothing to the selection. A cell inside the grid gives
    // CLR_DEFAULT for its background, not the 0 that cells outside give.
    EXPECT_TRUE(g.Selection().SelectedCells().empty());
    EXPECT_EQ(g.Cells().GetItemBkColour(1, 1), CLR_DEFAULT);
    EXPECT_EQ(g.Cells().GetItemImage(1, 1), -1);
}

TEST(GridItems, TheSelectedBitKeepsTheSelectedCellMap) {
    // Setting the selected bit twice, the second time with read-only as well, leaves one entry in
    // the map, not two. Clearing the state to 0 removes that entry, so the map follows the bit
    // both ways.
    CGridCore g(3, 3, 1, 1);
    g.Cells().SetItemState(2, 1, CELLSTATE_SELECTED);
    g.Cells().SetItemState(2, 1, CELLSTATE_SELECTED | CELLSTATE_READONLY);
    ASSERT_EQ(g.Selection().SelectedCells().size(), 1u);
    EXPECT_EQ(g.Selection().SelectedCells().count(CGridSelection::CellKey(2, 1)), 1u);
    g.Cells().SetItemState(2, 1, 0);
    EXPECT_TRUE(g.Selection().SelectedCells().empty());
    // The item setter keeps it the same way, in one go with other fields.
    GridItem item;
    item.row = 1;
    item.col = 2;
    item.mask = GIM_STATE | GIM_TEXT | GIM_BKCOLOUR;
    item.state = CELLSTATE_SELECTED;
    item.text = "t";
    item.bkColour = RgbColor(255, 0, 0);
    EXPECT_TRUE(g.SetItem(&item));
    EXPECT_EQ(g.Selection().SelectedCells().count(CGridSelection::CellKey(1, 2)), 1u);
    EXPECT_EQ(g.GetItemText(1, 2), "t");
    EXPECT_EQ(g.Cells().GetItemSecondText(1, 2), ""); // the item setter writes the text only
    GridItem read;
    read.row = 1;
    read.col = 2;
    read.mask = GIM_TEXT | GIM_STATE | GIM_BKCOLOUR;
    EXPECT_TRUE(g.Cells().GetItem(&read));
    EXPECT_EQ(read.text, "t");
    EXPECT_EQ(read.state, CELLSTATE_SELECTED);
    EXPECT_EQ(read.bkColour, RgbColor(255, 0, 0));
    // A null item is refused, and so is row 3, one past the last of three rows.
    EXPECT_FALSE(g.SetItem(nullptr));
    item.row = 3;
    EXPECT_FALSE(g.SetItem(&item));
}

TEST(GridItems, ModifiedFlagsOfTheGridAndOfCells) {
    CGridCore g(4, 4, 1, 1);
    // The cell (0, 3) lies in the heading row. Passing it sets the grid's modified flag, but the
    // test expects that cell's own modified bit to stay clear.
    g.Cells().SetModified(true, 0, 3);
    EXPECT_TRUE(g.Cells().GetModified());
    EXPECT_EQ(g.Cells().GetItemState(0, 3) & CELLSTATE_MODIFIED, 0u);
    g.Cells().SetModified(true, 2, 2);
    g.Cells().SetModified(true, 3, 1);
    EXPECT_TRUE(g.Cells().GetModified(2, 2));
    g.Cells().SetModified(false, 2, 2);
    EXPECT_FALSE(g.Cells().GetModified(2, 2));
    EXPECT_TRUE(g.Cells().GetModified()); // a cell's flag leaves the grid's
    // With no cell given, clearing resets the grid's flag and, as (3, 1) shows, every cell's flag
    // as well.
    g.Cells().SetModified(false);
    EXPECT_FALSE(g.Cells().GetModified());
    EXPECT_FALSE(g.Cells().GetModified(3, 1));
}

TEST(GridItems, ChoiceListsTakeOnlyTheirOwnTexts) {
    // A column with no list accepts any text. Find gives a list's index or -1; a second Add for
    // the same column is not used, and matching is exact, case included.
    GridChoiceLists lists;
    EXPECT_TRUE(lists.Accepts(1, "anything"));
    lists.Add(1, {"Low", "High"});
    lists.Add(1, {"other"}); // the first list of a column wins
    EXPECT_EQ(lists.Find(1), 0);
    EXPECT_EQ(lists.Find(2), -1);
    EXPECT_TRUE(lists.Accepts(1, "High"));
    EXPECT_FALSE(lists.Accepts(1, "high"));
    EXPECT_FALSE(lists.Accepts(1, "other"));
    EXPECT_TRUE(lists.Accepts(2, "high"));
}

// ---------------------------------------------------------------------------
// Deleting and sorting
// ---------------------------------------------------------------------------

TEST(GridDelete, RowsColumnsAndEverything) {
    // Six rows with three of them fixed and one fixed column. Column 0 holds each row's own number
    // as text, so the shift after a delete can be read off directly.
    RecordingGrid g(6, 4, 3, 1);
    for (int r = 0; r < 6; ++r)
        g.SetItemText(r, 0, std::to_string(r));
    g.Selection().SetFocusCellAt(4, 2);
    g.Selection().SetSelectedRange(4, 1, 5, 3);
    g.ClearRecords();
    // Row 6 equals the row count and column -1 is negative, so both deletes are refused and, as
    // the next check shows, leave the focus where it was.
    EXPECT_FALSE(g.DeleteRow(6));
    EXPECT_FALSE(g.DeleteColumn(-1));
    EXPECT_EQ(g.Selection().GetFocusCell(), CellId(4, 2)); // a refused delete clears nothing
    // Row 2 is a fixed row, so deleting it lowers the fixed count from 3 to 2 and moves rows 3 to
    // 5 up. The focus and selection are dropped even though neither lay on that row, and the owner
    // hears FOCUS_CHANGING for the old focus cell.
    EXPECT_TRUE(g.DeleteRow(2));
    EXPECT_EQ(g.GetRowCount(), 5);
    EXPECT_EQ(g.GetFixedRowCount(), 2);
    EXPECT_THAT(Column(g, 0), ElementsAre("0", "1", "3", "4", "5"));
    EXPECT_EQ(g.Selection().GetFocusCell(), CellId());
    EXPECT_TRUE(g.Selection().SelectedCells().empty());
    EXPECT_THAT(g.notes, ElementsAre(RecordingGrid::Note{GRIDN_FOCUS_CHANGING, 4, 2}));

    g.Selection().SetFocusCellAt(3, 3);
    // Deleting the only fixed column brings the fixed column count to 0, and the focus set just
    // before is dropped again.
    EXPECT_TRUE(g.DeleteColumn(0));
    EXPECT_EQ(g.GetColumnCount(), 3);
    EXPECT_EQ(g.GetFixedColumnCount(), 0);
    EXPECT_EQ(g.Selection().GetFocusCell(), CellId());

    // Of the five rows only the two fixed ones stay. DeleteAllItems then empties both dimensions
    // and both fixed counts.
    EXPECT_TRUE(g.DeleteNonFixedRows());
    EXPECT_EQ(g.GetRowCount(), 2);
    EXPECT_TRUE(g.DeleteAllItems());
    EXPECT_EQ(g.GetRowCount(), 0);
    EXPECT_EQ(g.GetColumnCount(), 0);
    EXPECT_EQ(g.GetFixedRowCount(), 0);
    EXPECT_EQ(g.GetFixedColumnCount(), 0);
    EXPECT_EQ(g.Selection().GetFocusCell(), CellId());
}

TEST(GridSort, TextsSortByCharacterCodeAndRowsTravelWhole) {
    // The expected orders follow character codes, so upper case comes first: "B" (66) before "a"
    // (97) before "b" (98). Digits are compared as characters too: "10" comes before "2" because
    // '1' is below '2'.
    struct Case {
        const char* what;
        std::vector<std::string> texts;
        bool ascending;
        std::vector<std::string> sorted;
    } cases[] = {
        {"case differs", {"b", "B", "a"}, true, {"B", "a", "b"}},
        {"descending", {"b", "B", "a"}, false, {"b", "a", "B"}},
        {"digits as characters", {"9", "10", "2"}, true, {"10", "2", "9"}},
        {"equal texts", {"x", "a", "x", "a"}, true, {"a", "a", "x", "x"}},
        {"one row", {"z"}, true, {"z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int n = static_cast<int>(c.texts.size());
        // One heading row and column, so only rows 1 to n are sorted. Column 2 holds each text
        // with '!' after it, and each row's height is 10 plus its first character's code. After
        // the sort both the partner text and the height show that each row moved whole.
        CGridCore g(n + 1, 3, 1, 1);
        g.SetItemText(0, 1, "heading");
        for (int i = 0; i < n; ++i) {
            g.SetItemText(i + 1, 1, c.texts[static_cast<size_t>(i)]);
            g.SetItemText(i + 1, 2, c.texts[static_cast<size_t>(i)] + "!");
            g.Sizes().SetRowHeight(i + 1,
                                   10 + static_cast<int>(c.texts[static_cast<size_t>(i)][0]));
        }
        // SortTextItems reports true only with more than one row to sort; the one-row case expects
        // false and its row unchanged.
        EXPECT_EQ(g.Sorting().SortTextItems(1, c.ascending), n > 1);
        std::vector<std::string> got, partner;
        for (int i = 1; i <= n; ++i) {
            got.push_back(g.GetItemText(i, 1));
            partner.push_back(g.GetItemText(i, 2));
            EXPECT_EQ(g.Sizes().GetRowHeight(i), 10 + static_cast<int>(g.GetItemText(i, 1)[0]));
        }
        EXPECT_EQ(got, c.sorted);
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(partner[i], got[i] + "!");
        EXPECT_EQ(g.GetItemText(0, 1), "heading");
    }
    // Column 2 does not exist in a two-column grid, so nothing is sorted.
    CGridCore g(3, 2, 1, 1);
    EXPECT_FALSE(g.Sorting().SortTextItems(2, true));
}

TEST(GridSort, HeadingClicksTurnTheOrderAndComparisonsSortByValue) {
    // Each cell's data is 30 - 10 * i, which gives m 30, z 20 and a 10. The comparison further
    // down works on these values, not on the texts.
    CGridCore g(4, 2, 1, 1);
    const char* texts[] = {"m", "z", "a"};
    for (int i = 0; i < 3; ++i) {
        g.SetItemText(i + 1, 1, texts[i]);
        g.Cells().SetItemData(i + 1, 1, 30 - 10 * i);
    }
    g.Selection().SelectAllCells();
    // The first click on a heading sorts ascending by text; a second click on the same column
    // reverses the order and the flag.
    g.Sorting().SortOnHeading(1);
    EXPECT_THAT(Column(g, 1), ElementsAre("", "a", "m", "z"));
    EXPECT_TRUE(g.Selection().SelectedCells().empty()); // sorting clears the selection
    g.Sorting().SortOnHeading(1);
    EXPECT_THAT(Column(g, 1), ElementsAre("", "z", "m", "a"));
    EXPECT_FALSE(g.Sorting().GetSortAscending());
    // By the cells' values (m 30, z 20, a 10).
    g.Sorting().SortItems([](intptr_t a, intptr_t b, intptr_t) { return static_cast<int>(a - b); },
                          1, true, 0);
    // The comparison subtracts the two data values, so ascending order is a (10), z (20), m (30).
    // The empty heading cell stays on top.
    EXPECT_THAT(Column(g, 1), ElementsAre("", "a", "z", "m"));
}

TEST(GridSearch, NextItemInEachDirection) {
    // Two selected cells, (2, 3) and (3, 1), and one modified cell, (4, 2). The search starts from
    // a cell and may look only in the directions its flags allow.
    CGridCore g(5, 4, 1, 1);
    g.Cells().SetItemState(2, 3, CELLSTATE_SELECTED);
    g.Cells().SetItemState(3, 1, CELLSTATE_SELECTED);
    g.Cells().SetItemState(4, 2, CELLSTATE_MODIFIED);
    // A start of (-1, -1) searches from the beginning. From (2, 3) the next match is (3, 1), not
    // (2, 3) again. With no direction flag nothing is found, and no cell carries the focused bit,
    // so that search fails too.
    struct Case {
        CellId start;
        uint32_t flags;
        CellId found;
    } cases[] = {
        {{-1, -1}, CELLSTATE_SELECTED | NEXT_BELOW | NEXT_LEFT | NEXT_RIGHT, {2, 3}},
        {{2, 3}, CELLSTATE_SELECTED | NEXT_BELOW | NEXT_LEFT | NEXT_RIGHT, {3, 1}},
        {{-1, -1}, CELLSTATE_SELECTED | NEXT_BELOW | NEXT_RIGHT, {2, 3}},
        {{2, 1}, CELLSTATE_SELECTED | NEXT_BELOW | NEXT_RIGHT, {2, 3}},
        {{1, 1}, CELLSTATE_SELECTED | NEXT_BELOW, {3, 1}},
        {{4, 1}, CELLSTATE_SELECTED | NEXT_ABOVE, {3, 1}},
        {{2, 1}, CELLSTATE_SELECTED | NEXT_RIGHT, {2, 3}},
        {{3, 3}, CELLSTATE_SELECTED | NEXT_LEFT, {3, 1}},
        {{4, 3}, CELLSTATE_MODIFIED | NEXT_LEFT, {4, 2}},
        {{1, 1}, CELLSTATE_SELECTED, {-1, -1}},
        {{3, 1}, CELLSTATE_FOCUSED | NEXT_BELOW | NEXT_LEFT | NEXT_RIGHT, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start.row) + "," + std::to_string(c.start.col) + " " +
                     std::to_string(c.flags));
        EXPECT_EQ(g.Cells().GetNextItem(c.start, c.flags), c.found);
    }
}

// ---------------------------------------------------------------------------
// Focus and selection
// ---------------------------------------------------------------------------

TEST(GridFocus, OrderOfNotificationsAndTheHeadingsRedrawn) {
    // The focus starts at (1, 1) and the records are cleared, so only the move to (1, 2) is
    // recorded.
    RecordingGrid g(3, 3, 1, 1);
    g.Selection().SetFocusCellAt(1, 1);
    g.ClearRecords();
    g.Selection().SetFocusCellAt(1, 2);
    // The old cell is named in FOCUS_CHANGING and the new one in FOCUS_CHANGED. The redraws follow
    // the same order: the old cell, its column heading (0, 1), the new cell, then its heading (0,
    // 2).
    EXPECT_THAT(g.notes, ElementsAre(RecordingGrid::Note{GRIDN_FOCUS_CHANGING, 1, 1},
                                     RecordingGrid::Note{GRIDN_FOCUS_CHANGED, 1, 2}));
    // The owner already sees the new focus cell when told of the change.
    EXPECT_EQ(g.focusAtNote[0], CellId(1, 2));
    EXPECT_THAT(g.redrawn,
                ElementsAre(std::pair(1, 1), std::pair(0, 1), std::pair(1, 2), std::pair(0, 2)));
    // The same cell again sends nothing.
    g.ClearRecords();
    g.Selection().SetFocusCellAt(1, 2);
    EXPECT_TRUE(g.notes.empty());
    // No cell: only the change away.
    g.Selection().SetFocusCellAt(-1, -1);
    EXPECT_THAT(g.notes, ElementsAre(RecordingGrid::Note{GRIDN_FOCUS_CHANGING, 1, 2}));
    EXPECT_EQ(g.Cells().GetItemState(1, 2) & CELLSTATE_FOCUSED, 0u);
}

TEST(GridFocus, FocusingChangesOnlyTheSelectedAndFocusedBits) {
    // In an editable grid the focus sets the focused bit, which goes away when the focus moves on.
    // In a read-only grid it sets the selected bit, which stays. Either way the read-only and
    // modified bits are kept.
    struct Case {
        const char* what;
        bool editable;
        uint32_t before;
        uint32_t focused;
        uint32_t after; // once the focus has moved on
    } cases[] = {
        {"editable", true, 0, CELLSTATE_FOCUSED, 0},
        {"editable read-only cell", true, CELLSTATE_READONLY,
         CELLSTATE_READONLY | CELLSTATE_FOCUSED, CELLSTATE_READONLY},
        {"read-only grid", false, 0, CELLSTATE_SELECTED, CELLSTATE_SELECTED},
        {"read-only grid keeps the cell's read-only and modified bits", false,
         CELLSTATE_READONLY | CELLSTATE_MODIFIED,
         CELLSTATE_READONLY | CELLSTATE_MODIFIED | CELLSTATE_SELECTED,
         CELLSTATE_READONLY | CELLSTATE_MODIFIED | CELLSTATE_SELECTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGridCore g(3, 3, 1, 1);
        g.SetEditable(c.editable);
        g.Cells().SetItemState(2, 2, c.before);
        g.Selection().SetFocusCellAt(2, 2);
        EXPECT_EQ(g.Cells().GetItemState(2, 2), c.focused);
        g.Selection().SetFocusCellAt(1, 1);
        EXPECT_EQ(g.Cells().GetItemState(2, 2), c.after);
    }
    // Switching the grid to editable puts the focus bit on the focus cell.
    CGridCore g(3, 3, 1, 1);
    // The focus cell gets the selected bit while the grid is read-only; turning editing on keeps
    // that bit and adds the focused one.
    g.SetEditable(false);
    g.Selection().SetFocusCellAt(1, 2);
    g.SetEditable(true);
    EXPECT_EQ(g.Cells().GetItemState(1, 2), CELLSTATE_SELECTED | CELLSTATE_FOCUSED);
}

TEST(GridSelection, RangesByExtentAndTheSelectionStart) {
    // One fixed row and one fixed column, so the cells that can be selected are rows 1 to 5 by
    // columns 1 to 4: 20 cells.
    CGridCore g(6, 5, 1, 1);
    // The cells whose selected bit is set, headings included, in row-by-row order. It reads the
    // cells' state bits, not the selection map.
    auto selected = [&g] {
        std::vector<std::pair<int, int>> out;
        for (int r = 0; r < g.GetRowCount(); ++r)
            for (int c = 0; c < g.GetColumnCount(); ++c)
                if (g.Cells().GetItemState(r, c) & CELLSTATE_SELECTED) out.emplace_back(r, c);
        return out;
    };
    // From the start (2, 2) toward (3, 1) in cell mode, the rectangle is rows 2 to 3 by columns 1
    // to 2.
    g.Selection().SetSelectionStartCell({2, 2});
    g.Mouse().mode = MOUSEMODE_SELECT_CELLS;
    g.Selection().OnSelecting({3, 1});
    EXPECT_THAT(selected(),
                ElementsAre(std::pair(2, 1), std::pair(2, 2), std::pair(3, 1), std::pair(3, 2)));
    // In row mode the rows between the start and the target are taken whole; here that is row 2
    // alone across its four non-fixed columns, and the earlier cells are no longer selected.
    g.Mouse().mode = MOUSEMODE_SELECT_ROWS;
    g.Selection().OnSelecting({2, 3});
    EXPECT_EQ(selected().size(), 4u); // row 2, non-fixed columns
    // Column mode from column 2 to column 4: three columns by five rows, which is 15 cells.
    g.Mouse().mode = MOUSEMODE_SELECT_COLUMNS;
    g.Selection().OnSelecting({5, 4});
    EXPECT_EQ(selected().size(), 5u * 3u);
    g.Mouse().mode = MOUSEMODE_SELECT_ALL;
    g.Selection().OnSelecting({});
    EXPECT_EQ(selected().size(), 5u * 4u);
    // Selecting everything sets all 20 non-fixed cells, and the bounds run from (1, 1) to (5, 4).
    EXPECT_EQ(g.Selection().GetSelectionBounds(), CellRange(1, 1, 5, 4));
    // Headings are never selected by extent.
    g.Mouse().mode = MOUSEMODE_SELECT_CELLS;
    // With the target in the heading row, the count stays at 20: the select-all made before is
    // left as it was.
    g.Selection().OnSelecting({0, 2});
    EXPECT_EQ(selected().size(), 5u * 4u);
    // Nothing selected: a range that is not valid.
    g.Selection().ClearSelection();
    EXPECT_FALSE(g.IsValid(g.Selection().GetSelectionBounds()));
    // An empty selection gives inverted bounds: the row and column counts as the minimum and -1 as
    // the maximum.
    EXPECT_EQ(g.Selection().GetSelectionBounds(), CellRange(6, 5, -1, -1));
    // Selection switched off: nothing changes.
    g.Options().selectable = false;
    // With selection turned off, SelectAllCells sets nothing; the selection had been cleared just
    // before, so no cell has the bit.
    g.Selection().SelectAllCells();
    EXPECT_TRUE(selected().empty());
}

TEST(GridSelection, ClearingForgetsWhatACtrlClickKept) {
    // Cells kept for a Ctrl-click come back with each new selection while
    // that selection lasts ...
    CGridCore g(5, 3, 1, 1);
    // Keeping the selection carries the two cells of row 1 over into the next range, so one new
    // cell brings the total to three.
    g.Selection().SetSelectedRange(1, 1, 1, 2);
    g.Selection().KeepSelectionForNext(true);
    g.Selection().SetSelectedRange(3, 1, 3, 1);
    EXPECT_EQ(g.Selection().SelectedCells().size(), 3u);
    // ... and no longer once it is cleared, also by inserting, deleting and sorting.
    struct Case {
        const char* what;
        std::function<void(CGridCore&)> clear;
    } cases[] = {
        {"clear", [](CGridCore& x) { x.Selection().ClearSelection(); }},
        {"insert", [](CGridCore& x) { x.InsertRow("r", 4); }},
        {"delete", [](CGridCore& x) { x.DeleteRow(4); }},
        {"sort", [](CGridCore& x) { x.Sorting().SortTextItems(1, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh grid with a kept selection. Inserting and deleting use row
        // 4, which exists in five rows, so the operation really runs. Afterwards nothing is kept,
        // and the next range selects only its own cell.
        CGridCore x(5, 3, 1, 1);
        x.Selection().SetSelectedRange(1, 1, 1, 2);
        x.Selection().KeepSelectionForNext(true);
        c.clear(x);
        EXPECT_TRUE(x.Selection().PreviousSelection().empty());
        x.Selection().SetSelectedRange(3, 2, 3, 2);
        EXPECT_EQ(x.Selection().SelectedCells().size(), 1u);
        EXPECT_EQ(x.Cells().GetItemState(1, 1) & CELLSTATE_SELECTED, 0u);
    }
}

// ---------------------------------------------------------------------------
// Clipboard text
// ---------------------------------------------------------------------------

TEST(GridClipboard, CopyGivesTabAndLineSeparatedBytes) {
    CGridCore g(3, 3, 1, 1);
    g.SetItemText(1, 1, "a");
    g.SetItemText(1, 2, "not selected");
    g.Cells().SetItemState(1, 1, CELLSTATE_SELECTED);
    g.Cells().SetItemState(2, 2, CELLSTATE_SELECTED);
    // The copy covers the bounding rectangle of the selected cells, rows 1 to 2 by columns 1 to 2.
    // Cells go tab-separated within a row and rows are separated by '\n'. The unselected (1, 2)
    // adds nothing, the empty selected (2, 2) is expected as a single space, and the bytes end
    // with a NUL counted in the size.
    EXPECT_EQ(GridClipboardText::Copy(g), std::string("a\t\n\t \0", 6));
    CGridCore one(3, 3, 1, 1);
    one.SetItemText(2, 1, "x");
    one.Cells().SetItemState(2, 1, CELLSTATE_SELECTED);
    // A single cell gives its text and the NUL, with no separators.
    EXPECT_EQ(GridClipboardText::Copy(one), std::string("x\0", 2));
    CGridCore none(3, 3, 1, 1);
    // With no selected cell there is nothing to copy, and Copy returns no value at all rather than
    // an empty string.
    EXPECT_EQ(GridClipboardText::Copy(none), std::nullopt);
}

TEST(GridClipboard, PasteCases) {
    using Rows = std::vector<std::vector<std::string>>;
    // Each block is built with an explicit length, so a NUL inside it is part of the data. Commas
    // and tabs both separate fields, and a run of separators counts as one. Lines go down the rows
    // from the paste cell.
    struct Case {
        const char* what;
        std::string block;
        Rows texts; // rows 1..3, columns 1..3; every cell held "o" before
    } cases[] = {
        {"comma and tab",
         std::string("a,b\tc\0", 6),
         {{"a", "b", "c"}, {"o", "o", "o"}, {"o", "o", "o"}}},
        {"double tab leaves no empty cell",
         std::string("a\t\tb\0", 5),
         {{"a", "b", "o"}, {"o", "o", "o"}, {"o", "o", "o"}}},
        {"an empty line empties its cell",
         std::string("a\n\nb\0", 5),
         {{"a", "o", "o"}, {"", "o", "o"}, {"b", "o", "o"}}},
        {"blanks trimmed",
         std::string("  a  \0", 6),
         {{"a", "o", "o"}, {"o", "o", "o"}, {"o", "o", "o"}}},
        {"beyond the last column skipped",
         std::string("1,2,3,4\n5\0", 10),
         {{"1", "2", "3"}, {"5", "o", "o"}, {"o", "o", "o"}}},
        {"text after the NUL is not read",
         std::string("a\0b", 3),
         {{"a", "o", "o"}, {"o", "o", "o"}, {"o", "o", "o"}}},
        {"a block without a NUL is read within its size",
         std::string("p\tq"),
         {{"p", "q", "o"}, {"o", "o", "o"}, {"o", "o", "o"}}},
        {"an empty last line has no fields",
         std::string("a\n\0", 3),
         {{"a", "o", "o"}, {"o", "o", "o"}, {"o", "o", "o"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows 1 to 3 and columns 1 to 3 all hold "o", so any cell the paste leaves alone still
        // reads "o". (1, 1) is selected so the test can check that the paste clears it.
        RecordingGrid g(4, 4, 1, 1);
        for (int r = 1; r < 4; ++r)
            for (int col = 1; col < 4; ++col)
                g.SetItemText(r, col, "o");
        g.Cells().SetItemState(1, 1, CELLSTATE_SELECTED);
        ASSERT_TRUE(GridClipboardText::Paste(g, 1, 1, c.block));
        Rows got;
        for (int r = 1; r < 4; ++r) {
            got.emplace_back();
            for (int col = 1; col < 4; ++col)
                got.back().push_back(g.GetItemText(r, col));
        }
        EXPECT_EQ(got, c.texts);
        // Each written cell is announced, marked modified and left unselected.
        ASSERT_EQ(g.notes.size() % 2, 0u);
        // Written cells are announced in pairs, BEGIN_EDIT then END_EDIT, so the count is even.
        // The first note of each pair names the cell whose modified flag is then checked.
        for (size_t i = 0; i + 1 < g.notes.size(); i += 2) {
            EXPECT_EQ(g.notes[i].code, GRIDN_BEGIN_EDIT);
            EXPECT_EQ(g.notes[i + 1].code, GRIDN_END_EDIT);
            EXPECT_TRUE(g.Cells().GetModified(g.notes[i].row, g.notes[i].col));
        }
        EXPECT_EQ(g.Cells().GetItemState(1, 1) & CELLSTATE_SELECTED, 0u);
    }
}

TEST(GridClipboard, PasteSkipsReadOnlyCellsWhichKeepTheirPlace) {
    RecordingGrid g(3, 5, 1, 1);
    g.SetItemText(1, 2, "locked");
    g.Cells().SetItemState(1, 2, CELLSTATE_READONLY);
    // The read-only (1, 2) consumes the field "b" rather than passing it on, so "c" still lands in
    // column 3.
    ASSERT_TRUE(GridClipboardText::Paste(g, 1, 1, std::string("a\tb\tc\0", 6)));
    EXPECT_EQ(g.GetItemText(1, 1), "a");
    EXPECT_EQ(g.GetItemText(1, 2), "locked");
    EXPECT_EQ(g.GetItemText(1, 3), "c");
    EXPECT_FALSE(g.Cells().GetModified(1, 2));
    for (const auto& n : g.notes)
        EXPECT_NE(n.col, 2);
    // A read-only or missing first cell refuses the whole paste.
    EXPECT_FALSE(GridClipboardText::Paste(g, 1, 2, std::string("z\0", 2)));
    // Row 3 is past the last of three rows, so the first cell is missing and the paste is refused.
    // A grid switched to read-only refuses it too, and (1, 1) keeps "a".
    EXPECT_FALSE(GridClipboardText::Paste(g, 3, 1, std::string("z\0", 2)));
    g.SetEditable(false);
    EXPECT_FALSE(GridClipboardText::Paste(g, 1, 1, std::string("z\0", 2)));
    EXPECT_EQ(g.GetItemText(1, 1), "a");
}

TEST(GridClipboard, CutEmptiesTheEditableSelectedCells) {
    RecordingGrid g(3, 3, 1, 1);
    g.SetItemText(1, 1, "a");
    g.SetItemText(1, 2, "b");
    g.Cells().SetItemState(1, 1, CELLSTATE_SELECTED);
    g.Cells().SetItemState(1, 2, CELLSTATE_SELECTED | CELLSTATE_READONLY);
    // Only the editable selected cell is emptied, with the usual BEGIN/END pair. In a read-only
    // grid Cut returns false and changes nothing.
    EXPECT_TRUE(GridClipboardText::Cut(g));
    EXPECT_EQ(g.GetItemText(1, 1), "");
    EXPECT_EQ(g.GetItemText(1, 2), "b");
    EXPECT_THAT(g.notes, ElementsAre(RecordingGrid::Note{GRIDN_BEGIN_EDIT, 1, 1},
                                     RecordingGrid::Note{GRIDN_END_EDIT, 1, 1}));
    g.SetEditable(false);
    EXPECT_FALSE(GridClipboardText::Cut(g));
    EXPECT_EQ(g.GetItemText(1, 2), "b");
}

// ---------------------------------------------------------------------------
// Geometry and scrolling
// ---------------------------------------------------------------------------

// 1 fixed row of 20, rows of 20; 1 fixed column of 40, columns of 30.
void Shape(CGridCore& g, int clientW, int clientH) {
    // The client size is set before the sizes, and the scroll bars are reset last so that the
    // scroll values the tests read are worked out from this shape.
    g.View().SetClientSize(clientW, clientH);
    for (int r = 0; r < g.GetRowCount(); ++r)
        g.Sizes().SetRowHeight(r, 20);
    g.Sizes().SetColumnWidth(0, 40);
    for (int c = 1; c < g.GetColumnCount(); ++c)
        g.Sizes().SetColumnWidth(c, 30);
    g.View().ResetScrollBars();
}

TEST(GridGeometry, OriginsRectanglesAndTheCellUnderAPoint) {
    // Cell (2, 3) starts at x 40 + 2 * 30 = 100 and y 20 + 20 = 40. Rectangles include their right
    // and bottom pixels, so it ends at 129 and 59.
    CGridCore g(10, 8, 1, 1);
    Shape(g, 200, 100);
    GridRect r;
    ASSERT_TRUE(g.View().GetCellRect(2, 3, &r));
    EXPECT_EQ(r, (GridRect{100, 40, 129, 59}));
    ASSERT_TRUE(g.View().GetCellRect(0, 0, &r));
    EXPECT_EQ(r, (GridRect{0, 0, 39, 19}));
    // Scrolled by 10 pixels: the first non-fixed column is partly hidden,
    // so the top-left scrolled column is the second.
    g.View().SetScrollPos32(sb::kHorz, 10);
    // Column 2 is drawn right after the fixed column, at x 40 rather than 90. The view therefore
    // starts at whole columns from the top-left scrolled cell, and column 1 has no rectangle.
    EXPECT_EQ(g.View().GetTopLeftScrolledCell(), CellId(1, 2));
    EXPECT_FALSE(g.View().GetCellRect(2, 1, &r));
    ASSERT_TRUE(g.View().GetCellRect(2, 2, &r));
    EXPECT_EQ(r.left, 40);
    // Fixed cells stay where they are.
    ASSERT_TRUE(g.View().GetCellRect(0, 0, &r));
    EXPECT_EQ(r.left, 0);
    struct Hit {
        GridPoint p;
        bool includeFixed;
        CellId cell;
    } hits[] = {
        {{5, 5}, true, {0, 0}},    {{5, 5}, false, {-1, -1}}, {{45, 5}, true, {0, 2}},
        {{45, 25}, false, {1, 2}}, {{39, 39}, true, {1, 0}},  {{-1, 5}, true, {0, -1}},
        {{195, 95}, true, {4, 7}}, {{400, 5}, true, {0, -1}},
    };
    // For (195, 95), column 2 takes x 40 to 69, so column 7 covers 190 to 219; row 4 covers y 80
    // to 99, giving (4, 7). Points left of the grid or past its right edge give column -1 but
    // still a row. Fixed cells count only when includeFixed is set.
    for (const Hit& h : hits) {
        SCOPED_TRACE(std::to_string(h.p.x) + "," + std::to_string(h.p.y));
        EXPECT_EQ(g.View().GetCellFromPoint(h.p, h.includeFixed), h.cell);
    }
    // Rows 1 to 2 span y 20 to 59. With the view scrolled, columns 2 to 3 span x 40 to 99.
    ASSERT_TRUE(g.View().GetRangeRect(CellRange(1, 2, 2, 3), &r));
    EXPECT_EQ(r, (GridRect{40, 20, 99, 59}));
}

TEST(GridGeometry, ResizeBordersOnlyInTheHeadings) {
    // Row 2 spans y 40 to 59. A point near its bottom or top edge counts as a border only inside
    // the fixed column, and a column border only inside the heading row.
    CGridCore g(6, 6, 1, 1);
    Shape(g, 300, 200);
    // Row 2 spans y 40..59: its last pixel row is on its border.
    EXPECT_TRUE(g.View().IsOnRowResizeBorder({10, 59}));
    EXPECT_FALSE(g.View().IsOnRowResizeBorder({60, 59}));
    EXPECT_TRUE(g.View().IsOnRowResizeBorder({10, 41})); // top border of row 2
    EXPECT_FALSE(g.View().IsOnRowResizeBorder({10, 50}));
    EXPECT_FALSE(g.View().IsOnRowResizeBorder({10, 1})); // row 0 has no top border
    EXPECT_TRUE(g.View().IsOnColumnResizeBorder({69, 5}));
    EXPECT_FALSE(g.View().IsOnColumnResizeBorder({69, 25}));
    EXPECT_FALSE(g.View().IsOnColumnResizeBorder({1, 5})); // column 0 has no left border
}

TEST(GridGeometry, ScrollRangesVisibleRangesAndVisibility) {
    // Four rows of 20 and widths 40 + 30 + 30 fit in 200 by 200, so neither bar scrolls.
    CGridCore g(4, 3, 1, 1);
    Shape(g, 200, 200);
    EXPECT_EQ(g.View().GetScrollMax(sb::kVert), 0); // all rows fit
    EXPECT_EQ(g.View().GetScrollMax(sb::kHorz), 0);
    // Eleven non-fixed rows of 20 make 220 pixels. The maximum is 219, the page is 200 less the
    // fixed row, 180, and the limit is 220 - 180 = 40. Position 1000 is clamped to 40.
    g.SetRowCount(12);
    for (int r = 0; r < 12; ++r)
        g.Sizes().SetRowHeight(r, 20);
    g.View().ResetScrollBars();
    EXPECT_EQ(g.View().GetScrollMax(sb::kVert), 11 * 20 - 1);
    EXPECT_EQ(g.View().GetScrollPage(sb::kVert), 180);
    EXPECT_EQ(g.View().GetScrollLimit(sb::kVert), 220 - 180);
    g.View().SetScrollPos32(sb::kVert, 1000);
    EXPECT_EQ(g.View().GetScrollPos32(sb::kVert), 40);
    // Scrolled by 40, rows 1 and 2 are out of view. Rows 3 to 11 are nine rows, 180 pixels, which
    // is exactly the page, so they are also fully visible.
    EXPECT_EQ(g.View().GetVisibleScrolledRange(), CellRange(3, 1, 11, 2));
    EXPECT_EQ(g.View().GetFullyVisibleScrolledRange(), CellRange(3, 1, 11, 2));
    // No non-fixed rows: the ranges stay as they were.
    CGridCore headings(2, 3, 2, 1);
    Shape(headings, 50, 20);
    EXPECT_EQ(headings.View().GetScrollMax(sb::kHorz), 0);
    headings.Sizes().SetColumnWidth(2, 500);
    headings.View().ResetScrollBars();
    EXPECT_EQ(headings.View().GetScrollMax(sb::kHorz), 0);

    // One column wider than the view can still be scrolled to its end.
    CGridCore wide(7, 2, 1, 1);
    // The page is 300 - 40 = 260 against a 262-wide column, so the maximum is 261 and the limit 2.
    // Six rows of 20 are more than the 80 pixels below the heading, so the vertical maximum is
    // 119.
    Shape(wide, 300, 100);
    wide.Sizes().SetColumnWidth(1, 262);
    wide.View().ResetScrollBars();
    EXPECT_EQ(wide.View().GetScrollMax(sb::kHorz), 262 - 1);
    EXPECT_EQ(wide.View().GetScrollLimit(sb::kHorz), 262 - 260);
    EXPECT_EQ(wide.View().GetScrollMax(sb::kVert), 6 * 20 - 1);

    // A column whose left edge lies on the client's right edge is not
    // visible; one pixel further in, it is.
    CGridCore v(3, 5, 1, 1);
    Shape(v, 100, 100); // column 3 starts at 40 + 30 + 30 = 100
    // Column 3 starts at x 100, the client's width, so it is not visible. At a width of 101 it is.
    EXPECT_FALSE(v.View().IsCellVisible(1, 3));
    v.View().SetClientSize(101, 100);
    EXPECT_TRUE(v.View().IsCellVisible(1, 3));
    EXPECT_TRUE(v.View().IsCellVisible(0, 0));
    // With no window the grid sees no cell as visible and invalidates nothing. With redraw turned
    // off, the shaped grid invalidates nothing either.
    CGridCore noWindow(3, 3, 1, 1);
    EXPECT_FALSE(noWindow.View().IsCellVisible(1, 1));
    EXPECT_FALSE(noWindow.View().InvalidateCell({1, 1}));
    v.SetRedraw(false);
    EXPECT_FALSE(v.View().InvalidateCell({1, 1}));
}

TEST(GridGeometry, LineAndPageScrollsAndEnsureVisible) {
    RecordingGrid g(20, 10, 1, 1);
    // (160 - 40) / 30 gives four columns and (120 - 20) / 20 gives five rows.
    Shape(g, 160, 120); // 4 columns and 5 rows of cells show
    g.View().OnScroll(sb::kHorz, sb::kLineDown);
    // A line step is one column width, 30; a page step is the page height, 100. Bottom goes to the
    // scroll limit and top back to 0.
    EXPECT_EQ(g.View().GetScrollPos32(sb::kHorz), 30);
    g.View().OnScroll(sb::kHorz, sb::kLineUp);
    EXPECT_EQ(g.View().GetScrollPos32(sb::kHorz), 0);
    g.View().OnScroll(sb::kVert, sb::kPageDown);
    EXPECT_EQ(g.View().GetScrollPos32(sb::kVert), 100);
    g.View().OnScroll(sb::kVert, sb::kBottom);
    EXPECT_EQ(g.View().GetScrollPos32(sb::kVert), g.View().GetScrollLimit(sb::kVert));
    g.View().OnScroll(sb::kVert, sb::kTop);
    EXPECT_EQ(g.View().GetScrollPos32(sb::kVert), 0);
    // A cell in view sends no scroll request; one out of view scrolls it in.
    g.ClearRecords();
    // (2, 2) is already in view, so no scroll starts. (12, 8) is not; after the scroll it lies
    // fully inside the visible range.
    g.View().EnsureVisible(2, 2);
    EXPECT_EQ(g.scrolls, 0);
    g.View().EnsureVisible(12, 8);
    EXPECT_GT(g.scrolls, 0);
    EXPECT_TRUE(g.View().GetFullyVisibleScrolledRange().InRange({12, 8}));
}

// ---------------------------------------------------------------------------
// Sizes and fitting
// ---------------------------------------------------------------------------

TEST(GridSizes, SettersRefuseBadIndicesAndSizes) {
    CGridCore g(7, 2, 1, 1);
    EXPECT_TRUE(g.Sizes().SetColumnWidth(1, 262));
    EXPECT_EQ(g.Sizes().GetColumnWidth(1), 262);
    // Column 2 does not exist in two columns and a negative width is refused, with the 262 kept.
    // Getters give -1 for a bad index, and row 7 of seven rows cannot be set.
    EXPECT_FALSE(g.Sizes().SetColumnWidth(2, 10));
    EXPECT_FALSE(g.Sizes().SetColumnWidth(1, -1));
    EXPECT_EQ(g.Sizes().GetColumnWidth(1), 262);
    EXPECT_EQ(g.Sizes().GetRowHeight(-1), -1);
    EXPECT_EQ(g.Sizes().GetColumnWidth(2), -1);
    EXPECT_FALSE(g.Sizes().SetRowHeight(7, 5));
}

TEST(GridSizes, FittingSpreadsTheDifferenceAndNeverGoesBelowZero) {
    // The expected sizes keep the total: 34 + 33 + 33 = 100 and 6 + 7 + 7 = 20. A size that would
    // drop below zero stops at 0 and the others make up the rest, so 0 + 20 + 20 = 40 and 0 + 0 +
    // 10 = 10.
    struct Case {
        std::vector<int> sizes;
        int total;
        std::vector<int> fitted;
    } cases[] = {
        {{10, 10, 10}, 100, {34, 33, 33}}, {{10, 10, 10}, 20, {6, 7, 7}},
        {{10, 10, 10}, 30, {10, 10, 10}},  {{1, 30, 30}, 40, {0, 20, 20}},
        {{0, 0, 50}, 10, {0, 0, 10}},      {{5, 5}, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.sizes) + " to " + std::to_string(c.total));
        const std::vector<int> got = CGridSizes::FitSizes(c.sizes, c.total);
        EXPECT_EQ(got, c.fitted);
    }
    CGridCore g(3, 3);
    g.View().SetClientSize(40, 5);
    g.Sizes().SetColumnWidth(0, 1);
    g.Sizes().SetColumnWidth(1, 30);
    g.Sizes().SetColumnWidth(2, 30);
    // The same fit on a grid: widths 1, 30 and 30 in a client 40 wide become 0, 20 and 20. The
    // three row heights stay non-negative and total the client's height of 5.
    g.Sizes().ExpandToFit();
    EXPECT_THAT(Widths(g), ElementsAre(0, 20, 20));
    for (int r = 0; r < 3; ++r)
        EXPECT_GE(g.Sizes().GetRowHeight(r), 0);
    EXPECT_EQ(g.Sizes().GetVirtualHeight(), 5);
}

TEST(GridSizes, TheFontGivesTheMarginAndTheDefaultsButNotTheSizesOfExistingRows) {
    CGridCore g(3, 3);
    const int before = g.Sizes().GetRowHeight(1);
    GridFont big;
    big.face = "Arial";
    big.height = 32;
    big.weight = 400;
    // The new font changes the margin and the default row height, the font's height plus a margin
    // on each side. Existing rows keep their heights, and only rows added later use the new
    // default.
    g.ApplyFont(big);
    EXPECT_EQ(g.Sizes().GetRowHeight(1), before);
    EXPECT_EQ(g.Cells().GetItemFont(2, 2), big);
    EXPECT_EQ(g.Sizes().GetDefaultRowHeight(), 32 + 2 * g.Sizes().GetMargin());
    EXPECT_GT(g.Sizes().GetMargin(), 0);
    g.SetRowCount(4);
    EXPECT_EQ(g.Sizes().GetRowHeight(3), g.Sizes().GetDefaultRowHeight());
}

TEST(GridSizes, HeadingsMeasureBoldAndACellWithoutAnImageAddsNothingForIt) {
    // Measures every text as 10 units a character, 20 high, and keeps the weights asked for.
    class MeasuringWindow : public CGridWindow {
    public:
        using CGridWindow::CGridWindow;
        // Mutable because MeasureText is const; it records the font weight of each measurement in
        // order.
        mutable std::vector<int> weights;

        GridSize MeasureText(const std::string& text, const GridFont& font) const override {
            weights.push_back(font.weight);
            return {10 * static_cast<int>(text.size()), 20};
        }
    };
    class MeasuringGrid : public CGridCore {
    public:
        // The window member is built after the CGridCore base and before this body runs, so its
        // address is ready to hand over here.
        MeasuringGrid() : CGridCore(3, 3, 1, 1) { SetWindow(&window); }
        MeasuringWindow window{*this};
    };
    MeasuringGrid g;
    GridFont normal;
    normal.face = "Arial";
    normal.height = 16;
    normal.weight = 400;
    g.ApplyFont(normal);
    const int m = g.Sizes().GetMargin();
    struct Case {
        int row, col;
        int weight;
    } cases[] = {{0, 1, 600}, {1, 0, 600}, {2, 2, 400}};
    // Heading cells, in row 0 or column 0, are measured bold at weight 600 and other cells at
    // their own weight, 400. The expected extent is four characters of 10, plus four margins
    // across, by 20 plus two margins down. The cell's stored font stays at 400 either way.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
        g.SetItemText(c.row, c.col, "abcd");
        g.window.weights.clear();
        EXPECT_EQ(g.GetCellExtent(c.row, c.col), (GridSize{40 + 4 * m, 20 + 2 * m}));
        EXPECT_THAT(g.window.weights, ElementsAre(c.weight));
        EXPECT_EQ(g.Cells().GetItemFont(c.row, c.col).weight, 400); // the cell's own font stays
    }
}

// ---------------------------------------------------------------------------
// The keyboard
// ---------------------------------------------------------------------------

TEST(GridKeys, TheFocusWalksAndWraps) {
    // Seven rows by three columns with one fixed of each, so the focus moves within rows 1 to 6
    // and columns 1 to 2. A 300 by 300 client shows every cell, which is why page down lands on
    // row 6.
    struct Case {
        const char* what;
        CellId from;
        int key;
        bool shift;
        CellId to;
    } cases[] = {
        {"down on the last row wraps to row 1", {6, 1}, vk::kDown, false, {1, 1}},
        {"up on the first row wraps to the last", {1, 2}, vk::kUp, false, {6, 2}},
        {"right", {2, 1}, vk::kRight, false, {2, 2}},
        {"right on the last column stays", {2, 2}, vk::kRight, false, {2, 2}},
        {"left stops at the headings", {2, 1}, vk::kLeft, false, {2, 1}},
        {"tab", {3, 1}, vk::kTab, false, {3, 2}},
        {"tab at the end of a row", {3, 2}, vk::kTab, false, {4, 1}},
        {"tab at the last cell wraps to row 1", {6, 2}, vk::kTab, false, {1, 1}},
        {"shift tab at a row's start", {3, 1}, vk::kTab, true, {2, 2}},
        {"shift tab at the first cell stays", {1, 1}, vk::kTab, true, {1, 1}},
        {"page up at the top", {3, 2}, vk::kPrior, false, {1, 2}},
        {"page down with everything in view", {3, 2}, vk::kNext, false, {6, 2}},
        {"home", {5, 1}, vk::kHome, false, {1, 1}},
        {"end", {2, 1}, vk::kEnd, false, {6, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingGrid g(7, 3, 1, 1);
        Shape(g, 300, 300);
        g.Selection().SetFocusCell(c.from);
        g.ClearRecords();
        // The second argument is false in every case; only shift varies.
        g.OnKeyDown(c.key, false, c.shift);
        EXPECT_EQ(g.Selection().GetFocusCell(), c.to);
        // Whenever the focus moves, the new cell is the only one selected.
        if (c.to != c.from) {
            EXPECT_NE(g.Cells().GetItemState(c.to.row, c.to.col) & CELLSTATE_SELECTED, 0u);
            EXPECT_EQ(g.Selection().SelectedCells().size(), 1u);
        }
    }
}

TEST(GridKeys, TabAtTheLastCellScrollsBackToTheLeft) {
    RecordingGrid g(30, 12, 1, 1);
    // The focus starts at the last cell with the view scrolled right to show it. Tab wraps to (1,
    // 1) and the view scrolls back to 0, bringing that cell fully into view.
    Shape(g, 160, 120);
    g.Selection().SetFocusCellAt(29, 11);
    g.View().EnsureVisible(29, 11);
    ASSERT_GT(g.View().GetScrollPos32(sb::kHorz), 0);
    g.OnKeyDown(vk::kTab, false, false);
    EXPECT_EQ(g.Selection().GetFocusCell(), CellId(1, 1));
    EXPECT_EQ(g.View().GetScrollPos32(sb::kHorz), 0);
    EXPECT_TRUE(g.View().GetFullyVisibleScrolledRange().InRange({1, 1}));
}

TEST(GridKeys, DeleteEmptiesAnEditableFocusCellOnly) {
    RecordingGrid g(3, 3, 1, 1);
    // The Delete key empties (1, 1) even in a read-only grid, because the cell itself is not
    // read-only. It sends GRIDN_TEXT_DELETED instead of a BEGIN/END pair; the read-only cell stays
    // and nothing is sent.
    g.SetEditable(false); // the Delete key looks at the cell alone
    g.SetItemText(1, 1, "name");
    g.SetItemText(2, 1, "locked");
    g.Cells().SetItemState(2, 1, CELLSTATE_READONLY);
    g.Selection().SetFocusCellAt(1, 1);
    g.ClearRecords();
    g.OnKeyDown(vk::kDelete, false, false);
    EXPECT_EQ(g.GetItemText(1, 1), "");
    EXPECT_TRUE(g.Cells().GetModified(1, 1));
    EXPECT_THAT(g.notes, ElementsAre(RecordingGrid::Note{GRIDN_TEXT_DELETED, 1, 1}));
    g.Selection().SetFocusCellAt(2, 1);
    g.ClearRecords();
    g.OnKeyDown(vk::kDelete, false, false);
    EXPECT_EQ(g.GetItemText(2, 1), "locked");
    EXPECT_TRUE(g.notes.empty());
    // Without a focus cell, keys do nothing.
    g.Selection().SetFocusCellAt(-1, -1);
    g.ClearRecords();
    g.OnKeyDown(vk::kDown, false, false);
    EXPECT_EQ(g.Selection().GetFocusCell(), CellId());
    EXPECT_TRUE(g.notes.empty());
}

// ---------------------------------------------------------------------------
// Printing
// ---------------------------------------------------------------------------

TEST(GridPrintLayout, RowsArePaginatedWithoutBlankPages) {
    // With pages of 95, four rows of 20 (80) fit and a fifth (100) does not. 50 + 45 = 95 fills a
    // page exactly. A row taller than a page gets a page of its own, even as the first row, and
    // with no room at all each row takes a page.
    struct Case {
        const char* what;
        std::vector<int> heights;
        int pageRowHeight;
        std::vector<int> pages;
    } cases[] = {
        {"ten rows of 20 on pages of 95",
         std::vector<int>(10, 20),
         95,
         {1, 1, 1, 1, 2, 2, 2, 2, 3, 3}},
        {"exactly full", {50, 45, 10}, 95, {1, 1, 2}},
        {"a tall row gets a page of its own", {20, 200, 20}, 95, {1, 2, 3}},
        {"a tall first row leaves no blank page", {200, 20}, 95, {1, 2}},
        {"a page with no room", {20, 20}, 0, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PaginateRows(c.heights, c.pageRowHeight), c.pages);
    }
    CGridCore g(11, 2, 1, 1);
    for (int r = 0; r < 11; ++r)
        g.Sizes().SetRowHeight(r, 20);
    // Only the ten non-fixed rows are laid out, four to a page of 95, so page 2 holds rows 5 to 8,
    // page 3 rows 9 to 10, and page 4 is empty.
    EXPECT_THAT(RowsOnPrintPage(g, 2, 95), ElementsAre(5, 6, 7, 8));
    EXPECT_THAT(RowsOnPrintPage(g, 3, 95), ElementsAre(9, 10));
    EXPECT_TRUE(RowsOnPrintPage(g, 4, 95).empty());
}

TEST(GridPrintLayout, ThePageKeepsThePapersProportions) {
    CGridCore g(11, 2, 1, 1);
    for (int r = 0; r < 11; ++r)
        g.Sizes().SetRowHeight(r, 20);
    g.Sizes().SetColumnWidth(0, 60);
    g.Sizes().SetColumnWidth(1, 200);
    // W = 260 + 8 x 5 = 300; H = 300 x 1100 / 1500 = 220; U = 220 - 20 - 6 x 10 = 140.
    const GridPrintLayout l = LayoutPrint(g, 5, 10, 1500, 1100);
    EXPECT_EQ(l.pageWidth, 300);
    EXPECT_EQ(l.pageHeight, 220);
    EXPECT_EQ(l.pageRowHeight, 140);
    EXPECT_EQ(l.pages, 2); // 7 rows, then 3
    // When every row is fixed there are no rows to print, so there are no pages.
    CGridCore headingsOnly(2, 2, 2, 0);
    EXPECT_EQ(LayoutPrint(headingsOnly, 5, 10, 1500, 1100).pages, 0);
}

// ---------------------------------------------------------------------------
// Text files
// ---------------------------------------------------------------------------

class GridFileTest : public ::testing::Test {
protected:
    // The path carries the test's name so tests do not share a file, and TearDown removes it. Read
    // and Write use binary mode so the CRLF line ends are compared byte for byte.
    void SetUp() override {
        path = ::testing::TempDir() + "grid_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".csv";
    }
    void TearDown() override { std::remove(path.c_str()); }
    std::string Read() const {
        std::ifstream f(path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    void Write(const std::string& bytes) const {
        std::ofstream f(path, std::ios::binary);
        f << bytes;
    }
    std::string path;
};

TEST_F(GridFileTest, SaveAndLoadRoundTripWithALongRow) {
    CGridCore g(3, 2, 1, 1);
    g.SetItemText(0, 0, "No.");
    g.SetItemText(0, 1, "Name");
    g.SetItemText(1, 0, "1");
    g.SetItemText(1, 1, std::string(3000, 'n')); // far longer than 1023 characters
    g.SetItemText(2, 0, "2");
    g.SetItemText(2, 1, "中文");
    std::string why;
    ASSERT_TRUE(WriteGridTextFile(g, path, why)) << why;
    // Fields are joined by commas and every line, the last included, ends with CRLF. The UTF-8
    // text is written unchanged.
    EXPECT_EQ(Read(), "No.,Name\r\n1," + std::string(3000, 'n') + "\r\n2,中文\r\n");
    CGridCore loaded;
    ASSERT_EQ(ReadGridTextFile(loaded, path), GridFileResult::Ok);
    EXPECT_EQ(Texts(loaded), Texts(g));
    // A loaded grid has no fixed rows or columns. Each cell gets the centred, single-line format.
    EXPECT_EQ(loaded.GetFixedRowCount(), 0);
    EXPECT_EQ(loaded.GetFixedColumnCount(), 0);
    EXPECT_EQ(loaded.Cells().GetItemFormat(1, 1), dt::kCenter | dt::kVCenter | dt::kSingleLine);
}

TEST_F(GridFileTest, LinesAndFields) {
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::vector<std::string>> texts;
    } cases[] = {
        {"a comma in a text splits it", "a,b\r\nx,y,z\r\n", {{"a", "b"}, {"x", "y"}}},
        {"two commas give an empty field", "a,,c\n", {{"a", "", "c"}}},
        {"a trailing comma before the line end", "a,b,\n1,2,\n", {{"a", "b", ""}, {"1", "2", ""}}},
        {"a trailing comma at the end of the file", "a,b\n1,", {{"a", "b"}, {"1", ""}}},
        {"an empty line is one empty field", "a,b\n\n1,2\n", {{"a", "b"}, {"", ""}, {"1", "2"}}},
        {"lines without CR", "h\nv\n", {{"h"}, {"v"}}},
        {"no line end at the end", "h\nv", {{"h"}, {"v"}}},
        {"an empty file", "", {}},
    };
    // Reading into a 2 by 2 grid replaces its shape with the file's: an empty file leaves no rows.
    // An empty line becomes one empty field, here padded to the two columns of the other rows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c.file);
        CGridCore g(2, 2);
        ASSERT_EQ(ReadGridTextFile(g, path), GridFileResult::Ok);
        EXPECT_EQ(Texts(g), c.texts);
    }
    // A trailing CR is dropped either way. With the flag set, a trailing comma gives an empty last
    // field; without it there is none.
    EXPECT_THAT(SplitCsvLine("a,b,\r", false), ElementsAre("a", "b"));
    EXPECT_THAT(SplitCsvLine("a,b,\r", true), ElementsAre("a", "b", ""));
}

TEST_F(GridFileTest, AFileThatCannotBeOpened) {
    CGridCore g(2, 2);
    g.SetItemText(1, 1, "kept");
    std::string why;
    // The message is the path, a colon, and the missing folder. Reading the same path fails to
    // open and leaves the grid's text alone.
    EXPECT_FALSE(WriteGridTextFile(g, ::testing::TempDir() + "no/such/folder/x.csv", why));
    EXPECT_EQ(why, ::testing::TempDir() + "no/such/folder/x.csv: The folder " +
                       ::testing::TempDir() + "no/such/folder does not exist");
    EXPECT_EQ(ReadGridTextFile(g, ::testing::TempDir() + "no/such/folder/x.csv"),
              GridFileResult::OpenFailed);
    EXPECT_EQ(g.GetItemText(1, 1), "kept");
    // With no columns nothing is written. With no rows but three columns, one line of two commas
    // is written.
    CGridCore noColumns(3, 0);
    ASSERT_TRUE(WriteGridTextFile(noColumns, path, why)) << why;
    EXPECT_EQ(Read(), "");
    CGridCore noRows(0, 3);
    ASSERT_TRUE(WriteGridTextFile(noRows, path, why)) << why;
    EXPECT_EQ(Read(), ",,\r\n");
}

// The file is replaced whole or not at all: a write that fails on the way
// (the disk full) says why and leaves the old file as it was.
TEST_F(GridFileTest, AWriteThatFailsOnTheWayKeepsTheOldFile) {
    Write("old,file\r\n");
    CGridCore g(2, 2);
    g.SetItemText(1, 1, std::string(5000, 'n'));
    std::string why;
    {
        // While this object lives, the write step fails with ENOSPC. The block ends it before the
        // file is read back, which shows the old content untouched.
        const FileWriteFault full(WriteStep::Write, ENOSPC);
        EXPECT_FALSE(WriteGridTextFile(g, path, why));
    }
    EXPECT_EQ(why, path + ": No space left on device");
    EXPECT_EQ(Read(), "old,file\r\n");
}

// A FIFO, a folder or a device is neither read nor written: refused at once,
// the grid kept.
TEST_F(GridFileTest, WhatIsNoFileIsRefusedAtOnce) {
    // Opening a FIFO for reading would block until a writer appears, so ExpectNoWait checks that
    // each refusal comes at once. The write side runs with FifoSide::Writer, the missing file is
    // skipped because writing creates it, and each refusal must give a reason.
    UnusualPaths unusual("grid.csv");
    CGridCore g(2, 2);
    g.SetItemText(1, 1, "kept");
    for (const UnusualPath& p : unusual.All()) {
        SCOPED_TRACE(p.what);
        ExpectNoWait(p,
                     [&] { EXPECT_EQ(ReadGridTextFile(g, p.path), GridFileResult::OpenFailed); });
        EXPECT_EQ(g.GetItemText(1, 1), "kept");
        if (p.what == "a missing file") continue; // written as a new file
        std::string why;
        ExpectNoWait(
            p, [&] { EXPECT_FALSE(WriteGridTextFile(g, p.path, why)); }, FifoSide::Writer);
        EXPECT_FALSE(why.empty());
    }
}

} // namespace
