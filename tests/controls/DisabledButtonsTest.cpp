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

} // namespace
