// The outputs: the current output and the marks of its link group on the
// strips and the output page, a level spread over the group, a speaker type
// chosen on a strip, the mix switches shown on the strips, the master volume,
// the output equaliser's resets and pastes, and the left/right link that ties
// each left output to its right partner. The user's own master is not its:
// the level bar and the other controls of the master reach it through the
// session's IUserMaster, which the program hands them.
#pragma once

#include "model/DataDefine.h"
#include "pages/PageHost.h"

#include <functional>

class CStateButton;
class IEditCommands;
class IStepCommands;
class ITransferCommands;
class CPresetModel;
class CLevelBarBase;
class CPositionButtons;
class CStripBase;
class CMixPage;
class COutputPage;
class QWidget;

// The strips, the level bar, the output and mix pages and the position
// buttons reach the outputs through the narrow interfaces it implements.
class COutputsFeature : public IOutputWindows, public IOutputEdits, public IMixPageHost {
public:
    static constexpr int kStripCount = kOutputCount;
    static constexpr int kVisibleStrips = 10;

    // The controls the feature drives, made with the window's other controls.
    struct Controls {
        QWidget* window = nullptr;           // the parent of the link's questions
        CStripBase* const* strips = nullptr; // kStripCount of them
        COutputPage* outputPage = nullptr;
        CMixPage* mixPage = nullptr;
        CPositionButtons* positionButtons = nullptr;
        CLevelBarBase* levelBar = nullptr;
        CStateButton* lrLinkButton = nullptr;
    };

    // The session's faces it uses: its edits, the copy of an equaliser, and
    // the steps of its core/ folder.
    struct Faces {
        IEditCommands& edits;
        ITransferCommands& transfers;
        IStepCommands& steps;
    };
    // shown: every page after the left/right link copied data.
    COutputsFeature(IShownData& shown, const Faces& session, CPresetModel& data);
    // Also takes the strips', the level bar's and the output page's calls.
    void SetControls(const Controls& controls);

    // ---- the current output and the strips ------------------------------------
    CStripBase* OutputStrip(int output) override { return Strip(output); }
    IOutputPageView* OutputPageWindow() override;
    IMixPageView* MixPageWindow() override;
    CPositionButtons* PositionButtons() const { return m_Controls.positionButtons; }
    // Makes output n current on every page and moves the strips' marks.
    void SelectOutput(int output) override;
    void RepaintStrips() override;
    // The strips of a link key follow the output's caption state and level.
    void SyncLinkGroupStrips(int output, int key) override;
    // A source of an output switched in the mix (sources 1..16 show on the strip).
    void OnMixSourceSwitch(int output, int source, int level) override;
    // The mix page makes an output current, once its own handling is through.
    void RequestOutput(int output) override;

    // ---- levels -----------------------------------------------------------------
    // A level from the output page: the output takes it and the other
    // outputs of its link group move by the same difference (0..600).
    void OnOutputLevel(int output, int level);
    void OnOutputOn(int output, int on);
    void FocusMasterVolumeField() override;
    void SetChannelModified(int output) override;

    // ---- speaker types ------------------------------------------------------------
    // A type chosen in a strip's popup: the model's rule for the data, the
    // map and crossover to the device, the position buttons, the strip, the
    // output page and the mix page.
    void OnSpeakerTypeChosen(int output, int type);
    // Outputs 0..9 take their types with the types' crossovers and mix presets.
    void ApplySpeakerTypesAtStart();
    // The mix page shows and sends a type's levels for an output 0..11 (a
    // type byte above 24 gives none's); nothing for an output or type out
    // of range.
    void ApplyMixPresetForType(int output, int type);
    // Told of each type's mix preset asked of the mix page, just before it
    // is applied (tests follow the order).
    using MixPresetObserver = std::function<void(int output, int type)>;
    void SetMixPresetObserver(MixPresetObserver observe) {
        m_ObserveMixPreset = std::move(observe);
    }

    // ---- the output equaliser -----------------------------------------------------
    // The current output's equaliser and its group's, with the master off
    // around their blocks (core/OutputSteps.h), or its mode switched with
    // them, and the output page shows them.
    void ResetOutputEq() override;
    void SwitchOutputEqMode(int mode) override;
    // Output b takes a's equaliser, with a tweeter's crossover kept usable.
    void PasteOutputEq(int from, int to) override;

    // ---- the left/right link ------------------------------------------------------
    // Button 4701: the link off, or on after the question of its direction.
    void OnLRLinkButton();
    // The strips' speaker-type buttons off while the link is on (and the
    // current output typed); on, with the links rebuilt, while it is off.
    void ApplyLRLinkState();
    // The L/R link button off, when it was on, with the strips' speaker-type
    // buttons as ApplyLRLinkState gives them (the output map replaced).
    void EndLRLink();
    // Each left/right pair's source output copied onto its partner, which
    // takes the source's link key; whether any pair was copied.
    bool CopyLinkedPairs(int direction);
    // Every link key back to its own output, then the left/right link from
    // byte 289 of output 0 (after a load, a lock change, the link button).
    void RebuildLinks();
    // The strips and position buttons of the outputs linked with an output.
    void MarkLinkedOutputs(int output);
    void UnmarkLinkedOutputs(int output);
    // After a preset file: the link off without typed outputs, the first
    // typed output current when the current one has no type.
    void ValidateLRLink();
    // The output map from the records (after a preset file): duplicate
    // speaker types go and are sent; keepLink 0 ends the left/right link.
    void ApplyMapFromDevice(int keepLink);

private:
    CStripBase* Strip(int output) const;
    // The output every page edits (the model's editor state).
    int CurrentOutput() const;
    // Output i's type as the rules take it (the model's).
    int TypeOf(int output) const;
    // Every strip but the current output's loses its caption mark and selection.
    void UnselectOtherStrips();
    // The output page after a reset of the current output's equaliser.
    void ShowResetEq();

    IShownData& m_Shown;
    IEditCommands& m_Edits;
    ITransferCommands& m_Transfers;
    IStepCommands& m_Steps;
    CPresetModel& m_Data;
    Controls m_Controls;
    MixPresetObserver m_ObserveMixPreset;
};
