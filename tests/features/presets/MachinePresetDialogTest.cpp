// The machine-preset dialog in the program, against the simulated device:
// its texts in each mode and language, its grid as drawn, a preset loaded by
// a double click and by the grid's menu with the frames the device takes,
// the name checks of a save, a preset stored under a new name, and deleting
// with the Delete key (a No puts the name back).
#include "controls/grid/GridCtrl.h"
#include "features/presets/MachinePresetDialog.h"
#include "tests/app/PresetTestSupport.h"
#include "tests/app/ViewSeam.h"
#include "tests/link/SessionSeam.h"

#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>

#include <gmock/gmock.h>

#include <functional>

namespace {

using ::testing::ElementsAre;

// Reads the program's copy of stored preset n and turns its first 16 bytes into text, holding
// g_DeviceLock so the read matches how the other tests touch the program's preset data.
std::string MachinePresetDialogStoredName(int n) {
    DeviceLockGuard lock(g_DeviceLock);
    return FieldToString(StoredPreset(n), 16);
}

// Reads the same 16-byte name field from a block taken from the simulated device. No lock is
// needed because the caller already holds its own copy of the bytes.
std::string MachinePresetDialogDeviceName(const std::vector<uint8_t>& block) {
    return FieldToString(block.data(), 16);
}

class MachinePresetDialogTest : public PresetTest {
protected:
    // Drops any menu chooser that MenuCommand or a test installed before the base fixture tears
    // down, so that no later test gets a chooser that still captures this test's command.
    void TearDown() override {
        CGridCtrl::SetMenuChooser({});
        PresetTest::TearDown();
    }
    // Opens the dialog in a mode as the view does and runs the step in it.
    void InDialog(int mode, std::function<void(CMachinePresetDialog&)> step) {
        // An ASSERT in a void helper returns only from InDialog, so a device that never becomes
        // ready makes the test fail here, and the caller's code after the call still runs.
        ASSERT_TRUE(PumpUntil([this] { return Ready(); }));
        // The step is queued before the dialog opens, because opening runs the dialog modally and
        // the step must fire from inside it. The step has to close the dialog itself, usually with
        // Quit, or this call never returns.
        user.Then<CMachinePresetDialog>(std::move(step));
        view->Presets().OpenMachinePresetDialog(mode);
        // An empty queue shows that the dialog really appeared and the step ran.
        EXPECT_TRUE(user.steps.empty());
        // Once the dialog has closed, the transfer window no longer refers to it.
        EXPECT_EQ(Transfer()->PresetDialog(), nullptr);
    }
    static QPoint CellPoint(CGridCtrl* g, int row, int col) {
        GridRect r;
        EXPECT_TRUE(g->View().GetCellRect(row, col, &r)) << row << "," << col;
        // The middle of the cell in viewport coordinates, by integer division. For example, left
        // 10, right 31, top 20 and bottom 40 give (20, 30).
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    static void Mouse(CGridCtrl* g, QEvent::Type type, Qt::MouseButton button, QPoint at) {
        // This matches how Qt reports buttons: a release has no button held, while a press or
        // double-click holds the button it names.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
        QMouseEvent e(type, at, g->viewport()->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(g->viewport(), &e);
    }
    static void Click(CGridCtrl* g, int row, int col) {
        // The press and the release go to the same point, so the grid sees a click on one cell and
        // not a drag across cells.
        Mouse(g, QEvent::MouseButtonPress, Qt::LeftButton, CellPoint(g, row, col));
        Mouse(g, QEvent::MouseButtonRelease, Qt::LeftButton, CellPoint(g, row, col));
        QApplication::processEvents();
    }
    static void DoubleClick(CGridCtrl* g, int row, int col) {
        const QPoint at = CellPoint(g, row, col);
        // This is the order a real double-click arrives in: press, release, double-click, release.
        // A bare double-click event without the first press would not behave like a user's
        // double-click.
        Mouse(g, QEvent::MouseButtonPress, Qt::LeftButton, at);
        Mouse(g, QEvent::MouseButtonRelease, Qt::LeftButton, at);
        Mouse(g, QEvent::MouseButtonDblClick, Qt::LeftButton, at);
        Mouse(g, QEvent::MouseButtonRelease, Qt::LeftButton, at);
        QApplication::processEvents();
    }
    // A right press on a cell, choosing a command of the grid's menu.
    static void MenuCommand(CGridCtrl* g, int row, int col, int command) {
        // The chooser returns the command without showing the menu. It stays installed after this
        // call, until TearDown or another SetMenuChooser replaces it.
        CGridCtrl::SetMenuChooser([command](QMenu&, const QPoint&) { return command; });
        Mouse(g, QEvent::MouseButtonPress, Qt::RightButton, CellPoint(g, row, col));
        Mouse(g, QEvent::MouseButtonRelease, Qt::RightButton, CellPoint(g, row, col));
        QApplication::processEvents();
    }
    static std::vector<std::string> NameColumn(CGridCtrl* g) {
        std::vector<std::string> out;
        // Rows 1 to 6 are the six stored presets; row 0 is the heading row, so it is skipped.
        for (int r = 1; r <= 6; ++r)
            out.push_back(g->GetItemText(r, 1));
        return out;
    }
    // The frames of loading stored preset n: the master read and muted, its
    // 4 input and 12 output blocks read, its name made current, the master
    // read and back.
    static std::vector<FrameWant> LoadFrames(int n) {
        // ExpectFramesStartWith compares this list against the start of what the device saw, so
        // the order here must be exactly the order the program sends.
        std::vector<FrameWant> f = {kMasterRead, {0xA1, 0, 9, 5, 0}};
        AppendBlocks(f, 0xA2, n);
        f.push_back({0xA1, 0, 9, 0, 0});
        f.push_back(kMasterRead);
        f.push_back({0xA1, 0, 9, 5, 0});
        return f;
    }
    // Until the transfer started by the dialog has ended and the dialog takes clicks again.
    [[nodiscard]] Waited TransferDone(CMachinePresetDialog& d) {
        // The transfer flag alone could drop while the view still has queued work or the transfer
        // window is still shown. Waiting for all four conditions keeps the next click from
        // reaching a dialog that is still disabled.
        return PumpUntil([&] {
            return !g_TransferRunning.load() && Seam(*view).QueuedCount() == 0 &&
                   !Transfer()->IsShown() && d.isEnabled();
        });
    }
};

// ---------------------------------------------------------------------------
// Texts and the grid
// ---------------------------------------------------------------------------

TEST_F(MachinePresetDialogTest, TextsOfEachModeInBothLanguagesWithTheStoredNames) {
    StartConnected();
    struct Case {
        int language;
        int mode;
        const char* caption;
        const char* action;
        const char* number;
        const char* name;
        const char* quit;
    } cases[] = {
        {0, CMachinePresetDialog::kLoad, "Load Machine Preset", "Load", "No.", "Preset", "Quit"},
        {0, CMachinePresetDialog::kSaveAs, "Save As Machine Preset", "Save", "No.", "Preset",
         "Quit"},
        {0, CMachinePresetDialog::kDelete, "Delete Machine Preset", "Delete", "No.", "Preset",
         "Quit"},
        {1, CMachinePresetDialog::kLoad, "加载 机器预置场景", "加载", "序号", "场景名", "退出"},
        {1, CMachinePresetDialog::kSaveAs, "另存为 机器预置场景", "保存", "序号", "场景名", "退出"},
        {1, CMachinePresetDialog::kDelete, "删除 机器预置场景", "删除", "序号", "场景名", "退出"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // The language is set before the dialog opens, because the dialog takes its texts from
        // g_LanguageFlag when it is built.
        g_LanguageFlag = c.language;
        InDialog(c.mode, [&](CMachinePresetDialog& d) {
            // While the dialog is open, the transfer window refers to it, which is the opposite of
            // the check in InDialog after it closes.
            EXPECT_EQ(Transfer()->PresetDialog(), &d);
            EXPECT_EQ(Text(d.windowTitle()), c.caption);
            EXPECT_EQ(Text(d.ActionButton()->text()), c.action);
            EXPECT_EQ(Text(d.QuitButton()->text()), c.quit);
            CComboGridCtrl* g = d.Grid();
            EXPECT_EQ(g->GetItemText(0, 0), c.number);
            EXPECT_EQ(g->GetItemText(0, 1), c.name);
            // These are the names the simulated device starts with, read into the program when it
            // connects.
            EXPECT_THAT(NameColumn(g), ElementsAre("Preset 1", "Preset 2", "Preset 3", "Preset 4",
                                                   "Preset 5", "Preset 6"));
            for (int r = 1; r <= 6; ++r)
                EXPECT_EQ(g->GetItemText(r, 0), std::to_string(r));
            // Row 1 selected, its name cell the focus cell.
            EXPECT_EQ(g->Selection().GetFocusCell(), CellId(1, 1));
            // Two cells are selected because the whole of row 1 is selected in a grid of two
            // columns: its number cell and its name cell.
            EXPECT_EQ(g->Selection().SelectedCells().size(), 2u);
            EXPECT_NE(g->Cells().GetItemState(1, 0) & CELLSTATE_SELECTED, 0u);
            d.QuitButton()->click();
        });
    }
    // No mode and no language shows a message box just by opening and quitting.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MachinePresetDialogTest, TheGridIsSetUpAndDrawnWithThePressedHeadingsOfTheFocusCell) {
    StartConnected();
    InDialog(CMachinePresetDialog::kLoad, [&](CMachinePresetDialog& d) {
        CComboGridCtrl* g = d.Grid();
        EXPECT_EQ(g->GetRowCount(), 7);
        EXPECT_EQ(g->GetFixedRowCount(), 1);
        EXPECT_EQ(g->GetColumnCount(), 2);
        EXPECT_EQ(g->GetFixedColumnCount(), 1);
        EXPECT_EQ(g->Sizes().GetColumnWidth(1), 262);
        // Column 0 and the rows keep the sizes of the system font the grid
        // started with; the dialog's font changes only the cells' font.
        const QFontMetrics system(CGridCtrl::ToQFont(GridFont()));
        const int space = system.horizontalAdvance(QLatin1Char(' '));
        // A worked example: an average character width of 7 and a space of 4 give 12 * 7 + 2 * 4 =
        // 92 pixels for column 0.
        EXPECT_EQ(g->Sizes().GetColumnWidth(0), 12 * system.averageCharWidth() + 2 * space);
        // Rows use the same padding, so a font height of 16 with that space of 4 gives 24 pixels.
        EXPECT_EQ(g->Sizes().GetRowHeight(3), system.height() + 2 * space);
        EXPECT_FALSE(g->IsEditable());
        EXPECT_TRUE(g->Options().singleSelection);
        EXPECT_FALSE(g->Options().rowResize);
        EXPECT_EQ(g->Colours().gridLine, RgbColor(51, 154, 255));
        EXPECT_EQ(g->Cells().GetItemFormat(4, 1), 0x8025u);
        EXPECT_EQ(g->Cells().GetItemFont(4, 1).face, "Arial");

        // A press in column 0 moves the focus to the name in column 1 of the same row, as the
        // assert below checks.
        Click(g, 3, 0); // a press in the number column focuses the name
        ASSERT_EQ(g->Selection().GetFocusCell(), CellId(3, 1));
        auto colour = [](QPalette::ColorRole role) {
            return QApplication::palette().color(QPalette::Active, role).rgb();
        };
        auto at = [](const QImage& img, int x, int y) { return img.pixelColor(x, y).rgb(); };
        GridRect focus, rowHeading, colHeading, otherHeading, otherCell;
        ASSERT_TRUE(g->View().GetCellRect(3, 1, &focus));
        ASSERT_TRUE(g->View().GetCellRect(3, 0, &rowHeading));
        ASSERT_TRUE(g->View().GetCellRect(0, 1, &colHeading));
        ASSERT_TRUE(g->View().GetCellRect(2, 0, &otherHeading));
        ASSERT_TRUE(g->View().GetCellRect(2, 1, &otherCell));
        QImage img = g->viewport()->grab().toImage();
        // The heading cells of the focus cell's row and column are drawn pressed, with a shadow
        // colour at their top-left corner, while another row's heading keeps the light edge.
        EXPECT_EQ(at(img, rowHeading.left, rowHeading.top), colour(QPalette::Shadow));
        EXPECT_EQ(at(img, colHeading.left, colHeading.top), colour(QPalette::Shadow));
        EXPECT_EQ(at(img, otherHeading.left, otherHeading.top), colour(QPalette::Light));
        // Sampling 3 pixels inside the cell keeps the grid line and the cell's edge out of the
        // sample.
        EXPECT_EQ(at(img, focus.left + 3, focus.top + 3), colour(QPalette::Highlight));
        EXPECT_EQ(at(img, otherCell.left + 3, otherCell.top + 3), colour(QPalette::Base));
        // The grid lines in the dialog's blue.
        EXPECT_EQ(at(img, otherCell.left + 3, otherCell.bottom), qRgb(51, 154, 255));
        // An editable grid frames its focus cell instead.
        g->SetEditable(true);
        img = g->viewport()->grab().toImage();
        // The black frame runs down the focus cell's left edge, so a pixel 5 rows below its top
        // corner lies on it.
        EXPECT_EQ(at(img, focus.left, focus.top + 5), qRgb(0, 0, 0));
        EXPECT_EQ(at(img, focus.left + 3, focus.top + 3), colour(QPalette::Base));
        d.QuitButton()->click();
    });
}

// ---------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------

TEST_F(MachinePresetDialogTest, ADoubleClickOnRow4LoadsStoredPreset4AndTheDialogStaysOpen) {
    StartConnected();
    ASSERT_TRUE(Settled());
    // This is the count before the load, so the wait below looks for a new WM_DEVICE_DATA_DONE and
    // not one left from the connection.
    const int loads = view->Count(WM_DEVICE_DATA_DONE);
    Mark();
    InDialog(CMachinePresetDialog::kLoad, [&](CMachinePresetDialog& d) {
        DoubleClick(d.Grid(), 4, 1);
        // The dialog reports the preset by its row number, and row 4 is stored preset 4.
        EXPECT_EQ(d.CurrentPreset(), 4);
        // The transfer window holds the dialog meanwhile.
        EXPECT_TRUE(g_TransferRunning.load() || !d.isEnabled() ||
                    view->Count(WM_DEVICE_DATA_DONE) > loads);
        ASSERT_TRUE(PumpUntil([&] { return view->Count(WM_DEVICE_DATA_DONE) > loads; }));
        ASSERT_TRUE(TransferDone(d));
        // Loading does not close the dialog; only Quit does.
        EXPECT_TRUE(d.isVisible());
        d.QuitButton()->click();
    });
    ASSERT_TRUE(Settled());
    ExpectFramesStartWith(SinceMark(), LoadFrames(4));
    EXPECT_EQ(g_StateFlags[kFlagLastDeliveredSlot].load(), 4);
    EXPECT_EQ(Caption(CTopBar::IDC_PRESET_NAME), "Preset 4");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MachinePresetDialogTest, TheMenusLoadInAnyModeAndTheActionButtonFollowsTheFocus) {
    StartConnected();
    ASSERT_TRUE(Settled());
    Mark();
    // The dialog is opened in delete mode on purpose, to show that the grid's menu loads a preset
    // whatever mode the dialog is in.
    InDialog(CMachinePresetDialog::kDelete, [&](CMachinePresetDialog& d) {
        CComboGridCtrl* g = d.Grid();
        // No menu over the headings.
        bool opened = false;
        CGridCtrl::SetMenuChooser([&](QMenu&, const QPoint&) {
            opened = true;
            return 0;
        });
        // Only a press is sent, and no events are processed, so the check below covers whether the
        // press itself opened a menu.
        Mouse(g, QEvent::MouseButtonPress, Qt::RightButton, CellPoint(g, 0, 1));
        EXPECT_FALSE(opened);
        const int loads = view->Count(WM_DEVICE_DATA_DONE);
        MenuCommand(g, 5, 1, CGridCtrl::ID_GRID_LOAD_PRESET);
        ASSERT_TRUE(PumpUntil([&] { return view->Count(WM_DEVICE_DATA_DONE) > loads; }));
        ASSERT_TRUE(TransferDone(d));
        // The right press on another row took the focus away: the button does nothing.
        EXPECT_EQ(g->Selection().GetFocusCell(), CellId());
        // The boxes are cleared so that the check below counts only what the action button does. A
        // delete would have asked a question.
        boxes.clear();
        d.ActionButton()->click();
        QApplication::processEvents();
        EXPECT_TRUE(boxes.empty());
        d.QuitButton()->click();
    });
    ASSERT_TRUE(Settled());
    ExpectFramesStartWith(SinceMark(), LoadFrames(5));
    // Even though the dialog is in delete mode, the stored name of preset 5 is kept.
    EXPECT_EQ(MachinePresetDialogStoredName(5), "Preset 5"); // a load deletes nothing
}

// ---------------------------------------------------------------------------
// Saving
// ---------------------------------------------------------------------------

TEST_F(MachinePresetDialogTest, ARefusedNameChangesNothing) {
    StartConnected();
    ASSERT_TRUE(Settled());
    struct Case {
        const char* what;
        QString typed;
        const char* said;
    } cases[] = {
        {"another preset's name", QStringLiteral("Preset 1"),
         "Have been the same machine preset name!"},
        {"empty", QString(), "The machine preset name can not be empty!"},
        {"blanks", QStringLiteral("   "), "The machine preset name can not be all spaces!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The boxes and the frame mark are reset for each case, so that each refusal is checked on
        // its own.
        boxes.clear();
        Mark();
        InDialog(CMachinePresetDialog::kSaveAs, [&](CMachinePresetDialog& d) {
            // This prompt step runs when the double-click below opens the name prompt. It starts
            // from row 2's number and current name.
            user.Then<CPresetNamePrompt>([&](CPresetNamePrompt& prompt) {
                EXPECT_EQ(prompt.PresetNumber(), 2);
                EXPECT_EQ(Text(prompt.NameEdit()->text()), "Preset 2");
                // Selecting everything first makes the typed text replace the old name instead of
                // being added to it.
                prompt.NameEdit()->selectAll();
                if (c.typed.isEmpty())
                    prompt.NameEdit()->clear();
                else
                    prompt.NameEdit()->TypeText(c.typed);
                prompt.OkButton()->click();
            });
            DoubleClick(d.Grid(), 2, 1);
            // After a refused name, the grid still shows the old name.
            EXPECT_EQ(d.Grid()->GetItemText(2, 1), "Preset 2");
            d.QuitButton()->click();
        });
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(Text(boxes[0].text), c.said);
        EXPECT_EQ(Text(boxes[0].caption), "Prompting");
        EXPECT_EQ(MachinePresetDialogStoredName(2), "Preset 2");
        QApplication::processEvents();
        // No frames reach the device apart from status polling.
        EXPECT_TRUE(WithoutStatus(SinceMark()).empty());
    }
    // After all three refused names, the device's own copy of preset 2 still has its name.
    EXPECT_EQ(MachinePresetDialogDeviceName(device.StoredPreset(2)), "Preset 2");
}

TEST_F(MachinePresetDialogTest, SavingAsStoresTheSettingsUnderTheNewName) {
    StartConnected();
    ASSERT_TRUE(Settled());
    Mark();
    InDialog(CMachinePresetDialog::kSaveAs, [&](CMachinePresetDialog& d) {
        user.Name(QStringLiteral("Stage"));
        // This save goes through a click on row 6 and the action button, not through a
        // double-click, and the prompt is answered with the name given just before.
        Click(d.Grid(), 6, 1);
        d.ActionButton()->click();
        EXPECT_EQ(d.Grid()->GetItemText(6, 1), "Stage");
        ASSERT_TRUE(TransferDone(d));
        d.QuitButton()->click();
    });
    ASSERT_TRUE(Settled());
    EXPECT_EQ(MachinePresetDialogStoredName(6), "Stage");
    EXPECT_EQ(MachinePresetDialogDeviceName(device.StoredPreset(6)), "Stage");
    // After the save, the device's record 52 holds the single byte 6.
    EXPECT_EQ(device.Record(52), std::vector<uint8_t>{6});
    EXPECT_EQ(Caption(CTopBar::IDC_PRESET_NAME), "Stage");
    EXPECT_TRUE(boxes.empty());
}

// ---------------------------------------------------------------------------
// Deleting
// ---------------------------------------------------------------------------

TEST_F(MachinePresetDialogTest, TheDeleteKeyAsksAndANoPutsTheNameBack) {
    DeviceRunsPreset1();
    StartConnected();
    ASSERT_TRUE(Settled());
    // The device runs preset 1, so deleting preset 3 deletes a preset that is not the current one.
    ASSERT_EQ(g_DeviceRecords.Bytes().presetSelect[0], 1);
    struct Case {
        int language;
        bool yes;
        const char* question;
        std::vector<FrameWant> frames;
    } cases[] = {
        {0, false, "Are you delete No.3 preset?", {}},
        {1, true, "是否删除第3组场景?", {{0xA1, 3, 9, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        g_LanguageFlag = c.language;
        boxes.clear();
        // The "unset" value tells a responder that never ran apart from one that ran while the
        // grid pointer was null.
        std::string shownWhileAsked = "unset";
        CComboGridCtrl* grid = nullptr;
        CMessageBox::SetResponder([&](const CMessageBox::Shown& s) {
            boxes.push_back(s);
            // The grid pointer is set only inside the dialog step, so a box shown outside it
            // leaves the value as "unset".
            if (grid) shownWhileAsked = grid->GetItemText(3, 1);
            return c.yes ? CMessageBox::Action::Ok : CMessageBox::Action::Cancel;
        });
        Mark();
        InDialog(CMachinePresetDialog::kLoad, [&](CMachinePresetDialog& d) {
            grid = d.Grid();
            Click(grid, 3, 1);
            SendKey(grid, Qt::Key_Delete);
            QApplication::processEvents();
            // The cell was empty while the question was asked.
            EXPECT_EQ(shownWhileAsked, "");
            EXPECT_EQ(grid->GetItemText(3, 1), c.yes ? "" : "Preset 3");
            EXPECT_TRUE(d.isVisible());
            // The pointer is cleared before Quit, so that the responder never reads a grid that is
            // being closed.
            grid = nullptr;
            d.QuitButton()->click();
        });
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(Text(boxes[0].text), c.question);
        EXPECT_EQ(Text(boxes[0].caption), c.language ? "提示" : "Prompting");
        // The question offers two buttons, so the responder's Ok and Cancel map to Yes and No.
        EXPECT_EQ(boxes[0].buttons.size(), 2);
        ASSERT_TRUE(Settled());
        // After a No, the stored name comes back and no frame apart from status polling goes to
        // the device.
        if (!c.yes) {
            EXPECT_EQ(MachinePresetDialogStoredName(3), "Preset 3");
            EXPECT_TRUE(WithoutStatus(SinceMark()).empty());
            continue;
        }
        // After a Yes, the name is empty both in the program's stored preset and on the device,
        // and the frames sent begin with the one given in the case.
        EXPECT_EQ(MachinePresetDialogStoredName(3), "");
        ExpectFramesStartWith(SinceMark(), c.frames);
        EXPECT_EQ(MachinePresetDialogDeviceName(device.StoredPreset(3)), "");
    }
}

TEST_F(MachinePresetDialogTest, EnterAndEscapeCloseNothing) {
    StartConnected();
    InDialog(CMachinePresetDialog::kLoad, [&](CMachinePresetDialog& d) {
        // The keys are sent to the grid, to the action button and to the dialog itself, because
        // each could otherwise accept or reject the dialog.
        for (QWidget* w : {static_cast<QWidget*>(d.Grid()), static_cast<QWidget*>(d.ActionButton()),
                           static_cast<QWidget*>(&d)}) {
            for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
                SendKey(w, key);
                EXPECT_TRUE(d.isVisible()) << key;
            }
        }
        // Tab walks the grid's cells and the arrows its rows.
        d.Grid()->Selection().SetFocusCellAt(2, 1);
        // Down moves the focus one row and keeps the column: from (2, 1) to (3, 1).
        SendKey(d.Grid(), Qt::Key_Down);
        EXPECT_EQ(d.Grid()->Selection().GetFocusCell(), CellId(3, 1));
        EXPECT_TRUE(boxes.empty());
        d.QuitButton()->click();
    });
    // None of these keys shows a box, either inside the dialog or after it closes.
    EXPECT_TRUE(boxes.empty());
}

} // namespace
