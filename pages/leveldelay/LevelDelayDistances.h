// CLevelDelayDistances: the delay area of the level and delay page. A car
// seen from above with one distance field per speaker position, the position
// buttons, the three distance units and the link toggles of the speaker
// groups: while a group is linked its members' fields only step, and a step
// on one steps them all. The delays go into the model's output channels (the
// poller sends them); the links and the unit are the program's own.
//
// Its controls are the page's children, registered under the page's ids (the
// page's key ring runs through them); the page hands it their commands.
#pragma once

#include <QObject>

#include <array>

class CLevelDelayPage;
class CNumEdit;
class CNumSpin;
class CPngButton;
class CSpeakerGroups;

class CLevelDelayDistances : public QObject {
public:
    static constexpr int kOutputs = 12;

    // Creates the delay area's controls on the page.
    explicit CLevelDelayDistances(CLevelDelayPage& page);

    // Every field, position button and toggle from the outputs' speaker
    // types, delays and the groups' links.
    void Refresh();
    // A command of one of the area's controls; false for another id.
    bool OnCommand(int id);

    void AssignDistanceControls(int type, int output);
    void ApplyDistanceFromField(int output);
    void OnPositionButton(int id);
    // 1 ms, 2 cm, 3 inch.
    void SetDistanceUnit(int unit);
    int DistanceUnit() const;
    void OnUnitButton(int unit);
    void RefreshLinkToggles();
    void LockGroupFields(int type, bool lock);
    void OnLinkToggle(int id);
    void OnDistanceSpinDelta(int spinId, int delta);
    void StepLinkedDistance(int output, int delta);
    // The distance field and spin that show an output; null without one.
    CNumEdit* DistanceFieldOf(int output) const;
    CNumSpin* DistanceSpinOf(int output) const;

    // The distance field of a speaker type (0..14), -1 for none.
    static int DistanceFieldOfType(int type);
    // The link toggle showing the group of a type in its pair mode; 0 for none.
    static int ToggleOfType(CSpeakerGroups& groups, int type);

private:
    void SetUpControls();
    // The page's model's speaker groups; null before the page has a model.
    CSpeakerGroups* Groups() const;

    struct DistanceRecord {
        CNumEdit* field = nullptr;
        CNumSpin* spin = nullptr;
        CPngButton* button = nullptr;
    };
    CLevelDelayPage& m_Page;
    std::array<DistanceRecord, kOutputs> m_Records{};
};
