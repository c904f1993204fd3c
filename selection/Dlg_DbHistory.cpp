#include "selection/Dlg_DbHistory.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "archive/R_ArchiveXml.h"
#include "base/R_Log.h"
#include "base/T_Xml.h"
#include "dbaccess/I_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/grf/S_DbFile.h"
#include "layers/grf/S_GRFFile.h"
#include "objects/T_GrfObject.h"
#include "rtl/SysUtils.h"
#include "ui/R_Cursor.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"
#include "ui/T_HtmlReport.h"

namespace korvi {

namespace {
constexpr int ModuleSynchronization = 22;
constexpr const char* DialogCaption = "Historie databáze";
}  // namespace

std::string TDbHistoryTable::Text(int Row, int Column) const {
  if (Column == 0) {
    if (Row == 0) return "Uživatel";
    if (Row == 1) return "Datum";
    return Row - 2 < static_cast<int>(Grid.size()) ? Grid[static_cast<std::size_t>(Row - 2)].Caption : std::string();
  }
  const int h = ColCount() - Column;
  if (h < 0 || h >= ColCount()) return {};
  if (Row == 0) return Header[static_cast<std::size_t>(h)].User;
  if (Row == 1) return Header[static_cast<std::size_t>(h)].Time;
  const int r = Row - 2;
  if (r < 0 || r >= static_cast<int>(Grid.size())) return {};
  return Grid[static_cast<std::size_t>(r)].Values[static_cast<std::size_t>(h)];
}

bool TDbHistoryTable::Differs(int Row, int Column) const {
  const int h = ColCount() - Column;
  const int r = Row - 2;
  if (Column < 1 || r < 0 || r >= static_cast<int>(Grid.size()) || h < 1 || h >= ColCount()) return false;
  const auto& v = Grid[static_cast<std::size_t>(r)].Values;
  return v[static_cast<std::size_t>(h)] != v[static_cast<std::size_t>(h - 1)];
}

std::vector<TArchiveDbHistoryRec> MergeDbHistory(std::vector<TArchiveDbHistoryRec> Local,
                                                 const std::vector<TArchiveDbHistoryRec>& Server) {
  std::set<std::pair<std::uint32_t, std::uint32_t>> known;
  for (const TArchiveDbHistoryRec& l : Local) known.insert({l.OriginalServerId, l.OriginalId});
  for (const TArchiveDbHistoryRec& s : Server)
    if (known.insert({s.OriginalServerId, s.OriginalId}).second) Local.push_back(s);
  return Local;
}

TDbHistoryTable BuildDbHistory(const Ref<IjivDataSource>& Db, std::vector<TArchiveDbHistoryRec> Lines,
                               const void* Current, const std::function<std::string(std::uint32_t)>& UserName,
                               const std::string& CurrentUser, TDateTime Now) {
  TDbHistoryTable t;
  if (!Db) return t;
  const TjivFields fields = Db->GetFields();
  for (int i = 0; i < static_cast<int>(fields.size()); ++i)
    if (fields[static_cast<std::size_t>(i)].Mode == fmData)
      t.Grid.push_back(TDbHistoryRow{fields[static_cast<std::size_t>(i)].Caption.empty()
                                         ? fields[static_cast<std::size_t>(i)].Name
                                         : fields[static_cast<std::size_t>(i)].Caption,
                                     i, {}});
  std::stable_sort(Lines.begin(), Lines.end(), [](const TArchiveDbHistoryRec& A, const TArchiveDbHistoryRec& B) {
    return A.UpdateTime < B.UpdateTime;
  });
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(Db->GetRecordSize()), 0);
  auto add = [&](const TDbHistoryHeader& H, const void* Rec) {
    t.Header.push_back(H);
    for (TDbHistoryRow& r : t.Grid) r.Values.push_back(Rec ? Db->GetValueAsString(Rec, r.Field) : std::string());
  };
  // The texts lie in a table that synchronisation and imports write too: only a record of leaf
  // fields each named once goes into the buffer, as the archive's own reading checks it; any other
  // text leaves its column's values empty.
  auto load = [&](const std::string& Xml) {
    Db->RecordNull(buf.data());
    std::string error;
    if (Ref<IXmlDocument> doc = ReadArchivedRecord(Xml, error)) Db->RecordFromXML(buf.data(), doc);
    else WriteLogFmt(mtWrn, "Historie databáze: %s", error);
  };
  for (std::size_t i = 0; i < Lines.size(); ++i) {
    const TArchiveDbHistoryRec& l = Lines[i];
    const std::string user = UserName ? UserName(l.User) : std::to_string(l.User);
    const std::string time = l.UpdateTime > 0 ? DateTimeToStr(l.UpdateTime) : std::string();
    if (i == 0 && !l.OldRec.empty()) {
      load(l.OldRec);
      add(TDbHistoryHeader{l.GroupName, user, time, l.State, false}, buf.data());
    }
    if (!l.NewRec.empty()) {
      load(l.NewRec);
      add(TDbHistoryHeader{l.GroupName, user, time, l.State, true}, buf.data());
    }
  }
  if (Current) add(TDbHistoryHeader{"Aktuální stav", CurrentUser, DateTimeToStr(Now), asNone, true}, Current);
  Db->RecordNull(buf.data());
  return t;
}

TDbHistoryDlg::TDbHistoryDlg(QWidget* Owner, TGrfIdt Idt, TDbHistorySite Site)
    : TxForm(Owner), FIdt(Idt), FSite(std::move(Site)), FCaption(DialogCaption) {
  setObjectName("DbHistoryDlg");
  setWindowTitle(QString::fromUtf8(DialogCaption));
  setMinimumSize(400, 250);
  resize(720, 480);
  auto* lay = new QVBoxLayout(this);
  FTree = new QTreeWidget(this);
  FTree->setObjectName("Tree");
  FTree->setRootIsDecorated(false);
  lay->addWidget(FTree, 1);
  auto* panel = new QHBoxLayout;
  panel->addStretch(1);
  auto* report = new QPushButton(QString::fromUtf8("Report"), this);
  report->setObjectName("ReportBtn");
  report->setToolTip(QString::fromUtf8("Výpis historie"));
  auto* ok = new QPushButton(QString::fromUtf8("Zavřít"), this);
  ok->setObjectName("OkBtn");
  panel->addWidget(report);
  panel->addWidget(ok);
  lay->addLayout(panel);
  connect(ok, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  connect(report, &QPushButton::clicked, this, [this] { ReportBtnClick(); });
}

std::string TDbHistoryDlg::Caption() const { return FCaption; }

bool TDbHistoryDlg::LoadHistory() {
  SetScreenCursorValue(crHourGlass);
  struct TBack {
    ~TBack() { SetScreenCursorValue(crDefault); }
  } back;
  Ref<IDbFile> db = FSite.PrimaryDb ? FSite.PrimaryDb(FIdt.Level) : nullptr;
  Ref<IGrfFile> work = FSite.WorkFile ? FSite.WorkFile() : nullptr;
  if (!db || !work) return false;
  FCaption = DialogCaption;
  std::vector<TGrfIdt> idts;
  if (Ref<IGrfObject> obj = work->ObjectReadGrf(FIdt)) {
    FCaption += " " + (FSite.ObjectName ? FSite.ObjectName(obj) : FIdt.ToString());
    idts = obj->IdtHistory();
  } else {
    FCaption += " " + FIdt.ToString() + " - objekt neexistuje";
  }
  if (std::find(idts.begin(), idts.end(), FIdt) == idts.end()) idts.push_back(FIdt);

  Ref<IjivManager> jiv = TablesJIV();
  Ref<IAsc> asc = TablesASC();
  if (!jiv || !asc) return false;
  Ref<IjivSession> session = jiv->SessionOpen(jiv->DefaultSession());
  const std::string database = db->FetchDatabaseName();
  Ref<IArchiveActFile> acts =
      TArchiveActFile::Open(session, database, "Archive_Act", asc->AppName(), asc->AppOwner(), false);
  Ref<IArchiveDbFile> recs =
      acts ? TArchiveDbFile::Open(session, database, "Archive_Db", asc->AppName(), asc->AppOwner(), false) : nullptr;
  if (!acts || !recs) return false;
  std::vector<TArchiveDbRec> found = recs->DbHistory(idts, db->FetchTableName());
  std::vector<TArchiveDbHistoryRec> lines = acts->DbHistory(found);
  for (TArchiveDbRec& r : found) {
    r.TableName.Clear();
    r.OldRec.Clear();
    r.NewRec.Clear();
  }
  acts->Close();
  recs->Close();

  if (FSite.ModuleEnabled && FSite.ModuleEnabled(ModuleSynchronization) && FSite.ServerHistory &&
      MapMsgConfirm("Historie databáze\\Archiv serveru", "Hledat změny i v archivu hlavního synchronizačního serveru?",
                    false)) {
    std::vector<TArchiveDbHistoryRec> server;
    std::string error;
    if (FSite.ServerHistory(idts, db->FetchTableName(), server, error))
      lines = MergeDbHistory(std::move(lines), server);
    else
      MessageError(error);
  }

  Ref<IjivDataSource> source = db->FetchDataSource();
  if (!source) return false;
  std::vector<std::uint8_t> current(static_cast<std::size_t>(source->GetRecordSize()), 0);
  const bool exists = db->Read(FIdt, current.data(), true);
  if (!exists) FCaption += " (databáze neexistuje)";
  Ref<ISysAdminMgr> sys = TablesSysAdmin();
  auto userName = [sys](std::uint32_t U) { return sys ? sys->GetUserName(U) : std::to_string(U); };
  FTable = BuildDbHistory(source, std::move(lines), exists ? current.data() : nullptr, userName,
                          sys ? sys->GetUserName(sys->ActiveUser()) : std::string(), Now());
  source->RecordNull(current.data());
  setWindowTitle(QString::fromStdString(FCaption));
  FillTree();
  return true;
}

void TDbHistoryDlg::FillTree() {
  FTree->clear();
  const int cols = FTable.ColCount() + 1;
  FTree->setColumnCount(cols);
  QStringList titles{QString()};
  for (int c = 1; c < cols; ++c)
    titles << QString::fromStdString(FTable.Header[static_cast<std::size_t>(FTable.ColCount() - c)].Caption);
  FTree->setHeaderLabels(titles);
  FTree->setColumnWidth(0, 200);
  for (int c = 1; c < cols; ++c) {
    FTree->setColumnWidth(c, 150);
    FTree->setColumnHidden(c, !FTable.Header[static_cast<std::size_t>(FTable.ColCount() - c)].After);
  }
  QFont bold = FTree->font();
  bold.setBold(true);
  const int rows = static_cast<int>(FTable.Grid.size()) + 2;
  for (int r = 0; r < rows; ++r) {
    auto* item = new QTreeWidgetItem(FTree);
    for (int c = 0; c < cols; ++c) {
      item->setText(c, QString::fromStdString(FTable.Text(r, c)));
      if (c == 0 || r < 2) item->setFont(c, bold);
      if (c > 0 && r < 2) item->setForeground(c, QBrush(QColor(0, 0, 128)));
      if (FTable.Differs(r, c)) {
        item->setFont(c, bold);
        item->setForeground(c, QBrush(Qt::red));
      }
    }
  }
}

void TDbHistoryDlg::ReportBtnClick() {
  auto report = MakeRef<THtmlReport>(FCaption);
  report->Add("<h1>" + HtmlEncode(FCaption) + "</h1>");
  report->AddTreeTable(FTree, nullptr);
  report->Show();
}

void TDbHistoryDlg::Execute(const TGrfIdt& Idt, const TDbHistorySite& Site) {
  try {
    TDbHistoryDlg dlg(MainForm(), Idt, Site);
    if (dlg.LoadHistory()) dlg.ShowModalEx();
  } catch (const std::exception& e) {
    ShowDialogException("TDbHistoryDlg", e);
  }
}

}  // namespace korvi
