/*
 * Edits the network address and port, the input mode, three source volumes, the master volume and
 * trim, and the output mix dynamics of one channel in a single skinned dialog. A layout table
 * becomes edit-and-spin pairs whose changes arrive as WM_COMMAND in WindowProc and go through
 * OnValueChanged to the device records, to the host's master or to the dialog's working levels,
 * after which the dynamics curve is redrawn. The view sets the model with SetData and reloads the
 * dialog with RefreshFromGlobals. The first show runs OnInitDialog, which builds the channel list
 * and then refreshes; clicking a channel marks its linked channels and loads its levels.
 */
#include "features/system/AdvancedSettingsDialog.h"

#include "controls/ControlNotify.h"
#include "controls/DynamicsGraph.h"
#include "controls/GradientHeaderList.h"
#include "controls/MessageBox.h"
#include "controls/NumEdit.h"
#include "controls/NumSpin.h"
#include "controls/StaticControls.h"
#include "controls/core/NumValue.h"
#include "features/connection/TransferWindow.h"
#include "link/DeviceCommands.h"
#include "link/LinkGlobals.h"
#include "model/DeviceRecords.h"
#include "model/Globals.h"
#include "model/OutputChannel.h"
#include "model/OutputMixDynamics.h"
#include "model/PresetModel.h"
#include "model/SourceTable.h"
#include "model/SpeakerTypes.h"
#include "pages/PageHost.h"
#include "platform/Skin.h"
#include "platform/UiGlobals.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <algorithm>

// Enter and Tab walk these ids in order and Backtab walks them backwards, wrapping at either end;
// MoveFocus finds the widget for each id.
const int CAdvancedSettingsDialog::kFocusOrder[kEditCount] = {2731, 2791, 2792, 2734, 2765,
                                                              2741, 2759, 2760, 2758, 2778};

namespace {

// The two background images, picked by the language flag in BackgroundId.
constexpr int kBackgroundCn = 6750, kBackgroundEn = 6751;
// The size used until OnInitDialog finds a valid size for the background image.
const QSize kAdvancedSettingsSize(760, 486);

// The source values are the volumes of S/PDIF, Hi.Level and Phone (source
// codes 0 to 2); the master values are the master volume word and the master
// trim (the master record's input-lock byte).
constexpr int kVolumeMax = 66; // 60 is 0 dB
constexpr int kSourceMax = 60;
constexpr int kTrimMax = 60;
constexpr int kAttackMax = 206; // 200 ms
constexpr int kCompressorMax = 360;
// A typed port above this is cut back to it; OnApply also clamps the port to 1 at the low end.
constexpr int kPortMax = 65535;

// One row of the field table: the edit's id and its spin's id, the edit's place, the number type
// and unit text handed to the edit, the spin's range, and the scale and offset handed to the edit.
struct AdvancedSettingsFieldLayout {
    int id;
    int spinId;
    QRect place;
    int type;
    int minimum, maximum;
    double scale, offset;
    const char* unit;
};

// clang-format off
const AdvancedSettingsFieldLayout kAdvancedFieldLayouts[] = {
    {CAdvancedSettingsDialog::IDC_SOURCE_A, 2732, {110, 128, 76, 24}, numfield::kGain, 0, kSourceMax, 1, 60, "dB"},
    {CAdvancedSettingsDialog::IDC_SOURCE_B, 2793, {216, 128, 76, 24}, numfield::kGain, 0, kSourceMax, 1, 60, "dB"},
    {CAdvancedSettingsDialog::IDC_SOURCE_C, 2794, {322, 128, 76, 24}, numfield::kGain, 0, kSourceMax, 1, 60, "dB"},
    {CAdvancedSettingsDialog::IDC_MASTER_VOLUME, 2735, {470, 128, 76, 24}, numfield::kGain, 0, kVolumeMax, 1, 60, "dB"},
    {CAdvancedSettingsDialog::IDC_MASTER_B, 2766, {576, 128, 76, 24}, numfield::kIntegerUnit, 0, kTrimMax, 1, 0, "dB"},
    {CAdvancedSettingsDialog::IDC_LIMITER, 2761, {630, 214, 100, 24}, numfield::kLevelDbu, 0, dynamics::kLevelMax, 0.1, 30, "dBu"},
    {CAdvancedSettingsDialog::IDC_COMPRESSOR, 2780, {630, 262, 100, 24}, numfield::kLevelDbu, 0, kCompressorMax, 0.1, 30, "dBu"},
    {CAdvancedSettingsDialog::IDC_RATIO, 2763, {630, 310, 100, 24}, numfield::kRatio, dynamics::kRatioMin, dynamics::kRatioMax, 1, 0, ""},
    {CAdvancedSettingsDialog::IDC_ATTACK, 2762, {630, 358, 100, 24}, numfield::kShortTime, 0, kAttackMax, 1, 0, "ms"},
};
// clang-format on

template <class W> W* Make(QWidget* parent, int id, const QRect& r) {
    // Every control is a child of the dialog, tagged with its control id so that FieldOf,
    // ControlId and MoveFocus can find it, and placed at a fixed position in pixels.
    auto* w = new W(parent);
    SetControlId(w, id);
    w->setGeometry(r);
    return w;
}

// Reads the language flag on every call, so the text follows the flag as it is when the text is
// set.
QString Lang(const char* cn, const char* en) {
    return QString::fromUtf8(g_LanguageFlag.load() ? cn : en);
}

// Shown by OnApply when the address text lacks exactly three dots or does not parse.
const BiText kAddressRefused{"IP地址格式错误!", "The IP address is not valid!"};

} // namespace

CAdvancedSettingsDialog::CAdvancedSettingsDialog(ISettingsDialogHost* view, QWidget* parent)
    : MessageTarget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowCloseButtonHint),
      m_View(view) {
    setFixedSize(kAdvancedSettingsSize);
    setFont(SharedFonts().dialog14);
    m_Address = Make<QLineEdit>(this, IDC_ADDRESS, {110, 40, 150, 24});
    // The pattern also accepts partial entries while typing, such as "192.168.", so an incomplete
    // address can stand in the field; only OnApply decides whether it is usable.
    m_Address->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,3}(\\.[0-9]{0,3}){0,3}")), m_Address));
    m_PortEdit = Make<QLineEdit>(this, IDC_PORT, {320, 40, 70, 24});
    // Up to six digits can be typed, for example 999999; OnPortEdited then writes anything above
    // 65535 back as 65535.
    m_PortEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,6}")), m_PortEdit));
    // The filter sees the port field's keys and its loss of focus; on focus loss an empty or zero
    // port becomes 1.
    m_PortEdit->installEventFilter(this);
    m_Apply = Make<QPushButton>(this, IDC_APPLY, {400, 40, 90, 24});
    m_ResetModule = Make<QPushButton>(this, IDC_RESET_MODULE, {510, 40, 150, 24});
    m_InputModeButton = Make<QPushButton>(this, IDC_INPUT_MODE, {110, 84, 120, 24});
    CreateFields();
    m_List = Make<CGradientHeaderList>(this, IDC_CHANNELS, {20, 190, 330, 244});
    m_Curve = Make<CDynamicsGraph>(this, 0, {370, 190, 240, 226});
    m_ShowEq = Make<QCheckBox>(this, IDC_SHOW_EQ, {630, 396, 120, 22});
    // Light texts on the dark background.
    QPalette light = m_ShowEq->palette();
    light.setColor(QPalette::WindowText, Qt::white);
    m_ShowEq->setPalette(light);
    m_Description = new CTransparentStatic(this);
    m_Description->SetTextColor(Qt::white);
    SetControlId(m_Description, IDC_DESCRIPTION);
    m_Description->setGeometry(20, 440, 720, 40);

    // textEdited fires only for user edits and not for setText, so RefreshNetworkAddress setting
    // the texts does not enable Apply again.
    connect(m_Address, &QLineEdit::textEdited, this, [this] { OnAddressEdited(); });
    connect(m_PortEdit, &QLineEdit::textEdited, this, [this] { OnPortEdited(); });
    connect(m_Apply, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(m_ResetModule, &QPushButton::clicked, this, [this] { OnResetModule(); });
    connect(m_InputModeButton, &QPushButton::clicked, this, [this] { OnInputModeButton(); });
    connect(m_ShowEq, &QCheckBox::clicked, this, [this] { OnShowEqToggled(); });
    connect(m_List, &QTableWidget::cellClicked, this,
            [this](int row, int) { OnChannelClicked(row); });
}

CAdvancedSettingsDialog::~CAdvancedSettingsDialog() = default;

// Fields are created in table order, and FieldOf searches them in that same order.
void CAdvancedSettingsDialog::CreateFields() {
    for (const AdvancedSettingsFieldLayout& s : kAdvancedFieldLayouts) {
        // The spin is created second because its place comes from the edit's rectangle: 16 pixels
        // wide, directly right of the edit and as tall as it.
        Field f{s.id, s.spinId, Make<CNumEdit>(this, s.id, s.place), nullptr};
        f.spin = Make<CNumSpin>(this, s.spinId,
                                QRect(s.place.right() + 1, s.place.top(), 16, s.place.height()));
        f.edit->SetScale(s.scale);
        f.edit->SetOffset(s.offset);
        f.edit->SetType(s.type, QString::fromUtf8(s.unit));
        f.spin->SetBuddy(f.edit);
        f.spin->SetRange32(s.minimum, s.maximum);
        // Each numeric edit gets the dialog's handling of Enter, Tab, Backtab and Esc through
        // eventFilter.
        f.edit->installEventFilter(this);
        m_Fields.push_back(f);
    }
}

// The curve receives the same model. FillInputModeMenu, FillChannelRows and Output read it, and
// all three treat null as having no data.
void CAdvancedSettingsDialog::SetData(CPresetModel* data) {
    m_Data = data;
    m_Curve->SetData(data);
}

CNumEdit* CAdvancedSettingsDialog::Edit(int id) const {
    const Field* f = FieldOf(id);
    return f ? f->edit : nullptr;
}

// The spin's id finds its field just as the edit's id does, so a notification from either control
// reaches the same field; any other id gives null.
const CAdvancedSettingsDialog::Field* CAdvancedSettingsDialog::FieldOf(int id) const {
    for (const Field& f : m_Fields)
        if (f.id == id || f.spinId == id) return &f;
    return nullptr;
}

// Null while no model is set or while m_Channel is below 0, that is, before a channel has been
// clicked.
COutputChannel* CAdvancedSettingsDialog::Output() const {
    return m_Data && m_Channel >= 0 ? m_Data->GetOut(m_Channel) : nullptr;
}

// OnInitDialog runs before the base show, so the texts, list and size are in place when the dialog
// first appears; later shows return from it at once.
void CAdvancedSettingsDialog::showEvent(QShowEvent* event) {
    OnInitDialog();
    MessageTarget::showEvent(event);
}

void CAdvancedSettingsDialog::OnInitDialog() {
    // Guards the one-time work, because running it again would insert the list columns and rows a
    // second time.
    if (m_Initialised) return;
    m_Initialised = true;
    if (m_View) m_View->AdvancedDialogShown(this);
    const QSize background = skin::Size(BackgroundId());
    // An invalid size means the background image is missing, and the constructor's fixed size then
    // stays.
    if (background.isValid()) setFixedSize(background);
    const bool cn = g_LanguageFlag.load() != 0;
    setWindowTitle(cn ? QStringLiteral("高级") : QStringLiteral("Advanced Setting"));
    m_Description->setText(DescriptionText());
    m_Apply->setText(Lang("应用", "Apply"));
    m_ResetModule->setText(Lang("复位网络模块", "Reset network module"));
    m_ShowEq->setText(Lang("显示EQ曲线", "Show EQ curve"));

    m_List->SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_List->SetRowHeight(18);
    m_List->SetBkColor(QColor(128, 128, 128));
    m_List->SetTextColor(QColor(255, 255, 255));
    m_List->SetTextBkColor(QColor(247, 247, 255));
    m_List->InsertColumn(0, Lang("通道", "Channel"), LVCFMT_CENTER, 64);
    m_List->InsertColumn(1, Lang("类型", "Type"), LVCFMT_LEFT, 140);
    m_List->InsertColumn(2, Lang("联动", "Linked"), LVCFMT_CENTER, 64);
    // Column 3 has no header text; its cell colour shows link state, grey after ResetLinkMarks and
    // red for channels linked to the clicked one.
    m_List->InsertColumn(3, QString(), LVCFMT_CENTER, 40);
    for (int row = 0; row < kChannelRows; ++row)
        m_List->InsertItem(row, QStringLiteral("CH%1").arg(row + 1));
    // No row starts selected. The fields follow m_Channel, which only OnChannelClicked sets.
    m_List->clearSelection();
    m_Curve->SetMode(CDynamicsGraph::kModeCurve);
    // The refresh comes last because FillChannelRows writes into the rows inserted just above.
    RefreshFromGlobals();
}

QString CAdvancedSettingsDialog::DescriptionText() {
    return g_LanguageFlag.load()
               ? QStringLiteral("说明:\n        设置输出回声场点是否同时显示EQ频响曲线。")
               : QStringLiteral("Description:\n        Set the output echo sites also show "
                                "whether EQ response curve.");
}

int CAdvancedSettingsDialog::BackgroundId() const {
    return g_LanguageFlag.load() ? kBackgroundCn : kBackgroundEn;
}

void CAdvancedSettingsDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPixmap background = skin::Pixmap(BackgroundId());
    // Without the background image the dialog is filled with the shared dialog brush.
    if (background.isNull())
        p.fillRect(rect(), g_DialogBkBrush);
    else
        p.drawPixmap(0, 0, background);
}

// ---------------------------------------------------------------------------
// What the view calls
// ---------------------------------------------------------------------------

void CAdvancedSettingsDialog::RefreshFromGlobals() {
    RefreshNetworkAddress();
    int sources[3], volume, trim;
    {
        // All five values and the active source are read under one lock so they come from a single
        // state; the controls are set only after the lock is released.
        DeviceLockGuard lock(g_DeviceLock);
        for (int i = 0; i < 3; ++i)
            sources[i] = g_DeviceRecords.SourceVolume(i);
        volume = g_DeviceRecords.MasterVolume();
        trim = g_DeviceRecords.InputLock();
        const int active = g_DeviceRecords.ActiveSource();
        // Any active source of 6 or higher shows as mode 6, the OFF entry; for example, 9 gives 6.
        m_InputMode = active < 6 ? active : 6;
    }
    const int ids[3] = {IDC_SOURCE_A, IDC_SOURCE_B, IDC_SOURCE_C};
    for (int i = 0; i < 3; ++i)
        Edit(ids[i])->SetValue(std::clamp(sources[i], 0, kSourceMax));
    Edit(IDC_MASTER_VOLUME)->SetValue(std::clamp(volume, 0, kVolumeMax));
    Edit(IDC_MASTER_B)->SetValue(std::clamp(trim, 0, kTrimMax));
    ShowInputMode();
    // Without a view the dialog shows the line setting it last kept.
    if (m_View) m_LineSetting = m_View->LineSetting();
    m_ShowEq->setChecked(m_LineSetting != 0);
    FillChannelRows();
    ResetLinkMarks();
    // A channel chosen earlier stays chosen, and its levels are read again.
    if (m_Channel >= 0) LoadChannel(m_Channel);
}

void CAdvancedSettingsDialog::EnableApply(bool enable) {
    m_Apply->setEnabled(enable);
}

// Resets both texts from the stored address and port and disables Apply, which drops any edits not
// yet applied.
void CAdvancedSettingsDialog::RefreshNetworkAddress() {
    m_Address->setText(QString::fromStdString(DeviceAddress()));
    m_Port = ModulePort();
    m_PortEdit->setText(QString::number(m_Port));
    EnableApply(false);
}

// ---------------------------------------------------------------------------
// The network module
// ---------------------------------------------------------------------------

int CAdvancedSettingsDialog::ModulePort() const {
    // Without a host the default device port is reported.
    return m_View ? m_View->ModulePort() : kDefaultDevicePort;
}

void CAdvancedSettingsDialog::OnAddressEdited() {
    // Apply is enabled only when the text differs from the stored address; typing the stored
    // address back does not disable it again.
    if (m_Address->text().toStdString() != DeviceAddress()) EnableApply(true);
}

void CAdvancedSettingsDialog::OnPortEdited() {
    // toInt gives 0 for empty text. A value above 65535, such as 70000, is written back as 65535
    // and m_Port becomes 65535.
    const int port = m_PortEdit->text().toInt();
    if (port > kPortMax) m_PortEdit->setText(QString::number(kPortMax));
    m_Port = std::min(port, kPortMax);
    if (m_Port != ModulePort()) EnableApply(true);
}

void CAdvancedSettingsDialog::OnPortFocusLost() {
    // An empty field or a port of 0 becomes 1 when the field loses focus; a port of 1 or more is
    // left as typed.
    if (m_PortEdit->text().toInt() >= 1) return;
    m_Port = 1;
    m_PortEdit->setText(QStringLiteral("1"));
    if (m_Port != ModulePort()) EnableApply(true);
}

// Returns false without storing anything when the address is refused. Otherwise the host is stored
// under the device lock, the port goes to the view, and RefreshNetworkAddress reloads both fields
// and disables Apply.
bool CAdvancedSettingsDialog::OnApply() {
    const std::string text = m_Address->text().toStdString();
    DeviceEndpoint endpoint;
    const bool dotted = std::count(text.begin(), text.end(), '.') == 3;
    if (!dotted || !ParseDeviceAddress(text, endpoint)) {
        CMessageBox::Show(QString::fromUtf8(kAddressRefused.Pick()), MB_OK, 0, this);
        return false;
    }
    const int port = std::clamp(m_PortEdit->text().toInt(), 1, kPortMax);
    {
        DeviceLockGuard lock(g_DeviceLock);
        g_DeviceIpAddress = endpoint.host;
    }
    if (m_View) m_View->SetModulePort(port);
    RefreshNetworkAddress();
    return true;
}

void CAdvancedSettingsDialog::OnResetModule() {
    // Without a view nothing is sent.
    if (m_View) m_View->SendCommand(kRecordLongCommand, 0);
}

// ---------------------------------------------------------------------------
// Input mode
// ---------------------------------------------------------------------------

QString CAdvancedSettingsDialog::InputModeText(int mode) {
    static const char* const cn[kModeCount] = {"数字", "高电平", "蓝牙", "AUX1",
                                               "AUX2", "AUX3",   "关闭"};
    static const char* const en[kModeCount] = {"S/PDIF", "Hi.Level", "Phone", "AUX1",
                                               "AUX2",   "AUX3",     "OFF"};
    // Modes 0 to 6 have names here; any other mode gives an empty text.
    if (mode < 0 || mode >= kModeCount) return QString();
    return QString::fromUtf8(g_LanguageFlag.load() ? cn[mode] : en[mode]);
}

void CAdvancedSettingsDialog::FillInputModeMenu(QMenu& menu) const {
    for (int mode = 0; mode < kModeCount; ++mode) {
        QAction* a = menu.addAction(InputModeText(mode));
        a->setData(ID_MODE_FIRST + mode);
        // A mode is enabled only when the model's source table enables it; with no model every
        // entry is greyed out.
        a->setEnabled(m_Data && m_Data->Sources().enabled[mode] != 0);
    }
}

int CAdvancedSettingsDialog::TrackInputModeMenu(QMenu& menu, const QPoint& at) {
    // exec blocks until the menu closes; a dismissed menu gives 0, which OnInputModeButton
    // ignores.
    const QAction* chosen = menu.exec(at);
    return chosen ? chosen->data().toInt() : 0;
}

void CAdvancedSettingsDialog::OnInputModeButton() {
    QMenu menu(this);
    FillInputModeMenu(menu);
    // The menu opens just below the button's lower-left corner.
    const QPoint at = m_InputModeButton->mapToGlobal(QPoint(0, m_InputModeButton->height()));
    if (const int item = TrackInputModeMenu(menu, at)) OnInputMode(item);
}

void CAdvancedSettingsDialog::ShowInputMode() {
    m_InputModeButton->setText(InputModeText(m_InputMode));
}

void CAdvancedSettingsDialog::OnInputMode(int item) {
    // Menu data is turned back into a mode, and anything outside the seven modes is ignored.
    const int mode = item - ID_MODE_FIRST;
    if (mode < 0 || mode >= kModeCount) return;
    m_InputMode = mode;
    {
        DeviceLockGuard lock(g_DeviceLock);
        // The record stores the mode's source code, not the mode index; the sources record is sent
        // after the button text is updated.
        g_DeviceRecords.SetActiveSource(SourceCodeOfMode(mode));
    }
    ShowInputMode();
    if (m_View) m_View->SendCommand(kRecordSources, 0);
}

// ---------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------

void CAdvancedSettingsDialog::OnValueChanged(int id) {
    // Notifications from both edits and spins arrive here; the value is always read through the
    // spin from its buddy edit.
    const Field* f = FieldOf(id);
    if (!f) return;
    const int v = f->spin->GetBuddyValue();
    switch (f->id) {
    case IDC_SOURCE_A:
    case IDC_SOURCE_B:
    case IDC_SOURCE_C: {
        // Fields A, B and C map to source indexes 0, 1 and 2; the view is then told that the
        // sources changed.
        const int source = f->id == IDC_SOURCE_A ? 0 : f->id == IDC_SOURCE_B ? 1 : 2;
        g_DeviceRecords.SetSourceVolume(source, v);
        if (m_View) m_View->MarkSourceChanged(1);
        break;
    }
    case IDC_MASTER_VOLUME:
    case IDC_MASTER_B:
        // The master volume is stored as it stands, not as a level the user
        // set: this dialog leaves the master switch to the top bar and the
        // level and delay page, so a muted master stays muted.
        if (IUserMaster* master = m_View ? m_View->Master() : nullptr) {
            if (f->id == IDC_MASTER_VOLUME)
                master->StoreUserMasterVolume(v);
            else
                master->SetUserInputLock(v);
        }
        break;
    case IDC_LIMITER:
        // The limiter, compressor and ratio only change the dialog's working levels, which the
        // curve shows after the switch.
        m_Levels.limiterLevel = v;
        break;
    case IDC_COMPRESSOR:
        m_Levels.compressorLevel = v;
        break;
    case IDC_RATIO:
        m_Levels.ratio = v;
        break;
    case IDC_ATTACK:
        // The attack time is written to the chosen channel's mix dynamics under the device lock;
        // with no channel chosen the value is dropped.
        if (COutputChannel* out = Output()) {
            DeviceLockGuard lock(g_DeviceLock);
            out->MixDynamics().SetAttackTime(static_cast<int16_t>(v));
        }
        break;
    default:
        // Any other field returns before the curve is redrawn.
        return;
    }
    m_Curve->SetLevels(m_Levels);
}

void CAdvancedSettingsDialog::OnShowEqToggled() {
    // The setting flips from the stored value rather than from the box's checked state, and the
    // box is then set to match; the view keeps the new value.
    m_LineSetting = m_LineSetting ? 0 : 1;
    m_ShowEq->setChecked(m_LineSetting != 0);
    update();
    if (m_View) m_View->SetLineSetting(m_LineSetting);
}

// ---------------------------------------------------------------------------
// Channels
// ---------------------------------------------------------------------------

void CAdvancedSettingsDialog::FillChannelRows() {
    for (int row = 0; row < kChannelRows; ++row) {
        // Without a model every type cell is emptied.
        const COutputChannel* out = m_Data ? m_Data->GetOut(row) : nullptr;
        QString type = out ? QString::fromUtf8(SpeakerTypeName(out->GetSpeakerType())) : QString();
        type.replace(QLatin1String("&&"), QLatin1String("&")); // the names are menu texts
        m_List->SetItemText(row, 1, type);
    }
}

// Clears every row's link mark: empty text in the Linked column and a grey cell in column 3.
void CAdvancedSettingsDialog::ResetLinkMarks() {
    for (int row = 0; row < kChannelRows; ++row) {
        m_List->SetItemText(row, 2, QString());
        m_List->SetItemBkColor(3, row, QColor::fromRgba(kGrey));
    }
    m_List->viewport()->update();
}

void CAdvancedSettingsDialog::OnChannelClicked(int row) {
    if (row < 0 || row >= kChannelRows) return;
    m_Channel = row;
    m_List->selectRow(row);
    ResetLinkMarks();
    // The link keys are copied under the lock and compared afterwards. Every other row whose key
    // equals the clicked row's key gets a dot and a red cell.
    int keys[kChannelRows];
    {
        DeviceLockGuard lock(g_DeviceLock);
        std::copy(g_LinkKey, g_LinkKey + kChannelRows, keys);
    }
    for (int i = 0; i < kChannelRows; ++i) {
        if (i == row || keys[i] != keys[row]) continue;
        m_List->SetItemText(i, 2, QStringLiteral("●"));
        m_List->SetItemBkColor(3, i, QColor::fromRgba(kRed));
    }
    m_List->viewport()->update();
    LoadChannel(row);
}

// The curve takes the channel first, so GetLevels returns that channel's levels. These are clamped
// before they fill the fields, so the fields and the curve agree.
void CAdvancedSettingsDialog::LoadChannel(int row) {
    m_Curve->SetChannel(row);
    // The compressor field's own maximum, 360, is applied again when the value is shown, and the
    // attack field is set only when the channel exists.
    m_Levels = m_Curve->GetLevels();
    m_Levels = dynamics::Clamp(m_Levels);
    Edit(IDC_LIMITER)->SetValue(m_Levels.limiterLevel);
    Edit(IDC_COMPRESSOR)->SetValue(std::min(m_Levels.compressorLevel, kCompressorMax));
    Edit(IDC_RATIO)->SetValue(m_Levels.ratio);
    if (const COutputChannel* out = Output())
        Edit(IDC_ATTACK)
            ->SetValue(std::clamp<int>(out->MixDynamics().GetAttackTime(), 0, kAttackMax));
    m_Curve->SetLevels(m_Levels);
}

// ---------------------------------------------------------------------------
// Messages and keys
// ---------------------------------------------------------------------------

LRESULT CAdvancedSettingsDialog::WindowProc(unsigned msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_COMMAND:
        // The low word of wParam is the control id. Every command counts as a value change, and
        // ids without a field stop in OnValueChanged.
        OnValueChanged(static_cast<int>(wParam & 0xFFFF));
        return 0;
    default:
        return 0; // the sliders' messages among them: there are none here
    }
}

void CAdvancedSettingsDialog::MoveFocus(int fromId, bool forward) {
    const int* at = std::find(kFocusOrder, kFocusOrder + kEditCount, fromId);
    // With ten ids, forward from index 9 wraps to 0, and backward from index 0, or from an id not
    // in the list, goes to index 9; forward from an id not in the list gives index 0.
    const int i = at == kFocusOrder + kEditCount ? -1 : static_cast<int>(at - kFocusOrder);
    const int next = forward ? (i + 1) % kEditCount : (i <= 0 ? kEditCount - 1 : i - 1);
    const int id = kFocusOrder[next];
    // The port field is not a numeric field, so it is picked directly. An id with neither the port
    // nor a field finds no widget, and no widget receives focus.
    QWidget* target = id == IDC_PORT ? static_cast<QWidget*>(m_PortEdit) : Edit(id);
    if (target) target->setFocus(Qt::TabFocusReason);
}

bool CAdvancedSettingsDialog::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    // Applies to every filtered widget, that is, the port field and each numeric edit. Returning
    // true keeps the key from reaching the widget itself.
    if (w && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int id = ControlId(w);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
            w->clearFocus(); // the field reads its text back
            MoveFocus(id, true);
            return true;
        case Qt::Key_Backtab:
            w->clearFocus();
            MoveFocus(id, false);
            return true;
        case Qt::Key_Escape:
            // Esc moves focus to the dialog so the field commits its text, and the dialog stays
            // open.
            setFocus(Qt::OtherFocusReason);
            return true;
        default:
            break;
        }
    }
    // The port's focus loss is handled after the key checks, and the event still goes on to the
    // base filter.
    if (watched == m_PortEdit && event->type() == QEvent::FocusOut) OnPortFocusLost();
    return MessageTarget::eventFilter(watched, event);
}

void CAdvancedSettingsDialog::keyPressEvent(QKeyEvent* event) {
    // Escape leaves the dialog open; Enter does not end it either.
    const int key = event->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Focus moves to the dialog itself, so a field being edited gives up focus and takes its
        // value.
        setFocus(Qt::OtherFocusReason);
        event->accept();
        return;
    }
    MessageTarget::keyPressEvent(event);
}
