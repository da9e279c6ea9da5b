// Every kind of skinned button, disabled: whatever the pointer does over it
// (passing, resting, pressing, releasing, leaving) and whatever a partner
// lends it, it keeps its disabled look and reports no click.
#include "controls/DropListButton.h"
#include "controls/PictureButton.h"
#include "controls/PngButton.h"
#include "controls/SkinButton.h"
#include "controls/StateButton.h"
#include "tests/controls/SkinTestSupport.h"

#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using skintest::Parent;

struct Kind {
    const char* name;
    std::function<ctl::SkinButtonBase*(QWidget* parent)> make;
};

const Kind kKinds[] = {
    {"state button",
     [](QWidget* parent) {
         auto* b = new CStateButton(parent, 2701);
         b->SetBitmaps(594, 595, 596, 596, 596, 596);
         b->SetDisabledBitmaps(641, 641);
         b->setText(QStringLiteral("FL-Full"));
         return b;
     }},
    {"picture button",
     [](QWidget* parent) {
         auto* b = new CPictureButton(parent, 1413);
         b->SetBitmaps(1061, 1117, 1060, 1063, 1118, 1064);
         return b;
     }},
    {"png button",
     [](QWidget* parent) {
         auto* b = new CPngButton(parent, 4605);
         b->SetImages(7100, 7101, 7102);
         b->SetCheckedImages(7103, 7104, 7105);
         return b;
     }},
    {"drop-list button",
     [](QWidget* parent) {
         auto* b = new CDropListButton(parent, 4705);
         b->SetBitmaps(594, 595);
         b->CreateDropList(parent, 2820);
         b->AddString(QStringLiteral("AUX"));
         b->SetCurSel(0);
         return b;
     }},
    {"caption button",
     [](QWidget* parent) {
         auto* b = new CSkinButton(parent, 2600);
         b->LoadSkin(594, 596, 595, 641, 0, 0, CSkinButton::kStretch, 1, 0);
         b->setText(QStringLiteral("OK"));
         return b;
     }},
};

class DisabledButtonsTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent.move(0, 0);
        parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    }
    Parent parent;
};

// The pointer goes through the window, as the system delivers it: the
// button under it gets what a disabled button gets (the enter and leave
// among them).
TEST_F(DisabledButtonsTest, NoHoverOrPressedLookWhateverThePointerDoes) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<ctl::SkinButtonBase> b(kind.make(&parent));
        std::unique_ptr<ctl::SkinButtonBase> partner(kind.make(&parent));
        b->move(40, 40);
        partner->move(40, 120);
        b->show();
        partner->show();
        int clicks = 0;
        QObject::connect(b.get(), &QAbstractButton::clicked, [&] { ++clicks; });
        b->setEnabled(false);
        QCoreApplication::processEvents();
        const QImage disabled = b->grab().toImage();
        const QPoint centre = b->geometry().center();
        auto look = [&](const char* moment) {
            EXPECT_FALSE(b->IsHover()) << moment;
            EXPECT_FALSE(b->IsPressed()) << moment;
            EXPECT_TRUE(b->grab().toImage() == disabled) << moment << ": not the disabled look";
        };

        QTest::mouseMove(&parent, QPoint(5, 5));
        QTest::mouseMove(&parent, centre - QPoint(3, 0));
        QTest::mouseMove(&parent, centre);
        look("pointer over it");
        QTest::mousePress(&parent, Qt::LeftButton, {}, centre);
        look("pressed");
        QTest::mouseMove(&parent, centre + QPoint(2, 1));
        look("held and moved");
        QTest::mouseRelease(&parent, Qt::LeftButton, {}, centre + QPoint(2, 1));
        look("released");
        QTest::mouseMove(&parent, QPoint(5, 5));
        look("pointer gone");
        // A partner's hover is not taken either.
        b->SetHoverLook(true);
        look("hover lent");
        b->SetHoverLook(false);
        // Enabled again with the pointer away: the normal look, not a hover kept.
        b->setEnabled(true);
        EXPECT_FALSE(b->IsHover());
        EXPECT_FALSE(b->IsPressed());
        EXPECT_EQ(clicks, 0);
    }
}

// A button disabled while the pointer rests on it, or while it is held,
// drops the hover and pressed looks at once and keeps neither when it is
// enabled again.
TEST_F(DisabledButtonsTest, DisablingDropsTheHoverAndPressedLooks) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<ctl::SkinButtonBase> b(kind.make(&parent));
        b->move(40, 40);
        b->show();
        QCoreApplication::processEvents();
        const QPoint centre = b->geometry().center();
        QTest::mouseMove(&parent, QPoint(5, 5));
        QTest::mouseMove(&parent, centre);
        QTest::mousePress(&parent, Qt::LeftButton, {}, centre);
        b->setEnabled(false);
        QCoreApplication::processEvents();
        EXPECT_FALSE(b->IsHover());
        EXPECT_FALSE(b->IsPressed());
        QTest::mouseRelease(&parent, Qt::LeftButton, {}, centre);
        QTest::mouseMove(&parent, QPoint(5, 5));
        b->setEnabled(true);
        QCoreApplication::processEvents();
        EXPECT_FALSE(b->IsHover()) << "enabled again away from the pointer";
        EXPECT_FALSE(b->IsPressed());
    }
}

// The frameless main window's close button goes on working while a transfer
// disables the rest of the window (the view that holds it): with only its
// window disabled it shows its enabled looks and the pointer, through the
// window, clicks it; disabled itself, or not asked to work there, it is a
// disabled button like any other.
TEST_F(DisabledButtonsTest, AButtonThatWorksInItsDisabledWindowTakesThePointerThere) {
    struct Case {
        const char* name;
        bool works, windowDisabled, buttonDisabled;
        bool takes;
    };
    const Case cases[] = {
        {"working there, its window disabled", true, true, false, true},
        {"working there, its window enabled", true, false, false, true},
        {"working there, disabled itself", true, false, true, false},
        {"working there, disabled with its window", true, true, true, false},
        {"a plain button, its window disabled", false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parent view; // the part of the window a transfer disables
        view.setParent(&parent);
        view.setGeometry(0, 0, 300, 200);
        auto* b = new CStateButton(&view, 2773);
        b->SetBitmaps(4948, 4949, 4949, 0, 0, 0);
        b->move(40, 40);
        b->WorkInDisabledWindow(c.works);
        view.show();
        QCoreApplication::processEvents();
        view.setEnabled(!c.windowDisabled);
        b->setEnabled(!c.buttonDisabled);
        QWindow* window = parent.windowHandle();
        ASSERT_NE(window, nullptr);
        const QPoint centre = b->geometry().center();
        const CStateButton::Look normal =
            c.takes ? CStateButton::OffNormal : CStateButton::DisabledOff;
        const CStateButton::Look hover =
            c.takes ? CStateButton::OffHover : CStateButton::DisabledOff;
        const CStateButton::Look pressed =
            c.takes ? CStateButton::OffPressed : CStateButton::DisabledOff;
        EXPECT_EQ(b->Current().look, normal);
        QTest::mouseMove(window, QPoint(5, 5));
        QTest::mouseMove(window, centre);
        EXPECT_EQ(b->Current().look, hover) << "pointer over it";
        QTest::mousePress(window, Qt::LeftButton, {}, centre);
        EXPECT_EQ(b->Current().look, pressed) << "pressed";
        QTest::mouseRelease(window, Qt::LeftButton, {}, centre);
        EXPECT_EQ(view.Count(WM_COMMAND), c.takes ? 1u : 0u);
        QTest::mouseMove(window, QPoint(5, 5));
        EXPECT_EQ(b->Current().look, normal) << "pointer gone";
    }
}

} // namespace
