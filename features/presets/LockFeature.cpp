#include "features/presets/LockFeature.h"

#include "controls/MessageBox.h"
#include "controls/ModalDialog.h"
#include "controls/StateButton.h"
#include "features/outputs/OutputsFeature.h"
#include "features/presets/LockPasswordDialog.h"
#include "features/presets/core/PresetSteps.h"
#include "model/DataDefine.h"
#include "model/Globals.h"
#include "model/OutputChannel.h"
#include "model/PresetModel.h"
#include "model/TextCodec.h"

#include <QWidget>

#include <cstring>

namespace {

const BiText kWrongPasswordText{
    "输入密码与加密文件密码不匹配!",
    "Password and enter the password to encrypt the file does not match!"};
constexpr uint8_t kLockedMark = 0x21;
constexpr uint8_t kUnlockedMark = 0x20;

// Every output block takes the marker, and every output's name item (which
// carries it) is marked for the send poller.
void MarkOutputs(CPresetModel& data, uint8_t mark) REQUIRES(g_DeviceLock) {
    for (int o = 0; o < kOutputCount; ++o) {
        OutputBlock(o)[kOutLockMarkByte] = mark;
        if (COutputChannel* out = data.GetOut(o)) out->SetNameDirty(1);
    }
}

// The password of the data in hand: the six bytes of output 0 as stored, up
// to the first zero, so that the six characters the user typed compare
// equal. Bytes that are not ASCII (data from elsewhere) are read as GBK; no
// entry can match them and only a reset opens such a lock.
std::string StoredLockPassword() REQUIRES(g_DeviceLock) {
    const uint8_t* field = OutputBlock(0) + kOutPasswordOffset;
    std::string bytes;
    for (int i = 0; i < CLockPasswordDialog::kPasswordLength && field[i] != 0; ++i)
        bytes += static_cast<char>(field[i]);
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return GbkToUtf8(bytes);
    return bytes;
}

} // namespace

CLockFeature::CLockFeature(ILockHost& host, QWidget& view, CPresetModel& data, IShownData& shown,
                           COutputsFeature& outputs, IStepCommands& steps)
    : m_Host(host), m_View(view), m_Data(data), m_Shown(shown), m_Outputs(outputs), m_Steps(steps) {
}

void CLockFeature::RefreshFromImage() {
    DeviceLockGuard lock(g_DeviceLock);
    if (IsAnyOutputLocked()) {
        m_Data.SetLockPassword(StoredLockPassword());
        g_StateFlags[kFlagDataLocked] = 1;
    } else {
        g_StateFlags[kFlagDataLocked] = 0;
    }
}

void CLockFeature::ShowImageLockState() {
    RefreshFromImage();
    m_Host.ShowPagesForLockState();
}

void CLockFeature::OnLockButton() {
    LockOrUnlock(m_Button->GetCheck() == 0);
}

void CLockFeature::LockOrUnlock(bool lock) {
    CLockPasswordDialog dialog(lock ? CLockPasswordDialog::kLock : CLockPasswordDialog::kUnlock,
                               m_View.window());
    const bool ok = ctl::RunModal(dialog) == QDialog::Accepted && dialog.EntryGiven();
    if (lock) {
        if (ok) LockData(dialog.Entered());
        return;
    }
    if (ok) {
        if (dialog.Entered() != m_Data.LockPassword()) {
            ShowMessageBox(nullptr, kWrongPasswordText.Pick(), g_ProductTitle, MB_OK,
                           g_LanguageFlag.load(), 2000);
            return;
        }
        UnlockData();
        return;
    }
    // Cancel and the close box change nothing.
    if (dialog.ResetRequested()) ResetLockedData();
}

void CLockFeature::LockData(const std::string& password) {
    {
        DeviceLockGuard lock(g_DeviceLock);
        m_Data.SetLockPassword(password);
        std::memcpy(OutputBlock(0) + kOutPasswordOffset, password.data(),
                    std::min<size_t>(password.size(), CLockPasswordDialog::kPasswordLength));
        g_StateFlags[kFlagDataLocked] = 1;
        g_StateFlags[kFlagDataUnlocked] = 0;
        MarkOutputs(m_Data, kLockedMark);
    }
    m_Host.ShowPagesForLockState();
}

void CLockFeature::UnlockData() {
    {
        DeviceLockGuard lock(g_DeviceLock);
        g_StateFlags[kFlagDataLocked] = 0;
        g_StateFlags[kFlagDataUnlocked] = 1;
        MarkOutputs(m_Data, kUnlockedMark);
    }
    m_Shown.RefreshAllPages();
    m_Host.ShowPagesForLockState();
    m_View.update();
}

// The outputs go back to their factory blocks, which carry no marker; the
// old password stays in hand but nothing compares against it any more.
void CLockFeature::ResetLockedData() {
    {
        // What a text field could not hold is said once the session has released the lock.
        CTextFieldMessages refused;
        steps::ResetLockedData(m_Steps, m_Data, refused.Errors(),
                               [this] { m_Outputs.RebuildLinks(); });
    }
    m_Shown.RefreshAllPages();
    m_Host.ShowPagesForLockState();
    m_View.update();
}

void CLockFeature::OnStateAfterFileLoad() {
    RefreshFromImage();
    m_Host.ShowPagesForLockState();
    m_Shown.RefreshAllPages();
    m_View.update();
    m_Button->SetCheck(g_StateFlags[kFlagDataLocked].load() ? 1 : 0);
}

void CLockFeature::QueueStateAfterFileLoad() {
    QMetaObject::invokeMethod(
        &m_View, [this] { OnStateAfterFileLoad(); }, Qt::QueuedConnection);
}
