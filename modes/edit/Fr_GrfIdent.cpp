#include "modes/edit/Fr_GrfIdent.h"

#include <QApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include "base/I_SysAdmin.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "layers/grf/appinterface/T_GrfAppTypes.h"
#include "mapview/T_MapWindow.h"
#include "modes/O_Ident.h"
#include "modes/Tw_Ident.h"
#include "modes/edit/T_OMEdit.h"
#include "modes/edit/Tb_ObjectTools.h"
#include "objects/I_ObjServices.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "rtl/DateTime.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "ui/I_MapInterface.h"

namespace korvi {

namespace {

constexpr int ImageSelect = 23;
constexpr int ImageSelected = 330;

QLineEdit* ReadOnlyEdit(QWidget* Parent, const char* Name, const char* Hint) {
  auto* e = new QLineEdit(Parent);
  e->setObjectName(Name);
  e->setReadOnly(true);
  e->setToolTip(QString::fromUtf8(Hint));
  return e;
}

Ref<ILayerGrfApp> IdentGrfLayer() { return QueryInterface<ILayerGrfApp>(ObjLayerGrf()); }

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

// The gaps before these actions part the action groups on the toolbar.
bool IdentGroupStart(TDBAction A) {
  return A == dbaCut || A == dbaGroup || A == dbaInfo || A == dbaShowWCEWorking || A == dbaApp1;
}

}  // namespace

TGrfIdentFrame::TGrfIdentFrame(QWidget* Parent) : TIdentFrame(Parent) {
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");

  MainSht = new QWidget(PageControl);
  MainSht->setObjectName("MainSht");
  auto* main = new QFormLayout(MainSht);
  TableNameEdi = ReadOnlyEdit(MainSht, "TableNameEdi", "Název souboru, ketrý obsahuje identifikovaný objekt");
  KindEdi = ReadOnlyEdit(MainSht, "KindEdi", "Druh objektu");
  LevelNumberEdi = ReadOnlyEdit(MainSht, "LevelNumberEdi", "Číslo vrstvy ve které se objekt nalézá");
  LevelNameEdi = ReadOnlyEdit(MainSht, "LevelNameEdi", "Název vtrstvy objektu ve které se objekt nalézá");
  SpecifEdi = ReadOnlyEdit(MainSht, "SpecifEdi", "Číslo specifikace objektu");
  NumberEdi = ReadOnlyEdit(MainSht, "NumberEdi", "Identifikační číslo objektu");
  LabelEdi = ReadOnlyEdit(MainSht, "LabelEdi", "Textová popiska objektu");
  main->addRow(QString::fromUtf8("Soubor"), TableNameEdi);
  main->addRow(QString::fromUtf8("Druh"), KindEdi);
  auto* level = new QHBoxLayout;
  LevelNumberEdi->setFixedWidth(60);
  level->addWidget(LevelNumberEdi);
  level->addWidget(LevelNameEdi, 1);
  main->addRow(QString::fromUtf8("Vrstva"), level);
  main->addRow(QString::fromUtf8("Specif."), SpecifEdi);
  main->addRow(QString::fromUtf8("Číslo"), NumberEdi);
  main->addRow(QString::fromUtf8("Popiska"), LabelEdi);
  PageControl->addTab(MainSht, QString::fromUtf8("Obecné"));

  HistorySht = new QWidget(PageControl);
  HistorySht->setObjectName("HistorySht");
  auto* history = new QFormLayout(HistorySht);
  const auto dateTime = [this](const char* DateName, const char* TimeName, const char* Hint, QDateEdit*& Date,
                               QTimeEdit*& Time) {
    Date = new QDateEdit(HistorySht);
    Date->setObjectName(DateName);
    Date->setReadOnly(true);
    Date->setDisplayFormat("dd.MM.yyyy");
    Date->setToolTip(QString::fromUtf8(Hint));
    Time = new QTimeEdit(HistorySht);
    Time->setObjectName(TimeName);
    Time->setReadOnly(true);
    Time->setDisplayFormat("HH:mm:ss");
    auto* row = new QHBoxLayout;
    row->addWidget(Date);
    row->addWidget(Time);
    return row;
  };
  CreationUserEdi = ReadOnlyEdit(HistorySht, "CreationUserEdi", "Jméno uživatele, ketrý objekt založil");
  history->addRow(QString::fromUtf8("Založil"), CreationUserEdi);
  history->addRow(QString::fromUtf8("Datum založení"),
                  dateTime("dedCreationTime", "tedCreationTime", "Datum založení objektu", dedCreationTime,
                           tedCreationTime));
  UpdateUserEdi = ReadOnlyEdit(HistorySht, "UpdateUserEdi", "Jméno uživatele, ketrý objekt aktualizovat");
  history->addRow(QString::fromUtf8("Aktualizoval"), UpdateUserEdi);
  history->addRow(QString::fromUtf8("Datum aktualizace"),
                  dateTime("dedUpdateTime", "tedUpdateTime", "Datum aktualizace objektu", dedUpdateTime,
                           tedUpdateTime));
  PageControl->addTab(HistorySht, QString::fromUtf8("Historie"));

  DescriptionSht = new QWidget(PageControl);
  DescriptionSht->setObjectName("DescriptionSht");
  auto* description = new QVBoxLayout(DescriptionSht);
  InfoEdi = new QPlainTextEdit(DescriptionSht);
  InfoEdi->setObjectName("InfoEdi");
  InfoEdi->setReadOnly(true);
  InfoEdi->setToolTip(QString::fromUtf8("Podrobný popis objektu"));
  description->addWidget(InfoEdi);
  PageControl->addTab(DescriptionSht, QString::fromUtf8("Popis"));
  QObject::connect(PageControl, &QTabWidget::currentChanged, this, [this](int i) { PageControlChanging(i); });
  layout->insertWidget(1, PageControl, 1);

  auto* panel = new QWidget(this);
  panel->setObjectName("Panel1");
  auto* panelLayout = new QHBoxLayout(panel);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  Toolbar = new QToolBar(panel);
  Toolbar->setObjectName("Toolbar");
  panelLayout->addWidget(Toolbar, 1);
  mniSelect = Toolbar->addAction(QString());
  mniSelect->setObjectName("mniSelect");
  mniSelect->setToolTip(QString::fromUtf8("Přidat/vyjmout identifikovaný objekt z/do výběru"));
  mniSelect->setCheckable(true);
  mniSelect->setProperty("ImageIndex", ImageSelect);
  QObject::connect(mniSelect, &QAction::triggered, this, [this] { mniSelectClick(); });
  layout->insertWidget(2, panel);
}

void TGrfIdentFrame::AddGap(int Width) {
  auto* gap = new QWidget(Toolbar);
  gap->setFixedWidth(Width);
  QAction* a = Toolbar->addWidget(gap);
  a->setProperty("Gap", Width);
}

void TGrfIdentFrame::Activate() {
  PageControl->setCurrentWidget(MainSht);
  if (FActivated) return;
  FActivated = true;
  AddGap(6);
  Ref<IMapActions> registry = MapActions();
  for (int j = 0; j < DbActionCount; ++j) {
    const auto action = static_cast<TDBAction>(j);
    if (IdentGroupStart(action)) AddGap(6);
    const TDbActionRec& def = DbActionDef(action);
    if (!(def.AddTo & atIdentWindow) || def.Name.empty()) continue;
    QAction* bound = registry ? registry->Find(def.Name) : nullptr;
    if (def.Mode == damButton) {
      AddGap(2);
      if (!bound) continue;
    } else {
      AddGap(2);
    }
    // The item mirrors its action (caption, picture, hint, key, enabled state) and runs it.
    auto* item = new QAction(bound ? bound->text() : QString::fromStdString(def.Caption), Toolbar);
    item->setObjectName(QString::fromStdString(def.Name));
    item->setData(j);
    if (bound) {
      const auto sync = [item, bound] {
        item->setText(bound->text());
        item->setIcon(bound->icon());
        item->setToolTip(bound->toolTip());
        item->setShortcut(bound->shortcut());
        item->setEnabled(bound->isEnabled());
        item->setProperty("ImageIndex", bound->property("ImageIndex"));
      };
      sync();
      QObject::connect(bound, &QAction::changed, item, sync);
    }
    if (def.Mode == damSubMenu) {
      // The layer fills the submenu each time it opens, for the object at work then.
      auto* sub = new QMenu(Toolbar);
      item->setMenu(sub);
      const auto action = static_cast<TDBAction>(j);
      QObject::connect(sub, &QMenu::aboutToShow, this, [action, sub] {
        const TObjectToolHooks& hooks = ObjectToolHooks();
        if (action == dbaExternalDbShow && hooks.ExternalDbPopup) hooks.ExternalDbPopup(sub);
        if (action == dbaReport && hooks.ReportPopup) hooks.ReportPopup(sub);
      });
    }
    QObject::connect(item, &QAction::triggered, this, [this, item, bound] { OnClick(item, bound); });
    Toolbar->addAction(item);
    Actions.push_back(item);
  }
}

void TGrfIdentFrame::Update(const Ref<IMapObject>& MapObject) {
  HeadPnl->setText(QString::fromUtf8(IdentObjectKindName(ltGrf)));
  Ref<IGrfObject> g = QueryInterface<IGrfObject>(MapObject);
  // The window hands this page only objects of the vector layer.
  if (!g) throw Exception("Interface not supported");
  G = g;
  TableNameEdi->setText(QString::fromStdString(G->Table().TableName));
  KindEdi->setText(QString::fromStdString(EditKindName(G->Kind())));
  const std::uint16_t level = G->Level();
  LevelNumberEdi->setText(QString::number(level));
  Ref<ILayerGrfApp> layer = IdentGrfLayer();
  Ref<INVLevels> levels = layer ? layer->WorkLevelObj() : nullptr;
  LevelNameEdi->setText(QString::fromStdString(levels ? levels->GetLevelShortName(level, "neznámé jméno vrstvy", false)
                                                      : std::string("neznámé jméno vrstvy")));
  SpecifEdi->setText(QString::number(G->Specif()));
  NumberEdi->setText(QString::number(G->Number()));
  Ref<ILayerGRF> grf = ObjLayerGrf();
  Ref<ILayerGrfCfg> cfg = grf ? grf->Cfg() : nullptr;
  LabelEdi->setText(QString::fromStdString(G->GetLabelText(cfg ? cfg->ActiveLabelTheme() : 0)));
  CreationUserEdi->setText(QString::fromStdString(UserName(G->CreationUser())));
  ShowTime(dedCreationTime, tedCreationTime, G->CreationTime());
  UpdateUserEdi->setText(QString::fromStdString(UserName(G->UpdateUser())));
  ShowTime(dedUpdateTime, tedUpdateTime, G->UpdateTime());
  InfoEdi->clear();
  FInfoLoaded = false;
  if (PageControl->currentWidget() == DescriptionSht) LoadInfo();

  const bool workActive = layer && layer->WorkFileIsActive();
  Ref<ILayerGrfState> state = GrfLayerState();
  Ref<ISelectFile> selection = workActive && state ? state->SelectFile() : nullptr;
  mniSelect->setEnabled(workActive);
  mniSelect->setChecked(workActive && selection && selection->Exists(G->Idt()));
  mniSelect->setProperty("ImageIndex", mniSelect->isChecked() ? ImageSelected : ImageSelect);
}

void TGrfIdentFrame::LoadInfo() {
  if (!G) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    TStringList lines;
    G->Info(lines, true);
    QStringList text;
    for (int i = 0; i < lines.Count(); ++i) text << QString::fromStdString(lines[i]);
    InfoEdi->setPlainText(text.join('\n'));
  } catch (...) {
    QApplication::restoreOverrideCursor();
    throw;
  }
  QApplication::restoreOverrideCursor();
  FInfoLoaded = true;
}

void TGrfIdentFrame::PageControlChanging(int NewIndex) {
  if (PageControl->widget(NewIndex) == DescriptionSht && !FInfoLoaded) LoadInfo();
}

void TGrfIdentFrame::mniSelectClick() {
  Ref<ILayerGrfState> state = GrfLayerState();
  Ref<ISelectFile> selection = state ? state->SelectFile() : nullptr;
  if (!G || !selection) return;
  selection->Invert(G->Idt());
  mniSelect->setChecked(selection->Exists(G->Idt()));
  mniSelect->setProperty("ImageIndex", mniSelect->isChecked() ? ImageSelected : ImageSelect);
  if (IMapWindows* windows = ViewMapWindows())
    for (int i = 0; i < windows->Count(); ++i)
      if (auto* w = windows->Window(i)) w->RedrawSelect();
}

void TGrfIdentFrame::OnClick(QAction* Item, QAction* Bound) {
  if (Bound) Bound->trigger();
  // Only deleting and ungrouping can take the shown object out of its file.
  const int action = Item->data().toInt();
  if (!G || (action != dbaDelete && action != dbaUngroup)) return;
  const TJivFullName table = G->Table();
  TJivError error;
  Ref<IGrfFile> file = TGrfFile::PublicOpen(ltGrf, table.DatabaseName, table.TableName, table.Password, error);
  if (!file || file->ObjectExists(G->Idt())) return;
  Ref<IMapOMD> omd = ViewOMD();
  if (Ref<IOMIdent> ident = omd ? QueryInterface<IOMIdent>(omd->GetRunningMode(omIdent)) : nullptr)
    ident->DeleteActiveObject();
}

void RegisterGrfIdentFrame(TTWIdent& Window) { Window.SetLayerFrame(ltGrf, &IdentFrameClass<TGrfIdentFrame>); }

}  // namespace korvi
