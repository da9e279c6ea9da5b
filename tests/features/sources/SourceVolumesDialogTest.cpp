// The input source volumes alone, on the dialogs' fixture
// (DialogTestSupport.h): each column's byte and record, the labels over their
// faders, a fader's reports and the keys between the fields.
#include "controls/BitmapSlider.h"
#include "controls/NumEdit.h"
#include "controls/NumSpin.h"
#include "features/sources/SourceVolumesDialog.h"
#include "model/DataDefine.h"
#include "model/ModelLock.h"
#include "tests/controls/ControlPage.h"
#include "tests/features/DialogTestSupport.h"
#include "tests/platform/GuiTestSupport.h"

#include <memory>

namespace {

class SourceVolumesTest : public DialogTest {
protected:
    void Open() {
        dialog = std::make_unique<CSourceVolumesDialog>(&host);
        ShowActive(dialog.get());
    }
    void TearDown() override {
        dialog.reset();
        DialogTest::TearDown();
    }
    static int Byte2(int i) {
        return WithDeviceLock([i] { return static_cast<int>(g_DeviceRecords.Bytes().sources[i]); });
    }

    std::unique_ptr<CSourceVolumesDialog> dialog;
};

TEST_F(SourceVolumesTest, EachColumnSetsItsByteAndSendsTheRecord) {
    Open();
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Input source volume");
    for (int c = 0; c < CSourceVolumesDialog::kColumns; ++c) {
        EXPECT_EQ(Text(dialog->Edit(c)), "0dB") << c;
        EXPECT_EQ(dialog->Fader(c)->GetValue(), 60) << c;
    }
    const int bytes[CSourceVolumesDialog::kColumns] = {3, 5, 2, 4, 7};
    // Bytes 0, 1 and 6 are not the dialog's.
    const std::vector<int> others = {Byte2(0), Byte2(1), Byte2(6)};
    for (int c = 0; c < CSourceVolumesDialog::kColumns; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(kSourceVolumeFirstByte + CSourceVolumesDialog::SourceOfColumn(c), bytes[c]);
        host.sent.clear();
        Type(dialog->Edit(c), "-20");
        EXPECT_EQ(Byte2(bytes[c]), 40);
        EXPECT_EQ(dialog->Fader(c)->GetValue(), 40);
        EXPECT_EQ(host.sent, std::vector<int>{kRecordSources});
    }
    EXPECT_EQ((std::vector<int>{Byte2(0), Byte2(1), Byte2(6)}), others);
    Type(dialog->Edit(0), "-60");
    EXPECT_EQ(Text(dialog->Edit(0)), "OFF");
    EXPECT_EQ(Byte2(3), 0);
    Type(dialog->Edit(0), "5");
    EXPECT_EQ(Byte2(3), 60);
}

// Each source's name sits centred over its fader, in both languages.
TEST_F(SourceVolumesTest, EachLabelIsCentredOverItsFader) {
    for (int language : {0, 1}) {
        g_LanguageFlag = language;
        Open();
        const QImage img = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int c = 0; c < CSourceVolumesDialog::kColumns; ++c) {
            SCOPED_TRACE(testing::Message() << language << "/" << c);
            const int centre = dialog->Fader(c)->geometry().center().x();
            // The labels' row, above the fields.
            int left = img.width(), right = -1;
            for (int x = std::max(0, centre - 32); x <= std::min(img.width() - 1, centre + 32); ++x)
                for (int y = 18; y < 42; ++y)
                    if (qGray(img.pixel(x, y)) > 150) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            ASSERT_LE(left, right);
            EXPECT_NEAR((left + right) / 2.0, centre, 3.0);
        }
        dialog.reset();
    }
    g_LanguageFlag = 0;
}

// Every report of a moving fader stores and sends, the same value too.
TEST_F(SourceVolumesTest, AFaderSendsAtEveryReport) {
    Open();
    host.sent.clear();
    CBitmapSlider* phone = dialog->Fader(3);
    for (int v : {30, 31, 31}) {
        phone->SetValue(v);
        dialog->SendMessage(WM_SLIDER_MOVING,
                            static_cast<WPARAM>(CSourceVolumesDialog::IDC_FADER + 3), 0);
        EXPECT_EQ(Byte2(4), v);
        EXPECT_EQ(Text(dialog->Edit(3)), "-" + std::to_string(60 - v) + "dB");
    }
    dialog->SendMessage(WM_SLIDER_MOVED, static_cast<WPARAM>(CSourceVolumesDialog::IDC_FADER + 3),
                        0);
    EXPECT_EQ(host.Sent(kRecordSources), 4);
}

// Enter and Tab go to the next field, Left and Right around the five; Esc
// only commits.
TEST_F(SourceVolumesTest, KeysMoveTheFocusAroundTheFields) {
    Open();
    const struct {
        int from;
        Qt::Key key;
        int to;
    } moves[] = {{0, Qt::Key_Return, 1},
                 {0, Qt::Key_Tab, 1},
                 {0, Qt::Key_Left, 4},
                 {4, Qt::Key_Right, 0},
                 {2, Qt::Key_Right, 3}};
    for (const auto& m : moves) {
        SCOPED_TRACE(m.from);
        dialog->Edit(m.from)->setFocus();
        QApplication::processEvents();
        QTest::keyClick(dialog->Edit(m.from), m.key);
        QApplication::processEvents();
        EXPECT_TRUE(dialog->Edit(m.to)->hasFocus());
    }
    // Typed, then Enter: the field takes its value on the way to the next one.
    host.sent.clear();
    dialog->Edit(0)->setFocus();
    dialog->Edit(0)->selectAll();
    QTest::keyClicks(dialog->Edit(0), QStringLiteral("-10"));
    QTest::keyClick(dialog->Edit(0), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(Byte2(3), 50);
    EXPECT_TRUE(dialog->Edit(1)->hasFocus());
    QTest::keyClick(dialog->Edit(1), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(dialog->isVisible());
}

// Every value a field can hold, -60 dB ("OFF", "关闭") to 0 dB, shows whole:
// its text's ink lies inside the field, clear of its edges, as wide as the
// text is, sign and unit included (the field would scroll to its end when the
// text did not fit, and show "-25dB" as "25dB").
TEST_F(SourceVolumesTest, EveryValueShowsWholeInItsField) {
    for (int language : {0, 1}) {
        g_LanguageFlag = language;
        Open();
        dialog->setFocus(); // no field's highlight: white text on the dark box
        QApplication::processEvents();
        for (int first = 0; first <= 60; first += CSourceVolumesDialog::kColumns) {
            for (int c = 0; c < CSourceVolumesDialog::kColumns; ++c)
                dialog->Spin(c)->SetValueChecked(std::min(first + c, 60));
            const QImage img = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
            for (int c = 0; c < CSourceVolumesDialog::kColumns; ++c) {
                const CNumEdit* edit = dialog->Edit(c);
                const QString text = edit->text();
                SCOPED_TRACE(testing::Message() << language << "/" << c << ": " << Text(edit));
                const QRect field = edit->geometry();
                int left = img.width(), right = -1;
                for (int x = field.left(); x <= field.right(); ++x)
                    for (int y = field.top(); y <= field.bottom(); ++y)
                        if (qGray(img.pixel(x, y)) > 60) { // the text's pixels, edges too
                            left = std::min(left, x);
                            right = std::max(right, x);
                        }
                ASSERT_LE(left, right);
                EXPECT_GT(left, field.left());
                EXPECT_LT(right, field.right());
                // A glyph cut off takes 4 pixels or more ("-"); smoothing, 2 at most.
                EXPECT_GE(right - left + 1,
                          QFontMetrics(edit->font()).boundingRect(text).width() - 2);
            }
        }
        dialog.reset();
    }
    g_LanguageFlag = 0;
}

} // namespace
