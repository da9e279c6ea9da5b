/*
 * Runs the real application against a simulated USB side, with settings in a temporary folder, and
 * gives the shots hooks into it. The constructor fills the app's link environment and a view
 * factory that builds a GalleryView and keeps its pointer. view_ therefore stays null until the
 * app makes its view, and Frame, GoOffline, OnNextConnectPopup and WaitForData all go through it.
 * GalleryView counts device-data messages in loads and hands the next connection popup to a
 * one-shot callback.
 */
#include "tools/screenshot/gallery/ProgramGallery.h"

#include "app/MainWindow.h"
#include "features/connection/TransferWindow.h"

#include <QMenu>

GalleryView::GalleryView(CLumaraDoc& doc, platform::SettingsStore& settings,
                         const LinkEnvironment& env, QWidget* parent)
    : CLumaraView(doc, settings, env, parent) {
    Connection().SetPopupRunner(
        [this](QMenu& menu, const QPoint& at) { return TrackConnectPopup(menu, at); });
}

LRESULT GalleryView::WindowProc(unsigned msg, WPARAM w, LPARAM l) {
    // The base handles the message first, so a counted load has already been applied.
    const LRESULT result = CLumaraView::WindowProc(msg, w, l);
    if (msg == WM_DEVICE_DATA_DONE) ++loads;
    return result;
}

int GalleryView::TrackConnectPopup(QMenu& menu, const QPoint& at) {
    if (!takePopup) return CConnectionFeature::ExecPopup(menu, at);
    // The callback is moved out and cleared before it runs, so it serves exactly one popup.
    auto take = std::move(takePopup);
    takePopup = nullptr;
    take(menu, at);
    return 0;
}

ProgramGallery::ProgramGallery(std::string devicePath, std::unique_ptr<INetAdapters> adapters,
                               std::unique_ptr<IPinger> pinger)
    : devicePath_(std::move(devicePath)), adapters_(std::move(adapters)),
      pinger_(std::move(pinger)) {
    app_.m_SettingsPath = settings_.filePath(QStringLiteral("lumara.ini"));
    app_.m_LinkEnvironment.hid = &hid_;
    app_.m_LinkEnvironment.adapters = adapters_.get();
    app_.m_LinkEnvironment.pinger = pinger_.get();
    app_.m_LinkEnvironment.watchHotplug = false;
    // Notes made now say the same time in every run, so their questions' pictures stay the same.
    app_.m_LinkEnvironment.clock = [] { return int64_t{1797067800}; };
    // Several shots end the link and make it again: no pause between.
    app_.m_LinkEnvironment.timings.closePause = 0;
    app_.m_ViewFactory = [this](CLumaraDoc& doc, QWidget* parent) {
        view_ = new GalleryView(doc, app_.Settings(), app_.m_LinkEnvironment, parent);
        return view_;
    };
}

CMainWindow& ProgramGallery::Frame() {
    return *app_.MainFrame();
}

bool ProgramGallery::GoOffline() {
    if (view_->IsConnected()) view_->Connection().OnConnectButton();
    Settle();
    return !view_->IsConnected();
}

void ProgramGallery::OnNextConnectPopup(std::function<void(QMenu&, QPoint)> take) {
    view_->takePopup = std::move(take);
}

// With loadsBefore 1, this waits for loads to reach 2 while connected and with the transfer window
// hidden.
bool ProgramGallery::WaitForData(int loadsBefore) {
    const bool loaded = RunUntil([&] {
        const CTransferWindow* transfer = view_->Connection().TransferWindow();
        return view_->loads > loadsBefore && view_->IsConnected() && transfer &&
               !transfer->isVisible();
    });
    Settle(50);
    return loaded;
}
