// Every numeric field of every page and dialog shows each text it can hold
// whole, in both languages: the widest text of its range (in each unit, for
// a delay), its minimum's and its maximum's ("OFF" and the like), drawn
// inside the part of the field nothing covers. A field too narrow for its
// text scrolls to the text's end and hides the sign ("-10.0dB" showed as
// "10.0dB"); a length limit too short cuts the unit off.
#include "controls/NumEdit.h"
#include "controls/core/NumValue.h"
#include "features/outputs/MasterStrip.h"
#include "features/sources/SourceVolumesDialog.h"
#include "features/system/AdvancedSettingsDialog.h"
#include "features/system/MixParametersDialog.h"
#include "features/system/SystemSettingsDialog.h"
#include "pages/input/InputPage.h"
#include "pages/input/MixPage.h"
#include "pages/leveldelay/LevelDelayPage.h"
#include "pages/output/OutputPage.h"
#include "tests/app/ShellTestSupport.h"
#include "tests/app/ViewSeam.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace {

constexpr int kNoLimit = 32767; // a line edit's own length limit

// The box the ink of a field's text takes, from the field drawn alone (what
// lies beneath it left out) with its text and without it; empty for no ink.
QRect InkOf(CNumEdit* field) {
    const auto draw = [field] {
        QImage image(field->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(128, 128, 128));
        field->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    const QString text = field->text();
    const QImage with = draw();
    field->setText(QString());
    const QImage without = draw();
    field->setText(text);
    QRect ink;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y)) ink |= QRect(x, y, 1, 1);
    return ink;
}

// The size of the ink of `text` in `font` when nothing cuts it.
QSize WholeInk(const QFont& font, const QString& text) {
    const QFontMetrics fm(font);
    QImage image(fm.horizontalAdvance(text) + 4 * fm.height(), 3 * fm.height(),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(2 * fm.height(), fm.height() + fm.ascent(), text);
    }
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) ink |= QRect(x, y, 1, 1);
    return ink.size();
}

bool IsDelayType(int type) {
    return type == numfield::kDelayMs || type == numfield::kDelayCm || type == numfield::kDelayInch;
}

// The values a field's texts are taken from: its whole range, or for a long
// one (the frequencies) its ends and their neighbours, the widest there.
std::vector<int> ValuesOf(const CNumEdit* field) {
    const int lo = field->GetMinimum(), hi = field->GetMaximum();
    std::vector<int> values;
    if (hi - lo <= 1000) {
        for (int v = lo; v <= hi; ++v)
            values.push_back(v);
    } else {
        values = {lo, lo + 1, hi - 1, hi};
    }
    return values;
}

// One window of the table, opened as the program opens it.
struct WindowCase {
    const char* name;
    // The window; `owned` keeps it when the test made it.
    std::function<QWidget*(ShellView& view, std::unique_ptr<QWidget>& owned)> open;
    // The fields the window never shows.
    std::vector<int> neverShown;
};

template <class Dialog> QWidget* Shown(std::unique_ptr<QWidget>& owned, Dialog* dialog) {
    owned.reset(dialog);
    dialog->show();
    return dialog;
}

const std::vector<WindowCase>& Windows() {
    using P = COutputPage;
    using L = CLevelDelayPage;
    static const std::vector<WindowCase> windows = {
        {"output page",
         [](ShellView& v, auto&) -> QWidget* { return v.OutputPage(); },
         // The hidden second level, phase frequency and delay triplet.
         {P::IDC_LEVEL2, P::IDC_PHASE_FREQ, P::IDC_DELAY_MS, P::IDC_DELAY_CM, P::IDC_DELAY_INCH}},
        {"mix page",
         [](ShellView& v, auto&) -> QWidget* {
             v.ShowMixPage(true); // as the Mixer button shows it, over the output page
             return v.MixPage();
         },
         {}},
        {"master strip",
         [](ShellView& v, auto&) -> QWidget* { return v.StripRow().LevelBar(); },
         {}},
        {"input page",
         [](ShellView& v, std::unique_ptr<QWidget>& owned) -> QWidget* {
             auto* page = new CInputPage;
             owned.reset(page);
             page->SetHosts(&v, &v.Sources(), &v.Inputs(), &v, &SessionOf(v).UserMaster());
             page->SetDataModel(v.Data());
             page->ApplyModeAndSource(0);
             page->show();
             return page;
         },
         {}},
        {"level and delay page",
         [](ShellView& v, std::unique_ptr<QWidget>& owned) -> QWidget* {
             auto* page = new CLevelDelayPage;
             owned.reset(page);
             page->SetView(&v);
             page->SetMaster(&SessionOf(v).UserMaster());
             page->SetChannelArray(v.Data());
             page->Refresh();
             page->UpdateInputArea();
             page->show();
             return page;
         },
         // AUX2 and AUX3 have no music input: only their source buttons show.
         {L::kInputField + 4, L::kInputField + 5}},
        {"source volumes",
         [](ShellView& v, std::unique_ptr<QWidget>& owned) -> QWidget* {
             return Shown(owned, new CSourceVolumesDialog(&v.System(), &v));
         },
         {}},
        {"mix parameters",
         [](ShellView& v, std::unique_ptr<QWidget>& owned) -> QWidget* {
             auto* dialog = new CMixParametersDialog(&v.System(), &v);
             dialog->SetData(v.Data());
             return Shown(owned, dialog);
         },
         {CMixParametersDialog::IDC_LEVEL, CMixParametersDialog::IDC_TIME}},
        {"system settings",
         [](ShellView& v, std::unique_ptr<QWidget>& owned) -> QWidget* {
             auto* dialog = new CSystemSettingsDialog(&v);
             dialog->SetData(v.Data());
             return Shown(owned, dialog);
         },
         {}},
        {"advanced settings",
         [](ShellView& v, std::unique_ptr<QWidget>& owned) -> QWidget* {
             auto* dialog = new CAdvancedSettingsDialog(&v.System(), &v);
             dialog->SetData(v.Data());
             return Shown(owned, dialog);
         },
         {}},
    };
    return windows;
}

class FieldTextWidthTest : public ShellTest, public ::testing::WithParamInterface<const char*> {
protected:
    // The field shows `value` whole: every character the value's text has
    // (no length limit cuts it), the whole ink of the text, inside the part of
    // the field nothing else covers.
    void ExpectWhole(const char* window, CNumEdit* field, int value) {
        field->SetValue(value);
        const QString shown = field->text();
        const int limit = field->maxLength();
        field->setMaxLength(kNoLimit);
        field->Format();
        const QString text = field->text();
        field->setMaxLength(limit);
        field->Format();
        SCOPED_TRACE(testing::Message()
                     << window << ", field " << ControlId(field) << ", type " << field->GetType()
                     << ", value " << value << ": \"" << text.toStdString() << "\"");
        EXPECT_EQ(shown.toStdString(), text.toStdString()) << "its length limit cuts it";
        const QRect ink = InkOf(field);
        const QSize whole = WholeInk(field->font(), text);
        ASSERT_FALSE(ink.isEmpty());
        // A glyph cut off takes two pixels or more; the text's place inside
        // the field may smooth its ink over one more or one less.
        EXPECT_GE(ink.width(), whole.width() - 1)
            << "ink " << ink.width() << " px of " << whole.width() << " in a field "
            << field->width() << " px wide";
        EXPECT_GE(ink.height(), whole.height() - 1)
            << "ink " << ink.height() << " px high of " << whole.height();
        // What covers the text of a field on show: the window's edge, a
        // control above the field.
        QWidget* parent = field->parentWidget();
        if (!field->isVisible() || !parent->rect().intersects(field->geometry())) return;
        const QRect inParent = ink.translated(field->pos());
        EXPECT_TRUE(parent->rect().contains(inParent)) << "cut by the window's edge";
        const QObjectList& siblings = parent->children();
        for (qsizetype i = siblings.indexOf(field) + 1; i < siblings.size(); ++i) {
            const auto* above = qobject_cast<const QWidget*>(siblings[i]);
            if (above && above->isVisible() && above->geometry().intersects(inParent))
                ADD_FAILURE() << "covered by control " << ControlId(above) << " ("
                              << above->metaObject()->className() << ")";
        }
    }

    // Every shown field of the window at its widest text and at its ends.
    void CheckWindow(const WindowCase& c) {
        std::unique_ptr<QWidget> owned;
        QWidget* window = c.open(*view, owned);
        ASSERT_NE(window, nullptr) << c.name;
        QApplication::processEvents();
        // A focused field shows its text selected: nothing has the focus.
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        const std::set<int> neverShown(c.neverShown.begin(), c.neverShown.end());
        int checked = 0;
        // CNumEdit has no meta-object of its own: findChildren would take any line edit.
        for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
            auto* field = dynamic_cast<CNumEdit*>(edit);
            if (!field) continue;
            if (neverShown.count(ControlId(field)) != 0) {
                EXPECT_FALSE(field->isVisibleTo(window)) << c.name << ": " << ControlId(field);
                continue;
            }
            ++checked;
            const int type = field->GetType();
            const std::vector<int> types =
                IsDelayType(type)
                    ? std::vector<int>{numfield::kDelayMs, numfield::kDelayCm, numfield::kDelayInch}
                    : std::vector<int>{type};
            for (int t : types) {
                // A delay field shows the unit the page's unit switch chose.
                if (t != field->GetType()) field->SetType(t);
                // The widest text of the range, whatever the field's length limit.
                const QFontMetrics fm(field->font());
                const std::vector<int> values = ValuesOf(field);
                const int limit = field->maxLength();
                field->setMaxLength(kNoLimit);
                int widest = values.front();
                int widestPx = -1;
                for (int v : values) {
                    field->SetValue(v);
                    const int px = fm.horizontalAdvance(field->text());
                    if (px > widestPx) {
                        widestPx = px;
                        widest = v;
                    }
                }
                field->setMaxLength(limit);
                for (int v : {widest, values.front(), values.back()})
                    ExpectWhole(c.name, field, v);
            }
            if (field->GetType() != type) field->SetType(type);
        }
        EXPECT_GT(checked, 0) << c.name;
    }
};

TEST_P(FieldTextWidthTest, EveryNumericFieldShowsItsWidestTextsWhole) {
    Start(GetParam());
    for (const WindowCase& c : Windows()) {
        SCOPED_TRACE(c.name);
        CheckWindow(c);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, FieldTextWidthTest, ::testing::Values("English", "Chinese"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

} // namespace
