#include "layers/external/sapfiles/Fr_SapIdent.h"

#include <QApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include "base/I_SysAdmin.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "documents/S_DocumentLink.h"
#include "documents/browsers/Br_DocumentLink.h"
#include "layers/external/sapfiles/Dlg_SapFiles.h"
#include "layers/external/sapfiles/S_LayerSap.h"
#include "layers/grf/S_GRFCache.h"
#include "modes/Tw_Ident.h"
#include "objects/I_ObjServices.h"
#include "objects/R_GrfAttr.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "rtl/DateTime.h"
#include "shell/gui/MapGUI.h"
#include "shell/layers/MapLayerMgr.h"
#include "shell/startup/MapInterface.h"

namespace korvi {

namespace {

constexpr std::uint16_t SapAllDocumentTypes = 4095;
constexpr const char* SapDocSuffix = "_Doc";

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

TSharingCache* Sharing() {
  if (SapIdentHooks().Sharing) return SapIdentHooks().Sharing();
  Ref<ILayerMgr> layers = ObjLayerMgr();
  Ref<TLayerSap> sap = layers ? Ref<TLayerSap>(dynamic_cast<TLayerSap*>(layers->GetLayer(ltSap).get())) : nullptr;
  return sap ? &sap->Sharing() : nullptr;
}

bool DocumentsModule() {
  if (SapIdentHooks().DocumentsModule) return SapIdentHooks().DocumentsModule();
  Ref<IAsc> asc = TablesASC();
  return asc && asc->GetEnabledModule(AppModuleDocuments);
}

bool AnyDoc(const Ref<IGrfObject>& Obj) {
  if (SapIdentHooks().AnyDoc) return SapIdentHooks().AnyDoc(Obj);
  Ref<IjivManager> jiv = TablesJIV();
  if (!jiv || !Obj) return false;
  const TJivFullName t = Obj->Table();
  TJivError error;
  Ref<TDocumentLinkFile> docs =
      TDocumentLinkFile::Open(jiv->DefaultSession(), t.DatabaseName, t.TableName + SapDocSuffix, t.Password, false, error);
  return docs && docs->AnyDoc(Obj->Idt());
}

// The database of the file that holds the object: its owner is the application to ask.
std::string ObjectDatabase(const Ref<IGrfObject>& Obj) { return Obj ? Obj->Table().DatabaseName : std::string(); }

}  // namespace

TSapIdentHooks& SapIdentHooks() {
  static TSapIdentHooks hooks;
  return hooks;
}

TSapIdentFrame::TSapIdentFrame(QWidget* Parent) : TIdentFrame(Parent) {
  setObjectName("TSapIdentFrame");
  FBar = new QToolBar(this);
  FBar->setObjectName("ToolBar");
  FBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  mniDbShow = FBar->addAction(QString::fromUtf8("Databáze"));
  mniDbShow->setObjectName("mniDbShow");
  mniDbShow->setToolTip(QString::fromUtf8("Prohlížení databáze"));
  mniDocumentsShow = FBar->addAction(QString::fromUtf8("Dokumentace"));
  mniDocumentsShow->setObjectName("mniDocumentsShow");
  mniDocumentsShow->setToolTip(QString::fromUtf8("Prohlížení dokumentace"));
  connect(mniDbShow, &QAction::triggered, this, [this] { mniDbShowClick(); });
  connect(mniDocumentsShow, &QAction::triggered, this, [this] { mniDocumentsShowClick(); });
  Actions = {mniDbShow, mniDocumentsShow};

  auto* page = new QWidget(this);
  auto* pageLay = new QVBoxLayout(page);
  pageLay->setContentsMargins(0, 0, 0, 0);
  pageLay->addWidget(FBar);
  PageControl = new QTabWidget(page);
  PageControl->setObjectName("PageControl");
  pageLay->addWidget(PageControl, 1);

  auto* main = new QWidget(PageControl);
  auto* form = new QFormLayout(main);
  TableNameEdi = ReadOnlyEdit(main, "TableNameEdi", "Název souboru, ketrý obsahuje identifikovaný objekt");
  NumberEdi = ReadOnlyEdit(main, "NumberEdi", "Identifikační číslo objektu");
  SpecifEdi = ReadOnlyEdit(main, "SpecifEdi", "Číslo specifikace objektu");
  KindEdi = ReadOnlyEdit(main, "KindEdi", "Druh objektu");
  LevelNumberEdi = ReadOnlyEdit(main, "LevelNumberEdi", "Číslo vrstvy ve které se objekt nalézá");
  LevelNameEdi = ReadOnlyEdit(main, "LevelNameEdi", "Název vtrstvy objektu ve které se objekt nalézá");
  LabelEdi = ReadOnlyEdit(main, "LabelEdi", "Textová popiska objektu");
  AppTitileEdi = ReadOnlyEdit(main, "AppTitileEdi", "Textová popiska objektu");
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
  form->addRow(QString::fromUtf8("Aplikace"), AppTitileEdi);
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
  AddPage(page);
}

void TSapIdentFrame::Activate() { PageControl->setCurrentIndex(0); }

void TSapIdentFrame::Update(const Ref<IMapObject>& MapObject) {
  FObj = QueryInterface<IGrfObject>(MapObject);
  if (HeadPnl) HeadPnl->setText(QString::fromUtf8("Sdílený objekt"));
  if (!FObj) {
    for (QLineEdit* e : {TableNameEdi, NumberEdi, SpecifEdi, KindEdi, LevelNumberEdi, LevelNameEdi, LabelEdi,
                         AppTitileEdi, CreationUserEdi, UpdateUserEdi})
      e->clear();
    InfoEdi->clear();
    mniDbShow->setEnabled(false);
    mniDocumentsShow->setVisible(false);
    return;
  }
  const std::string app = TLayerSap::AppIdentOfDatabase(ObjectDatabase(FObj));
  AppTitileEdi->setText(QString::fromStdString(SapAppTitleOf(app)));
  QPalette pal = AppTitileEdi->palette();
  pal.setColor(QPalette::Text, app.empty() ? QColor(Qt::red) : palette().color(QPalette::Text));
  AppTitileEdi->setPalette(pal);

  const TJivFullName table = FObj->Table();
  TableNameEdi->setText(QString::fromStdString(table.TableName));
  KindEdi->setText(QString::fromStdString(GrfKindName(FObj->Kind())));
  const std::uint16_t level = FObj->Level();
  Ref<IMapObjServices> s = ObjServices();
  Ref<IGrfObjectCache> cache = s ? QueryInterface<IGrfObjectCache>(s->GRFCache()) : nullptr;
  Ref<INVLevels> levels =
      cache ? QueryInterface<INVLevels>(cache->CreateDefinition(ltSap, table, 128, 0, 0, false)) : nullptr;
  std::string levelName = levels ? levels->GetLevelName(level) : std::string();
  if (levelName.empty()) levelName = "neznámé jméno vrstvy";
  LevelNumberEdi->setText(QString::number(level));
  LevelNameEdi->setText(QString::fromStdString(levelName));
  SpecifEdi->setText(QString::number(FObj->Specif()));
  NumberEdi->setText(QString::number(FObj->Number()));
  LabelEdi->setText(QString::fromStdString(FObj->GetLabelText(0)));
  CreationUserEdi->setText(QString::fromStdString(UserName(FObj->CreationUser())));
  ShowTime(dedCreationTime, tedCreationTime, FObj->CreationTime());
  UpdateUserEdi->setText(QString::fromStdString(UserName(FObj->UpdateUser())));
  ShowTime(dedUpdateTime, tedUpdateTime, FObj->UpdateTime());
  TStringList lines;
  FObj->Info(lines, true);
  QString info;
  for (int i = 0; i < lines.Count(); ++i) info += QString::fromStdString(lines[i]) + "\n";
  InfoEdi->setPlainText(info);

  mniDbShow->setEnabled(!app.empty());
  const bool docs = DocumentsModule();
  mniDocumentsShow->setVisible(docs);
  mniDocumentsShow->setEnabled(docs && AnyDoc(FObj));
  if (!mniCopy) {
    Ref<TMapInterface> reg = MapRegistry();
    Ref<TMapGUI> gui = reg ? reg->As<TMapGUI>(msGUI) : nullptr;
    if (QAction* copy = gui ? gui->FindAction("A_Copy") : nullptr) {
      mniCopy = copy;
      FBar->addAction(copy);
      Actions.push_back(copy);
    }
  }
}

void TSapIdentFrame::mniDbShowClick() {
  if (!FObj) return;
  const std::string app = TLayerSap::AppIdentOfDatabase(ObjectDatabase(FObj));
  TSharingCache* sharing = Sharing();
  if (app.empty() || !sharing) return;
  const TJivFullName t = FObj->Table();
  sharing->DbShow(app, t.TableName, t.Password, FObj->Idt());
}

void TSapIdentFrame::mniDocumentsShowClick() {
  if (!FObj) return;
  if (SapIdentHooks().DocumentsShow) {
    SapIdentHooks().DocumentsShow(FObj);
    return;
  }
  const TJivFullName t = FObj->Table();
  TBrwDocumentLink::Execute(FObj->Idt(), t.DatabaseName, t.TableName + SapDocSuffix, t.Password, false, ltSap,
                            SapAllDocumentTypes, AllDocumentSiteTypes);
}

void RegisterSapIdentFrame(TTWIdent& Window, bool Register) {
  Window.SetLayerFrame(ltSap, Register ? &IdentFrameClass<TSapIdentFrame> : nullptr);
}

}  // namespace korvi
