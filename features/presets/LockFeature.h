// The preset lock: the lock button opens the password dialog to lock the data
// in hand, or to unlock it with the same password or reset the outputs to
// their factory blocks. Locked data carries the marker 0x21 in byte 289 of
// every output block and the password in bytes 290..295 of output 0; the
// marked name items reach the device through the send poller. While the
// data is locked the lock panel stands in for the output and mix pages.
#pragma once

#include <string>

class IStepCommands;
class COutputsFeature;
class CStateButton;
class CPresetModel;
class IShownData;
class QWidget;

// What the lock asks of the window that shows the data.
class ILockHost {
public:
    virtual ~ILockHost() = default;
    // The lock panel, or the output or mix page, as the lock state says.
    virtual void ShowPagesForLockState() = 0;
};

class CLockFeature {
public:
    // The pages show the data again through shown; the links are rebuilt by
    // the outputs, the current preset goes out through the session's steps.
    // view: drawn again once the pages have changed; its window parents the dialog.
    CLockFeature(ILockHost& host, QWidget& view, CPresetModel& data, IShownData& shown,
                 COutputsFeature& outputs, IStepCommands& steps);
    // The button is created with the other top-bar controls, after the feature.
    void SetButton(CStateButton* button) { m_Button = button; }

    // The lock state of the image in hand (after a load or a file).
    void RefreshFromImage();
    // ... and the pages it shows (a whole preset from the device).
    void ShowImageLockState();
    // The lock button: locks data that is not locked, else unlocks or resets it.
    void OnLockButton();
    void LockOrUnlock(bool lock);
    // After a preset file: the lock state of the loaded blocks ...
    void OnStateAfterFileLoad();
    // ... once the events queued before it are handled, so that the pages
    // the load rebuilt are handled first.
    void QueueStateAfterFileLoad();

private:
    // The steps of the lock dialog's answers.
    void LockData(const std::string& password);
    void UnlockData();
    void ResetLockedData();

    ILockHost& m_Host;
    QWidget& m_View;
    CPresetModel& m_Data;
    IShownData& m_Shown;
    COutputsFeature& m_Outputs;
    IStepCommands& m_Steps;
    CStateButton* m_Button = nullptr;
};
