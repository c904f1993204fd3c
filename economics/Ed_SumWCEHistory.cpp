#include "economics/Ed_SumWCEHistory.h"

#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

#include "economics/F_WCEHistoryBrw.h"
#include "objects/I_ObjServices.h"
#include "rtl/DateTime.h"
#include "rtl/Locale.h"
#include "rtl/SysUtils.h"
#include "ui/T_HtmlReport.h"

namespace korvi {

namespace {
QString SQ(const std::string& S) { return QString::fromStdString(S); }
}  // namespace

void SumWCEAdd(tSumLvWCE& Sums, std::uint16_t Level, double Price) {
  for (tSumWCE& s : Sums)
    if (s.Level == Level) {
      s.Price += Price;
      return;
    }
  tSumWCE s;
  s.Level = Level;
  s.Price = Price;
  Sums.push_back(std::move(s));
}

double SumWCETotal(const tSumLvWCE& Sums) {
  double total = 0;
  for (const tSumWCE& s : Sums) total += s.Price;
  return total;
}

std::string SumWCECaption(const std::string& stTyp) { return "Sumární výsledky (" + stTyp + ")"; }

std::string SumWCEPriceText(double Price) {
  return FloatToStrF(Price, TFloatFormat::ffFixed, 18, 2, CzechFormatSettings());
}

std::string SumWCETotalText(double Total) {
  // Rounded first, so that a sum of many parts does not show its binary tail.
  const double rounded = std::round(Total * 100.0) / 100.0;
  return FormatFloat("#,##0.##", rounded, CzechFormatSettings()) + " Kč";
}

std::string SumWCELevelName(std::uint16_t Level) {
  std::string database, table, password;
  const TWCEHistoryMapHooks& h = WCEHistoryMapHooks();
  if (!h.WorkFile || !h.WorkFile(database, table, password)) return {};
  const Ref<IMapObjServices> services = ObjServices();
  const Ref<IGRFCache> cache = services ? services->GRFCache() : nullptr;
  if (!cache) return {};
  const Ref<IObjLevels> levels =
      QueryInterface<IObjLevels>(cache->CreateDefinition(ltGrf, TJivFullName::Make(database, table, password), 128));
  return levels ? levels->GetLevelShortName(Level, "") : std::string();
}

void SumWCEReportLines(IHtmlReport& Report, const std::string& Caption, const std::string& Date,
                       const tSumLvWCE& Sums, double Celkem,
                       const std::function<std::string(std::uint16_t)>& LevelName) {
  Report.Add("<h1>" + HtmlEncode(Caption) + "</h1>");
  Report.Add("<div align=\"right\">" + HtmlEncode(Date) + "</div>");
  Report.Add("<table  border=\"1\" cellpadding=\"0\" cellspacing=\"0\">");
  Report.Add("<tr>");
  Report.Add("<th>Číslo vrstvy</th>");
  Report.Add("<th>Název vrstvy</th>");
  Report.Add("<th>Celková cena [Kč]</th>");
  Report.Add("</tr>");
  for (const tSumWCE& s : Sums) {
    Report.Add("<tr>");
    Report.Add("<td align=\"right\">" + std::to_string(s.Level) + "</td>");
    Report.Add("<td>" + HtmlEncode(LevelName ? LevelName(s.Level) : std::string()) + "</td>");
    Report.Add("<td>" + SumWCEPriceText(s.Price) + "</td>");
    Report.Add("</tr>");
  }
  Report.Add("<tr>");
  Report.Add("<td colspan=\"2\">Celkový součet</td>");
  Report.Add("<td align=\"right\"><b>" + SumWCEPriceText(Celkem) + "</b></td>");
  Report.Add("</tr>");
  // The table is closed, so that the page stays well formed after the last row.
  Report.Add("</table>");
}

TSumWCEHistoryDlg::TSumWCEHistoryDlg(QWidget* Owner) : TxForm(Owner) {
  setObjectName("SumWCEHistoryDlg");
  setWindowTitle(SQ("Sumární výsledky"));
  resize(356, 191);
  LevelName = [](std::uint16_t Level) { return SumWCELevelName(Level); };
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  FGrid = new QTableWidget(0, 3, this);
  FGrid->setObjectName("Grid");
  FGrid->setHorizontalHeaderLabels({SQ("Číslo"), SQ("Název vrstvy"), SQ("Celková cena [Kč]")});
  FGrid->verticalHeader()->setVisible(false);
  FGrid->verticalHeader()->setDefaultSectionSize(17);
  FGrid->horizontalHeader()->setFixedHeight(19);
  FGrid->setColumnWidth(0, 70);
  FGrid->setColumnWidth(1, 126);
  FGrid->setColumnWidth(2, 124);
  FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  FGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QFont header("MS Sans Serif");
  header.setPointSize(8);
  FGrid->horizontalHeader()->setFont(header);
  FGrid->setStyleSheet(
      "QTableWidget { background: white; selection-background-color: aqua; selection-color: black; }"
      "QHeaderView::section { background: silver; color: navy; padding-left: 3px; border: 1px solid gray; }"
      "QTableWidget::item { padding-left: 3px; }");
  layout->addWidget(FGrid, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel(SQ("Celkem:"), this));
  FCelkemLbl = new QLabel(this);
  FCelkemLbl->setObjectName("lblCelkem");
  QFont bold = FCelkemLbl->font();
  bold.setBold(true);
  FCelkemLbl->setFont(bold);
  bottom->addWidget(FCelkemLbl);
  bottom->addStretch(1);
  FTisk = new QPushButton(SQ("Tisk"), this);
  FTisk->setObjectName("btnTisk");
  FNavrat = new QPushButton(SQ("Návrat"), this);
  FNavrat->setObjectName("btnNavrat");
  FNavrat->setDefault(true);
  bottom->addWidget(FTisk);
  bottom->addWidget(FNavrat);
  layout->addLayout(bottom);
  connect(FTisk, &QPushButton::clicked, this, [this] { TiskClick(); });
  connect(FNavrat, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

void TSumWCEHistoryDlg::Setup(const std::string& stTyp, const tSumLvWCE& SumWCE, double Celkem) {
  FstTyp = stTyp;
  FSumWCE = SumWCE;
  FCelkem = Celkem;
  setWindowTitle(SQ(SumWCECaption(stTyp)));
  FGrid->setRowCount(static_cast<int>(FSumWCE.size()));
  QFont data("Courier New");
  data.setStyleHint(QFont::Monospace);
  data.setPointSize(9);
  for (int row = 0; row < static_cast<int>(FSumWCE.size()); ++row) {
    const tSumWCE& s = FSumWCE[static_cast<std::size_t>(row)];
    const std::string cells[] = {std::to_string(s.Level), LevelName ? LevelName(s.Level) : std::string(),
                                 SumWCEPriceText(s.Price)};
    for (int col = 0; col < 3; ++col) {
      auto* item = new QTableWidgetItem(SQ(cells[col]));
      item->setFont(data);
      item->setForeground(QBrush(Qt::black));
      item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      FGrid->setItem(row, col, item);
    }
  }
  FCelkemLbl->setText(SQ(SumWCETotalText(Celkem)));
}

void TSumWCEHistoryDlg::ShowReport(THtmlReport& Report) { Report.Show(); }

void TSumWCEHistoryDlg::TiskClick() {
  if (FSumWCE.empty()) return;
  const std::string caption = windowTitle().toStdString();
  auto report = MakeRef<THtmlReport>(caption);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  SumWCEReportLines(*report, caption, DateToStr(Date()), FSumWCE, FCelkem, LevelName);
  QApplication::restoreOverrideCursor();
  ShowReport(*report);
}

void TSumWCEHistoryDlg::Execute(const std::string& stTyp, const tSumLvWCE& SumWCE, double Celkem) {
  TSumWCEHistoryDlg dlg(MainForm());
  dlg.Setup(stTyp, SumWCE, Celkem);
  dlg.ShowModalEx();
}

}  // namespace korvi
