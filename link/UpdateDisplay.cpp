/*
 * Defines the Chinese and English update texts and the display port's methods. Each setter stores
 * its value and calls the attached display while holding mutex_. Attach takes the same lock, so
 * once it returns, no call to the display it replaced can still be running.
 */
#include "link/UpdateDisplay.h"

#include <algorithm>

const BiText g_UpdateBeginsText{"固件更新开始 请勿中断", "Firmware update begins Do not interrupt"};
const BiText g_ProgrammingText{"数据传输中 请勿中断", "Programming Do not interrupt"};
const BiText g_UpdateDoneText{"更新完成", "Update successfully"};
const BiText g_ErasingText{"擦除中......", "Erasing......"};
const BiText g_ConnectedUsbText{"连接Usb", "Connected Usb"};
const BiText g_ConnectedNetText{"连接网络", "Connected NetWork"};
const BiText g_UpdateFailedText{"固件更新失败", "The firmware update failed"};
const BiText g_UpdateFailedBangText{"固件更新失败!", "The firmware update failed!"};
const BiText g_UpdateFileErrorText{"更新文件错误!", "Update file error!"};

// ---------------------------------------------------------------------------
// Display port
// ---------------------------------------------------------------------------

void CUpdateDisplayPort::Attach(IUpdateDisplay* display) {
    std::lock_guard<std::mutex> lock(mutex_);
    display_ = display;
}

bool CUpdateDisplayPort::HasDisplay() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return display_ != nullptr;
}

void CUpdateDisplayPort::SetTip(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    // An unchanged text never reaches the display, so repeated SetTip calls with the same text
    // cost the dialog nothing.
    if (text == tip_) return;
    tip_ = text;
    if (display_) display_->ShowTip(tip_);
}

std::string CUpdateDisplayPort::Tip() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return tip_;
}

void CUpdateDisplayPort::SetRange(int upper) {
    std::lock_guard<std::mutex> lock(mutex_);
    upper_ = upper;
    // A new range always starts the bar at position 0.
    pos_ = 0;
    ShowProgressLocked();
}

void CUpdateDisplayPort::SetPos(int pos) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the upper end is limited: with an upper end of 100, SetPos(150) stores and shows 100.
    pos_ = std::min(pos, upper_.load());
    ShowProgressLocked();
}

// The caller must already hold mutex_.
void CUpdateDisplayPort::ShowProgressLocked() {
    if (display_) display_->ShowProgress(pos_.load(), upper_.load());
}
