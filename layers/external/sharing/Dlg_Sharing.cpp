#include "layers/external/sharing/Dlg_Sharing.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "base/R_GlobalFlags.h"
#include "base/R_Log.h"
#include "config/Ed_CfgDlg.h"
#include "config/Ed_InputEdit.h"
#include "config/T_CfgReg.h"
#include "config/Tw_LayerDisplay.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/F_OpenTableDlg.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_Template.h"
#include "layers/external/sharing/R_SgfMaskDesign.h"
#include "layers/external/sharing/S_LayerSgf.h"
#include "layers/external/sharing/S_LayerSgfCfg.h"
#include "layers/grf/S_GRFCache.h"
#include "layers/grf/S_GRFFile.h"
#include "objects/I_ObjServices.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "printing/F_MaskWizard.h"
#include "rtl/SysUtils.h"
#include "shell/gui/MapMenu.h"
#include "shell/startup/MapInterface.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

QString Qs(const std::string& S) { return QString::fromStdString(S); }
std::string Ss(const QString& S) { return S.toStdString(); }

constexpr int RowRole = Qt::UserRole + 1;
// Past the items added without a position and past the reference files' group at its end.
constexpr double SgfToolsMenuPosition = 2e6 + 10;

const char* const SgfNoLevel = "nevybrána";
const char* const SgfNewMask = "Nová maska";

Ref<IGrfObjectCache> SgfDlgCache() {
  Ref<IMapObjServices> s = ObjServices();
  return s ? QueryInterface<IGrfObjectCache>(s->GRFCache()) : nullptr;
}

std::string DefaultSessionName() {
  Ref<IjivManager> jiv = TablesJIV();
  return jiv ? jiv->DefaultSession() : std::string();
}

Ref<ITemplateMgr> SgfTemplates() {
  Ref<ITableMgrs> mgrs = TableMgrs();
  return mgrs ? mgrs->Template() : nullptr;
}

QPushButton* Button(QWidget* Parent, QLayout* Row, const char* Name, const char* Caption, const char* Hint = nullptr) {
  auto* b = new QPushButton(QString::fromUtf8(Caption), Parent);
  b->setObjectName(Name);
  if (Hint) b->setToolTip(QString::fromUtf8(Hint));
  Row->addWidget(b);
  return b;
}

QTreeWidget* List(QWidget* Parent, const char* Name, const QStringList& Columns) {
  auto* t = new QTreeWidget(Parent);
  t->setObjectName(Name);
  t->setRootIsDecorated(false);
  t->setSelectionMode(QAbstractItemView::ExtendedSelection);
  t->setHeaderLabels(Columns);
  t->header()->setStretchLastSection(true);
  return t;
}

int RowOf(QTreeWidgetItem* Item) { return Item ? Item->data(0, RowRole).toInt() : -1; }

bool EndsWithSgf(const std::string& Name) {
  return Name.size() >= 4 && AnsiSameText(Name.substr(Name.size() - 4), ".sgf");
}

}  // namespace

bool SgfHasRight(const std::string& Key) {
  Ref<ISysAdminMgr> sys = TablesSysAdmin();
  Ref<IRightsMgr> rights = sys ? sys->Rights() : nullptr;
  return rights && rights->HasRight(Key);
}

bool SgfAppModuleEnabled(int Module) {
  Ref<IAsc> asc = TablesASC();
  return asc && asc->GetEnabledModule(Module);
}

// ---- the definition of one sharing ---------------------------------------------------------------

TSharingDlg::TSharingDlg(QWidget* Owner, const std::string& Title, const Ref<TMapCfgStorage>& Cfg,
                         const std::vector<std::string>& OtherSharingTitles)
    : TxForm(Owner), FHost(MakeRef<TLayerSgfCfg>()), FTitle(Title), FCfg(Cfg), FOtherSharingTitles(OtherSharingTitles) {
  setObjectName("SharingDlg");
  setWindowTitle(QString::fromUtf8("Nastavení sdílení"));
  resize(720, 440);
  auto* main = new QVBoxLayout(this);
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(new QLabel(QString::fromUtf8("Název"), this));
  edtName = new QLineEdit(this);
  edtName->setObjectName("edtName");
  // The table stores at most this many characters of a name.
  edtName->setMaxLength(SgfNameMaxLength);
  nameRow->addWidget(edtName, 1);
  main->addLayout(nameRow);
  Pages = new QTabWidget(this);
  Pages->setObjectName("Pages");
  main->addWidget(Pages, 1);

  auto* grf = new QWidget(Pages);
  auto* grfLay = new QVBoxLayout(grf);
  GrfTree = List(grf, "GrfTree", {QString::fromUtf8("Soubor"), QString::fromUtf8("Heslo"), QString::fromUtf8("Stav")});
  GrfTree->setColumnWidth(0, 260);
  GrfTree->setColumnWidth(1, 60);
  GrfTree->setContextMenuPolicy(Qt::CustomContextMenu);
  grfLay->addWidget(GrfTree, 1);
  auto* grfBtns = new QHBoxLayout;
  btnGrfPassword = Button(grf, grfBtns, "btnGrfPassword", "Heslo sdílení", "Nastavit heslo pro pasivní přístup k souboru");
  btnGrfAdd = Button(grf, grfBtns, "btnGrfAdd", "Přidat ...");
  btnGrfConfigure = Button(grf, grfBtns, "btnGrfConfigure", "Konfigurovat");
  btnGrfDelete = Button(grf, grfBtns, "btnGrfDelete", "Smazat");
  grfBtns->addStretch(1);
  grfLay->addLayout(grfBtns);
  Pages->addTab(grf, QString::fromUtf8("Grafické soubory"));

  auto* dat = new QWidget(Pages);
  auto* datLay = new QVBoxLayout(dat);
  trvDat = List(dat, "trvDat",
                {QString::fromUtf8("Databáze"), QString::fromUtf8("Tabulka nebo SQL"), QString::fromUtf8("Vrstva"),
                 QString::fromUtf8("Maska")});
  // Wide enough for "Databáze vybraného grafického souboru (<database>)".
  trvDat->setColumnWidth(0, 300);
  trvDat->setColumnWidth(1, 150);
  trvDat->setColumnWidth(2, 110);
  trvDat->setEditTriggers(QAbstractItemView::NoEditTriggers);
  datLay->addWidget(trvDat, 1);
  auto* datBtns = new QHBoxLayout;
  btnDatAdd = Button(dat, datBtns, "btnDatAdd", "Přidat ...");
  btnDatDelete = Button(dat, datBtns, "btnDatDelete", "Smazat");
  btnDatMask = Button(dat, datBtns, "btnDatMask", "Maska ...");
  datBtns->addStretch(1);
  datLay->addLayout(datBtns);
  Pages->addTab(dat, QString::fromUtf8("Databázové soubory"));

  auto* sup = new QWidget(Pages);
  auto* supLay = new QVBoxLayout(sup);
  SupportTree = List(sup, "SupportTree",
                     {QString::fromUtf8("Druh"), QString::fromUtf8("Databáze"), QString::fromUtf8("Tabulka"),
                      QString::fromUtf8("Heslo"), QString::fromUtf8("Stav")});
  SupportTree->setColumnWidth(0, 130);
  SupportTree->setColumnWidth(1, 150);
  SupportTree->setColumnWidth(2, 150);
  SupportTree->setColumnWidth(3, 60);
  supLay->addWidget(SupportTree, 1);
  auto* supBtns = new QHBoxLayout;
  btnSupEdit = Button(sup, supBtns, "btnSupEdit", "Editovat ...");
  btnSupDelete = Button(sup, supBtns, "btnSupDelete", "Smazat");
  btnSupPassword = Button(sup, supBtns, "btnSupPassword", "Heslo sdílení ", "Nastavit heslo pro pasivní přístup k souboru");
  supBtns->addStretch(1);
  supLay->addLayout(supBtns);
  Pages->addTab(sup, QString::fromUtf8("Podpůrné soubory"));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* ok = Button(this, buttons, "OkBtn", "OK");
  auto* cancel = Button(this, buttons, "CancelBtn", "Návrat");
  ok->setDefault(true);
  main->addLayout(buttons);

  connect(ok, &QPushButton::clicked, this, [this] {
    if (OkBtnClick()) SetModalResult(mrOk);
  });
  connect(cancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(btnGrfAdd, &QPushButton::clicked, this, [this] { GrfAddClick(); });
  connect(btnGrfPassword, &QPushButton::clicked, this, [this] { GrfPasswordClick(); });
  connect(btnGrfDelete, &QPushButton::clicked, this, [this] { GrfDeleteClick(); });
  connect(btnGrfConfigure, &QPushButton::clicked, this, [this] { GrfConfigureClick(); });
  connect(GrfTree, &QTreeWidget::itemDoubleClicked, this, [this] { GrfConfigureClick(); });
  connect(GrfTree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& At) {
    QMenu menu(this);
    QAction* all = menu.addAction(QString::fromUtf8("Vybrat všechny"));
    if (menu.exec(GrfTree->viewport()->mapToGlobal(At)) == all) GrfTree->selectAll();
  });
  connect(btnDatAdd, &QPushButton::clicked, this, [this] { DatAddClick(); });
  connect(btnDatDelete, &QPushButton::clicked, this, [this] { DatDeleteClick(); });
  connect(btnDatMask, &QPushButton::clicked, this, [this] { DatMaskClick(); });
  connect(trvDat, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* I, int C) { DatItemChanged(I, C); });
  connect(trvDat, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* I, int C) { DatDoubleClicked(I, C); });
  connect(btnSupEdit, &QPushButton::clicked, this, [this] { SupportEditClick(); });
  connect(SupportTree, &QTreeWidget::itemDoubleClicked, this, [this] { SupportEditClick(); });
  connect(btnSupDelete, &QPushButton::clicked, this, [this] { SupportDeleteClick(); });
  connect(btnSupPassword, &QPushButton::clicked, this, [this] { SupportPasswordClick(); });
  for (QTreeWidget* t : {GrfTree, trvDat, SupportTree})
    connect(t, &QTreeWidget::itemSelectionChanged, this, [this] {
      if (!FFilling) UpdateButtons();
    });
  // The attribute rows name the focused graphic file's database and levels.
  connect(GrfTree, &QTreeWidget::currentItemChanged, this, [this] {
    if (!FFilling) RefreshDat();
  });

  // The definition as it stands.
  edtName->setText(Qs(FTitle));
  const std::string prefix = TLayerSgfCfg::PasswordPrefix();
  const TSgfDefinition def = FCfg ? ReadSgfDefinition(*FCfg, prefix, 0) : TSgfDefinition{};
  for (std::size_t i = 0; i < def.Files.size(); ++i) {
    TGrfRow row;
    row.Table = def.Files[i];
    OpenGrfRow(row);
    row.Cfg = new TGrfFileCfg(ltSgf, row.Table.DatabaseName, row.Table.TableName, row.Table.Password, "", "", "",
                              FHost.get());
    if (FCfg) row.Cfg->LoadConfiguration(*FCfg, "Grf\\File" + std::to_string(i));
    row.Cfg->Update();
    FGrf.push_back(row);
  }
  FDat = def.Dat;
  for (int k = 0; k < SgfSupportCount; ++k) FSupport[static_cast<std::size_t>(k)].Table = def.Supports[static_cast<std::size_t>(k)];
  Pages->setCurrentIndex(0);
  RefreshGrf();
  RefreshDat();
  RefreshSupport();
  UpdateButtons();
}

bool TSharingDlg::Execute(std::string& Title, const Ref<TMapCfgStorage>& Cfg,
                          const std::vector<std::string>& OtherSharingTitles) {
  TSharingDlg dlg(MainForm(), Title, Cfg, OtherSharingTitles);
  if (!dlg.ShowModalEx()) return false;
  Title = dlg.Title();
  return true;
}

bool TSharingDlg::Ask(const std::string& Text) { return MessageQuestion(Text); }

bool TSharingDlg::AskPassword(const std::string& Title, const std::string& Field, int Width, std::string& Password) {
  TInputEditDlg dlg(this);
  dlg.AddString(Field, Width, Password, 0, '*', "", ipFocused);
  return dlg.Execute(Title);
}

bool TSharingDlg::ChooseTables(const std::string& Database, TjivFileTypes Types, bool Several,
                               std::vector<TJivFullName>& Tables) {
  if (Several) return TOpenTableDlg::Execute(DefaultSessionName(), Database, Tables, false, Types, true);
  TJivFullName t = TJivFullName::Make(Database, "", "");
  if (!TOpenTableDlg::Execute(DefaultSessionName(), t, false, Types, true, false)) return false;
  Tables = {t};
  return true;
}

bool TSharingDlg::EditSql(std::string& Sql) {
  TInputEditDlg dlg(this);
  dlg.AddMemo("SQL", 420, 160, Sql, ipFocused);
  return dlg.Execute("Nastavit SQL dotaz");
}

void TSharingDlg::OpenGrfRow(TGrfRow& Row) {
  Row.Error = TJivError();
  Row.Levels = nullptr;
  const TJivFullName name = TJivFullName::Make(Row.Table.DatabaseName, Row.Table.TableName, Row.Table.Password);
  Ref<IGrfFile> file = SgfFileOpenHook()
                           ? SgfFileOpenHook()(name, Row.Error)
                           : TGrfFile::PublicOpen(ltSgf, name.DatabaseName, name.TableName, name.Password, Row.Error);
  Row.Opened = file != nullptr;
  if (!file) {
    if (Row.Error.Number == jivNone) Row.Error = TJivError(jivTblUnknown);
    return;
  }
  file = nullptr;
  if (Ref<IGrfObjectCache> cache = SgfDlgCache())
    Row.Levels = QueryInterface<INVLevels>(cache->CreateDefinition(ltSgf, name, 128, 0, 0, false));
}

std::vector<int> TSharingDlg::Selected(QTreeWidget* Tree) const {
  std::vector<int> rows;
  for (QTreeWidgetItem* it : Tree->selectedItems()) rows.push_back(RowOf(it));
  std::sort(rows.begin(), rows.end());
  return rows;
}

TSharingDlg::TGrfRow* TSharingDlg::FocusedGrf() {
  const int r = RowOf(GrfTree->currentItem());
  return r >= 0 && r < static_cast<int>(FGrf.size()) ? &FGrf[static_cast<std::size_t>(r)] : nullptr;
}

void TSharingDlg::RefreshGrf() {
  FFilling = true;
  const int focused = RowOf(GrfTree->currentItem());
  const TGrfRow* keep = focused >= 0 && focused < static_cast<int>(FGrf.size()) ? &FGrf[static_cast<std::size_t>(focused)] : nullptr;
  const TSgfTable keepTable = keep ? keep->Table : TSgfTable{};
  std::stable_sort(FGrf.begin(), FGrf.end(), [](const TGrfRow& A, const TGrfRow& B) {
    const int d = AnsiCompareText(A.Table.DatabaseName, B.Table.DatabaseName);
    return d != 0 ? d < 0 : AnsiCompareText(A.Table.TableName, B.Table.TableName) < 0;
  });
  GrfTree->clear();
  for (std::size_t i = 0; i < FGrf.size(); ++i) {
    const TGrfRow& r = FGrf[i];
    auto* it = new QTreeWidgetItem(GrfTree);
    it->setData(0, RowRole, static_cast<int>(i));
    it->setText(0, Qs(r.Table.DatabaseName + " -> " + r.Table.TableName));
    it->setText(1, r.Table.Password.empty() ? QString() : QString::fromUtf8("●●●"));
    it->setText(2, Qs((r.Opened ? "✓ " : "✗ ") + (r.Opened ? JivErrorText(TJivError()) : JivErrorText(r.Error))));
    if (!r.Opened) it->setForeground(2, QColor(Qt::red));
    if (keep && r.Table.DatabaseName == keepTable.DatabaseName && r.Table.TableName == keepTable.TableName)
      GrfTree->setCurrentItem(it);
  }
  if (!GrfTree->currentItem() && GrfTree->topLevelItemCount() > 0) {
    GrfTree->setCurrentItem(GrfTree->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
  }
  FFilling = false;
}

std::string TSharingDlg::DatDatabaseText(const TSgfDatEntry& Row) const {
  if (!Row.DatabaseName.empty()) return Row.DatabaseName;
  const int r = RowOf(GrfTree->currentItem());
  if (r < 0 || r >= static_cast<int>(FGrf.size())) return "Databáze vybraného grafického souboru";
  return "Databáze vybraného grafického souboru (" + FGrf[static_cast<std::size_t>(r)].Table.DatabaseName + ")";
}

std::string TSharingDlg::DatLevelText(const TSgfDatEntry& Row) const {
  std::string text = std::to_string(Row.Level);
  const int r = RowOf(GrfTree->currentItem());
  if (r < 0 || r >= static_cast<int>(FGrf.size())) return text;
  if (Row.Level == 0) return text + ". " + SgfNoLevel;
  const Ref<INVLevels>& levels = FGrf[static_cast<std::size_t>(r)].Levels;
  return text + ". " + (levels ? levels->GetLevelName(Row.Level) : std::string());
}

void TSharingDlg::RefreshDat() {
  const bool was = FFilling;
  FFilling = true;
  trvDat->clear();
  for (std::size_t i = 0; i < FDat.size(); ++i) {
    const TSgfDatEntry& d = FDat[i];
    auto* it = new QTreeWidgetItem(trvDat);
    it->setData(0, RowRole, static_cast<int>(i));
    it->setFlags(it->flags() | Qt::ItemIsEditable);
    it->setText(0, Qs(DatDatabaseText(d)));
    it->setText(1, Qs(d.TableName));
    it->setText(2, Qs(DatLevelText(d)));
    it->setText(3, Qs(d.MaskName.empty() ? SgfNoLevel : d.MaskName));
  }
  FFilling = was;
}

void TSharingDlg::RefreshSupport() {
  const bool was = FFilling;
  FFilling = true;
  SupportTree->clear();
  for (int k = 0; k < SgfSupportCount; ++k) {
    const TSgfTable& t = FSupport[static_cast<std::size_t>(k)].Table;
    auto* it = new QTreeWidgetItem(SupportTree);
    it->setData(0, RowRole, k);
    it->setText(0, QString::fromUtf8(SgfSupportCaptions[static_cast<std::size_t>(k)]));
    it->setText(1, Qs(t.DatabaseName));
    it->setText(2, Qs(t.TableName));
    it->setText(3, t.Password.empty() ? QString() : QString::fromUtf8("●●●"));
    if (k == sgsDocuments) it->setFlags(it->flags() | Qt::ItemIsEditable);
  }
  FFilling = was;
}

void TSharingDlg::UpdateButtons() {
  const std::vector<int> grf = Selected(GrfTree);
  btnGrfPassword->setEnabled(!grf.empty());
  btnGrfDelete->setEnabled(!grf.empty());
  btnGrfConfigure->setEnabled(!grf.empty() && FGrf[static_cast<std::size_t>(grf.front())].Opened);
  const std::vector<int> dat = Selected(trvDat);
  btnDatDelete->setEnabled(!dat.empty());
  bool mask = dat.size() == 1;
  if (mask) {
    const TSgfDatEntry& d = FDat[static_cast<std::size_t>(dat.front())];
    if (d.TableName.find('*') != std::string::npos || d.DatabaseName.empty()) mask = grf.size() == 1;
  }
  btnDatMask->setEnabled(mask);
  const std::vector<int> sup = Selected(SupportTree);
  btnSupEdit->setEnabled(sup.size() == 1);
  btnSupDelete->setEnabled(!sup.empty());
  btnSupPassword->setEnabled(!sup.empty());
}

void TSharingDlg::AddGrfTables(const std::vector<TJivFullName>& Tables) {
  for (const TJivFullName& t : Tables) {
    TGrfRow row;
    row.Table = {t.DatabaseName, t.TableName, t.Password};
    OpenGrfRow(row);
    row.Cfg = new TGrfFileCfg(ltSgf, t.DatabaseName, t.TableName, t.Password, "", "", "", FHost.get());
    row.Cfg->Update();
    FGrf.push_back(row);
  }
  RefreshGrf();
  RefreshDat();
  UpdateButtons();
}

void TSharingDlg::GrfAddClick() {
  std::vector<TJivFullName> tables;
  if (ChooseTables("", TjivFileTypes{ftGrf}, true, tables)) AddGrfTables(tables);
}

void TSharingDlg::SetGrfPassword(const std::vector<int>& Rows, const std::string& Password) {
  Ref<IGrfObjectCache> cache = SgfDlgCache();
  for (const int r : Rows) {
    if (r < 0 || r >= static_cast<int>(FGrf.size())) continue;
    TGrfRow& row = FGrf[static_cast<std::size_t>(r)];
    row.Table.Password = Password;
    // The levels are read again with the new password.
    if (cache) cache->DeleteDefinition(row.Table.DatabaseName, row.Table.TableName, 128, 0, 0);
    OpenGrfRow(row);
    if (row.Cfg) row.Cfg->SetPassword(Password);
  }
  RefreshGrf();
  RefreshDat();
  UpdateButtons();
}

void TSharingDlg::GrfPasswordClick() {
  const std::vector<int> rows = Selected(GrfTree);
  if (rows.empty()) return;
  std::string pw;
  if (AskPassword("Nastavit heslo sdílení", "Heslo", 150, pw)) SetGrfPassword(rows, pw);
}

void TSharingDlg::DeleteGrfRows(const std::vector<int>& Rows) {
  std::vector<TGrfRow> keep;
  for (std::size_t i = 0; i < FGrf.size(); ++i)
    if (std::find(Rows.begin(), Rows.end(), static_cast<int>(i)) == Rows.end()) keep.push_back(FGrf[i]);
  FGrf = keep;
  RefreshGrf();
  RefreshDat();
  UpdateButtons();
}

void TSharingDlg::GrfDeleteClick() {
  const std::vector<int> rows = Selected(GrfTree);
  if (rows.empty() || !Ask("Skutečně odstranit soubory ze sdílení?")) return;
  DeleteGrfRows(rows);
}

void TSharingDlg::GrfConfigureClick() {
  const std::vector<int> rows = Selected(GrfTree);
  if (rows.empty()) return;
  TGrfRow& row = FGrf[static_cast<std::size_t>(rows.front())];
  if (!row.Opened || !row.Cfg) return;
  const TSgfTable& style = FSupport[sgsStyle].Table;
  row.Cfg->SetStyle(TJivFullName::Make(style.DatabaseName, style.TableName, style.Password));
  Ref<IMapCfgStore> store = NewMapCfgStorage();
  row.Cfg->SaveConfiguration(*store, "GrfFile");
  Ref<ICfgReg> reg = MakeRef<TCfgReg>(store);
  row.Cfg->RegisterConfiguration(reg, "GrfFile", "Soubor " + row.Table.TableName);
  if (!TUniCfgDlg::Execute("Nastavení souboru", reg->RegFrames(), store)) return;
  row.Cfg->LoadConfiguration(*store, "GrfFile");
}

void TSharingDlg::AddDatTables(const std::vector<TJivFullName>& Tables) {
  for (const TJivFullName& t : Tables) FDat.push_back({t.DatabaseName, t.TableName, 0, ""});
  RefreshDat();
  UpdateButtons();
}

void TSharingDlg::DatAddClick() {
  std::vector<TJivFullName> tables;
  if (ChooseTables("", TjivFileTypes{ftAppDatabase}, true, tables)) AddDatTables(tables);
}

void TSharingDlg::DatDeleteClick() {
  const std::vector<int> rows = Selected(trvDat);
  if (rows.empty() || !Ask("Chcete odstranit vybrané databázové soubory?")) return;
  std::vector<TSgfDatEntry> keep;
  for (std::size_t i = 0; i < FDat.size(); ++i)
    if (std::find(rows.begin(), rows.end(), static_cast<int>(i)) == rows.end()) keep.push_back(FDat[i]);
  FDat = keep;
  RefreshDat();
  UpdateButtons();
}

void TSharingDlg::DatDoubleClicked(QTreeWidgetItem* Item, int Column) {
  const int r = RowOf(Item);
  if (r < 0 || r >= static_cast<int>(FDat.size())) return;
  TSgfDatEntry& d = FDat[static_cast<std::size_t>(r)];
  if (Column == 1) {
    // A query is easier to write in a text area than in the cell.
    std::string sql = d.TableName;
    if (EditSql(sql)) {
      d.TableName = sql;
      RefreshDat();
    }
    return;
  }
  if (Column == 0 && d.DatabaseName.empty()) return;
  if (Column == 2) Item->setText(2, QString::number(d.Level));
  if (Column == 3) Item->setText(3, Qs(d.MaskName.empty() ? SgfNewMask : d.MaskName));
  trvDat->editItem(Item, Column);
}

void TSharingDlg::DatItemChanged(QTreeWidgetItem* Item, int Column) {
  if (FFilling) return;
  const int r = RowOf(Item);
  if (r < 0 || r >= static_cast<int>(FDat.size())) return;
  TSgfDatEntry& d = FDat[static_cast<std::size_t>(r)];
  const std::string text = Ss(Item->text(Column)).c_str();
  if (Column == 0) {
    // The row's own database or, emptied, the graphic file's.
    const TGrfRow* g = FocusedGrf();
    d.DatabaseName = (text.empty() || (g && text == DatDatabaseText({}))) ? std::string() : text;
  } else if (Column == 1) {
    d.TableName = text;
  } else if (Column == 2) {
    // "12. Name": the number before the dot; a text that is no number keeps the level.
    const std::string number = text.substr(0, text.find('.'));
    bool ok = false;
    const int level = QString::fromStdString(Trim(number)).toInt(&ok);
    if (ok && level >= 0 && level <= 65535) d.Level = static_cast<std::uint16_t>(level);
  } else if (Column == 3) {
    d.MaskName = (text == SgfNewMask || text == SgfNoLevel) ? std::string() : text;
  }
  QMetaObject::invokeMethod(this, [this] { RefreshDat(); }, Qt::QueuedConnection);
}

void TSharingDlg::DatMaskClick() {
  const std::vector<int> rows = Selected(trvDat);
  if (rows.size() != 1) return;
  if (!SgfAppModuleEnabled(AppModuleTemplate)) {
    MessageWarning("Nastavení masek nelze provést bez aktivního aplikačníhoí modulu šablon");
    return;
  }
  TSgfDatEntry& d = FDat[static_cast<std::size_t>(rows.front())];
  const TGrfRow* grf = FocusedGrf();
  const TSgfMaskSource source = SgfMaskSourceOf(d, grf ? &grf->Table : nullptr);
  std::string name = d.MaskName;
  bool saved = false;
  {
    // The mask is designed over the sharing's own code book and company register, as its records
    // are shown.
    TSgfCodeBookScope books(FSupport[sgsCodeBook].Table);
    TSgfCompanyScope companies(FSupport[sgsCompany].Table);
    saved = DesignMask(SgfMaskGroup, name, source.Password, source.TableName, source.DatabaseName,
                       DefaultSessionName());
  }
  if (saved) {
    d.MaskName = name;
  } else {
    // A name no template answers to would show the default mask under a name that is none.
    Ref<ITemplateMgr> templates = SgfTemplates();
    if (!templates || !templates->Exists(tmDbMask, SgfMaskGroup, tacCommon, name)) d.MaskName.clear();
  }
  RefreshDat();
  // The row stays the chosen one, its new mask in view.
  for (int i = 0; i < trvDat->topLevelItemCount(); ++i)
    if (RowOf(trvDat->topLevelItem(i)) == rows.front()) trvDat->setCurrentItem(trvDat->topLevelItem(i));
  UpdateButtons();
}

bool TSharingDlg::DesignMask(const std::string& Group, std::string& MaskName, const std::string& Password,
                             const std::string& TableNameOrSql, const std::string& DatabaseName,
                             const std::string& SessionName) {
  return TfrmMaskWizard::Execute(Group, MaskName, Password, TableNameOrSql, DatabaseName, SessionName, this);
}

void TSharingDlg::SetSupport(int Kind, const TSgfTable& Table) {
  if (Kind < 0 || Kind >= SgfSupportCount) return;
  FSupport[static_cast<std::size_t>(Kind)].Table = Table;
  RefreshSupport();
  UpdateButtons();
}

void TSharingDlg::SupportEditClick() {
  const std::vector<int> rows = Selected(SupportTree);
  if (rows.size() != 1) return;
  static const std::array<TjivFileType, SgfSupportCount> types{ftGrf, ftDocumentSite, ftCodeBook, ftCompany};
  const int k = rows.front();
  std::vector<TJivFullName> chosen;
  const TSgfTable& now = FSupport[static_cast<std::size_t>(k)].Table;
  if (!ChooseTables(now.DatabaseName, TjivFileTypes{types[static_cast<std::size_t>(k)]}, false, chosen) || chosen.empty())
    return;
  SetSupport(k, {chosen.front().DatabaseName, chosen.front().TableName, chosen.front().Password});
}

void TSharingDlg::SupportDeleteClick() {
  for (const int k : Selected(SupportTree)) FSupport[static_cast<std::size_t>(k)].Table = {};
  RefreshSupport();
  UpdateButtons();
}

void TSharingDlg::SupportPasswordClick() {
  const std::vector<int> rows = Selected(SupportTree);
  if (rows.empty()) return;
  std::string pw;
  if (!AskPassword("Sdílení", "Nastavit heslo", 100, pw)) return;
  for (const int k : rows) FSupport[static_cast<std::size_t>(k)].Table.Password = pw;
  RefreshSupport();
}

bool TSharingDlg::OkBtnClick() {
  const std::string name = Trim(Ss(edtName->text()));
  if (name.empty()) {
    MessageWarning("Sdílení musí být pojmenováno!");
    edtName->setFocus();
    return false;
  }
  if (name != FTitle) {
    for (const std::string& other : FOtherSharingTitles)
      if (AnsiSameText(other, name)) {
        MessageWarning("Sdílení s tímto jménem již existuje!");
        edtName->setFocus();
        return false;
      }
  }
  if (!SgfNameAcceptable(name)) {
    MessageWarning("Název sdílení je příliš dlouhý!");
    edtName->setFocus();
    return false;
  }
  FTitle = name;
  if (!FCfg) return true;
  TSgfDefinition def;
  for (const TGrfRow& r : FGrf) def.Files.push_back(r.Table);
  def.Dat = FDat;
  for (int k = 0; k < SgfSupportCount; ++k) def.Supports[static_cast<std::size_t>(k)] = FSupport[static_cast<std::size_t>(k)].Table;
  // Everything of the old definition goes: what the dialog shows is the whole new one.
  FCfg->BeginWrite();
  FCfg->Clear();
  WriteSgfDefinition(*FCfg, def, TLayerSgfCfg::PasswordPrefix());
  for (std::size_t i = 0; i < FGrf.size(); ++i)
    if (FGrf[i].Cfg) FGrf[i].Cfg->SaveConfiguration(*FCfg, "Grf\\File" + std::to_string(i));
  FCfg->EndWrite(false);
  return true;
}

// ---- the list of sharings ------------------------------------------------------------------------

TSharingTableDlg::TSharingTableDlg(QWidget* Owner, TSgfTableEdit& Edit) : TxForm(Owner), FEdit(Edit) {
  setObjectName("SharingTableDlg");
  setWindowTitle(QString::fromUtf8("Správa sdílených souborů"));
  resize(520, 360);
  auto* main = new QHBoxLayout(this);
  Tree = List(this, "Tree", {QString::fromUtf8("Sdílení")});
  Tree->setSelectionMode(QAbstractItemView::SingleSelection);
  main->addWidget(Tree, 1);
  auto* side = new QVBoxLayout;
  btnEdit = Button(this, side, "btnEdit", "Editovat ...", "Úprava sdílení");
  btnAdd = Button(this, side, "btnAdd", "Přidat ...", "Přidání sdílení");
  btnDelete = Button(this, side, "btnDelete", "Smazat", "Odstranění sdílení");
  btnImport = Button(this, side, "btnImport", "Import ...", "Importovat sdílení ze souboru");
  btnExport = Button(this, side, "btnExport", "Export ...", "Exportovat sdílení do souboru");
  side->addStretch(1);
  btnOk = Button(this, side, "OkBtn", "OK");
  btnCancel = Button(this, side, "CancelBtn", "Návrat");
  main->addLayout(side);
  connect(btnEdit, &QPushButton::clicked, this, [this] { EditClick(); });
  connect(Tree, &QTreeWidget::itemDoubleClicked, this, [this] { EditClick(); });
  connect(btnAdd, &QPushButton::clicked, this, [this] { AddClick(); });
  connect(btnDelete, &QPushButton::clicked, this, [this] { DeleteClick(); });
  connect(btnImport, &QPushButton::clicked, this, [this] { ImportClick(); });
  connect(btnExport, &QPushButton::clicked, this, [this] { ExportClick(); });
  connect(btnOk, &QPushButton::clicked, this, [this] {
    if (OkClick()) SetModalResult(mrOk);
  });
  connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(Tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* I, int C) { ItemChanged(I, C); });
  connect(Tree, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  FillList();
}

bool TSharingTableDlg::Execute() {
  Ref<IAsc> asc = TablesASC();
  const std::string db = asc ? asc->CfgDbName() : std::string();
  TSgfTableEdit edit;
  std::string error;
  const TSgfTableEdit::TOpenResult r = edit.Open(db, error);
  if (r == TSgfTableEdit::orOpenError) {
    MessageJivOpenError("tabulku sdílených souborů", db, "SfgInfo", error);
    return false;
  }
  if (r == TSgfTableEdit::orLocked) {
    MessageWarning(error);
    return false;
  }
  TSharingTableDlg dlg(MainForm(), edit);
  const bool ok = dlg.ShowModalEx();
  edit.Close();
  return ok;
}

void TSharingTableDlg::FillList() {
  FFilling = true;
  FEdit.Sort();
  Tree->clear();
  for (std::size_t i = 0; i < FEdit.Rows().size(); ++i) {
    const TSgfTableRow& r = FEdit.Rows()[i];
    auto* it = new QTreeWidgetItem(Tree);
    it->setData(0, RowRole, static_cast<int>(i));
    it->setText(0, Qs(r.Name));
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(0, r.Use ? Qt::Checked : Qt::Unchecked);
  }
  FFilling = false;
  UpdateButtons();
}

void TSharingTableDlg::ItemChanged(QTreeWidgetItem* Item, int) {
  if (FFilling) return;
  const int r = RowOf(Item);
  if (r >= 0 && r < static_cast<int>(FEdit.Rows().size()))
    FEdit.Rows()[static_cast<std::size_t>(r)].Use = Item->checkState(0) == Qt::Checked;
}

void TSharingTableDlg::UpdateButtons() {
  const bool row = FocusedRow() >= 0 && !Tree->selectedItems().isEmpty();
  btnEdit->setEnabled(row);
  btnDelete->setEnabled(row);
  btnExport->setEnabled(row);
  // Only holders of the sharing right write sharings (an import may come from anywhere).
  btnImport->setEnabled(SgfHasRight(SgfEditSharingRight));
}

int TSharingTableDlg::FocusedRow() const { return RowOf(Tree->currentItem()); }

void TSharingTableDlg::FocusRow(int Row) {
  for (int i = 0; i < Tree->topLevelItemCount(); ++i)
    if (RowOf(Tree->topLevelItem(i)) == Row) {
      Tree->setCurrentItem(Tree->topLevelItem(i));
      Tree->topLevelItem(i)->setSelected(true);
    }
  UpdateButtons();
}

std::vector<std::string> TSharingTableDlg::Names() const {
  std::vector<std::string> names;
  for (const TSgfTableRow& r : FEdit.Rows()) names.push_back(r.Name);
  return names;
}

bool TSharingTableDlg::Ask(const std::string& Text) { return MessageQuestion(Text); }

bool TSharingTableDlg::Confirm(const std::string& Key, const std::string& Text) {
  return MapMsgConfirm(Key, Text, false);
}

bool TSharingTableDlg::ShowPlan(const std::string& Title, const std::vector<std::string>& Lines) {
  TxForm dlg(this);
  dlg.setObjectName("SgfPlanDlg");
  dlg.setWindowTitle(Qs(Title));
  dlg.resize(560, 380);
  auto* lay = new QVBoxLayout(&dlg);
  auto* text = new QPlainTextEdit(&dlg);
  text->setObjectName("PlanText");
  text->setReadOnly(true);
  std::string all;
  for (const std::string& l : Lines) all += l + "\n";
  text->setPlainText(Qs(all));
  lay->addWidget(text, 1);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* ok = Button(&dlg, row, "OkBtn", "OK");
  auto* cancel = Button(&dlg, row, "CancelBtn", "Návrat");
  lay->addLayout(row);
  connect(ok, &QPushButton::clicked, &dlg, [&dlg] { dlg.SetModalResult(mrOk); });
  connect(cancel, &QPushButton::clicked, &dlg, [&dlg] { dlg.SetModalResult(mrCancel); });
  return dlg.ShowModalEx();
}

bool TSharingTableDlg::EditRow(std::string& Title, const Ref<TMapCfgStorage>& Cfg,
                               const std::vector<std::string>& Others) {
  return TSharingDlg::Execute(Title, Cfg, Others);
}

std::string TSharingTableDlg::ChooseFile(bool Save) {
  const QString filter = QString::fromUtf8("Definice sdílení (*.sgf)");
  const QString f = Save ? QFileDialog::getSaveFileName(this, QString(), QString(), filter)
                         : QFileDialog::getOpenFileName(this, QString(), QString(), filter);
  std::string name = Ss(f);
  if (Save && !name.empty() && !EndsWithSgf(name)) name += ".sgf";
  return name;
}

bool TSharingTableDlg::AskWithPasswords() {
  return MessageQuestion("Exportovat i hesla k souborům?");
}

std::string TSharingTableDlg::AskName(const std::string& Proposed) {
  std::string name = Proposed;
  TInputEditDlg dlg(this);
  dlg.AddString("Název", 200, name, SgfNameMaxLength, '\0', "", ipFocused | ipRequired);
  return dlg.Execute("Import sdílení") ? Trim(name) : std::string();
}

void TSharingTableDlg::EditClick() {
  const int r = FocusedRow();
  if (r < 0) return;
  TSgfTableRow& row = FEdit.Rows()[static_cast<std::size_t>(r)];
  std::string title = row.Name;
  if (!row.Cfg) row.Cfg = MakeRef<TMapCfgStorage>();
  // The dialog rewrites a copy: a cancelled edit leaves the row as it was.
  Ref<TMapCfgStorage> copy = MakeRef<TMapCfgStorage>();
  copy->SetStoredLines(row.Cfg->StoredLines());
  if (!EditRow(title, copy, Names())) return;
  row.Name = title;
  row.Cfg = copy;
  FillList();
  for (std::size_t i = 0; i < FEdit.Rows().size(); ++i)
    if (FEdit.Rows()[i].Name == title) FocusRow(static_cast<int>(i));
}

void TSharingTableDlg::AddClick() {
  std::string title;
  Ref<TMapCfgStorage> cfg = MakeRef<TMapCfgStorage>();
  if (!EditRow(title, cfg, Names())) return;
  FEdit.Rows().push_back({title, true, cfg});
  FillList();
  for (std::size_t i = 0; i < FEdit.Rows().size(); ++i)
    if (FEdit.Rows()[i].Name == title) FocusRow(static_cast<int>(i));
}

void TSharingTableDlg::DeleteClick() {
  const int r = FocusedRow();
  if (r < 0) return;
  const TSgfTableRow row = FEdit.Rows()[static_cast<std::size_t>(r)];
  Ref<ITemplateMgr> templates = SgfTemplates();
  if (Confirm("Sdílení\\mazání databázových masek", "Chcete odstranit přidružené databázové masky?") && templates &&
      row.Cfg) {
    const int count = SgfEntryCount(*row.Cfg, "Dat", 1);
    for (int i = 0; i < count; ++i) {
      const std::string mask = row.Cfg->ReadString("Dat", "MaskName" + std::to_string(i), "");
      if (mask.empty() || !templates->Exists(tmDbMask, SgfMaskGroup, tacCommon, mask)) continue;
      if (!templates->Delete(tmDbMask, SgfMaskGroup, tacCommon, mask)) MessageError("Chyba při mazání záznamu šablony");
    }
  }
  FEdit.Rows().erase(FEdit.Rows().begin() + r);
  FillList();
}

bool TSharingTableDlg::ImportBytes(const std::string& Bytes, const std::string& FileName) {
  if (!SgfHasRight(SgfEditSharingRight)) {
    MessageWarning("Nemáte právo editovat sdílení!");
    return false;
  }
  const TSgfImport import = ReadSgfFile(Bytes);
  std::string base = FileName;
  if (const std::size_t s = base.find_last_of("/\\"); s != std::string::npos) base = base.substr(s + 1);
  if (EndsWithSgf(base)) base = base.substr(0, base.size() - 4);
  const std::string name = AskName(base);
  if (name.empty()) return false;
  if (!SgfNameAcceptable(name)) {
    MessageWarning("Název sdílení je příliš dlouhý!");
    return false;
  }
  Ref<ITemplateMgr> templates = SgfTemplates();
  // What the import will write, before anything is written.
  std::vector<std::string> plan{"Sdílení: " + name + (FEdit.Find(name) >= 0 ? " (nahradí stávající)" : " (nové)")};
  if (!import.SqlEntries.empty()) {
    plan.push_back("SQL dotazy:");
    for (const std::string& s : import.SqlEntries) plan.push_back("  " + s);
  }
  for (const TSgfImportMask& m : import.Masks) {
    if (!m.Valid) {
      plan.push_back("Maska " + m.Name + ": v souboru chybí nebo je poškozena");
      continue;
    }
    const bool exists = templates && templates->Exists(tmDbMask, SgfMaskGroup, tacCommon, m.Name);
    plan.push_back("Maska " + m.Name + (templates ? (exists ? ": nahradí stávající" : ": nová") : ": nelze zapsat bez šablon"));
  }
  if (!ShowPlan("Import sdílení", plan)) return false;
  const int at = FEdit.TakeImport(name, import, [this] { return Ask("Sdílení s tímto jménem již existuje. Nahradit?"); });
  if (at < 0) return false;
  if (templates) {
    TSgfMaskStore store;
    store.Exists = [templates](const std::string& N) { return templates->Exists(tmDbMask, SgfMaskGroup, tacCommon, N); };
    // The plan listed the replacements and the user agreed to them.
    store.ConfirmOverwrite = [](const std::string&) { return true; };
    store.Write = [templates](const std::string& N, const std::string& Xml) {
      return templates->Write(tmDbMask, SgfMaskGroup, tacCommon, N, Xml, false);
    };
    store.ReportWriteError = [](const std::string& N) { MessageError("Chyba při zápisu šablony %s", {N}); };
    ImportSgfMasks(import, store);
  }
  const std::string taken = FEdit.Rows()[static_cast<std::size_t>(at)].Name;
  FillList();
  for (std::size_t i = 0; i < FEdit.Rows().size(); ++i)
    if (FEdit.Rows()[i].Name == taken) FocusRow(static_cast<int>(i));
  return true;
}

void TSharingTableDlg::ImportClick() {
  const std::string file = ChooseFile(false);
  if (file.empty()) return;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    MessageError("Soubor %s nelze otevřít.", {file});
    return;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ImportBytes(bytes, file);
}

bool TSharingTableDlg::ExportTo(const std::string& FileName, bool WithPasswords) {
  const int r = FocusedRow();
  if (r < 0 || FileName.empty()) return false;
  TSgfTableRow& row = FEdit.Rows()[static_cast<std::size_t>(r)];
  if (!row.Cfg) row.Cfg = MakeRef<TMapCfgStorage>();
  Ref<ITemplateMgr> templates = SgfTemplates();
  TSgfMaskReader reader;
  if (templates)
    reader = [templates](const std::string& Name, std::string& Xml) {
      return templates->Read(tmDbMask, SgfMaskGroup, tacCommon, Name, Xml);
    };
  const TSgfExport ex = SgfExportLines(*row.Cfg, reader, WithPasswords);
  std::vector<std::string> plan{"Soubor: " + FileName};
  for (const std::string& m : ex.MasksLeftOut) plan.push_back("Maska " + m + " nebude exportována");
  plan.insert(plan.end(), ex.Lines.begin(), ex.Lines.end());
  if (!ShowPlan("Export sdílení " + row.Name, plan)) return false;
  std::ofstream out(FileName, std::ios::binary | std::ios::trunc);
  const std::string bytes = SgfFileBytes(ex.Lines);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    MessageError("Soubor %s nelze zapsat.", {FileName});
    return false;
  }
  return true;
}

void TSharingTableDlg::ExportClick() {
  if (FocusedRow() < 0) return;
  const std::string file = ChooseFile(true);
  if (file.empty()) return;
  ExportTo(file, AskWithPasswords());
}

bool TSharingTableDlg::OkClick() {
  if (FEdit.Confirm()) return true;
  MessageError("Tabulku sdílených souborů nelze zapsat.");
  return false;
}

// ---- the action module ---------------------------------------------------------------------------

TLayerSgfActions::TLayerSgfActions(QObject* Owner, TMapGUI* GUI, TLayerSgf* Layer)
    : TMapActionModule(Owner), FGUI(GUI), FLayer(Layer) {
  setObjectName(QString::fromLatin1(StaticClassName));
  A_EditSharing = AddAction("A_EditSharing", "Správa sdílených souborů ...", -1);
  A_EditSharing->setToolTip(QString::fromUtf8("Správa sdílených souborů"));
  A_EditSharing->setProperty("Category", QString::fromUtf8("Nástroje"));
  connect(A_EditSharing, &QAction::triggered, this, [this] { EditSharingExecute(); });
}

void TLayerSgfActions::Activate() {
  TTbMainMenu* menu = FGUI ? FGUI->MainMenuBar() : nullptr;
  if (!menu) return;
  // At the end of "Nástroje", after the reference files, so the other commands keep their places.
  if (Ref<TMapMenuItem> tools = menu->GetItem("ToolsMnu"))
    tools->Add(mikItem, "EditSharing", SgfToolsMenuPosition)->SetAction(A_EditSharing);
  if (Ref<TMapMenuItem> loc = menu->GetItem("LocalizationMnu"))
    if (Ref<TMapMenuItem> sgf = loc->GetItem("SGF")) sgf->SetCaption("Sdílené soubory");
}

void TLayerSgfActions::UpdateActions() {
  A_EditSharing->setEnabled(A_EditSharing->isVisible() && !TestGlobalFlag(gfProcessRunning));
}

void TLayerSgfActions::RegisterRights(const Ref<IRightsReg>& Rights) {
  if (Rights) Rights->RegisterRight(SgfEditSharingRight, "Nástroje\\Sdílené soubory\\Editovat sdílení", sgUsers);
}

void TLayerSgfActions::RefreshRights(const Ref<IRightsMgr>& Rights) {
  A_EditSharing->setVisible(Rights && Rights->HasRight(SgfEditSharingRight));
}

void TLayerSgfActions::EditSharingExecute() {
  TSharingTableDlg::Execute();
  // The map shows the sharings as they now are.
  if (Ref<IViewGUI> gui = ViewGUIMgr())
    if (IMapWindows* windows = gui->MapWindows())
      for (int i = 0; i < windows->Count(); ++i)
        if (IMapWindow* w = windows->Window(i)) w->RedrawMap();
}

void RegisterSgfActions(TLayerSgf& Layer) {
  Ref<TMapInterface> reg = MapRegistry();
  Ref<TMapGUI> gui = reg ? reg->As<TMapGUI>(msGUI) : nullptr;
  if (!gui || gui->Active()) return;
  const auto& names = gui->RegisteredActionModules();
  if (std::find(names.begin(), names.end(), TLayerSgfActions::StaticClassName) != names.end()) return;
  TMapGUI* g = gui.get();
  Ref<TLayerSgf> layer(&Layer);
  gui->RegisterActionModule(TLayerSgfActions::StaticClassName,
                            [g, layer](QObject* Owner) { return new TLayerSgfActions(Owner, g, layer.get()); });
}

}  // namespace korvi
