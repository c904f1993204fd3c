#include "layers/external/reference/Fr_RefIdent.h"

#include <QAction>
#include <QDateEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "appserver/client/asmAppData.h"
#include "base/I_SysAdmin.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/external/reference/S_LayerRef.h"
#include "rtl/StringList.h"
#include "shell/gui/MapGUI.h"
#include "shell/startup/MapInterface.h"
#include "layers/grf/S_GRFCache.h"
#include "modes/Tw_Ident.h"
#include "objects/I_ObjServices.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "rtl/DateTime.h"

namespace korvi {

namespace {

QLineEdit* ReadOnlyRefEdit(QWidget* Parent, const char* Name, const char* Hint) {
  auto* e = new QLineEdit(Parent);
  e->setObjectName(Name);
  e->setReadOnly(true);
  e->setToolTip(QString::fromUtf8(Hint));
  return e;
}

std::string RefUserName(std::uint32_t User) {
  Ref<IMapObjServices> s = ObjServices();
  Ref<ISysAdminMgr> admin = s ? s->SysAdmin() : nullptr;
  return admin ? admin->GetUserName(User) : std::string();
}

void ShowRefTime(QDateEdit* Date, QTimeEdit* Time, TDateTime Value) {
  int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, ms = 0;
  DecodeDate(Value, y, m, d);
  DecodeTime(Value, h, n, s, ms);
  Date->setDate(QDate(y, m, d));
  Time->setTime(QTime(h, n, s));
}

bool RefModuleOn(const char* Name) {
  const Ref<IAsc> asc = TablesASC();
  return asc && asc->GetEnabledModule(AppModuleOfName(Name));
}

TLayerRef* RefLayerOfFrame() {
  const Ref<ILayerMgr> layers = ObjLayerMgr();
  return layers ? dynamic_cast<TLayerRef*>(layers->GetLayer(ltRef).get()) : nullptr;
}

}  // namespace

TRefIdentFrame::TRefIdentFrame(QWidget* Parent) : TIdentFrame(Parent) {
  setObjectName("TRefIdentFrame");
  auto* bar = new QToolBar(this);
  bar->setObjectName("ToolBar");
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  const QString extHint = QString::fromUtf8("Prohlížení externí databáze");
  ExtDbBtn = bar->addAction(QString::fromUtf8("Externí databáze"));
  ExtDbBtn->setObjectName("ExtDbBtn");
  ExtDbBtn->setToolTip(extHint);
  ExtDbMenu = new QMenu(this);
  ExtDbMenu->setObjectName("ExtDbMenu");
  ExtDbMenuBtn = bar->addAction(QString::fromUtf8("Externí databáze ▾"));
  ExtDbMenuBtn->setObjectName("ExtDbMenuBtn");
  ExtDbMenuBtn->setToolTip(extHint);
  ExtDbMenuBtn->setMenu(ExtDbMenu);
  DocumentsBtn = bar->addAction(QString::fromUtf8("Dokumentace"));
  DocumentsBtn->setObjectName("DocumentsBtn");
  DocumentsBtn->setToolTip(QString::fromUtf8("Prohlížení dokumentace"));
  connect(ExtDbBtn, &QAction::triggered, this, [this] { ExtDbShow(0); });
  // The submenu opens from its button too.
  connect(ExtDbMenuBtn, &QAction::triggered, this, [this] { ExtDbMenu->popup(QCursor::pos()); });
  connect(DocumentsBtn, &QAction::triggered, this, [this] { DocumentsShowClick(); });
  Actions = {ExtDbBtn, ExtDbMenuBtn, DocumentsBtn};

  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  auto* main = new QWidget(PageControl);
  main->setObjectName("MainSht");
  auto* form = new QFormLayout(main);
  TableNameEdi = ReadOnlyRefEdit(main, "TableNameEdi", "Název referenčního souboru");
  KindEdi = ReadOnlyRefEdit(main, "KindEdi", "Druh objektu");
  LevelEdi = ReadOnlyRefEdit(main, "LevelEdi", "Vrstva objektu");
  SpecifEdi = ReadOnlyRefEdit(main, "SpecifEdi", "Číslo specifikace objektu");
  NumberEdi = ReadOnlyRefEdit(main, "NumberEdi", "Identifikační číslo objektu");
  LabelEdi = ReadOnlyRefEdit(main, "LabelEdi", "Textová popiska objektu");
  form->addRow(QString::fromUtf8("Soubor"), TableNameEdi);
  form->addRow(QString::fromUtf8("Druh"), KindEdi);
  form->addRow(QString::fromUtf8("Vrstva"), LevelEdi);
  form->addRow(QString::fromUtf8("Specif."), SpecifEdi);
  form->addRow(QString::fromUtf8("Číslo"), NumberEdi);
  form->addRow(QString::fromUtf8("Popiska"), LabelEdi);
  PageControl->addTab(main, QString::fromUtf8("Obecné"));

  auto* historySht = new QWidget(PageControl);
  historySht->setObjectName("HistorySht");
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
  CreationUserEdi = ReadOnlyRefEdit(historySht, "CreationUserEdi", "Jméno uživatele, který objekt založil");
  UpdateUserEdi = ReadOnlyRefEdit(historySht, "UpdateUserEdi", "Jméno uživatele, který objekt aktualizoval");
  history->addRow(QString::fromUtf8("Založil"), CreationUserEdi);
  history->addRow(QString::fromUtf8("Datum založení"), dateTime(dedCreationTime, tedCreationTime));
  history->addRow(QString::fromUtf8("Aktualizoval"), UpdateUserEdi);
  history->addRow(QString::fromUtf8("Datum aktualizace"), dateTime(dedUpdateTime, tedUpdateTime));
  PageControl->addTab(historySht, QString::fromUtf8("Historie"));
  auto* infoSht = new QWidget(PageControl);
  infoSht->setObjectName("InfoSht");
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

void TRefIdentFrame::Activate() { PageControl->setCurrentIndex(0); }

void TRefIdentFrame::ExtDbShow(int Index) {
  if (!FGrfObj || Index < 0 || Index >= FGrfObj->TableExtDbCount()) return;
  FGrfObj->SetAppData("ExtDbLinkIndex", std::to_string(Index));
  if (TLayerRef* layer = RefLayerOfFrame()) layer->DbShow(FGrfObj);
}

void TRefIdentFrame::DocumentsShowClick() {
  if (!FGrfObj) return;
  if (TLayerRef* layer = RefLayerOfFrame()) layer->DocumentsShow(FGrfObj);
}

void TRefIdentFrame::Update(const Ref<IMapObject>& MapObject) {
  if (HeadPnl) HeadPnl->setText(QString::fromUtf8(IdentObjectKindName(ltRef)));
  FGrfObj = QueryInterface<IGrfObject>(MapObject);
  if (!FGrfObj) {
    for (QLineEdit* e : {TableNameEdi, KindEdi, LevelEdi, SpecifEdi, NumberEdi, LabelEdi, CreationUserEdi, UpdateUserEdi})
      e->clear();
    InfoEdi->clear();
    ExtDbMenu->clear();
    for (QAction* a : {ExtDbBtn, ExtDbMenuBtn, DocumentsBtn}) a->setEnabled(false);
    return;
  }
  const TJivFullName table = FGrfObj->Table();
  TableNameEdi->setText(QString::fromStdString(table.TableName));
  KindEdi->setText(QString::fromStdString(GrfKindName(FGrfObj->Kind())));
  const std::uint16_t level = FGrfObj->Level();
  Ref<IMapObjServices> s = ObjServices();
  Ref<IGrfObjectCache> cache = s ? QueryInterface<IGrfObjectCache>(s->GRFCache()) : nullptr;
  Ref<INVLevels> levels =
      cache ? QueryInterface<INVLevels>(cache->CreateDefinition(ltRef, table, 128, 0, 0, false)) : nullptr;
  const std::string name =
      levels ? levels->GetLevelLongName(level, "neznámé jméno vrstvy", "\\", false) : "neznámé jméno vrstvy";
  LevelEdi->setText(QString::fromStdString(std::to_string(level) + " " + name));
  SpecifEdi->setText(QString::number(FGrfObj->Specif()));
  NumberEdi->setText(QString::number(FGrfObj->Number()));
  LabelEdi->setText(QString::fromStdString(FGrfObj->GetLabelText(0)));
  CreationUserEdi->setText(QString::fromStdString(RefUserName(FGrfObj->CreationUser())));
  ShowRefTime(dedCreationTime, tedCreationTime, FGrfObj->CreationTime());
  UpdateUserEdi->setText(QString::fromStdString(RefUserName(FGrfObj->UpdateUser())));
  ShowRefTime(dedUpdateTime, tedUpdateTime, FGrfObj->UpdateTime());
  {
    TStringList lines;
    FGrfObj->Info(lines, true);
    std::string info;
    for (int i = 0; i < lines.Count(); ++i) info += lines[i] + "\n";
    InfoEdi->setPlainText(QString::fromStdString(info));
  }

  // The external databases: one link has its button, more links a submenu in link order.
  const int links = FGrfObj->TableExtDbCount();
  const bool extDb = RefModuleOn("ExternalDb");
  ExtDbBtn->setEnabled(links > 0);
  ExtDbMenuBtn->setEnabled(links > 0);
  ExtDbBtn->setVisible(links == 1 && extDb);
  ExtDbMenuBtn->setVisible(links != 1 && extDb);
  ExtDbMenu->clear();
  for (int i = 0; i < links; ++i) {
    QAction* a = ExtDbMenu->addAction(QString::fromStdString(FGrfObj->GetTableExtDbLink(i)));
    a->setData(i);
    connect(a, &QAction::triggered, this, [this, i] { ExtDbShow(i); });
  }

  DocumentsBtn->setVisible(RefModuleOn("Documents"));
  bool anyDoc = false;
  if (DocumentsBtn->isVisible())
    if (TLayerRef* layer = RefLayerOfFrame()) anyDoc = layer->AnyDocument(FGrfObj);
  DocumentsBtn->setEnabled(anyDoc);

  if (!CopyBtn) {
    Ref<TMapInterface> reg = MapRegistry();
    Ref<TMapGUI> gui = reg ? reg->As<TMapGUI>(msGUI) : nullptr;
    if (QAction* copy = gui ? gui->FindAction("A_Copy") : nullptr) {
      CopyBtn = copy;
      if (auto* bar = findChild<QToolBar*>("ToolBar")) bar->addAction(copy);
      Actions.push_back(copy);
    }
  }
}

void RegisterRefIdentFrame(TTWIdent& Window, bool Register) {
  Window.SetLayerFrame(ltRef, Register ? &IdentFrameClass<TRefIdentFrame> : nullptr);
}

}  // namespace korvi
