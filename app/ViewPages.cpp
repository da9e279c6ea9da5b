/*
 * Builds each page-area window, strip and level bar with new as a child of the given parent, and
 * returns it through the base type the view uses, so the view depends only on those bases.
 */
#include "app/ViewPages.h"

#include "features/outputs/MasterStrip.h"
#include "features/outputs/OutputStrip.h"
#include "features/presets/LockPanelPage.h"
#include "pages/input/MixPage.h"
#include "pages/output/OutputPage.h"

COutputPage* CreateOutputPage(QWidget* parent) {
    return new COutputPage(parent);
}
CViewPage* CreateLockPanel(QWidget* parent) {
    return new CLockPanelPage(parent);
}
CMixPage* CreateMixPage(QWidget* parent) {
    return new CMixPage(parent);
}
CLevelBarBase* CreateLevelBar(QWidget* parent) {
    return new CMasterStrip(parent);
}
CStripBase* CreateStrip(QWidget* parent) {
    return new COutputStrip(parent);
}
