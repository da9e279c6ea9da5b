// The two pages that choose the active input source besides the main view's
// source list: the input page (pages/input/InputPage.h) and the level and
// delay page (pages/leveldelay/LevelDelayPage.h). Paired, each tells the
// other of a change through a queued call while that page exists.
//
// Source numbers of these pages: 0 S/PDIF, 1 Hi.Level, 2 Phone, 3 AUX1,
// 4 AUX2, 5 AUX3, 6 off. The model holds four music inputs: sources 0..3
// have one each, AUX2, AUX3 and off have none.
#pragma once

#include "pages/PageBase.h"

#include <QPointer>

struct CSourceTable;
struct EditorState;

namespace source {

constexpr int kCount = 7; // 0..5 and off
constexpr int kOff = 6;
constexpr int kAux1 = 3;
constexpr int kMusicInputs = 4;

inline bool IsSource(long long s) {
    return s >= 0 && s < kCount;
}
// The music input behind a source; -1 for a source without one.
inline int MusicInputOf(int s) {
    return s >= 0 && s < kMusicInputs ? s : -1;
}
// The code under which the main view's lists and the device keep a second
// source: S/PDIF 0, Hi.Level 1, Phone 2, AUX1..AUX3 all AUX (3), off 6.
int DeviceCode(int s);

// The input lock of the master record: while set the input page edits no
// equaliser. A source chosen clears it through the session's user's own
// master (IUserMaster::ClearUserInputLock), which sends the record.
int LockFlag();
// The active source made s: the editor's and the sources record's.
void SetActive(EditorState& editor, int s);

// The second source (the model's table) follows the editor's active source
// and input mode. When the new row no longer allows it, it falls back to off,
// and that reaches the device at once (the source-setup record, command 8).
// Returns 0 then, 1 while the second source stays.
int SecondSourceFollowsActive(CSourceTable& table, const EditorState& editor, IPageSender* view,
                              ISourceSetupHost* sources);
// Makes s the second source, also on the device (the source-setup record,
// command 8); the device's status reports wait while the user chooses.
void StoreSecondSource(CSourceTable& table, IPageSender* view, ISourceSetupHost* sources, int s);

} // namespace source

// What the two pages ask of each other.
class CSourcePage : public CViewPage {
public:
    using CViewPage::CViewPage;
    // The second source's availability after the active source or the input
    // mode changed (source and mode are read from the editor state).
    virtual void UpdateSourceButton(int source, int mode) = 0;
    // The other page changed the source: the lock flag and the source from
    // before the change; nothing is sent.
    virtual void OnSourceChanged(int lockFlag, int previous) = 0;

    // The other page of the pair; null alone or once it has gone.
    CSourcePage* OtherPage() const { return m_Other; }
    void SetOtherPage(CSourcePage* page) { m_Other = page; }

private:
    QPointer<CSourcePage> m_Other;
};

namespace source {
// Tells a page (if there is one) of a change, once the caller's own
// handling has run: the other page hears it after the change is complete.
void TellSourceChanged(CSourcePage* page, int lockFlag, int previous);
// The input page and the level and delay page hear of each other's changes.
void Pair(CSourcePage& input, CSourcePage& levelDelay);
} // namespace source
