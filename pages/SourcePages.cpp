/*
 * Source helpers shared by the input page and the level and delay page. They map a source to the
 * code the device keeps, read the input lock, write the active and second source into the device
 * records, and pass a change from one paired page to the other. Record writes take g_DeviceLock.
 * The source-setup command and the top bar's refresh run after that lock is released.
 */
#include "pages/SourcePages.h"

#include "model/DeviceLock.h"
#include "model/DeviceRecords.h"
#include "model/EditorState.h"
#include "model/SourceTable.h"

namespace source {

int DeviceCode(int s) {
    // Sources 3, 4 and 5 (AUX1..AUX3) all map to 3; for example 5 gives 3. 0..2 pass through
    // unchanged, and off or any out-of-range value gives kOff.
    if (s >= kAux1 && s < kOff) return kAux1;
    return IsSource(s) ? s : kOff;
}

int LockFlag() {
    return g_DeviceRecords.InputLock();
}

void SetActive(EditorState& editor, int s) {
    editor.activeSource = s;
    DeviceLockGuard lock(g_DeviceLock);
    g_DeviceRecords.SetActiveSource(s);
}

namespace {

void SendSecondSource(IPageSender* view, ISourceSetupHost* sources, int s) {
    {
        DeviceLockGuard lock(g_DeviceLock);
        g_DeviceRecords.SetSecondSource(DeviceCode(s));
    }
    // The guard's scope has ended here, so the command and the display refresh run without
    // g_DeviceLock held.
    if (view) view->SendCommand(kRecordSourceSetup, 0);
    if (sources) sources->ShowSourceSetup();
}

} // namespace

int SecondSourceFollowsActive(CSourceTable& table, const EditorState& editor, IPageSender* view,
                              ISourceSetupHost* sources) {
    const int before = table.current;
    // When the new row keeps the second source nothing is sent. When it does not and the table was
    // already off, no redundant off command goes out; 0 is returned either way.
    if (table.SelectRow(editor.activeSource, editor.inputMode)) return 1;
    if (before != kOff) SendSecondSource(view, sources, kOff);
    return 0;
}

void StoreSecondSource(CSourceTable& table, IPageSender* view, ISourceSetupHost* sources, int s) {
    // An invalid s leaves the table alone and sends nothing; off (6) passes this test and is
    // stored.
    if (!IsSource(s)) return;
    table.current = s;
    // As the main view's own list: the device's reports wait while the user chooses.
    if (view) view->StartEditGuardTimer();
    SendSecondSource(view, sources, s);
}

} // namespace source

void source::TellSourceChanged(CSourcePage* page, int lockFlag, int previous) {
    if (!page) return;
    // The page is the call's context: a page gone before it runs drops it.
    QMetaObject::invokeMethod(
        page, [page, lockFlag, previous] { page->OnSourceChanged(lockFlag, previous); },
        Qt::QueuedConnection);
}

// Each page holds the other through a QPointer, so a destroyed partner reads back as null.
void source::Pair(CSourcePage& input, CSourcePage& levelDelay) {
    input.SetOtherPage(&levelDelay);
    levelDelay.SetOtherPage(&input);
}
