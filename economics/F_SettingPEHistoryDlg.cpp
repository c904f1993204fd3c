#include "economics/F_SettingPEHistoryDlg.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "dbaccess/R_JIV.h"
#include "economics/A_PEActions.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "economics/F_BrwPECodeFile.h"
#include "economics/S_PECodeFile.h"
#include "objects/R_GrfAttr.h"
#include "rtl/DateTime.h"
#include "ui/I_MapInterface.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"
#include "ui/T_xForm.h"

namespace korvi {

namespace {

QString PEBatchQ(const std::string& Text) { return QString::fromStdString(Text); }

constexpr int PEGridColumns = 9;
const char* const PEGridHeaders[PEGridColumns] = {"Id.objektu", "Inv.číslo", "Poř.cena", "Cena +/-", "Doba +/-",
                                                  "Popis",      "EU",        "Ost",      "Zůst.cena"};
constexpr int PEStandardWidths[PEGridColumns] = {170, 130, 63, 63, 63, 200, 50, 50, 70};

std::string PENumberText(double V) { return FloatToStr(V); }

// The key filters of the number columns: signs and digits for the change of price and of useful
// life, digits alone for the transfers; a decimal separator in none.
class TPEKeyDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    QWidget* w = QStyledItemDelegate::createEditor(Parent, Option, Index);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      const int c = Index.column();
      if (c == 3 || c == 4)
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(R"([-+0-9]*)"), e));
      else if (c == 6 || c == 7)
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(R"([0-9]*)"), e));
      else if (c == 5)
        e->setMaxLength(100);
    }
    return w;
  }
};

// A number of the user's format brought to the nearest hundredth; 0 when it is not one.
double PEAmountOf(const std::string& Text) {
  double v = 0;
  if (!TryStrToFloat(Trim(Text), v)) return 0;
  return std::round(v * 100) / 100;
}

}  // namespace

TPEBatchHooks& PEBatchHooks() {
  static TPEBatchHooks H;
  return H;
}

TPEBatchEnd PEBatchWrite(IPEHistoryFile& Db, const TPEBatchHeader& Header, const TPESettings& Rows,
                         const std::function<bool()>& Interrupted, int& Count, int& Written) {
  Count = 0;
  Written = 0;
  // The rows go in transactions of a thousand (none of its own while a caller holds one): a
  // commit per row waited for the disk row by row. What was written stays when a row fails.
  const Ref<IjivDataSource> source = Db.FetchDataSource();
  const Ref<IjivDatabase> db = source ? source->GetDatabase() : nullptr;
  constexpr int PEBatchTransactionRows = 1000;
  bool own = false;
  int inTransaction = 0;
  const auto commit = [&] {
    if (own) db->TransactionCommit();
    own = false;
    inTransaction = 0;
  };
  // A receipt and a disposal are the events an object has once.
  const bool once = Header.PEType == tpe_Prijem || Header.PEType == tpe_Vydej;
  TPEBatchEnd end = pbeCompleted;
  try {
    for (const TPESettingRec& r : Rows) {
      if (Interrupted && Interrupted()) {
        end = pbeInterrupted;
        break;
      }
      ++Count;
      if (once && Db.ExistPEType(r.Idt, Header.PEType)) continue;
      if (!own && db && !db->TransactionInProgress()) own = db->TransactionStart(false);
      TPEHistoryRec rec;
      rec.Idt = r.Idt;
      rec.PEType = Header.PEType;
      rec.FinishDate = Header.FinishDate;
      rec.IC = Header.IC;
      rec.Nks = Header.Nks;
      rec.Ucs = Header.Ucs;
      rec.Rok = Header.Rok;
      rec.TitleDeed1 = Header.TitleDeed;
      rec.IdReq = PEGenerateIdReq();
      rec.Inv_cislo = r.Inv_cislo;
      rec.Tech_nazev = r.Tech_nazev;
      rec.Popis = r.Tech_nazev.substr(0, 50);
      rec.Cena_poriz = r.Cena_poriz;
      rec.Cena_zustat = r.Cena_zustat;
      rec.CenaTransferu = r.TransferEU + r.TransferOther;
      rec.Doba_uziti = static_cast<std::uint16_t>(std::clamp(r.ZmenaDobyUziti, 0, 2500));
      std::string error;
      // The run's archive step is the caller's: each row is recorded into it.
      if (!Db.AddRecUnique(rec, false, true, error)) {
        if (!error.empty()) ProgressError(error);
        end = pbeFailed;
        break;
      }
      ++Written;
      if (++inTransaction >= PEBatchTransactionRows) commit();
    }
  } catch (...) {
    commit();
    throw;
  }
  commit();
  return end;
}

TSettingPEHistoryDlg::TSettingPEHistoryDlg(QWidget* Owner, std::uint8_t aPEType) : QDialog(Owner), FPEType(aPEType) {
  setObjectName("SettingPEHistoryDlg");
  Build();
  // The standard economic parameters.
  const TPEDeployment& d = PEDeployment();
  FIc->setText(PEBatchQ(d.IC));
  FNks->setText(PEBatchQ(d.Nks));
  FUcs->setText(PEBatchQ(d.Ucs));
  int y = 0, m = 0, day = 0;
  DecodeDate(Date(), y, m, day);
  FRok->setText(QString::number(y));
  FDate->setText(PEBatchQ(DateToStr(Date())));
  LoadRows();
}

void TSettingPEHistoryDlg::Build() {
  setWindowTitle(PEBatchQ("Dávkové nastavení majetkové evidence"));
  setMinimumSize(550, 450);
  // Wide enough for the nine columns at their standard widths.
  resize(920, 520);
  auto* root = new QVBoxLayout(this);
  auto* top = new QGridLayout;
  auto label = [this](const char* T) { return new QLabel(PEBatchQ(T), this); };
  auto edit = [this](const char* Name, int Max) {
    auto* e = new QLineEdit(this);
    e->setObjectName(Name);
    if (Max > 0) e->setMaxLength(Max);
    return e;
  };
  FDate = edit("dtFinishDate", 20);
  FType = edit("cbTypUdalosti", 0);
  FType->setReadOnly(true);
  FType->setText(PEBatchQ(PETypeText(FPEType)));
  FIc = edit("cbIc", 10);
  FNks = edit("cbNks", 15);
  FUcs = edit("edUcs", 15);
  FRok = edit("edRok", 4);
  FRok->setValidator(new QIntValidator(0, 2500, FRok));
  FTitleDeed = edit("edTitleDeed", 20);
  top->addWidget(label("Datum provedení : "), 0, 0);
  top->addWidget(FDate, 0, 1);
  top->addWidget(label("Typ události :"), 0, 2);
  top->addWidget(FType, 0, 3);
  auto pick = [this](QLineEdit* Target, const char* Name) {
    auto* b = new QToolButton(this);
    b->setObjectName(Name);
    b->setText("...");
    connect(b, &QToolButton::clicked, this, [Target] {
      std::int32_t n = 0;
      std::string content;
      if (TBrwPECodeFile::Vyber("EvidStred", n, content)) Target->setText(PEBatchQ(Trim(PEContentColumn(content, 0))));
    });
    return b;
  };
  auto* ic = new QHBoxLayout;
  ic->addWidget(FIc);
  ic->addWidget(pick(FIc, "cbIcPick"));
  top->addWidget(label("IČ : "), 1, 0);
  top->addLayout(ic, 1, 1);
  auto* nks = new QHBoxLayout;
  nks->addWidget(FNks);
  nks->addWidget(pick(FNks, "cbNksPick"));
  top->addWidget(label("Nákladové středisko : "), 1, 2);
  top->addLayout(nks, 1, 3);
  top->addWidget(label("Účetní středisko :"), 2, 0);
  top->addWidget(FUcs, 2, 1);
  top->addWidget(label("Rok : "), 2, 2);
  auto* rok = new QHBoxLayout;
  rok->addWidget(FRok);
  auto* std = new QToolButton(this);
  std->setObjectName("btnDefEkon");
  std->setText("S");
  std->setToolTip(PEBatchQ("Standardní ekonomické parametry"));
  connect(std, &QToolButton::clicked, this, [this] {
    const TPEDeployment& d = PEDeployment();
    FIc->setText(PEBatchQ(d.IC));
    FNks->setText(PEBatchQ(d.Nks));
    FUcs->setText(PEBatchQ(d.Ucs));
    int y = 0, m = 0, day = 0;
    DecodeDate(Date(), y, m, day);
    FRok->setText(QString::number(y));
  });
  rok->addWidget(std);
  top->addLayout(rok, 2, 3);
  top->addWidget(label("Nabývací titul : "), 3, 0);
  top->addWidget(FTitleDeed, 3, 1);
  FImport = new QToolButton(this);
  FImport->setObjectName("btnBelvik");
  FImport->setText("BELVIK");
  FImport->setToolTip(PEBatchQ("Převzetí údajů z aplikace BELVIK"));
  // Its amounts and reference are the deployment's: without them there is nothing to take over.
  FImport->setVisible(!PEDeployment().ImportTitleDeed.empty());
  connect(FImport, &QToolButton::clicked, this, [this] { ImportClick(); });
  top->addWidget(FImport, 3, 3);
  root->addLayout(top);

  FObjects = new QGroupBox(PEBatchQ(" Vybrané objekty  "), this);
  auto* g = new QVBoxLayout(FObjects);
  auto* widths = new QHBoxLayout;
  auto* widen = new QToolButton(FObjects);
  widen->setObjectName("btnWiden");
  widen->setText(">");
  auto* narrow = new QToolButton(FObjects);
  narrow->setObjectName("btnNarrow");
  narrow->setText("<");
  connect(widen, &QToolButton::clicked, this, [this] { Widen(); });
  connect(narrow, &QToolButton::clicked, this, [this] { Narrow(); });
  widths->addWidget(narrow);
  widths->addWidget(widen);
  widths->addStretch();
  g->addLayout(widths);
  FGrid = new QTableWidget(FObjects);
  FGrid->setObjectName("Grid");
  FGrid->setColumnCount(PEGridColumns);
  FGrid->horizontalHeader()->hide();
  // The narrow button goes down to 10 pixels, below the header's own smallest section.
  FGrid->horizontalHeader()->setMinimumSectionSize(5);
  FGrid->verticalHeader()->hide();
  FGrid->verticalHeader()->setDefaultSectionSize(18);
  FGrid->setItemDelegate(new TPEKeyDelegate(FGrid));
  connect(FGrid, &QTableWidget::cellChanged, this, [this](int R, int C) { CellChanged(R, C); });
  // A click on an object's identity shows its history.
  connect(FGrid, &QTableWidget::cellClicked, this, [this](int R, int C) {
    const int row = R - 2;
    if (C == 0 && row >= 0 && row < static_cast<int>(PESettings.size()) && PEBatchHooks().ShowHistory)
      PEBatchHooks().ShowHistory(PESettings[static_cast<std::size_t>(row)].Idt);
  });
  g->addWidget(FGrid, 1);
  root->addWidget(FObjects, 1);

  auto* bottom = new QHBoxLayout;
  FObjectList = new QToolButton(this);
  FObjectList->setObjectName("btnObjectList");
  FObjectList->setText("...");
  FObjectList->setToolTip(PEBatchQ("Zobrazení seznamu všech grafických objektů,\ns možností zobrazit jen vybrané objekty"));
  FObjectList->setVisible(static_cast<bool>(PEBatchHooks().ObjectList));
  connect(FObjectList, &QToolButton::clicked, this, [this] { ObjectListClick(); });
  bottom->addWidget(FObjectList);
  FCountPanel = new QLabel(this);
  FCountPanel->setObjectName("pnlCount");
  FCountPanel->setToolTip(PEBatchQ("Počet vybraných objektů"));
  FCountPanel->setMinimumWidth(60);
  FCountPanel->setFrameShape(QFrame::StyledPanel);
  bottom->addWidget(FCountPanel);
  auto* standard = new QToolButton(this);
  standard->setObjectName("btnStandardWidths");
  standard->setText("|");
  standard->setToolTip(PEBatchQ("Nastavení standardních šířek sloupců v seznamu objektů"));
  connect(standard, &QToolButton::clicked, this, [this] { StandardWidths(); });
  bottom->addWidget(standard);
  bottom->addStretch();
  FRun = new QPushButton(PEBatchQ("Spustit"), this);
  FRun->setObjectName("btnRun");
  FBack = new QPushButton(PEBatchQ("Návrat"), this);
  FBack->setObjectName("btnCancel");
  connect(FRun, &QPushButton::clicked, this, [this] { RunClick(); });
  connect(FBack, &QPushButton::clicked, this, &QDialog::reject);
  bottom->addWidget(FRun);
  bottom->addWidget(FBack);
  root->addLayout(bottom);
  StandardWidths();
  LoadColumnWidths();
}

void TSettingPEHistoryDlg::LoadRows() {
  PESettings.clear();
  if (PEBatchHooks().PermittedObjects)
    for (const TGrfIdt& idt : PEBatchHooks().PermittedObjects()) {
      TPESettingRec r;
      r.Idt = idt;
      if (FPEType == tpe_Prijem && PEBatchHooks().InvCislo) r.Inv_cislo = PEBatchHooks().InvCislo(idt).substr(0, 20);
      PESettings.push_back(r);
    }
  FLoading = true;
  const int n = static_cast<int>(PESettings.size());
  FGrid->clearContents();
  FGrid->setRowCount(n + 3);
  auto set = [this](int R, int C, const std::string& T, bool Editable) {
    auto* item = new QTableWidgetItem(PEBatchQ(T));
    if (!Editable) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    FGrid->setItem(R, C, item);
  };
  for (int c = 0; c < PEGridColumns; ++c) {
    set(0, c, c == 3 ? PENumberText(VstPorizCena) : c == 6 ? PENumberText(VstTransferEU) : c == 7 ? PENumberText(VstTransferOther) : "", false);
    set(1, c, PEGridHeaders[c], false);
  }
  for (int i = 0; i < n; ++i) {
    const TPESettingRec& r = PESettings[static_cast<std::size_t>(i)];
    const std::string cells[PEGridColumns] = {GrfIdtText(r.Idt),          r.Inv_cislo,
                                              PENumberText(r.Cena_poriz), PENumberText(r.ZmenaCeny),
                                              std::to_string(r.ZmenaDobyUziti), r.Tech_nazev,
                                              PENumberText(r.TransferEU), PENumberText(r.TransferOther),
                                              PENumberText(r.Cena_zustat)};
    for (int c = 0; c < PEGridColumns; ++c) set(i + 2, c, cells[c], c >= 3 && c <= 7);
  }
  for (int c = 0; c < PEGridColumns; ++c) set(n + 2, c, c == 0 ? "Suma" : "", false);
  FLoading = false;
  UpdateSums();
  const bool rows = n > 0;
  FObjects->setEnabled(rows);
  FObjectList->setEnabled(rows);
  FRun->setEnabled(rows);
  const int selected = PEActionSelectCount();
  FCountPanel->setText(rows ? QString::number(selected) : QString());
}

void TSettingPEHistoryDlg::UpdateSums() {
  double poriz = 0, zmena = 0, eu = 0, other = 0, zustat = 0;
  for (const TPESettingRec& r : PESettings) {
    poriz += r.Cena_poriz;
    zmena += r.ZmenaCeny;
    eu += r.TransferEU;
    other += r.TransferOther;
    zustat += r.Cena_zustat;
  }
  const int last = FGrid->rowCount() - 1;
  FLoading = true;
  const std::pair<int, double> sums[] = {{2, poriz}, {3, zmena}, {6, eu}, {7, other}, {8, zustat}};
  for (const auto& [c, v] : sums)
    if (QTableWidgetItem* item = FGrid->item(last, c)) item->setText(PEBatchQ(PENumberText(v)));
  FLoading = false;
}

void TSettingPEHistoryDlg::CellChanged(int Row, int Column) {
  if (FLoading) return;
  const int i = Row - 2;
  if (i < 0 || i >= static_cast<int>(PESettings.size())) return;
  TPESettingRec& r = PESettings[static_cast<std::size_t>(i)];
  const std::string text = FGrid->item(Row, Column) ? FGrid->item(Row, Column)->text().toStdString() : std::string();
  switch (Column) {
    case 3:
      r.ZmenaCeny = PEAmountOf(text);
      r.Cena_zustat = r.Cena_poriz + r.ZmenaCeny;
      FLoading = true;
      if (QTableWidgetItem* item = FGrid->item(Row, 8)) item->setText(PEBatchQ(PENumberText(r.Cena_zustat)));
      FLoading = false;
      UpdateSums();
      break;
    case 4: {
      std::int64_t v = 0;
      r.ZmenaDobyUziti = TryStrToInt64(Trim(text), v) && v >= INT32_MIN && v <= INT32_MAX ? static_cast<std::int32_t>(v) : 0;
      break;
    }
    case 5: r.Tech_nazev = text.substr(0, 100); break;
    case 6:
      r.TransferEU = PEAmountOf(text);
      UpdateSums();
      break;
    case 7:
      r.TransferOther = PEAmountOf(text);
      UpdateSums();
      break;
    default: break;
  }
}

void TSettingPEHistoryDlg::Widen() {
  if (FGrid->columnWidth(0) < 200) FGrid->setColumnWidth(0, FGrid->columnWidth(0) + 5);
}

void TSettingPEHistoryDlg::Narrow() {
  if (FGrid->columnWidth(0) > 15) FGrid->setColumnWidth(0, FGrid->columnWidth(0) - 5);
}

namespace {
// The form's placement section with the grid's own part.
constexpr const char* PEWidthsSection = "TSettingPEHistoryDlg\\SettingPEHistory";
}  // namespace

void TSettingPEHistoryDlg::LoadColumnWidths() {
  const Ref<IMapCfgStorage> cfg = MapCfgDyn();
  if (!cfg) return;
  for (int c = 0; c < PEGridColumns; ++c) {
    const int w = cfg->ReadInteger(PEWidthsSection, "ColWidths" + std::to_string(c), FGrid->columnWidth(c));
    // A width of nothing would hide the column for good: the current one stays.
    if (w > 0) FGrid->setColumnWidth(c, w);
  }
}

void TSettingPEHistoryDlg::SaveColumnWidths() {
  const Ref<IMapCfgStorage> cfg = MapCfgDyn();
  if (!cfg) return;
  for (int c = 0; c < PEGridColumns; ++c)
    cfg->WriteInteger(PEWidthsSection, "ColWidths" + std::to_string(c), FGrid->columnWidth(c));
}

void TSettingPEHistoryDlg::done(int Result) {
  SaveColumnWidths();
  QDialog::done(Result);
}

void TSettingPEHistoryDlg::StandardWidths() {
  for (int c = 0; c < PEGridColumns; ++c) FGrid->setColumnWidth(c, PEStandardWidths[c]);
}

void TSettingPEHistoryDlg::ImportClick() {
  VstPorizCena = 11000;
  VstTransferEU = 5000;
  VstTransferOther = 6000;
  FLoading = true;
  FGrid->item(0, 3)->setText(PEBatchQ(PENumberText(VstPorizCena)));
  FGrid->item(0, 6)->setText(PEBatchQ(PENumberText(VstTransferEU)));
  FGrid->item(0, 7)->setText(PEBatchQ(PENumberText(VstTransferOther)));
  FLoading = false;
  FTitleDeed->setText(PEBatchQ(PEDeployment().ImportTitleDeed));
}

void TSettingPEHistoryDlg::ObjectListClick() {
  if (!PEBatchHooks().ObjectList) return;
  const int before = PEActionSelectCount();
  PEBatchHooks().ObjectList();
  const int after = PEActionSelectCount();
  FCountPanel->setText(QString::number(after));
  if (after == before) return;
  if (MessageQuestion("Došlo ke změně ve výběru objektů!<br>Přejete si přenačíst seznam objektů?<br>"
                      "Již zadané údaje budou zapomenuty!"))
    LoadRows();
}

void TSettingPEHistoryDlg::RunClick() {
  for (QWidget* w : {static_cast<QWidget*>(FObjects), static_cast<QWidget*>(FObjectList),
                     static_cast<QWidget*>(FRun), static_cast<QWidget*>(FBack)})
    w->setEnabled(false);
  struct TEnable {
    std::vector<QWidget*> W;
    ~TEnable() {
      for (QWidget* w : W) w->setEnabled(true);
    }
  } enable{{FObjects, FBack, FRun}};
  TPEWorkFile work;
  if (!PEWorkFile(work)) return;
  TJivError error;
  const Ref<IPEHistoryFile> db = TPEHistoryFile::Open(TPEHistoryFile::BrowseOptions(), work.TableName, work.Password, error);
  if (!db) {
    MessageJivOpenError(PEHistoryOpenSubject, work.DatabaseName, work.TableName + PEHistorySuffix, JivErrorText(error));
    return;
  }
  TPEBatchHeader header;
  TDateTime d = 0;
  header.FinishDate = TryStrToDateTime(Trim(FDate->text().toStdString()), d) ||
                              TryStrToDate(Trim(FDate->text().toStdString()), d)
                          ? d
                          : Date();
  header.PEType = FPEType;
  header.IC = FIc->text().toStdString();
  header.Nks = FNks->text().toStdString();
  header.Ucs = FUcs->text().toStdString();
  header.Rok = static_cast<std::uint16_t>(FRok->text().toUInt());
  header.TitleDeed = FTitleDeed->text().toStdString();
  ProgressStart(pmLog, static_cast<int>(PESettings.size()), "Doplnění majetkové evidence",
                "Chcete skutečně přerušit průběh?");
  ProgressMessage("Doplnění PE do objektů selektivního souboru:");
  FCount = 0;
  FZapsano = 0;
  TPEBatchEnd end = pbeFailed;
  {
    const Ref<IArchiveMgr> archive = TablesArchive();
    if (archive) archive->MemoryBegin("dávkové doplnění majetkové evidence", {work.DatabaseName}, 0, 0);
    try {
      end = PEBatchWrite(*db, header, PESettings, [] {
        ProgressIncrement();
        return ProgressInterrupted();
      }, FCount, FZapsano);
    } catch (const std::exception& e) {
      ProgressError(e.what());
      end = pbeFailed;
    }
    if (archive) archive->MemoryEnd();
  }
  if (FZapsano > 0) {
    ProgressMessage("");
    ProgressMessage("Celkově přidáno záznamů do majetkové evidence : " + std::to_string(FZapsano));
  }
  ProgressMessage("");
  if (end == pbeCompleted)
    ProgressInfo("Zpracováno " + std::to_string(FCount) + " objektů");
  else if (end == pbeInterrupted)
    ProgressWarning("Přerušeno uživatelem");
  else
    ProgressError("Neznámá chyba zpracovacího cyklu");
  ProgressMessage("");
  ProgressDone();
  db->Close();
}

void TSettingPEHistoryDlg::Execute(std::uint8_t aPEType) {
  if (PEActionSelectCount() <= 0) {
    MessageWarning("Nebyl proveden výběr objektů !");
    return;
  }
  TSettingPEHistoryDlg dlg(MainForm(), aPEType);
  dlg.exec();
}

}  // namespace korvi
