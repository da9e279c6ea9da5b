// The output page's window: its controls at their template places, the
// language, painting, the key filter and the message map. Refresh, editing
// and focus live in the neighbouring files.
#include "pages/output/OutputPage.h"

#include "controls/BitmapSlider.h"
#include "controls/ControlNotify.h"
#include "controls/ControlTimer.h"
#include "controls/DropListButton.h"
#include "controls/EqGraph.h"
#include "controls/FontStatic.h"
#include "controls/NumEdit.h"
#include "controls/NumSpin.h"
#include "controls/PictureButton.h"
#include "controls/PngButton.h"
#include "controls/SkinControl.h"
#include "controls/StateButton.h"
#include "controls/core/NumValue.h"
#include "controls/core/SliderCore.h"
#include "model/EditorState.h"
#include "model/Globals.h"
#include "model/PresetModel.h"
#include "pages/output/CurveToggleStrip.h"
#include "pages/output/DelayUnitStrip.h"
#include "pages/output/OutputBandPanel.h"
#include "pages/output/OutputCommands.h"
#include "pages/output/OutputControls.h"
#include "pages/output/OutputCrossoverPanel.h"
#include "pages/output/OutputFocusOrder.h"
#include "pages/output/OutputLevelPanel.h"
#include "pages/output/PositionButtons.h"
#include "platform/DialogUnits.h"
#include "platform/Skin.h"
#include "platform/UiGlobals.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>

namespace {

using platform::DluToPixels;
using platform::kArial7;

// Template 136 (Arial 7), in dialog units.
const QRect kGraphDlu(187, 7, 792, 203);

// Each literal is read as UTF-8, so non-ASCII texts such as the Chinese unit names come out
// intact.
QStringList Texts(std::initializer_list<const char*> utf8) {
    QStringList out;
    for (const char* t : utf8)
        out << QString::fromUtf8(t);
    return out;
}

// Both lists are function-local statics built on the first call and kept. Their order matches the
// unit index that OnDelayUnitList takes: 0 ms, 1 cm, 2 inch.
const QStringList& DelayUnitTexts(bool chinese) {
    static const QStringList cn = Texts({"毫秒", "厘米", "英寸"});
    static const QStringList en = Texts({"Ms", "Cm", "Inch"});
    return chinese ? cn : en;
}

const QStringList& ThirdOctaveTexts() {
    // There are 31 entries, with index 0 at 20Hz and index 30 at 20.0KHz. A list's selection index
    // is the position in this table.
    static const QStringList texts =
        Texts({"20Hz",   "25Hz",   "32Hz",    "40Hz",    "50Hz",    "63Hz",    "80Hz",    "100Hz",
               "125Hz",  "160Hz",  "200Hz",   "250Hz",   "315Hz",   "400Hz",   "500Hz",   "630Hz",
               "800Hz",  "1.0KHz", "1.25KHz", "1.6KHz",  "2.0KHz",  "2.5KHz",  "3.15KHz", "4.0KHz",
               "5.0KHz", "6.3KHz", "8.0KHz",  "10.0KHz", "12.5KHz", "16.0KHz", "20.0KHz"});
    // The same static list fills both crossover lists, so they always offer identical steps.
    return texts;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and the controls of the template
// ---------------------------------------------------------------------------

COutputPage::COutputPage(QWidget* parent)
    : CViewPage(parent), m_ControlMap(std::make_unique<COutputControls>(*this)),
      m_BandPanel(std::make_unique<COutputBandPanel>(static_cast<IOutputPanelHost&>(*this))),
      m_CrossoverPanel(
          std::make_unique<COutputCrossoverPanel>(static_cast<IOutputPanelHost&>(*this))),
      m_LevelPanel(std::make_unique<COutputLevelPanel>(static_cast<IOutputPanelHost&>(*this))),
      m_FocusOrder(std::make_unique<COutputFocusOrder>(static_cast<IOutputPanelHost&>(*this))),
      m_Commands(std::make_unique<COutputCommands>(static_cast<IOutputPanelHost&>(*this))) {
    // The size is given in dialog units of the Arial 7 template and turned into pixels, like the
    // control rectangles below.
    resize(DluToPixels(QSize(1037, 460), kArial7));
    // Its picture covers all of it: what lies beneath is not drawn.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Each panel mask starts with only its own output's bit; for example, panel 3 gets 1 << 3 = 8.
    // The masks therefore cover one output each until they are changed.
    for (int i = 0; i < 12; ++i)
        m_Panels[i].mask = 1 << i;
    // The controls are built here, before SetHosts or SetChannelArray can run. Those methods use
    // m_Positions, m_CurveBar and m_Graph, which exist only after InitControls.
    InitControls();
}

void COutputPage::SetHosts(IPageSender* sender, IOutputEdits* edits, IOutputTransfers* transfers,
                           IOutputWindows* outputs) {
    // m_Positions is created in InitControls, so SetHosts must follow construction.
    SetView(sender);
    m_Edits = edits;
    m_Transfers = transfers;
    m_Positions->SetOutputs(outputs);
}

void COutputPage::InitControls() {
    // The hidden controls, including the delay unit list and the language and source buttons, must
    // exist before FillFilterLists at the end reads them. FillFilterLists therefore runs last.
    m_LevelPanel->Create();
    CreateHiddenControls();
    m_CrossoverPanel->Create();
    m_BandPanel->Create();

    // The graph of the outputs.
    m_Graph = new CEqGraph(this);
    m_ControlMap->Register(m_Graph, IDC_GRAPH);
    m_Graph->setGeometry(DluToPixels(kGraphDlu, kArial7));
    // The graph's rectangle is marked as covered, so the background leaves that area to the graph.
    m_Background.SetCovered(m_Graph->geometry());

    // Bypass all, EQ mode, EQ reset (their pictures follow the language).
    const struct {
        int id;
        QPoint dlu;
    } eqButtons[] = {
        {IDC_ALL_BYPASS, {63, 377}}, {IDC_EQ_MODE, {116, 377}}, {IDC_EQ_RESET, {10, 377}}};
    for (const auto& b : eqButtons) {
        auto* button = new CPictureButton(this, b.id);
        m_ControlMap->Register(button, b.id);
        button->move(DluToPixels(b.dlu, kArial7));
        // All three buttons start unchecked.
        button->SetCheck(0);
    }

    m_CurveBar = new CCurveToggleStrip(this);
    // The curve bar is placed in pixels directly, unlike the controls placed in dialog units.
    m_CurveBar->setGeometry(1225, 15, 40, 290);
    m_CurveBar->show();

    // The delay selector is created after the curve bar, as the level panel's header requires.
    m_LevelPanel->CreateDelaySelector();

    // The speaker-position buttons lie on the car picture in the page's
    // top-left corner, on a layer of their own that handles their clicks.
    m_Positions = new CPositionButtons(this, nullptr);
    // Area() supplies the layer's rectangle over the car picture.
    m_Positions->setGeometry(CPositionButtons::Area());
    ApplyButtonPictures();
    FillFilterLists();
}

void COutputPage::CreateHiddenControls() {
    // The phase frequency (it shares the word of the limiter's release time).
    CNumEdit* phaseFreq = m_ControlMap->NewField(IDC_PHASE_FREQ, QRect(141, 190, 36, 12));
    CNumSpin* phaseFreqSpin = m_ControlMap->NewSpin(IDC_PHASE_FREQ_SPIN, phaseFreq);
    // The phase frequency spin runs from 20 to 20000.
    phaseFreqSpin->SetRange32(20, 20000);
    phaseFreq->SetScale(20.0);
    phaseFreq->SetOffset(20.0);
    phaseFreq->SetType(numfield::kFrequency);
    phaseFreq->hide();

    auto* polarityPicture = new CBitmapSlider(this);
    m_ControlMap->Register(polarityPicture, IDC_POLARITY_PICTURE);
    polarityPicture->SetBitmapChannel(1175);
    polarityPicture->SetBitmapThumb(1178);
    polarityPicture->SetVertical(false);
    polarityPicture->SetMargin(28, 47, 15, 0);
    polarityPicture->hide();

    // A second level field, spin and slider.
    CNumEdit* level2 = m_ControlMap->NewField(IDC_LEVEL2, QRect(12, 150, 36, 12));
    level2->SetScale(0.1);
    level2->SetOffset(60.0);
    level2->SetType(numfield::kThreshold);
    // The second level field is disabled, so only its spin and slider change it. It starts hidden
    // with the slider.
    level2->EnableField(false);
    CNumSpin* level2Spin = m_ControlMap->NewSpin(IDC_LEVEL2_SPIN, level2);
    // The spin and the slider share the range 0..600, so a value one accepts fits the other.
    level2Spin->SetRange32(0, 600);
    auto* level2Slider = new CBitmapSlider(this);
    m_ControlMap->Register(level2Slider, IDC_LEVEL2_SLIDER);
    level2Slider->SetBitmapChannel(281, 283);
    level2Slider->SetBitmapThumb(280, 282, true);
    level2Slider->SetRange(0, 600);
    level2Slider->SetMargin(11, 4, 1, 4);
    level2Slider->SetVertical(false);
    level2Slider->SetValueKind(33);
    // The slider is tied to the field as its buddy edit.
    level2Slider->SetBuddyEdit(level2);
    level2Slider->EnableMoveNotify(true);
    level2->hide();
    level2Slider->hide();

    // The delay in milliseconds, centimetres and inches, each with a spin
    // that steps by whole shown units and its own spin strip.
    const struct {
        int field, spin, strip, type;
        const char* unit;
    } triplet[] = {
        {IDC_DELAY_MS, IDC_DELAY_MS_SPIN, IDC_DELAY_MS_STRIP, numfield::kDelayMs, "MS"},
        {IDC_DELAY_CM, IDC_DELAY_CM_SPIN, IDC_DELAY_MS_STRIP + 1, numfield::kDelayCm, "CM"},
        {IDC_DELAY_INCH, IDC_DELAY_INCH_SPIN, IDC_DELAY_MS_STRIP + 2, numfield::kDelayInch,
         "INCH"}};
    // The fields are stacked 14 units apart, at y 100, 114 and 128.
    int y = 100;
    for (const auto& t : triplet) {
        CNumEdit* field = m_ControlMap->NewField(t.field, QRect(200, y, 75, 12));
        field->SetType(t.type, QString::fromLatin1(t.unit));
        CNumSpin* spin = m_ControlMap->NewSpin(t.spin, field);
        // Each spin takes 0..720 with value type 2, so all three accept the same values that
        // OnDelayTriplet offers between them.
        spin->SetRange32(0, 720);
        spin->SetValueType(2);
        // Each spin's step handler passes its own id and step to OnLinkedSpinDelta. That method
        // steps the other outputs of a linked speaker-type group in the same unit.
        spin->SetDelayStepHandler(
            [this](int spinId, int delta) { m_LevelPanel->OnLinkedSpinDelta(spinId, delta); });
        // The fields start at 0 until a refresh fills them.
        field->SetValue(0);
        field->CreateSpinButton(t.strip);
        field->SetSpinTarget(t.strip, spin);
        field->hide();
        y += 14;
    }

    // The third-octave lists of the crossover frequencies.
    for (const auto& l :
         {std::pair{IDC_HPF_LIST, kListHpfFreq}, std::pair{IDC_LPF_LIST, kListLpfFreq}}) {
        // Both lists sit at the same point and stay hidden.
        CDropListButton* list = m_ControlMap->NewList(l.first, l.second, QPoint(200, 60), 701, 702);
        // The high-pass and low-pass lists get the same 31 third-octave texts.
        COutputControls::FillList(list, {ThirdOctaveTexts().begin(), ThirdOctaveTexts().end()});
        list->EnableMoveNotify(true);
        list->hide();
    }

    auto* language = new CStateButton(this, IDC_LANGUAGE);
    m_ControlMap->Register(language, IDC_LANGUAGE);
    language->SetDisabledBitmaps(797, 796);
    // The language and source buttons are disabled, so they only show state through their disabled
    // pictures. FillFilterLists sets the language check, and ShowSourcePicture sets the source
    // picture.
    language->setEnabled(false);
    language->hide();
    auto* source = new CStateButton(this, IDC_SOURCE);
    m_ControlMap->Register(source, IDC_SOURCE);
    source->setEnabled(false);
    source->hide();
    auto* pageButton = new CStateButton(this, IDC_PAGE_BUTTON);
    m_ControlMap->Register(pageButton, IDC_PAGE_BUTTON);
    pageButton->hide();

    auto* caption = new CFontStatic(this);
    m_ControlMap->Register(caption, IDC_CAPTION);
    // The caption uses size 16 in a fixed colour and starts hidden.
    caption->SetFontStyle(QString(), 16, QColor(201, 209, 220), 0);
    caption->hide();
    // The lock mark of the delay fields: never shown.
    auto* lockMark = new QWidget(this);
    m_ControlMap->Register(lockMark, IDC_DELAY_LOCK_MARK);
    lockMark->hide();
}

// The destructor is defaulted here, where the panel headers are included, so the unique_ptr
// members delete complete types.
COutputPage::~COutputPage() = default;

// ---------------------------------------------------------------------------
// Model and language
// ---------------------------------------------------------------------------

void COutputPage::SetChannelArray(CPresetModel* data) {
    // The base class takes the model first. A null model passes null editor and speaker-type
    // pointers on.
    CViewPage::SetChannelArray(data);
    EditorState* editor = data ? &data->Editor() : nullptr;
    m_CurveBar->SetEditor(editor);
    m_Positions->SetEditor(editor);
    m_Positions->SetSpeakerTypes(data ? &data->SpeakerTypes() : nullptr);
    // The graph's second argument is dropped, and the band code goes to ApplyGraphBand.
    m_Graph->SetBandHandler([this](int band, int) { ApplyGraphBand(band); });
    m_Graph->Attach(data, CEqGraph::kAttachOutput);
    // The graph starts on output 0 in output mode.
    m_Graph->ShowOutput(0);
    m_Graph->SetMode(CEqGraph::kModeOutput);
}

void COutputPage::ApplyButtonPictures() {
    // A nonzero g_LanguageFlag selects the Chinese picture set for each button.
    const bool cn = g_LanguageFlag.load() != 0;
    if (cn) {
        m_ControlMap->StateButton(IDC_POLARITY)->SetBitmaps(4380, 4381, 4383, 4383, 4384, 4380);
        m_ControlMap->PictureButton(IDC_EQ_RESET)->SetBitmaps(7004, 7003, 7003, 7004, 7003, 7003);
        m_ControlMap->PictureButton(IDC_ALL_BYPASS)->SetBitmaps(7002, 7001, 7001, 7000, 7005, 7005);
        m_ControlMap->PictureButton(IDC_EQ_MODE)->SetBitmaps(746, 745, 745, 744, 747, 747);
    } else {
        m_ControlMap->StateButton(IDC_POLARITY)->SetBitmaps(4370, 4371, 4373, 4373, 4374, 4370);
        m_ControlMap->PictureButton(IDC_EQ_RESET)->SetBitmaps(359, 360, 360, 359, 360, 360);
        m_ControlMap->PictureButton(IDC_ALL_BYPASS)->SetBitmaps(8822, 8823, 8823, 8820, 8821, 8821);
        m_ControlMap->PictureButton(IDC_EQ_MODE)->SetBitmaps(742, 741, 741, 740, 743, 743);
    }
}

void COutputPage::FillFilterLists() {
    const bool cn = g_LanguageFlag.load() != 0;
    m_CrossoverPanel->FillLists();

    ApplyButtonPictures();

    CDropListButton* unit = m_ControlMap->List(IDC_DELAY_UNIT);
    // The selection is kept across the refill; -1 (none) becomes 0. For example, cm (1) stays
    // selected after a language switch.
    const int unitSel = std::max(0, unit->GetCurSel());
    COutputControls::FillList(unit, {DelayUnitTexts(cn).begin(), DelayUnitTexts(cn).end()});
    unit->SetCurSel(unitSel);

    m_LevelPanel->ApplyLanguage();
    m_ControlMap->StateButton(IDC_LANGUAGE)->SetCheck(cn ? 1 : 0);
    // Each field refreshes its texts for the new language.
    for (int id : {IDC_DELAY_MS, IDC_DELAY_CM, IDC_DELAY_INCH, IDC_LEVEL2, IDC_LEVEL})
        m_ControlMap->Field(id)->UpdateLanguage();
    ShowSourcePicture(Editor().activeSource);
    // The background depends on the language, so the whole page is repainted.
    update();
}

void COutputPage::ShowSourcePicture(int source) {
    // The picture base depends on the language. The source is clamped to 0..6, so a source of 9
    // shows base + 6.
    const unsigned base = g_LanguageFlag.load() ? 459 : 452;
    m_ControlMap->StateButton(IDC_SOURCE)
        ->SetDisabledBitmaps(base + static_cast<unsigned>(std::clamp(source, 0, 6)), 0);
}

// ---------------------------------------------------------------------------
// Painting and keys
// ---------------------------------------------------------------------------

void COutputPage::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // Only the event's region is drawn, in the language's variant of the background.
    m_Background.Draw(p, QPoint(0, 0), event->region(), g_LanguageFlag.load() != 0);
}

bool COutputPage::PreTranslateKey(QWidget* focus, QKeyEvent* key) {
    return m_FocusOrder->PreTranslateKey(focus, key);
}

void COutputPage::FocusFirstBand() {
    m_FocusOrder->FocusFirstBand();
}

void COutputPage::FocusField(int id) {
    m_FocusOrder->FocusField(id);
}

// ---------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------

LRESULT COutputPage::WindowProc(unsigned msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COMMAND:
        // The low word is the control id and the high word is the notice code; for example, wParam
        // 0x000103E8 gives id 1000, code 1.
        m_Commands->OnCommand(static_cast<int>(wParam & 0xFFFF),
                              static_cast<int>((wParam >> 16) & 0xFFFF));
        return 0;
    case WM_DROP_CHOICE:
        m_Commands->OnDropListChoice(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    // Hover notices are taken and ignored. Every message, known or not, returns 0.
    case WM_CONTROL_HOVER:
        return 0;
    case WM_SLIDER_MOVING:
        // Moving notices pass ended false, and the final move passes true, so only the release
        // moves focus in OnLevelSlider.
        m_Commands->OnSlider(static_cast<int>(wParam), false);
        return 0;
    case WM_SLIDER_MOVED:
        m_Commands->OnSlider(static_cast<int>(wParam), true);
        return 0;
    default:
        return 0;
    }
}
