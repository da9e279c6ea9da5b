/*
 * Renders parts of a running CLumaraView in one language and saves them in English and Chinese:
 * the visible strips, the current output's speaker-type menu with its submenus, the level bar, the
 * two source lists opened, and the left/right link question. The pictures are taken from the view
 * passed in, so its language is switched through LanguageScope. LanguageScope sets g_LanguageFlag,
 * calls SwitchLanguage(false) only when the value changes, and switches back when the render
 * returns.
 */
#include "tools/screenshot/snapshots/TopBarSnapshots.h"

#include "app/LumaraView.h"
#include "features/outputs/LeftRightLinkDialog.h"
#include "features/outputs/OutputStrip.h"
#include "model/Globals.h"
#include "model/PresetModel.h"
#include "tools/screenshot/snapshots/SnapshotFiles.h"

#include <QMenu>
#include <QPainter>

#include <memory>
#include <vector>

namespace {

// The view in one language for one picture, and back afterwards.
class LanguageScope {
public:
    LanguageScope(CLumaraView& view, int language) : view_(view), saved_(g_LanguageFlag.load()) {
        // Any nonzero language is taken as 1.
        Switch(language ? 1 : 0);
    }
    ~LanguageScope() { Switch(saved_); }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;

private:
    void Switch(int language) {
        // When the flag already holds this language, the view is not switched again.
        if (g_LanguageFlag.load() == language) return;
        g_LanguageFlag = language;
        view_.SwitchLanguage(false);
    }
    CLumaraView& view_;
    int saved_;
};

// Images side by side, top-aligned, on the dialog colour.
QImage SideBySide(const std::vector<QImage>& images) {
    int width = 0, height = 0;
    for (const QImage& i : images) {
        // Each image is followed by a 4-pixel gap, and the last gap is taken off below: widths 100
        // and 80 give 184 - 4 = 180.
        width += i.width() + 4;
        height = std::max(height, i.height());
    }
    // At least 1×1, so an empty list still gives a non-null image.
    QImage out(std::max(width - 4, 1), std::max(height, 1), QImage::Format_ARGB32);
    out.fill(QColor(227, 228, 238));
    QPainter p(&out);
    int x = 0;
    for (const QImage& i : images) {
        p.drawImage(x, 0, i);
        x += i.width() + 4;
    }
    return out;
}

QImage MenuImage(QMenu* menu) {
    menu->ensurePolished();
    // A menu that has never been shown has no size for its items until it is polished and
    // adjusted.
    menu->adjustSize();
    return menu->grab().toImage();
}

} // namespace

QImage RenderStripRow(CLumaraView& view, int language) {
    LanguageScope scope(view, language);
    QRect row;
    // Unites the geometries of the visible strips; the grab below pads this rectangle by 8 pixels
    // at the sides and 4 above and below.
    for (int i = 0; i < CStripRow::kVisibleStrips; ++i)
        row |= view.StripRow().Strip(i)->geometry();
    return view.grab(row.adjusted(-8, -4, 8, 4)).toImage();
}

QImage RenderSpeakerTypePopup(CLumaraView& view, int language) {
    LanguageScope scope(view, language);
    // The strip at the current output's index may not be a COutputStrip. In that case, or when it
    // builds no popup, the picture is null.
    auto* strip =
        dynamic_cast<COutputStrip*>(view.StripRow().Strip(view.Data()->Editor().currentOutput));
    if (!strip) return QImage();
    std::unique_ptr<QMenu> popup = strip->BuildSpeakerTypePopup();
    if (!popup) return QImage();
    // The popup, then each submenu, so every item's state shows.
    std::vector<QImage> images = {MenuImage(popup.get())};
    for (QAction* group : popup->actions()) {
        QMenu* sub = group->menu();
        if (!sub) continue;
        // A group whose items open their own submenus is shown through those submenus; a group
        // without any is shown itself.
        bool sides = false;
        for (QAction* side : sub->actions()) {
            if (QMenu* items = side->menu()) {
                images.push_back(MenuImage(items));
                sides = true;
            }
        }
        if (!sides) images.push_back(MenuImage(sub));
    }
    return SideBySide(images);
}

QImage RenderMasterStrip(CLumaraView& view, int language) {
    LanguageScope scope(view, language);
    return view.StripRow().LevelBar()->grab().toImage();
}

QImage RenderSourceListOpen(CLumaraView& view, int language, bool input) {
    LanguageScope scope(view, language);
    CDropListButton* list = input ? view.TopBar().InputSourceList() : view.TopBar().MixSourceList();
    CDropListPopup* drop = list->DropWindow();
    if (!drop) return QImage();
    // Places the button at the origin on a 65536-square screen, so DropRect positions the drop as
    // if no screen edge limited it.
    const QRect place =
        CDropListButton::DropRect(QRect(QPoint(0, 0), list->size()), QRect(0, 0, 1 << 16, 1 << 16),
                                  list->width(), drop->List()->ItemHeight(), list->GetCount());
    drop->resize(place.size());
    const QImage button = list->grab().toImage();
    const QImage open = drop->grab().toImage();
    // place.bottom() + 1 rows, so the drop's last row is in the picture; the width is that of the
    // wider of button and drop.
    QImage out(std::max(button.width(), open.width()), place.bottom() + 1, QImage::Format_ARGB32);
    out.fill(QColor(40, 44, 56));
    QPainter p(&out);
    p.drawImage(0, 0, button);
    p.drawImage(place.topLeft(), open);
    return out;
}

QImage RenderLRLinkQuestion(CLumaraView& view, int language) {
    LanguageScope scope(view, language);
    CLeftRightLinkDialog dialog(&view);
    dialog.InitDialog();
    return dialog.grab().toImage();
}

bool SaveTopBarSnapshots(CLumaraView& view, const QString& folder) {
    return SaveInBothLanguages(folder, [&view](int language, const SaveSnapshot& save) {
        save(RenderStripRow(view, language), "strips");
        save(RenderSpeakerTypePopup(view, language), "speaker-popup");
        save(RenderMasterStrip(view, language), "master");
        save(RenderSourceListOpen(view, language, true), "input-list");
        save(RenderSourceListOpen(view, language, false), "mix-list");
        save(RenderLRLinkQuestion(view, language), "lr-link");
    });
}
