#include "layers/thematic/mapbase/Dlg_DigInfo.h"

#include <QAction>
#include <QBrush>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <random>
#include <set>

#include "base/R_CoordText.h"
#include "base/R_Geom.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"
#include "ui/T_HtmlReport.h"

namespace korvi {

namespace {

QString DigQS(const std::string& S) { return QString::fromStdString(S); }

enum TDigColumn { dcFile, dcKinds, dcLevels, dcCount, dcExtent, dcColumnCount };
const char* const DigCaptions[dcColumnCount] = {"Soubor", "Druhy", "Vrstvy", "Počet", "Meze"};
const int DigWidths[dcColumnCount] = {160, 80, 160, 80, 360};

std::uint32_t DigRandom() {
  static std::mt19937 gen{std::random_device{}()};
  return gen();
}

std::uint32_t RoundThousandths(double Metres) {
  const double v = std::round(Metres * 1000);
  if (!(v > 0)) return 0;
  return v >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(v);
}

}  // namespace

TDigInfoRec DigInfoRecOfPile(const std::string& TableName, const TPileFileGlobalInfo& Info) {
  TDigInfoRec r;
  r.TableName = TableName;
  const double turns = Info.Rect.Angle / (2 * M_PI);
  if (std::fabs(turns - std::round(turns)) < 1e-12) {
    r.RectY1 = RoundThousandths(Info.Rect.P1.Y);
    r.RectX1 = RoundThousandths(Info.Rect.P1.X);
    r.RectY2 = RoundThousandths(Info.Rect.P2.Y);
    r.RectX2 = RoundThousandths(Info.Rect.P2.X);
  }
  r.Kinds = PileKindsToText(Info.Kinds);
  r.Levels = DigLevelsToText(Info.Levels);
  r.Count = Info.Count;
  return r;
}

TDigTreeRecs RebuildDigRows(const TDigTreeRecs& Current,
                            const std::vector<std::pair<std::string, TPileFileGlobalInfo>>& Found,
                            const std::function<std::uint32_t()>& Rand) {
  std::set<std::uint16_t> ids;
  for (const TDigTreeRec& r : Current) ids.insert(r.DI.Id);
  TDigTreeRecs out;
  for (const auto& [name, info] : Found) {
    TDigTreeRec row;
    row.DI = DigInfoRecOfPile(name, info);
    const TDigTreeRec* known = nullptr;
    for (const TDigTreeRec& r : Current)
      if (AnsiSameText(r.DI.TableName, name)) {
        known = &r;
        break;
      }
    if (known) {
      row.DI.Id = known->DI.Id;
      row.DI.Use = known->DI.Use;
      row.New = known->New;
    } else {
      row.DI.Id = DrawUniqueDigId(ids, Rand);
      row.DI.Use = false;
      row.New = true;
    }
    out.push_back(std::move(row));
  }
  return out;
}

std::string DigInfoStatusText(const TDigTreeRecs& Rows) {
  int fresh = 0;
  for (const TDigTreeRec& r : Rows) fresh += r.New ? 1 : 0;
  std::string s = " " + std::to_string(Rows.size()) + " souborů";
  if (fresh > 0) s += " (z toho " + std::to_string(fresh) + " nových)";
  return s;
}

std::string DigLevelsColumnText(const std::string& Levels) { return WordsToRangeText(DigLevelsFromText(Levels)); }

std::string DigExtentText(const TDigInfoRec& Rec) {
  const TMapCoordF a{Rec.RectY1 / 1000.0, Rec.RectX1 / 1000.0}, b{Rec.RectY2 / 1000.0, Rec.RectX2 / 1000.0};
  return CoordToText(a, cfJTSKcm, "[%s, %s]") + " - " + CoordToText(b, cfJTSKcm, "[%s, %s]");
}

// ---- the dialog ---------------------------------------------------------------------------------

bool TDigInfoDlg::Execute(TLayerDIG* Layer) {
  if (!Layer) return false;
  const std::string cfgDb = Layer->CfgDatabaseName();
  TJivError e;
  Ref<TDigInfoFile> table = TDigInfoFile::Open(cfgDb, false, e);
  if (!table) {
    MessageJivOpenError("tabulku připojených mapových podkladů", cfgDb, "DigInfo", JivErrorText(e));
    return false;
  }
  if (!table->LockTable()) {
    MessageWarning("Tabulku připojených mapových podkladů právě edituje jiný uživatel!");
    return false;
  }
  struct TUnlock {
    Ref<TDigInfoFile> T;
    ~TUnlock() {
      try {
        T->UnlockTable();
        T->Close();
      } catch (...) {
      }
    }
  } unlock{table};
  TDigInfoRecs rows;
  table->ReadAll(rows);
  TDigInfoDlg dlg(MainForm(), Layer);
  TDigTreeRecs tree;
  for (const TDigInfoRec& r : rows) tree.push_back({r, false});
  dlg.SetRows(tree);
  if (!dlg.ShowModalEx()) return false;
  TDigInfoRecs out;
  for (const TDigTreeRec& r : dlg.Rows()) out.push_back(r.DI);
  if (!table->RewriteAll(out)) {
    MessageError("Tabulku připojených mapových podkladů se nepodařilo zapsat: " + table->FetchLastErrorStr());
    return false;
  }
  TLayerDIG::PostToAll(DigInfoMessageKind);
  Layer->OnUpdateInfo();
  return true;
}

TDigInfoDlg::TDigInfoDlg(QWidget* Owner, TLayerDIG* Layer) : TxForm(Owner), FLayer(Layer) {
  setObjectName("DigInfoDlg");
  FormStorage().SetSection("TDigInfoDlg");
  setWindowTitle(DigQS("Tabulka připojených souborů s mapovým podkladem"));
  resize(900, 420);
  auto* layout = new QVBoxLayout(this);
  FTree = new QTreeWidget(this);
  FTree->setObjectName("Tree");
  FTree->setColumnCount(dcColumnCount);
  QStringList headers;
  for (const char* c : DigCaptions) headers << DigQS(c);
  FTree->setHeaderLabels(headers);
  for (int i = 0; i < dcColumnCount; ++i) FTree->setColumnWidth(i, DigWidths[i]);
  FTree->setRootIsDecorated(false);
  FTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FTree->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(FTree, 1);

  auto action = [this](const char* Name, const char* Caption, const char* Hint, const QKeySequence& Key,
                       std::function<void()> Run) {
    auto* a = new QAction(DigQS(Caption), this);
    a->setObjectName(Name);
    if (Hint) a->setToolTip(DigQS(Hint));
    if (!Key.isEmpty()) {
      a->setShortcut(Key);
      a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
      addAction(a);
    }
    connect(a, &QAction::triggered, this, [Run] { Run(); });
    FActions.push_back(a);
    return a;
  };
  action("SelectAllMnu", "Vybrat všechny", nullptr, QKeySequence(Qt::CTRL | Qt::Key_A), [this] {
    FTree->selectAll();
    UpdateMenu();
  });
  action("InvertAllMnu", "Invertovat výběr", nullptr, QKeySequence(Qt::CTRL | Qt::Key_B), [this] {
    for (int i = 0; i < FTree->topLevelItemCount(); ++i)
      FTree->topLevelItem(i)->setSelected(!FTree->topLevelItem(i)->isSelected());
    UpdateMenu();
  });
  action("LinesMnu", "Linie", nullptr, {}, [this] { SelectKinds(1); });
  action("AreasMnu", "Plochy", nullptr, {}, [this] { SelectKinds(2); });
  action("TextsMnu", "Texty", nullptr, {}, [this] { SelectKinds(3); });
  action("ToogleVisibilityMnu", "Přepnout zobrazení ", "Přepnout příznak zobrazování  u vybraných souborů",
         QKeySequence(Qt::Key_Space), [this] { SetVisibility(0); });
  action("SetVisibilityMnu", "Nastavit zobrazení", "Nastavit příznak zobrazení u všech vybraných položek", {},
         [this] { SetVisibility(1); });
  action("ClearVisibilityMnu", "Zrušit zobrazení", "Zrušit příznak zobrazení u všech vybraných položek", {},
         [this] { SetVisibility(2); });
  connect(FTree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& P) {
    QMenu popup(this);
    popup.addAction(Command("SelectAllMnu"));
    popup.addAction(Command("InvertAllMnu"));
    QMenu* kinds = popup.addMenu(DigQS("Vybrat druhy"));
    kinds->setToolTip(DigQS("Vybere jen ty soubory, které obsahují druhy"));
    kinds->setEnabled(FTree->topLevelItemCount() > 0);
    for (const char* n : {"LinesMnu", "AreasMnu", "TextsMnu"}) kinds->addAction(Command(n));
    popup.addSeparator();
    for (const char* n : {"ToogleVisibilityMnu", "SetVisibilityMnu", "ClearVisibilityMnu"}) popup.addAction(Command(n));
    popup.exec(FTree->viewport()->mapToGlobal(P));
  });
  connect(FTree, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateMenu(); });
  connect(FTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* Item, int Column) {
    if (FLoading || Column != dcFile) return;
    const int i = FTree->indexOfTopLevelItem(Item);
    if (i >= 0 && static_cast<std::size_t>(i) < FRows.size())
      FRows[static_cast<std::size_t>(i)].DI.Use = Item->checkState(dcFile) == Qt::Checked;
  });

  auto* buttons = new QHBoxLayout();
  auto* rebuild = new QPushButton(DigQS("Přenačíst"), this);
  rebuild->setObjectName("RebuildBtn");
  rebuild->setToolTip(DigQS("Vybudovat tabulku podle přítomných souborů mapového podkladu"));
  connect(rebuild, &QPushButton::clicked, this, [this] { RebuildTable(); });
  auto* report = new QPushButton(DigQS("Report"), this);
  report->setObjectName("ReportBtn");
  report->setToolTip(DigQS("Výpis sestavy tabulky"));
  connect(report, &QPushButton::clicked, this, [this] { ReportExecute(); });
  FStatus = new QLabel(this);
  FStatus->setObjectName("Status");
  auto* ok = new QPushButton(DigQS("OK"), this);
  ok->setObjectName("OkBtn");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  auto* cancel = new QPushButton(DigQS("Návrat"), this);
  cancel->setObjectName("CancelBtn");
  connect(cancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  buttons->addWidget(rebuild);
  buttons->addWidget(report);
  buttons->addWidget(FStatus, 1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
}

QAction* TDigInfoDlg::Command(const std::string& Name) const {
  for (QAction* a : FActions)
    if (a->objectName().toStdString() == Name) return a;
  return nullptr;
}

void TDigInfoDlg::SetRows(const TDigTreeRecs& Rows) {
  FRows = Rows;
  Fill();
}

void TDigInfoDlg::Fill() {
  FLoading = true;
  FTree->clear();
  for (const TDigTreeRec& r : FRows) {
    auto* it = new QTreeWidgetItem(FTree);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(dcFile, r.DI.Use ? Qt::Checked : Qt::Unchecked);
    it->setText(dcFile, DigQS(r.DI.TableName));
    it->setText(dcKinds, DigQS(r.DI.Kinds));
    it->setText(dcLevels, DigQS(DigLevelsColumnText(r.DI.Levels)));
    it->setText(dcCount, DigQS(DigNumberText(r.DI.Count)));
    it->setTextAlignment(dcCount, Qt::AlignRight | Qt::AlignVCenter);
    it->setText(dcExtent, DigQS(DigExtentText(r.DI)));
    if (r.New)
      for (int c = 0; c < dcColumnCount; ++c) it->setForeground(c, QBrush(QColor(0, 0, 255)));
  }
  FLoading = false;
  FStatus->setText(DigQS(DigInfoStatusText(FRows)));
  if (FTree->topLevelItemCount() > 0) FTree->setCurrentItem(FTree->topLevelItem(0));
  UpdateMenu();
}

void TDigInfoDlg::UpdateMenu() {
  const bool rows = FTree->topLevelItemCount() > 0;
  for (const char* n : {"SelectAllMnu", "InvertAllMnu", "LinesMnu", "AreasMnu", "TextsMnu"})
    if (QAction* a = Command(n)) a->setEnabled(rows);
  const bool selected = !FTree->selectedItems().isEmpty();
  for (const char* n : {"ToogleVisibilityMnu", "SetVisibilityMnu", "ClearVisibilityMnu"})
    if (QAction* a = Command(n)) a->setEnabled(selected);
}

void TDigInfoDlg::RebuildTable() {
  Ref<IjivManager> jiv = TablesJIV();
  if (!jiv || !FLayer) return;
  Ref<IjivDatabase> db;
  try {
    Ref<IjivSession> s = jiv->SessionOpen(jiv->DefaultSession());
    db = s ? s->DatabaseOpen(FLayer->DatabaseName()) : nullptr;
  } catch (...) {
    db = nullptr;
  }
  if (!db) return;
  TStringList names;
  db->TableList(names);
  std::vector<std::pair<std::string, TPileFileGlobalInfo>> found;
  ProgressStart(pmProgress, names.Count(), "Přenačítám soubory", "Chcete skutečně přerušit průběh?");
  Ref<IjivSession> applic;
  try {
    applic = jiv->SessionOpen("applic");
  } catch (...) {
    applic = nullptr;
  }
  for (int i = 0; i < names.Count(); ++i) {
    const std::string name = names.Strings(i);
    TJivError e;
    Ref<IPileFile> pile = applic ? TPileFile::Open(applic, FLayer->DatabaseName(), name, "", false, e) : nullptr;
    if (pile) {
      found.emplace_back(name, pile->GlobalInfo());
      pile->Close();
    }
    ProgressIncrement(1);
    if (ProgressInterrupted()) break;
  }
  ProgressDone();
  FRows = RebuildDigRows(FRows, found, DigRandom);
  Fill();
}

void TDigInfoDlg::SetVisibility(int Mode) {
  FLoading = true;
  for (int i = 0; i < FTree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* it = FTree->topLevelItem(i);
    if (!it->isSelected()) continue;
    TDigInfoRec& r = FRows[static_cast<std::size_t>(i)].DI;
    r.Use = Mode == 0 ? !r.Use : Mode == 1;
    it->setCheckState(dcFile, r.Use ? Qt::Checked : Qt::Unchecked);
  }
  FLoading = false;
}

void TDigInfoDlg::SelectKinds(int Tag) {
  // Lines: lines, arcs, circles and points; areas: areas; texts: texts and line labels. The
  // stored letter "L" stands for lines and labels alike and reads as lines here: a file of lines
  // is no file of texts.
  for (int i = 0; i < FTree->topLevelItemCount(); ++i) {
    bool hit = false;
    for (std::uint8_t k : TextToPileKinds(FRows[static_cast<std::size_t>(i)].DI.Kinds)) {
      std::uint8_t t = 0;
      if (!PileTypeOfKind(k, t) || k == pkNone || k == pkLabel) continue;
      hit = hit || (Tag == 1 && t == 1) || (Tag == 2 && t == 0) || (Tag == 3 && t == 2);
    }
    FTree->topLevelItem(i)->setSelected(hit);
  }
  UpdateMenu();
}

void TDigInfoDlg::ReportExecute() {
  THtmlReport report("Soubory Mapového podkladu");
  report.Add("<h1>Soubory Mapového podkladu</h1>");
  report.AddTreeTable(FTree, nullptr);
  report.Show();
}

}  // namespace korvi
