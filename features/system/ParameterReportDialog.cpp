/*
 * Shows the preset's parameters as a table, with one row per parameter and one column per channel,
 * and can print the table or export it to a spreadsheet. The row names come from a fixed English
 * or Chinese layout. ReportRow maps a kind of value, and for EQ rows a band number, to a row of
 * that layout; ReportWriter uses it to fill a column-by-row table from the model under the device
 * lock. FillReport rebuilds the list from that table. OnInitDialog runs on first show, sets
 * captions and colours, and fills the report when data was given. The export writes the list
 * through an ODBC connection into a file the user picks.
 */
#include "features/system/ParameterReportDialog.h"

#include "controls/ListCtrl.h"
#include "controls/ListCtrlPrint.h"
#include "controls/MessageBox.h"
#include "controls/ModalDialog.h"
#include "controls/SaveFileChooser.h"
#include "controls/TemplateDialog.h"
#include "files/SpreadsheetExport.h"
#include "model/DeviceLock.h"
#include "model/EffectUnit.h"
#include "model/Filter.h"
#include "model/FilterTexts.h"
#include "model/Globals.h"
#include "model/MicInput.h"
#include "model/MusicInput.h"
#include "model/OutputChannel.h"
#include "model/OutputSources.h"
#include "model/OutputTexts.h"
#include "model/PresetModel.h"
#include "model/UserFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>

#include <array>
#include <optional>
#include <vector>

namespace {

// Template 102 in dialog units of MS Sans Serif 8.
constexpr platform::TemplateFont kFont = platform::kMsSansSerif8;
const QSize kSize(377, 247);
const QRect kPrintPlace(16, 7, 50, 12);
const QRect kListPlace(7, 21, 365, 218);
const QRect kExportPlace(130, 7, 50, 12);

const QColor kListBackground(247, 247, 255);
const QColor kListText(0, 0, 255);

// The rows after the bands, in both tables, from their first row.
constexpr int kTailEnglish = 155;
constexpr int kTailChinese = 76;
const char* const kTailEn[] = {"HPF_Type",  "HPF_Freq", "HPF_Oct", "",     "LPF_Type",
                               "LPF_Freq",  "LPF_Oct",  "",        "POL",  "Delay",
                               "Gain",      "IN L",     "IN R",    "Mute", "",
                               "Threshold", "Attach",   "Release", ""};
const char* const kTailCn[] = {"低切类型", "低切频率", "低切斜率", "",       "高切类型",
                               "高切频率", "高切斜率", "",         "相  位", "延  时",
                               "增益",     "输入左",   "输入右",   "静  音", "",
                               "限幅电平", "响应时间", "释放时间", ""};

// English names: 31 bands of five rows each (type, gain, frequency, Q and a blank), which makes
// 155 rows. The kTailEn tail follows, for 174 rows in all.
QStringList EnglishRows() {
    QStringList rows;
    for (int n = 1; n <= 31; ++n) {
        const QString b = QString::number(n);
        // Three bands carry the names as the program has always shown them.
        if (n == 15 || n == 30 || n == 31)
            rows << "EQ" + b + " Type"
                 << "EQ" + b + "Gain"
                 << "EQ" + b + "req"
                 << "EQ" + b + "Q";
        else
            rows << "EQ" + b + " Type"
                 << "EQ" + b + " Gain"
                 << "EQ" + b + " Freq"
                 << "EQ" + b + " Q";
        rows << QString();
    }
    for (const char* name : kTailEn)
        rows << QString::fromUtf8(name);
    return rows;
}

// Chinese names: 15 bands of five rows each, plus an extra width row for band 3, which makes 76
// rows. The kTailCn tail follows, and empty names pad the list up to kRowCount.
QStringList ChineseRows() {
    QStringList rows;
    for (int n = 1; n <= 15; ++n) {
        const QString b = QStringLiteral("均衡") + QString::number(n);
        rows << b + QStringLiteral("类型") << b + QStringLiteral("增益")
             << b + QStringLiteral("频率");
        if (n == 3) rows << b + QStringLiteral("宽度");
        rows << b + QStringLiteral("Q值") << QString();
    }
    for (const char* name : kTailCn)
        rows << QString::fromUtf8(name);
    // The padding gives every row index a name entry; FillReport still drops the empty rows at the
    // end.
    while (rows.size() < CParameterReportDialog::kRowCount)
        rows << QString();
    return rows;
}

// A column of the report's values, by row.
using Column = std::vector<QString>;
using Table = std::array<Column, CParameterReportDialog::kColumnCount>;

// Puts formatted texts into the table at the rows ReportRow gives for the writer's language. A
// kind of row the language lacks comes back as -1 and is dropped.
class ReportWriter {
public:
    ReportWriter(Table& table, int language) : table_(table), language_(language) {}

    void Put(int column, CParameterReportDialog::Row row, int band, const std::string& text) {
        const int r = CParameterReportDialog::ReportRow(language_, row, band);
        if (r >= 0)
            table_[static_cast<size_t>(column)][static_cast<size_t>(r)] =
                QString::fromStdString(text);
    }
    void Put(int column, CParameterReportDialog::Row row, const std::string& text) {
        Put(column, row, 0, text);
    }

    // A band's type, gain and frequency; a peaking band's width and Q, any
    // other band's shelf slope in the width row (or the Q row where the
    // language has no width row).
    void Band(int column, int band, const CFilter* f) {
        using Row = CParameterReportDialog::Row;
        // A missing filter leaves all its rows empty.
        if (!f) return;
        const CFilterTexts texts(*f);
        Put(column, Row::EqType, band, texts.FormatEqType());
        Put(column, Row::EqGain, band, texts.FormatGain());
        Put(column, Row::EqFreq, band, texts.FormatFreq());
        if (f->GetKind() == 0) {
            Put(column, Row::EqWidth, band, texts.FormatBandwidth());
            Put(column, Row::EqQ, band, texts.FormatQ());
        } else if (CParameterReportDialog::ReportRow(language_, Row::EqWidth, band) >= 0) {
            Put(column, Row::EqWidth, band, texts.FormatShelfSlope());
        } else {
            Put(column, Row::EqQ, band, texts.FormatShelfSlope());
        }
    }
    template <class Channel> void Bands(int column, const Channel& channel, int count) {
        // Filters are fetched from 0 but bands are numbered from 1, so filter b lands in band b +
        // 1.
        for (int b = 0; b < count; ++b)
            Band(column, b + 1, channel.GetFilter(b));
    }
    void Crossover(int column, const CFilter* f, bool high, bool slope) {
        using Row = CParameterReportDialog::Row;
        if (!f) return;
        const CFilterTexts texts(*f);
        Put(column, high ? Row::HpfType : Row::LpfType, texts.FormatFamily());
        Put(column, high ? Row::HpfFreq : Row::LpfFreq, texts.FormatFreq());
        // Without slope the slope row stays empty, as for the effect unit's filters.
        if (slope) Put(column, high ? Row::HpfSlope : Row::LpfSlope, texts.FormatSlope());
    }

private:
    Table& table_;
    int language_;
};

// The values of the report from the model, as the lock keeps them whole.
void ReadReport(CPresetModel& data, int language, Table& table) {
    using Row = CParameterReportDialog::Row;
    ReportWriter w(table, language);
    // The lock is held for the whole read, so every column reflects one state of the model.
    DeviceLockGuard lock(g_DeviceLock);
    // Column 1 is the first mic with nine bands, columns 2 to 5 are the four music inputs with
    // seven, column 6 is the effect unit with three, and columns 7 to 18 are the twelve outputs.
    if (const CMicInput* mic = data.GetMic(0)) {
        w.Bands(1, *mic, 9);
        w.Crossover(1, mic->GetHighPass(), true, true);
        w.Crossover(1, mic->GetLowPass(), false, true);
        w.Put(1, Row::Gain, mic->GetGainText());
        w.Put(1, Row::Mute, mic->GetOnText());
        w.Put(1, Row::Threshold, mic->GetNoiseGateText());
    }
    for (int i = 0; i < 4; ++i) {
        const CMusicInput* music = data.GetMusic(i);
        if (!music) continue;
        const int column = 2 + i;
        w.Bands(column, *music, 7);
        w.Put(column, Row::Gain, music->GetGainText());
        w.Put(column, Row::Mute, music->GetOnText());
        w.Put(column, Row::Threshold, music->GetNoiseGateText());
    }
    const CEffectUnit& effect = *data.GetEffect();
    w.Bands(6, effect, 3);
    w.Crossover(6, effect.GetHighPass(), true, false);
    w.Crossover(6, effect.GetLowPass(), false, false);
    w.Put(6, Row::Gain, effect.FormatParam9Text());
    for (int i = 0; i < 12; ++i) {
        const COutputChannel* out = data.GetOut(i);
        if (!out) continue;
        const int column = 7 + i;
        // The first two outputs show six bands and the others three; only output index 5 also
        // shows its low-pass.
        w.Bands(column, *out, i < 2 ? 6 : 3);
        w.Crossover(column, out->GetHighPass(), true, true);
        if (i == 5) w.Crossover(column, out->GetLowPass(), false, true);
        const COutputTexts texts(*out);
        w.Put(column, Row::Polarity, texts.GetPolarityText());
        w.Put(column, Row::Delay, texts.GetDelayText());
        w.Put(column, Row::Gain, texts.GetGainText());
        w.Put(column, Row::InLeft, out->Sources().GetLeftSourceText());
        w.Put(column, Row::InRight, out->Sources().GetRightSourceText());
        w.Put(column, Row::Mute, texts.GetOutputOnText());
        w.Put(column, Row::Threshold, texts.GetEmptyTextA());
        w.Put(column, Row::Attack, texts.GetAttackText());
        w.Put(column, Row::Release, texts.GetReleaseText());
    }
}

std::string Utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

} // namespace

// ---------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------

const QStringList& CParameterReportDialog::RowNames(int language) {
    // Both tables are built once, on first use, and shared by every later call.
    static const QStringList english = EnglishRows();
    static const QStringList chinese = ChineseRows();
    return language ? chinese : english;
}

QString CParameterReportDialog::ColumnHeading(int language, int column) {
    if (column == 0) return language ? QStringLiteral("参数") : QStringLiteral("Args");
    // Every channel column is named by its number, so that each has a name
    // of its own (the export makes them the spreadsheet's column names).
    if (column > 0 && column < kColumnCount) return QStringLiteral("CH") + QString::number(column);
    return QString();
}

int CParameterReportDialog::ReportRow(int language, Row row, int band) {
    const int kind = static_cast<int>(row);
    if (kind <= static_cast<int>(Row::EqQ)) {
        // An EQ kind needs a band within the language's count, 31 in English or 15 in Chinese;
        // otherwise the result is -1.
        const int bands = language ? 15 : 31;
        if (band < 1 || band > bands) return -1;
        if (!language) {
            // Example in English: band 2 frequency is 5 × 1 + 2, which is row 7. The width kind
            // has no English row and gives -1.
            const int offsets[] = {0, 1, 2, -1, 3};
            const int offset = offsets[kind];
            return offset < 0 ? -1 : 5 * (band - 1) + offset;
        }
        // Band 3 has a width row of its own, which moves every later band down one.
        const int base = 5 * (band - 1) + (band > 3 ? 1 : 0);
        // Example in Chinese: band 3 Q is 10 + 4, which is row 14. Band 4 type is 15 + 1, which is
        // row 16, just after band 3's blank at row 15.
        const int offsets[] = {0, 1, 2, band == 3 ? 3 : -1, band == 3 ? 4 : 3};
        const int offset = offsets[kind];
        return offset < 0 ? -1 : base + offset;
    }
    // Offsets of the non-EQ kinds into the tail, skipping its blank rows at 3, 7, 14 and 18.
    // Example: HpfType, the first of them, gives row 155 + 0 in English and 76 + 0 in Chinese.
    const int tail[] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 11, 12, 13, 15, 16, 17};
    return (language ? kTailChinese : kTailEnglish) + tail[kind - static_cast<int>(Row::HpfType)];
}

// ---------------------------------------------------------------------------
// The dialog
// ---------------------------------------------------------------------------

CParameterReportDialog::CParameterReportDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    // The title starts in Chinese and is replaced by the current language's title in OnInitDialog.
    setWindowTitle(QStringLiteral("参数值显示"));
    SetUpTemplateDialog(*this, kFont, kSize);
    m_PrintButton = PlaceButton(this, IDC_PRINT, kPrintPlace, kFont, false);
    m_List = PlaceControl<CListCtrl>(this, IDC_LIST, kListPlace, kFont);
    m_ExportButton = PlaceButton(this, IDC_EXPORT, kExportPlace, kFont, false);
    m_PrintButton->setText(QStringLiteral("打印"));
    m_ExportButton->setText(QStringLiteral("导出Excel"));
    // Column widths stay as the report sets them.
    m_List->GetHeaderCtrl()->setSectionResizeMode(QHeaderView::Fixed);
    connect(m_PrintButton, &QPushButton::clicked, this, [this] { OnCommand(IDC_PRINT); });
    connect(m_ExportButton, &QPushButton::clicked, this, [this] { OnCommand(IDC_EXPORT); });
}

CParameterReportDialog::~CParameterReportDialog() = default;

void CParameterReportDialog::showEvent(QShowEvent* event) {
    // OnInitDialog runs before the base show, so the list is already filled when the dialog first
    // appears; later shows skip it because of m_Initialised.
    OnInitDialog();
    QDialog::showEvent(event);
}

void CParameterReportDialog::OnInitDialog() {
    if (m_Initialised) return;
    // The flag is set first, so the OnInitDialog call that FillReport makes below returns at once
    // instead of recursing.
    m_Initialised = true;
    m_Language = g_LanguageFlag.load() ? 1 : 0;
    const bool cn = m_Language != 0;
    m_PrintCaption = cn ? QStringLiteral("打印") : QStringLiteral("Print");
    m_ExportCaption = cn ? QStringLiteral("导出Excel") : QStringLiteral("Export Excel");
    setWindowTitle(cn ? QStringLiteral("参数值显示") : QStringLiteral("Report"));
    m_PrintButton->setText(m_PrintCaption);
    m_ExportButton->setText(m_ExportCaption);
    m_List->SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_List->SetBkColor(kListBackground);
    m_List->SetTextBkColor(kListBackground);
    m_List->SetTextColor(kListText);
    m_ShowNames = RowNames(m_Language);
    // The refresh step: the report of the device data it was opened over.
    if (m_pData) FillReport();
}

void CParameterReportDialog::FillReport() {
    // FillReport may run before the first show; this call makes sure the language and row names
    // are set.
    OnInitDialog();
    m_List->DeleteAllItems();
    // Columns are removed and inserted again, so a repeated fill does not add a second set.
    m_List->setColumnCount(0);
    for (int c = 0; c < kColumnCount; ++c)
        m_List->InsertColumn(c, ColumnHeading(m_Language, c), LVCFMT_CENTER,
                             c == 0   ? 110
                             : c <= 2 ? 90
                                      : 80);
    Table table;
    // Each column starts with kRowCount empty texts, so rows the model does not fill stay blank.
    for (Column& c : table)
        c.assign(kRowCount, QString());
    if (m_pData) ReadReport(*m_pData, m_Language, table);
    // Rows up to the last one with a name or a value.
    int rows = 0;
    // Example: in English the last named row is Release at 172, so unless a value lies further
    // down, 173 rows are listed.
    for (int r = 0; r < kRowCount; ++r) {
        bool used = !m_ShowNames.value(r).isEmpty();
        for (int c = 1; c < kColumnCount && !used; ++c)
            used = !table[static_cast<size_t>(c)][static_cast<size_t>(r)].isEmpty();
        if (used) rows = r + 1;
    }
    for (int r = 0; r < rows; ++r) {
        m_List->InsertItem(r, m_ShowNames.value(r));
        for (int c = 1; c < kColumnCount; ++c)
            m_List->SetItemText(r, c, table[static_cast<size_t>(c)][static_cast<size_t>(r)]);
    }
}

// Returns whether the id was one of the dialog's commands; print, export and close are handled
// here.
bool CParameterReportDialog::OnCommand(int id) {
    switch (id) {
    case IDC_PRINT:
        OnPrintButton();
        return true;
    case IDC_EXPORT:
        OnExportButton();
        return true;
    case IDC_CLOSE:
        done(QDialog::Accepted);
        return true;
    default:
        return false;
    }
}

void CParameterReportDialog::OnPrintButton() {
    CListCtrlPrint printer;
    printer.m_pList = m_List;
    printer.m_pParent = this;
    printer.m_strHeader = QStringLiteral("This is the report of the file\r\nMultiline!\r\n");
    printer.m_strFooter =
        QStringLiteral("Just a huar for the footers\r\neventually multiline too ..");
    printer.m_strPageFormat = QStringLiteral("Page %d of %d");
    printer.DoPrint();
}

void CParameterReportDialog::OnExportButton() {
    ExportListToSpreadsheet(m_List, QStringLiteral("Rivak"));
}

std::string CParameterReportDialog::GetSpreadsheetDriver() {
    // A connection object set in odbc_ is asked first; otherwise a temporary one looks up the
    // driver.
    if (odbc_) return report::SpreadsheetDriver(*odbc_);
    report::COdbc odbc;
    return report::SpreadsheetDriver(odbc);
}

void CParameterReportDialog::ExportListToSpreadsheet(CListCtrl* list, const QString& table) {
    // The export stops silently when there is no list, the list is empty, no spreadsheet driver is
    // found or the user declines the file choice.
    if (!list || list->GetItemCount() == 0) return;
    const std::string driver = GetSpreadsheetDriver();
    if (driver.empty()) return;
    QString file;
    if (!PromptExportFile(file)) return;

    // own keeps a temporary connection alive until the function ends when none was set in odbc_.
    std::unique_ptr<report::COdbc> own;
    report::IOdbc* odbc = odbc_;
    if (!odbc) {
        own = std::make_unique<report::COdbc>();
        odbc = own.get();
    }
    // A failed connection or statement is the driver's to explain.
    const auto fail = [this](const std::string& why) {
        const int cn = g_LanguageFlag.load() ? 1 : 0;
        ShowMessageBox(this, why, g_ProductTitle, MB_OK, cn, cn ? -4 : -5);
    };
    std::string error;
    const std::string path = Utf8(QDir::toNativeSeparators(file));
    if (!odbc->Connect(report::SpreadsheetConnectionString(driver, path), error)) {
        fail(error);
        return;
    }
    std::vector<std::string> headings;
    CListCtrl::Column column;
    for (int c = 0; list->GetColumn(c, column); ++c)
        headings.push_back(Utf8(column.text.left(99)));
    const std::string name = Utf8(table);
    const std::string quote = odbc->IdentifierQuote();
    bool ok = odbc->Execute(report::CreateTableSql(name, headings, quote), error);
    // Rows are inserted one at a time, and the loop stops at the first failing statement, whose
    // error is shown after the disconnect.
    for (int r = 0; ok && r < list->GetItemCount(); ++r) {
        std::vector<std::string> cells;
        for (size_t c = 0; c < headings.size(); ++c)
            cells.push_back(Utf8(list->GetItemText(r, static_cast<int>(c))));
        ok = odbc->Execute(report::InsertSql(name, headings, cells, quote), error);
    }
    // Once opened, the connection is closed on success and failure alike.
    odbc->Disconnect();
    if (!ok) fail(error);
}

bool CParameterReportDialog::PromptExportFile(QString& file) {
    const bool cn = g_LanguageFlag.load() != 0;
    platform::FileRequest request;
    request.kind = platform::FileRequest::Save;
    request.parent = this;
    request.caption = cn ? QStringLiteral("导出") : QStringLiteral("Load");
    // Every export starts from the same place under the program's folder.
    request.folder = m_StartFolder + QStringLiteral("/MusicFile/Rivak");
    request.filter = QStringLiteral("Excel(*.xls)");
    // No choice, as on cancel, ends the export.
    const std::optional<QString> chosen = ctl::ChooseSaveFile(request);
    if (!chosen) return false;
    // The folders of the chosen path are made first so the file can be written there.
    MakeFolders(*chosen, true);
    // Through a link the driver is handed the file the link names, and the
    // link stays; a name that cannot take the file is said.
    std::string why;
    const std::optional<std::string> target =
        WritableTarget(QFile::encodeName(*chosen).toStdString(), why);
    if (!target) {
        SayFileNotWritten(*chosen, why);
        return false;
    }
    file = QFile::decodeName(target->c_str());
    // The driver creates the file: an old one of that name goes first.
    if (QFileInfo::exists(file) && !QFile::remove(file)) return false;
    return true;
}

bool CParameterReportDialog::MakeFolders(const QString& path, bool namesFile) {
    // Each prefix that ends just before a '/' is made in turn. The loop starts after the first
    // character, so a leading '/' never yields an empty name. Example: 'a/b/c.xls' makes 'a' and
    // then 'a/b'.
    for (int i = 1; i < path.size(); ++i)
        if (path[i] == QLatin1Char('/')) QDir().mkdir(path.left(i));
    // With namesFile false the whole path is a folder and is made as well; the result tells
    // whether the path exists.
    if (!namesFile) QDir().mkdir(path);
    return QFileInfo::exists(path);
}

int RunParameterReport(CPresetModel* data, const QString& startFolder) {
    CParameterReportDialog dialog;
    // The data is set before the modal run, so the first show fills the report.
    dialog.m_pData = data;
    dialog.SetStartFolder(startFolder);
    return ctl::RunModal(dialog);
}
