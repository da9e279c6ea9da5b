/*
 * Builds and drives the mix page. Each mix source has one row of controls: a live edit, spin,
 * fader and on/off button, and over them a dimmed value, grey fader and indicator. The row shows
 * and edits that source's level in the output the editor state selects. Refresh reads every level
 * of that output under the device lock, shows it, and asks once about stored levels above
 * kMixLevelMax. Every user change (typed, spun, stepped, dragged or switched) goes through
 * ApplyLevel, which clamps the level, shows it, writes the model and queues a send step.
 * LayoutForInputMode places the rows for the device variant and chooses live or dimmed controls
 * per row. Init must run after construction: it gives the controls their pictures and ranges,
 * records row 1's sizes for ArrangeRows and loads the first output.
 */
#include "pages/input/MixPage.h"

#include "controls/BitmapSlider.h"
#include "controls/ControlNotify.h"
#include "controls/NumEdit.h"
#include "controls/NumSpin.h"
#include "controls/StateButton.h"
#include "controls/StaticControls.h"
#include "model/DataDefine.h"
#include "model/DeviceRecords.h"
#include "model/EditorState.h"
#include "model/Globals.h"
#include "model/ModelLock.h"
#include "model/OutputChannel.h"
#include "model/OutputMixDynamics.h"
#include "model/PresetModel.h"
#include "model/SpeakerTypeChoice.h"
#include "platform/DialogUnits.h"
#include "platform/Skin.h"
#include "platform/UiGlobals.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace {

// Every dialog-unit conversion below uses this template font, so all sizes and places scale
// together.
constexpr platform::TemplateFont kFont = platform::kArial7;
constexpr int kLevelType = 33; // a plain whole number

// Control sizes of the template (dialog units).
constexpr QSize kEditDlu(32, 12);
// The dimmed value is one unit shorter than the edit it stands over.
constexpr QSize kValueDlu(32, 11);
constexpr QSize kOnOffDlu(13, 12);
constexpr QSize kFaderDlu(18, 14);

// Pictures of the rows.
constexpr int kGreyTrack = 1277;
constexpr int kThumb = 1305;
constexpr int kThumbActive = 1309;
constexpr int kGreyThumb = 1278;
// Each array holds the three pictures SetBitmaps takes for a step button.
constexpr unsigned kStepUp[3] = {1249, 1250, 1251};
constexpr unsigned kStepDown[3] = {1252, 1253, 1254};
// The on/off button's six pictures, passed in this order to SetBitmaps.
constexpr unsigned kOnOff[6] = {1307, 1306, 1308, 1308, 1308, 1307};

// The strip that a typed level repaints (the row labels' side).
const QRect kRepaintStrip(QPoint(10, 20), QPoint(80, 448));

// Where rows 1..16 go in ArrangeRows (pixels): the y of on/off, edit and
// fader of each pair, and the x of on/off, edit and fader of each column.
struct GridLine {
    // The y pixel coordinates of one pair of rows: an odd source and the even source after it
    // share a line.
    int onOffY, editY, faderY;
};
// Line k holds sources 2k+1 and 2k+2. For example, sources 3 and 4 use {145, 146, 140}.
constexpr GridLine kGridLines[8] = {{78, 80, 72},    {145, 146, 140}, {211, 212, 206},
                                    {279, 280, 274}, {345, 346, 340}, {412, 413, 407},
                                    {479, 480, 474}, {545, 547, 540}};
// Odd sources use kGridLeft and even sources use kGridRight. Each array gives the x of on/off,
// edit and fader, in that order.
constexpr int kGridLeft[3] = {145, 202, 268};
constexpr int kGridRight[3] = {768, 826, 895};

// Converts a template position in dialog units to pixels with the page's font.
QPoint Dlu(int x, int y) {
    return platform::DluToPixels(QPoint(x, y), kFont);
}
// Converts a template rectangle to pixels. Callers often pass (0, 0) and keep only the size.
QRect Dlu(int x, int y, QSize size) {
    return platform::DluToPixels(QRect(QPoint(x, y), size), kFont);
}

// Creates a child control of type W and tags it with its template id, which FindMixControl later
// maps back to a row and part.
template <class W> W* Make(QWidget* parent, int id) {
    W* w = new W(parent);
    SetControlId(w, id);
    return w;
}

// CStateButton takes the id in its constructor as well; the control id is still set so that
// lookups by id find it.
CStateButton* MakeButton(QWidget* parent, int id) {
    auto* b = new CStateButton(parent, id);
    SetControlId(b, id);
    return b;
}

// Any nonzero level shows the on picture and zero shows the off picture. The same picture goes to
// all three states, so the indicator never changes look on its own.
void SetIndicator(CStateButton* indicator, int level) {
    const unsigned id = level ? CMixPage::kIndicatorOn : CMixPage::kIndicatorOff;
    indicator->SetBitmaps(id, id, id);
}

// The active source code picks the page's background picture in CurrentPagePicture.
int ActiveSourceCode() {
    return g_DeviceRecords.ActiveSource();
}

} // namespace

// The page paints its whole area itself (see paintEvent), so Qt need not clear it first.
CMixPage::CMixPage(QWidget* parent) : CViewPage(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    CreateControls();
    // Tile i is bound to output i once, for the page's whole life.
    for (size_t i = 0; i < m_Tiles.size(); ++i)
        m_Tiles[i].SetOutput(static_cast<int>(i));
}

CMixPage::~CMixPage() = default;

// Tiles get the model's editor state, or null when the model is taken away.
void CMixPage::SetChannelArray(CPresetModel* data) {
    CViewPage::SetChannelArray(data);
    for (CMixTile& t : m_Tiles)
        t.SetEditor(data ? &data->Editor() : nullptr);
}

// The template's controls, in places; each dimmed control over its live one.
void CMixPage::CreateControls() {
    // Rows are stored by source minus one, so source 1 is m_Rows[0]. Every source in MixRows must
    // lie in 1..kMixRowCount.
    for (const MixRowLayout& layout : MixRows()) {
        Row& r = m_Rows[static_cast<size_t>(layout.source - 1)];
        r.fader = Make<CBitmapSlider>(this, layout.fader);
        r.greyFader = Make<CBitmapSlider>(this, layout.greyFader);
        r.edit = Make<CNumEdit>(this, layout.edit);
        r.edit->setAlignment(Qt::AlignCenter);
        // The page filters each edit's keys to move focus along the ring of edits (see
        // eventFilter).
        r.edit->installEventFilter(this);
        r.value = new CTransparentStatic(this, SS_CENTER | SS_CENTERIMAGE | SS_NOPREFIX);
        SetControlId(r.value, layout.valueStatic);
        r.spin = Make<CNumSpin>(this, layout.spin);
        // The spin is never shown. It only serves as the edit's buddy and as the place a damaged
        // value is asked about.
        r.spin->hide();
        r.onOff = MakeButton(this, layout.onOff);
        r.indicator = MakeButton(this, layout.indicator);
        // Only layouts that name a step-down id get step buttons. Other rows keep null step
        // pointers, which Init checks.
        if (layout.stepDown) {
            r.stepDown = MakeButton(this, layout.stepDown);
            r.stepUp = MakeButton(this, layout.stepUp);
            r.stepDown->hide();
            r.stepUp->hide();
        }
        // Rows 11 and 12 start without their dimmed value and indicator.
        if (layout.source == 11 || layout.source == 12) {
            r.value->hide();
            r.indicator->hide();
        }
        // The template's sizes, until the pictures give theirs.
        for (CBitmapSlider* f : {r.fader, r.greyFader})
            f->resize(Dlu(0, 0, kFaderDlu).size());
        for (CStateButton* b : {r.onOff, r.indicator})
            b->resize(Dlu(0, 0, kOnOffDlu).size());
    }
    // Spare buttons get a fixed size and stay hidden. OnCommand ignores them.
    for (size_t i = 0; i < m_Spares.size(); ++i) {
        m_Spares[i] = MakeButton(this, MixSpareButtons()[i]);
        m_Spares[i]->resize(Dlu(0, 0, QSize(16, 9)).size());
        m_Spares[i]->hide();
    }
    // A first placement for variant 2. LayoutForInputMode places the rows again for the device's
    // own variant.
    PlaceRows(2);
}

// Init assumes CreateControls has run, since every row pointer it uses is set there.
void CMixPage::Init() {
    SetTooltips();
    for (const MixRowLayout& layout : MixRows()) {
        Row& r = m_Rows[static_cast<size_t>(layout.source - 1)];
        // A layout with track 0 keeps the fader's default channel picture.
        if (layout.track) r.fader->SetBitmapChannel(layout.track, layout.track, false);
        r.greyFader->SetBitmapChannel(kGreyTrack, kGreyTrack, false);
        r.fader->SetBitmapThumb(kThumb, kThumbActive);
        r.greyFader->SetBitmapThumb(kGreyThumb, kGreyThumb);
        r.greyFader->SetThumbMask(kGreyThumb);

        r.spin->SetBuddy(r.edit);
        r.edit->SetScale(1.0);
        r.edit->SetType(kLevelType, QString());
        // Spin, edit and both faders share the range 0..kMixLevelMax, so a level shown in one fits
        // all.
        r.spin->SetRange32(0, kMixLevelMax);
        // The edit and the live fader are each other's buddies, so a typed value moves the fader
        // and a dragged fader updates the edit.
        r.edit->SetBuddySpin(r.fader);
        r.edit->setFont(SharedFonts().dialog14);
        r.fader->SetValueKind(kLevelType);
        r.fader->SetVertical(false);
        r.fader->SetRange(0, kMixLevelMax, false);
        r.fader->EnableMoveNotify(true);
        r.fader->SetMargin(7, 8, 4, 0);
        r.fader->SetBuddyEdit(r.edit);

        r.value->setFont(SharedFonts().dialog14);
        // The dimmed value texts are grey on the picture; rows 17 and 18 keep
        // the dialog's colours.
        r.value->SetTextColor(layout.source <= kNamedMixRows ? QColor::fromRgb(kValueTextColor)
                                                             : QColor(Qt::black));
        r.greyFader->SetValueKind(kLevelType);
        r.greyFader->SetVertical(false);
        r.greyFader->SetRange(0, kMixLevelMax, false);
        r.greyFader->SetMargin(7, 8, 4, 0);
        // A dimmed row takes no input.
        r.greyFader->EnableInput(false);

        if (r.stepUp) {
            r.stepUp->SetBitmaps(kStepUp[0], kStepUp[1], kStepUp[2]);
            r.stepDown->SetBitmaps(kStepDown[0], kStepDown[1], kStepDown[2]);
        }
        r.onOff->SetBitmaps(kOnOff[0], kOnOff[1], kOnOff[2], kOnOff[3], kOnOff[4], kOnOff[5]);
        SetIndicator(r.indicator, 0);
        // Named rows start with only their live controls visible. Rows above kNamedMixRows keep
        // the dimmed grey fader and value as well.
        if (layout.source <= kNamedMixRows) {
            r.greyFader->hide();
            r.value->hide();
        }
    }
    // Row 1's sizes, taken after placement, are the sizes ArrangeRows gives to every row.
    m_FaderRect = m_Rows[0].fader->geometry();
    m_EditRect = m_Rows[0].edit->geometry();
    m_OnOffRect = m_Rows[0].onOff->geometry();
    // Loads the levels of the current output into the rows just set up.
    Refresh();
}

// Clamps the source, so 0 reads row 1 and anything above kMixRowCount reads the last row. No call
// can index outside the array.
const CMixPage::Row& CMixPage::RowOf(int source) const {
    return m_Rows[static_cast<size_t>(std::clamp(source, 1, kMixRowCount) - 1)];
}

// Out-of-range sources report 0 instead of reading outside the array.
int CMixPage::LevelMemory(int source) const {
    return source >= 1 && source <= kMixRowCount ? m_LevelMemory[static_cast<size_t>(source - 1)]
                                                 : 0;
}

// Rows 7 and 8 of a device with six AUX inputs are its AUX 1 and AUX 2: they
// stand in the pictured AUX row, which rows 11 and 12 leave empty there.
void CMixPage::PlaceRows(int variant) {
    // On a narrow variant, row 7 takes row 11's place and row 8 takes row 12's, because
    // MixRowOfSource(source + 4) supplies the layout.
    for (const MixRowLayout& layout : MixRows()) {
        const MixRowLayout* place = &layout;
        if (!WideVariant(variant) && (layout.source == 7 || layout.source == 8))
            place = MixRowOfSource(layout.source + 4);
        Row& r = m_Rows[static_cast<size_t>(layout.source - 1)];
        r.edit->setGeometry(Dlu(place->editX, place->editY, kEditDlu));
        r.value->setGeometry(Dlu(place->editX, place->editY, kValueDlu));
        // The hidden spin keeps the edit's rectangle, so it stays tied to the edit's place.
        r.spin->setGeometry(r.edit->geometry());
        for (CBitmapSlider* f : {r.fader, r.greyFader})
            f->move(Dlu(place->faderX, place->faderY));
        for (CStateButton* b : {r.onOff, r.indicator})
            b->move(Dlu(place->onOffX, place->onOffY));
    }
    // Such a device has no rows 11 and 12 (and 7 and 8 stand in their place).
    if (!WideVariant(variant))
        for (int s : {11, 12})
            SetRowState(s, MixRowState::Hidden);
}

void CMixPage::SetTooltips() {
    // The language flag and the variant choose each named row's name, which both the edit and the
    // fader show as a tooltip.
    const int chinese = g_LanguageFlag.load();
    const int variant = g_DeviceVariant.load();
    for (int s = 1; s <= kNamedMixRows; ++s) {
        const QString name = QString::fromUtf8(MixRowName(s, chinese, variant));
        m_Rows[static_cast<size_t>(s - 1)].edit->setToolTip(name);
        m_Rows[static_cast<size_t>(s - 1)].fader->setToolTip(name);
    }
}

// ---------------------------------------------------------------------------
// Loading the current output
// ---------------------------------------------------------------------------

int CMixPage::Refresh() {
    // Records which output the rows now show. ApplyLevel later stores to this output even if the
    // editor state moves on.
    m_BoundOutput = Editor().currentOutput;
    m_Output = m_Data ? m_Data->GetOut(m_BoundOutput) : nullptr;
    // With no model or no such output, nothing is shown and the result is still 1.
    if (!m_Output) return 1;
    std::array<int, kMixRowCount> levels{};
    // Every level is read inside one lock, so the rows see one consistent snapshot.
    WithDeviceLock([&]() REQUIRES(g_DeviceLock) {
        for (int s = 1; s <= kMixRowCount; ++s)
            levels[static_cast<size_t>(s - 1)] = m_Output->MixDynamics().GetMixLevel(s);
    });
    // Every row loads; a damaged level shows as the nearest one the row can
    // hold. Only rows the page has a place for are asked about: the bytes of
    // the others (the factory's item 35 gives source 17 the byte 164) are
    // none of the user's business and stay as the device holds them.
    const int variant = g_DeviceVariant.load();
    // Damaged rows are kept as (source, stored value) pairs, ordered by source, so AskAboutDamage
    // asks about the lowest source.
    std::set<std::pair<int, int>> damage;
    for (int s = 1; s <= kMixRowCount; ++s) {
        const int v = levels[static_cast<size_t>(s - 1)];
        if (v > kMixLevelMax && MixRowHasPlace(s, variant)) damage.emplace(s, v);
        // For example, a stored value one above kMixLevelMax shows, and is remembered, as
        // kMixLevelMax. The model is not changed here.
        const int shown = std::min(v, kMixLevelMax);
        m_LevelMemory[static_cast<size_t>(s - 1)] = shown;
        ShowRow(s, shown);
    }
    // A result of 0 means the user chose to fetch the data again. The resync is requested and the
    // rows stay as shown.
    if (!damage.empty() && !AskAboutDamage(damage)) {
        m_View->RequestDataResync();
        return 0;
    }
    return 1;
}

// The question goes with a device only (the answer Yes fetches its data
// again), once for the same damaged values. False when the answer was Yes.
bool CMixPage::AskAboutDamage(const std::set<std::pair<int, int>>& damage) {
    // Without a connected view there is nothing to fetch again, so no question is asked.
    if (!m_View || !m_View->IsConnected()) return true;
    // The question is skipped only when every current pair was already asked about. One new pair
    // asks again.
    if (std::includes(m_DamageAsked.begin(), m_DamageAsked.end(), damage.begin(), damage.end()))
        return true;
    // Every pair is recorded, although only the first is shown. The same damage on a later Refresh
    // therefore stays silent.
    m_DamageAsked.insert(damage.begin(), damage.end());
    const auto [source, value] = *damage.begin();
    // The row's spin asks (and shows the value clamped, as it already does).
    return m_Rows[static_cast<size_t>(source - 1)].spin->SetValueChecked(value);
}

// ---------------------------------------------------------------------------
// One row's change
// ---------------------------------------------------------------------------

void CMixPage::ShowRow(int source, int level) {
    // The caller must pass a source in 1..kMixRowCount. Unlike RowOf, ShowRow does not clamp.
    Row& r = m_Rows[static_cast<size_t>(source - 1)];
    r.spin->SetValueChecked(level); // inside the range: puts it into the edit
    r.edit->SetValue(level);
    // Both faders get the level, so switching a row between live and dimmed shows the same value.
    r.fader->SetValue(level);
    r.greyFader->SetValue(level);
    // The dimmed value copies the edit's formatted text, not the raw number.
    r.value->SetText(r.edit->text());
    r.onOff->SetCheck(level != 0);
    SetIndicator(r.indicator, level);
}

// The common path of every user change. Out-of-range sources are ignored, and levels are clamped.
// For example, a step of -1 from level 0 gives -1, which becomes 0.
void CMixPage::ApplyLevel(int source, int level, bool remember) {
    if (source < 1 || source > kMixRowCount) return;
    level = std::clamp(level, 0, kMixLevelMax);
    m_WorkingLevel = level;
    // Turning a row off passes remember = false, so the memory keeps the level to come back to.
    if (remember) m_LevelMemory[static_cast<size_t>(source - 1)] = level;
    ShowRow(source, level);
    // The level goes to m_BoundOutput, the output Refresh last loaded, not to the editor state's
    // current output.
    StoreLevel(m_BoundOutput, source, level);
}

// Writes the model under the lock, then leaves the device write to a queued step. Several quick
// changes each send their own level, in order.
void CMixPage::StoreLevel(int output, int source, int level) {
    COutputChannel* out = m_Data ? m_Data->GetOut(output) : nullptr;
    if (!out) return;
    WithDeviceLock([&]() REQUIRES(g_DeviceLock) {
        // ApplyLevel and the preset levels keep level within 0..kMixLevelMax, so the byte holds
        // it.
        out->MixDynamics().SetMixLevel(source, static_cast<uint8_t>(level));
    });
    QueueSendStep(output, source, level);
}

void CMixPage::OnLevelTyped(int source) {
    // The strip is drawn again once the change is through.
    QMetaObject::invokeMethod(
        this,
        [this, source] {
            if (source >= 1 && source <= kMixRowCount) update(kRepaintStrip);
        },
        Qt::QueuedConnection);
    // RowOf makes the edit read safe for any source. ApplyLevel then drops a source out of range.
    ApplyLevel(source, RowOf(source).edit->GetValue(), true);
}

void CMixPage::OnLevelSpun(int source) {
    ApplyLevel(source, RowOf(source).spin->GetBuddyValue(), true);
}

// The step starts from the edit's current text value, not from the remembered level.
void CMixPage::OnStep(int source, int delta) {
    ApplyLevel(source, RowOf(source).edit->GetValue() + delta, true);
}

void CMixPage::SwitchSource(int source) {
    if (source < 1 || source > kMixRowCount) return;
    int& memory = m_LevelMemory[static_cast<size_t>(source - 1)];
    const Row& r = RowOf(source);
    // A row that is on saves its current level and goes to 0 without changing that memory.
    if (r.onOff->GetCheck()) {
        memory = r.edit->GetValue(); // the level to come back to
        ApplyLevel(source, 0, false);
        return;
    }
    // A row that is off comes back to its saved level, or to kMixLevelMax when none was saved. For
    // example, memory 0 gives kMixLevelMax, and memory 40 gives 40.
    if (memory == 0) memory = kMixLevelMax;
    ApplyLevel(source, memory, false);
}

void CMixPage::ApplySpeakerTypePreset(int output, unsigned type) {
    COutputChannel* out = m_Data ? m_Data->GetOut(output) : nullptr;
    if (!out) return;
    const SpeakerMixLevels levels = SpeakerTypeMixLevels(type);
    // For an output the rows do not show, only the model and the device change. The rows stay as
    // they are.
    if (output != m_BoundOutput || out != m_Output) {
        for (int s = 1; s <= kNamedMixRows; ++s)
            StoreLevel(output, s, levels[static_cast<size_t>(s - 1)]);
        return;
    }
    // For the shown output the preset levels pass through ApplyLevel, so each is shown, remembered
    // and sent.
    for (int s = 1; s <= kNamedMixRows; ++s)
        ApplyLevel(s, levels[static_cast<size_t>(s - 1)], true);
    // Sources 17 and 18 are no speaker's: the rows show the object's own levels.
    for (int s = kNamedMixRows + 1; s <= kMixRowCount; ++s) {
        // Each level is read under its own lock and capped at kMixLevelMax, as in Refresh. Nothing
        // is sent for these rows.
        const int v = std::min<int>(WithDeviceLock([&]() REQUIRES(g_DeviceLock) {
                                        return out->MixDynamics().GetMixLevel(s);
                                    }),
                                    kMixLevelMax);
        m_LevelMemory[static_cast<size_t>(s - 1)] = v;
        ShowRow(s, v);
    }
}

// ---------------------------------------------------------------------------
// Rows by active source
// ---------------------------------------------------------------------------

void CMixPage::SetRowState(int source, MixRowState state) {
    Row& r = m_Rows[static_cast<size_t>(source - 1)];
    // Any state other than Live or Dimmed (such as Hidden) hides both sets of the row's controls.
    const bool live = state == MixRowState::Live;
    const bool dimmed = state == MixRowState::Dimmed;
    r.edit->setVisible(live);
    r.fader->setVisible(live);
    r.onOff->setVisible(live);
    r.indicator->setVisible(dimmed);
    r.value->setVisible(dimmed);
    r.greyFader->setVisible(dimmed);
}

void CMixPage::LayoutForInputMode(int code) {
    const int variant = g_DeviceVariant.load();
    // Places the rows for the device's variant. On a narrow variant this also hides rows 11 and
    // 12.
    PlaceRows(variant);
    SetTooltips();
    MixRowStates states{};
    // A negative code, or a code with no known states, leaves every row's visibility as it was.
    if (code >= 0 && MixRowStatesFor(static_cast<unsigned>(code), variant, states))
        for (int s = 1; s <= kNamedMixRows; ++s)
            SetRowState(s, states[static_cast<size_t>(s - 1)]);
    update();
}

void CMixPage::ArrangeRows() {
    // Rows 11 and 12 are forced to show their edit, fader, on/off and value, whatever state they
    // had.
    for (int s : {11, 12}) {
        Row& r = m_Rows[static_cast<size_t>(s - 1)];
        for (QWidget* w : {static_cast<QWidget*>(r.edit), static_cast<QWidget*>(r.fader),
                           static_cast<QWidget*>(r.onOff), static_cast<QWidget*>(r.value)})
            w->show();
        r.indicator->hide();
        r.greyFader->hide();
    }
    for (int s = 1; s <= kNamedMixRows; ++s) {
        Row& r = m_Rows[static_cast<size_t>(s - 1)];
        const GridLine& line = kGridLines[(s - 1) / 2];
        const int* x = s % 2 ? kGridLeft : kGridRight;
        // The sizes are those Init recorded from row 1. The dimmed controls get the same
        // rectangles as the live ones they stand over.
        const QRect edit(QPoint(x[1], line.editY), m_EditRect.size());
        const QRect fader(QPoint(x[2], line.faderY), m_FaderRect.size());
        const QRect onOff(QPoint(x[0], line.onOffY), m_OnOffRect.size());
        r.edit->setGeometry(edit);
        r.value->setGeometry(edit);
        r.fader->setGeometry(fader);
        r.greyFader->setGeometry(fader);
        r.onOff->setGeometry(onOff);
        r.indicator->setGeometry(onOff);
    }
    // Repaints at once, not through a queued update.
    repaint();
}

// ---------------------------------------------------------------------------
// Language, tiles, focus
// ---------------------------------------------------------------------------

void CMixPage::ApplyLanguage() {
    for (CMixTile& t : m_Tiles)
        t.ApplyLanguage();
    SetTooltips();
    update();
}

void CMixPage::ChannelChanging() {
    for (CMixTile& t : m_Tiles)
        t.ChannelChanging();
}

void CMixPage::ChannelChanged() {
    for (CMixTile& t : m_Tiles)
        t.ChannelChanged();
}

int CMixPage::FocusNextEdit(int editId) {
    const int next = NextMixEdit(editId);
    // NextMixEdit returns 0 at the end of the ring, and then focus stays where it is. The result
    // is the id that got focus, or 0.
    if (next) RowOf(FindMixControl(next).source).edit->setFocus(Qt::TabFocusReason);
    return next;
}

int CMixPage::FocusPreviousEdit(int editId) {
    const int previous = PreviousMixEdit(editId);
    // Same as FocusNextEdit, backwards, using the back-tab reason.
    if (previous) RowOf(FindMixControl(previous).source).edit->setFocus(Qt::BacktabFocusReason);
    return previous;
}

// ---------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------

LRESULT CMixPage::WindowProc(unsigned msg, WPARAM wParam, LPARAM lParam) {
    // Both slider messages go to OnFader, so dragging changes the level continuously, not only on
    // release.
    static const platform::MessageMapEntry<CMixPage> kMap[] = {
        {WM_COMMAND, &CMixPage::OnCommand},
        {WM_SLIDER_MOVING, &CMixPage::OnFader},
        {WM_SLIDER_MOVED, &CMixPage::OnFader},
    };
    LRESULT result = 0;
    platform::DispatchMessageMap(this, kMap, msg, wParam, lParam, result);
    return result;
}

LRESULT CMixPage::OnCommand(WPARAM wParam, LPARAM) {
    // The high word of wParam carries the notification code. Only code 0 acts, and the low word is
    // the control id.
    if ((wParam >> 16) != 0) return 0; // only the controls' own notice
    const MixControl c = FindMixControl(static_cast<int>(wParam & 0xFFFF));
    switch (c.part) {
    case MixPart::Edit:
        OnLevelTyped(c.source);
        break;
    case MixPart::Spin:
        OnLevelSpun(c.source);
        break;
    case MixPart::StepDown:
        OnStep(c.source, -1);
        break;
    case MixPart::StepUp:
        OnStep(c.source, +1);
        break;
    case MixPart::OnOff:
        SwitchSource(c.source);
        break;
    default:
        break; // faders report through their own messages; indicators and spares do nothing
    }
    return 0;
}

LRESULT CMixPage::OnFader(WPARAM id, LPARAM) {
    const MixControl c = FindMixControl(static_cast<int>(id));
    // Only a row's live fader applies a level. Grey faders take no input.
    if (c.part != MixPart::Fader) return 0;
    ApplyLevel(c.source, RowOf(c.source).fader->GetValue(), true);
    return 0;
}

void CMixPage::QueueSendStep(int output, int source, int level) {
    QMetaObject::invokeMethod(
        this, [this, output, source, level] { SendStep(output, source, level); },
        Qt::QueuedConnection);
}

// The send step: the level byte of its own output and source.
void CMixPage::SendStep(int output, int source, int level) {
    // Outputs outside 0..kOutputCount-1 are dropped entirely. A bad source still reaches the
    // outputs host, but writes no byte.
    if (output < 0 || output >= kOutputCount) return;
    if (source >= 1 && source <= kMixRowCount)
        WithDeviceLock([&]() REQUIRES(g_DeviceLock) {
            // Source 1 is written at kOutMixAOffset itself, and source s at kOutMixAOffset + s -
            // 1.
            OutputBlock(output)[kOutMixAOffset - 1 + source] = static_cast<uint8_t>(level);
        });
    if (m_Outputs) m_Outputs->OnMixSourceSwitch(output, source, level);
}

void CMixPage::RequestOutput(int output) {
    if (output >= 0 && output < kOutputCount && m_Outputs) m_Outputs->RequestOutput(output);
}

void CMixPage::QueueFocusStep(int editId, bool forward) {
    // Queued, so focus moves only after the edit has received and handled the key that caused the
    // step.
    QMetaObject::invokeMethod(
        this,
        [this, editId, forward] {
            if (forward)
                FocusNextEdit(editId);
            else
                FocusPreviousEdit(editId);
        },
        Qt::QueuedConnection);
}

// Keys in an edit: Enter, Tab and Right move on along the ring, Left back;
// Esc leaves the edits (the typed value is taken).
bool CMixPage::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses in this page's mix edits are handled. Every other event passes on
    // unchanged.
    if (event->type() != QEvent::KeyPress) return false;
    auto* edit = qobject_cast<QWidget*>(watched);
    const MixControl c = edit ? FindMixControl(ControlId(edit)) : MixControl{};
    if (c.part != MixPart::Edit) return false;
    const int id = ControlId(edit);
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    // Returning false lets the edit still process Enter and the arrow keys before the queued focus
    // step runs.
    case Qt::Key_Right:
        QueueFocusStep(id, true);
        return false;
    case Qt::Key_Tab:
        QueueFocusStep(id, true);
        // Tab is consumed, so the widget's own focus chain does not run as well.
        return true; // no dialog navigation
    case Qt::Key_Left:
        QueueFocusStep(id, false);
        return false;
    case Qt::Key_Escape:
        // Focus moves to the page itself, and the key is consumed.
        setFocus(Qt::OtherFocusReason);
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Painting
// ---------------------------------------------------------------------------

int CMixPage::PagePicture(int chinese, int code) {
    // The language flag chooses between two pictures per active source code, and codes 2 and 5
    // share theirs. Any other code gives 0.
    switch (code) {
    case 0:
        return chinese ? 1317 : 1318;
    case 1:
        return chinese ? 1313 : 1314;
    case 2:
    case 5:
        return chinese ? 1319 : 1320;
    case 3:
        return chinese ? 1315 : 1316;
    default:
        return 0;
    }
}

int CMixPage::CurrentPagePicture() const {
    return PagePicture(g_LanguageFlag.load(), ActiveSourceCode());
}

void CMixPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int picture = CurrentPagePicture();
    // Without a picture for the source the page is its background, not what
    // was drawn there before.
    if (!picture) {
        // The page is opaque, so every paint must cover the whole rectangle. The background colour
        // does that when no picture exists.
        p.fillRect(rect(), QColor::fromRgb(g_DialogBkColor));
        return;
    }
    // The kept picture itself: no conversion on every repaint of a row.
    p.drawImage(0, 0, skin::Image(picture));
}
