#include "layers/external/sharing/Fr_SgfIdent.h"

#include "layers/external/sharing/R_SgfMaskDesign.h"

#include <QApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include "base/I_SysAdmin.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/external/sharing/R_SgfDefinition.h"
#include "layers/external/sharing/R_SgfQuery.h"
#include "layers/external/sharing/S_LayerSgfCfg.h"
#include "layers/grf/S_GRFCache.h"
#include "modes/Tw_Ident.h"
#include "objects/I_ObjServices.h"
#include "objects/R_GrfAttr.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"
#include "selection/Dlg_MaskViewer.h"
#include "shell/gui/MapGUI.h"
#include "shell/startup/MapInterface.h"
#include "ui/R_Msg.h"
#include "ui/T_HtmlReport.h"
#if __has_include("documents/browsers/Br_DocumentLink.h") && defined(KORVI_SGF_DOCUMENTS)
#include "documents/browsers/Br_DocumentLink.h"
#endif

namespace korvi {

namespace {

constexpr std::uint16_t SgfAllDocumentTypes = 4095;

QLineEdit* ReadOnlyEdit(QWidget* Parent, const char* Name, const char* Hint) {
  auto* e = new QLineEdit(Parent);
  e->setObjectName(Name);
  e->setReadOnly(true);
  e->setToolTip(QString::fromUtf8(Hint));
  return e;
}

std::string UserName(std::uint32_t User) {
  Ref<IMapObjServices> s = ObjServices();
  Ref<ISysAdminMgr> admin = s ? s->SysAdmin() : nullptr;
  return admin ? admin->GetUserName(User) : std::string();
}

void ShowTime(QDateEdit* Date, QTimeEdit* Time, TDateTime Value) {
  int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, ms = 0;
  DecodeDate(Value, y, m, d);
  DecodeTime(Value, h, n, s, ms);
  Date->setDate(QDate(y, m, d));
  Time->setTime(QTime(h, n, s));
}

bool DocumentsModule() {
  Ref<IAsc> asc = TablesASC();
  return asc && asc->GetEnabledModule(AppModuleDocuments);
}

std::vector<std::string> InfoLines(IGrfObject& G) {
  TStringList lines;
  G.Info(lines, true);
  std::vector<std::string> out;
  for (int i = 0; i < lines.Count(); ++i) out.push_back(lines[i]);
  return out;
}

}  // namespace

TSgfDbEntry SgfFindDbEntry(TMapCfgStorage* Cfg, std::uint16_t Level, const std::string& ObjectDatabase,
                           const std::string& ObjectTable) {
  TSgfDbEntry e;
  if (!Cfg) return e;
  const int count = SgfEntryCount(*Cfg, "Dat", 1);
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    const int level = Cfg->ReadInteger("Dat", "Level" + n, 0);
    if (level != 0 && level != Level) continue;
    e.MaskName = Cfg->ReadString("Dat", "MaskName" + n, "");
    e.DatabaseName = Cfg->ReadString("Dat", "DatabaseName" + n, "");
    e.TableName = Cfg->ReadString("Dat", "TableName" + n, "");
    if (e.DatabaseName.empty()) e.DatabaseName = ObjectDatabase;
    e.TableName = IsSgfSqlTable(e.TableName) ? SgfSqlWithTable(e.TableName, ObjectTable)
                                             : StringReplaceAll(e.TableName, "*", ObjectTable);
    return e;
  }
  return e;
}

TSgfSupportTable SgfSupportTableOf(TMapCfgStorage* Cfg, const std::string& Section, const std::string& ObjectTable) {
  TSgfSupportTable t;
  if (!Cfg) return t;
  t.Exists = Cfg->KeyExists(Section, "TableName");
  const std::string stored = Cfg->ReadString(Section, "TableName", "");
  t.DatabaseName = Cfg->ReadString(Section, "DatabaseName", "");
  // The password is enciphered under the table name as stored, before the object's table goes in.
  t.Password = Cfg->KeyExists(Section, "Password")
                   ? Cfg->ReadString(Section, "Password", "")
                   : SgfDecipherPassword(TLayerSgfCfg::PasswordPrefix(), stored, Cfg->ReadString(Section, "BPassword", ""));
  t.TableName = StringReplaceAll(stored, "*", ObjectTable);
  return t;
}

Ref<ISgfAppInterface>& SgfApp() {
  static Ref<ISgfAppInterface> app = MakeRef<TSgfAppInterface>();
  return app;
}

std::function<Ref<TMapCfgStorage>(const std::string&)>& SgfSharingCfgHook() {
  static std::function<Ref<TMapCfgStorage>(const std::string&)> hook;
  return hook;
}

TSgfShowHooks& SgfShowHooks() {
  static TSgfShowHooks hooks;
  return hooks;
}

bool TSgfAppInterface::CanDbShow(const std::string&, const std::string&, const std::string& DatabaseName,
                                 const std::string& TableName, const std::string&, const TGrfIdt&) {
  return !DatabaseName.empty() && !TableName.empty();
}

void TSgfAppInterface::DoDbShow(const std::string& SharingName, const std::string& aMaskName,
                                const std::string& DatabaseName, const std::string& TableName,
                                const std::string& aPassword, const Ref<IGrfObject>& aGrfObject) {
  FSharingName = SharingName;
  FGrfObject = aGrfObject;
  if (SgfShowHooks().MaskViewer) {
    SgfShowHooks().MaskViewer(aMaskName, DatabaseName, TableName, aPassword, aGrfObject);
    return;
  }
  Ref<IjivManager> jiv = TablesJIV();
  const TGrfIdt idt = aGrfObject ? aGrfObject->Idt() : TGrfIdt{};
  TfrmMaskViewer::Execute(aMaskName, jiv ? jiv->DefaultSession() : std::string(), DatabaseName, TableName, aPassword,
                          idt, aGrfObject, vmView,
                          [this](QWidget*, const TGrfIdt& Idt, bool) { MaskDocumentsShow(Idt); });
}

void TSgfAppInterface::MaskDocumentsShow(const TGrfIdt& Idt) {
  Ref<TMapCfgStorage> cfg = SgfSharingCfgHook() ? SgfSharingCfgHook()(FSharingName) : nullptr;
  if (!cfg) return;
  const TSgfSupportTable d =
      SgfSupportTableOf(cfg.get(), "Documents", FGrfObject ? FGrfObject->Table().TableName : std::string());
  DocumentsShow(d.DatabaseName, d.TableName, d.Password, Idt, SgfAllDocumentTypes);
}

void TSgfAppInterface::DocumentsShow(const std::string& aDatabaseName, const std::string& aTableName,
                                     const std::string& aPassword, const TGrfIdt& aIdt, std::uint16_t aDocumentTypes) {
  if (!DocumentsModule()) return;
  if (aDatabaseName.empty() || aTableName.empty()) {
    MessageWarning("Jméno dokumentačního souboru není zadáno!");
    return;
  }
  if (SgfShowHooks().Documents) {
    SgfShowHooks().Documents(aIdt, aDatabaseName, aTableName, aPassword, aDocumentTypes);
    return;
  }
#if defined(KORVI_SGF_DOCUMENTS)
  TBrwDocumentLink::Execute(aIdt, aDatabaseName, aTableName, aPassword, false, ltSgf, aDocumentTypes,
                            AllDocumentSiteTypes);
#endif
}

std::string TSgfAppInterface::ObjectName(const Ref<IMapObject>& MapObject) {
  Ref<IGrfObject> g = QueryInterface<IGrfObject>(MapObject);
  if (!g) return std::string();
  const std::string sharing = g->SharingName();
  return (sharing.empty() ? std::string() : sharing + ": ") + GrfIdtText(g->Idt());
}

void TSgfAppInterface::InfoObject(const std::string&, const std::string&, const std::string&,
                                  const std::string& TableName, const std::string&, const Ref<IGrfObject>& aGrfObject) {
  if (!aGrfObject) return;
  const std::string name = ObjectName(aGrfObject);
  Ref<THtmlReport> report = MakeRef<THtmlReport>("Objekt " + name);
  report->Add("<h1>Objekt " + name + "</h1>");
  report->Add("<p>Soubor: " + TableName + "</p>");
  for (const std::string& line : InfoLines(*aGrfObject)) report->Add(line.empty() ? "<p>&nbsp;</p>" : "<p>" + line + "</p>");
  report->Show();
}

TSgfIdentFrame::TSgfIdentFrame(QWidget* Parent) : TIdentFrame(Parent) {
  setObjectName("TSgfIdentFrame");
  auto* bar = new QToolBar(this);
  bar->setObjectName("ToolBar");
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  mniDbShow = bar->addAction(QString::fromUtf8("Databáze"));
  mniDbShow->setObjectName("mniDbShow");
  mniDbShow->setToolTip(QString::fromUtf8("Prohlížení databáze"));
  mniDocumentsShow = bar->addAction(QString::fromUtf8("Dokumentace"));
  mniDocumentsShow->setObjectName("mniDocumentsShow");
  mniDocumentsShow->setToolTip(QString::fromUtf8("Prohlížení dokumentace"));
  connect(mniDbShow, &QAction::triggered, this, [this] { mniDbShowClick(); });
  connect(mniDocumentsShow, &QAction::triggered, this, [this] { mniDocumentsShowClick(); });
  Actions = {mniDbShow, mniDocumentsShow};

  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  auto* main = new QWidget(PageControl);
  auto* form = new QFormLayout(main);
  TableNameEdi = ReadOnlyEdit(main, "TableNameEdi", "Název souboru, ketrý obsahuje identifikovaný objekt");
  NumberEdi = ReadOnlyEdit(main, "NumberEdi", "Identifikační číslo objektu");
  SpecifEdi = ReadOnlyEdit(main, "SpecifEdi", "Číslo specifikace objektu");
  KindEdi = ReadOnlyEdit(main, "KindEdi", "Druh objektu");
  LevelNumberEdi = ReadOnlyEdit(main, "LevelNumberEdi", "Číslo vrstvy ve které se objekt nalézá");
  LevelNameEdi = ReadOnlyEdit(main, "LevelNameEdi", "Název vtrstvy objektu ve které se objekt nalézá");
  LabelEdi = ReadOnlyEdit(main, "LabelEdi", "Textová popiska objektu");
  LevelNumberEdi->setMaximumWidth(60);
  auto* level = new QHBoxLayout;
  level->addWidget(LevelNumberEdi);
  level->addWidget(LevelNameEdi, 1);
  form->addRow(QString::fromUtf8("Soubor"), TableNameEdi);
  form->addRow(QString::fromUtf8("Číslo"), NumberEdi);
  form->addRow(QString::fromUtf8("Specif."), SpecifEdi);
  form->addRow(QString::fromUtf8("Druh"), KindEdi);
  form->addRow(QString::fromUtf8("Vrstva"), level);
  form->addRow(QString::fromUtf8("Popiska"), LabelEdi);
  PageControl->addTab(main, QString::fromUtf8("Obecné"));

  auto* historySht = new QWidget(PageControl);
  auto* history = new QFormLayout(historySht);
  const auto dateTime = [historySht](QDateEdit*& Date, QTimeEdit*& Time) {
    Date = new QDateEdit(historySht);
    Date->setReadOnly(true);
    Date->setDisplayFormat("dd.MM.yyyy");
    Time = new QTimeEdit(historySht);
    Time->setReadOnly(true);
    Time->setDisplayFormat("HH:mm:ss");
    auto* row = new QHBoxLayout;
    row->addWidget(Date);
    row->addWidget(Time);
    return row;
  };
  CreationUserEdi = ReadOnlyEdit(historySht, "CreationUserEdi", "Jméno uživatele, který objekt založil");
  UpdateUserEdi = ReadOnlyEdit(historySht, "UpdateUserEdi", "Jméno uživatele, který objekt aktualizoval");
  history->addRow(QString::fromUtf8("Založil"), CreationUserEdi);
  history->addRow(QString::fromUtf8("Datum založení"), dateTime(dedCreationTime, tedCreationTime));
  history->addRow(QString::fromUtf8("Aktualizoval"), UpdateUserEdi);
  history->addRow(QString::fromUtf8("Datum aktualizace"), dateTime(dedUpdateTime, tedUpdateTime));
  PageControl->addTab(historySht, QString::fromUtf8("Historie"));

  auto* infoSht = new QWidget(PageControl);
  auto* infoLay = new QVBoxLayout(infoSht);
  InfoEdi = new QPlainTextEdit(infoSht);
  InfoEdi->setObjectName("InfoEdi");
  InfoEdi->setReadOnly(true);
  InfoEdi->setToolTip(QString::fromUtf8("Podrobný popis objektu"));
  infoLay->addWidget(InfoEdi);
  PageControl->addTab(infoSht, QString::fromUtf8("Popis"));
  if (auto* layout = qobject_cast<QVBoxLayout*>(this->layout())) {
    layout->insertWidget(1, bar);
    layout->insertWidget(2, PageControl, 1);
  }
}

void TSgfIdentFrame::Activate() { PageControl->setCurrentIndex(0); }

void TSgfIdentFrame::Update(const Ref<IMapObject>& MapObject) {
  G = QueryInterface<IGrfObject>(MapObject);
  FName = G ? G->SharingName() : std::string();
  if (HeadPnl) HeadPnl->setText(QString::fromStdString("Objekt sdílení " + FName));
  C = SgfSharingCfgHook() && !FName.empty() ? SgfSharingCfgHook()(FName) : nullptr;
  if (!G) {
    for (QLineEdit* e : {TableNameEdi, NumberEdi, SpecifEdi, KindEdi, LevelNumberEdi, LevelNameEdi, LabelEdi,
                         CreationUserEdi, UpdateUserEdi})
      e->clear();
    InfoEdi->clear();
    mniDbShow->setEnabled(false);
    mniDocumentsShow->setVisible(false);
    return;
  }
  const TJivFullName table = G->Table();
  TableNameEdi->setText(QString::fromStdString(table.TableName));
  KindEdi->setText(QString::fromStdString(GrfKindName(G->Kind())));
  const std::uint16_t level = G->Level();
  Ref<IMapObjServices> s = ObjServices();
  Ref<IGrfObjectCache> cache = s ? QueryInterface<IGrfObjectCache>(s->GRFCache()) : nullptr;
  Ref<INVLevels> levels =
      cache ? QueryInterface<INVLevels>(cache->CreateDefinition(ltSgf, table, 128, 0, 0, false)) : nullptr;
  std::string levelName = levels ? levels->GetLevelName(level) : std::string();
  if (levelName.empty()) levelName = "neznámé jméno vrstvy";
  LevelNumberEdi->setText(QString::number(level));
  LevelNameEdi->setText(QString::fromStdString(levelName));
  SpecifEdi->setText(QString::number(G->Specif()));
  NumberEdi->setText(QString::number(G->Number()));
  LabelEdi->setText(QString::fromStdString(G->GetLabelText(0)));
  CreationUserEdi->setText(QString::fromStdString(UserName(G->CreationUser())));
  ShowTime(dedCreationTime, tedCreationTime, G->CreationTime());
  UpdateUserEdi->setText(QString::fromStdString(UserName(G->UpdateUser())));
  ShowTime(dedUpdateTime, tedUpdateTime, G->UpdateTime());
  std::string info;
  for (const std::string& line : InfoLines(*G)) info += line + "\n";
  InfoEdi->setPlainText(QString::fromStdString(info));

  const TSgfDbEntry e = FindDbEntry();
  mniDbShow->setEnabled(SgfApp() && SgfApp()->CanDbShow(FName, e.MaskName, e.DatabaseName, e.TableName,
                                                        table.Password, G->Idt()));
  const bool docs = C && !C->ReadString("Documents", "TableName", "").empty();
  mniDocumentsShow->setVisible(DocumentsModule() && docs);
  mniDocumentsShow->setEnabled(C && C->KeyExists("Documents", "TableName"));
  if (!mniCopy) {
    Ref<TMapInterface> reg = MapRegistry();
    Ref<TMapGUI> gui = reg ? reg->As<TMapGUI>(msGUI) : nullptr;
    if (QAction* copy = gui ? gui->FindAction("A_Copy") : nullptr) {
      mniCopy = copy;
      if (auto* bar = findChild<QToolBar*>("ToolBar")) bar->addAction(copy);
      Actions.push_back(copy);
    }
  }
}

TSgfDbEntry TSgfIdentFrame::FindDbEntry() const {
  if (!G) return {};
  const TJivFullName table = G->Table();
  return SgfFindDbEntry(C.get(), G->Level(), table.DatabaseName, table.TableName);
}

void TSgfIdentFrame::mniDbShowClick() {
  if (!G || !SgfApp()) return;
  const TSgfDbEntry e = FindDbEntry();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    // The record is shown over the sharing's own code book and company register, or none: the
    // log-in's would name another application's codes and companies.
    const std::string object = G->Table().TableName;
    const TSgfSupportTable books = SgfSupportTableOf(C.get(), "CodeBook", object);
    const TSgfSupportTable companies = SgfSupportTableOf(C.get(), "Company", object);
    TSgfCodeBookScope bookScope({books.DatabaseName, books.TableName, books.Password}, true);
    TSgfCompanyScope companyScope({companies.DatabaseName, companies.TableName, companies.Password}, true);
    SgfApp()->DoDbShow(FName, e.MaskName, e.DatabaseName, e.TableName, G->Table().Password, G);
  } catch (...) {
    QApplication::restoreOverrideCursor();
    throw;
  }
  QApplication::restoreOverrideCursor();
}

void TSgfIdentFrame::mniDocumentsShowClick() {
  if (!G || !SgfApp()) return;
  const TSgfSupportTable d = SgfSupportTableOf(C.get(), "Documents", G->Table().TableName);
  SgfApp()->DocumentsShow(d.DatabaseName, d.TableName, d.Password, G->Idt(), SgfAllDocumentTypes);
}

void RegisterSgfIdentFrame(TTWIdent& Window, bool Register) {
  Window.SetLayerFrame(ltSgf, Register ? &IdentFrameClass<TSgfIdentFrame> : nullptr);
}

}  // namespace korvi
