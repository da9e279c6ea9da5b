// The list with a colour per cell: the last record of a cell counts, rows
// take a record per column, deleting rows keeps every colour on its row.
#include "controls/ColorListCtrl.h"

#include <QApplication>
#include <QHeaderView>

#include <gtest/gtest.h>

namespace {

const QColor kColorListCtrlRed(255, 0, 0);
const QColor kColorListCtrlBlue(0, 0, 255);
const QColor kYellow(255, 255, 0);
const QColor kColorListCtrlGrey(128, 128, 128);

// Three 90-pixel columns and five rows, "row 0" to "row 4"; a row colour therefore adds three
// records, one per column.
class ColorListCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        list.resize(320, 240);
        for (int c = 0; c < 3; ++c)
            list.InsertColumn(c, QStringLiteral("C%1").arg(c), LVCFMT_LEFT, 90);
        for (int r = 0; r < 5; ++r)
            list.InsertItem(r, QStringLiteral("row %1").arg(r));
    }
    // Paints the shown list and samples a point 60 pixels right of and 2 below the cell's
    // top-left, inside its 90-pixel column, mapped from viewport to list coordinates.
    QColor Background(int row, int column) {
        list.show();
        QApplication::processEvents();
        const QImage picture = list.grab().toImage();
        const QRect cell = list.GetSubItemRect(row, column);
        return picture.pixelColor(list.viewport()->mapTo(&list, cell.topLeft() + QPoint(60, 2)));
    }

    CColorListCtrl list;
};

TEST_F(ColorListCtrlTest, TheLastRecordOfACellCounts) {
    const QPalette pal = QApplication::palette();
    EXPECT_EQ(list.ColoursOf(0, 0).text, pal.color(QPalette::Text));
    EXPECT_EQ(list.ColoursOf(0, 0).background, pal.color(QPalette::Base));
    list.SetItemColor(1, 2, kColorListCtrlRed, kYellow);
    // Both records of cell (1, 2) stay and the later one decides its colours; SetRowColor then
    // adds three more, making five.
    list.SetItemColor(1, 2, kColorListCtrlBlue, kColorListCtrlGrey);
    EXPECT_EQ(list.Records().size(), 2u); // earlier records stay
    EXPECT_EQ(list.ColoursOf(1, 2).text, kColorListCtrlBlue);
    EXPECT_EQ(list.ColoursOf(1, 2).background, kColorListCtrlGrey);
    EXPECT_EQ(Background(1, 2), kColorListCtrlGrey);
    list.SetRowColor(3, kColorListCtrlRed, kYellow);
    EXPECT_EQ(list.Records().size(), 5u);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(list.ColoursOf(3, c).background, kYellow);
    EXPECT_EQ(Background(3, 1), kYellow);
    // After ClearColors each cell falls back to the palette's Base background.
    list.ClearColors();
    EXPECT_EQ(list.ColoursOf(3, 1).background, pal.color(QPalette::Base));
}

TEST_F(ColorListCtrlTest, DeletingARowKeepsTheOtherRowsColours) {
    list.SetRowColor(1, kColorListCtrlRed, kYellow);
    list.SetRowColor(2, kColorListCtrlBlue, kColorListCtrlGrey);
    list.SetRowColor(3, kColorListCtrlRed, kColorListCtrlBlue);
    // Row 9 does not exist, so the call fails and the nine records of the three coloured rows
    // stay.
    EXPECT_FALSE(list.DeleteItem(9));
    EXPECT_EQ(list.Records().size(), 9u);
    ASSERT_TRUE(list.DeleteItem(2));
    // Row 2's records are gone; the row below moved up with its colours.
    EXPECT_EQ(list.GetItemText(2, 0), QStringLiteral("row 3"));
    EXPECT_EQ(list.ColoursOf(2, 0).background, kColorListCtrlBlue);
    // Row 1 is untouched; the row now at 3 came from row 4, which had no records, so it shows the
    // palette's Base.
    EXPECT_EQ(list.ColoursOf(1, 0).background, kYellow);
    EXPECT_EQ(list.ColoursOf(3, 0).background, QApplication::palette().color(QPalette::Base));
    EXPECT_EQ(Background(2, 0), kColorListCtrlBlue);
    // Deleting all rows drops every record.
    list.DeleteAllItems();
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_TRUE(list.Records().empty());
}

TEST_F(ColorListCtrlTest, ColumnWidthsAreFixed) {
    EXPECT_EQ(list.horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
}

} // namespace
