// The row under the top bar: the level bar with the master volume and the
// twelve output strips (the last two out of sight), made as children of the
// main view at their places, and their pictures in the language.
#pragma once

#include "features/outputs/OutputsFeature.h"
#include "pages/PageHost.h"

#include <QRect>

class CPresetModel;
class COutputsFeature;
class CLevelBarBase;
class CStripBase;
class QWidget;

class CStripRow {
public:
    // The master volume word: 0..66 (60 is 0 dB); any other word shows as 60.
    static constexpr int kMasterVolumeMax = 66;
    static constexpr int kMasterVolumeFallback = 60;
    static bool IsMasterVolume(int word) { return word >= 0 && word <= kMasterVolumeMax; }
    // Places of the strips and the level bar in the view.
    static constexpr int kStripCount = COutputsFeature::kStripCount;
    static constexpr int kVisibleStrips = COutputsFeature::kVisibleStrips;
    static QRect StripRect(int i) { return QRect(128 * i + 15, 67, 99, 47); }
    static QRect LevelBarRect() { return QRect(830, 29, 438, 31); }

    // What the level bar and the strips talk to.
    struct Links {
        CPresetModel& data;
        COutputsFeature& outputs;
        IOutputTransfers& transfers;
        IPageSender& sender;
        IUserMaster& master; // the session's: the level bar's way to the master
    };

    // owner: the view, the parent of the level bar and the strips.
    explicit CStripRow(QWidget& owner) : m_Owner(owner) {}

    // Makes the level bar and the strips, the current output's marked.
    void Create(const Links& links);
    // The level bar's and the strips' pictures in the language.
    void ApplyLanguage(bool chinese);
    // The level bar shows the master volume (a word outside 0..66 as 60).
    void RefreshMasterControls();
    // The master record holds what the level bar shows: a word outside 0..66
    // (as a document, a file or the device may leave it) becomes 60, through
    // the session's user's own master, unsent.
    void BringMasterVolumeIntoRange();
    // The level bar's mute button checked or not, whatever the window's data
    // says (until RefreshMasterControls).
    void ShowMasterMuted(bool muted);

    CLevelBarBase* LevelBar() const { return m_LevelBar; }
    CStripBase* Strip(int i) const { return i >= 0 && i < kStripCount ? m_Strips[i] : nullptr; }
    CStripBase* const* Strips() const { return m_Strips; }

private:
    QWidget& m_Owner;
    IUserMaster* m_Master = nullptr; // the session's
    CLevelBarBase* m_LevelBar = nullptr;
    CStripBase* m_Strips[kStripCount] = {};
};
