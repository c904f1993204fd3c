#include "exchange/Ed_ImportApp.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "base/R_Conv.h"
#include "exchange/ExportController.h"
#include "layers/grf/GrfSystemInfo.h"
#include "rtl/Format.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

constexpr int AppLevelRole = Qt::UserRole;
constexpr int AppKindRole = Qt::UserRole;

QString AppQ(const char* Text) { return QString::fromUtf8(Text); }
QString AppQ(const std::string& Text) { return QString::fromStdString(Text); }

const char* const AppKindNames[10] = {"", "Bod", "Linie", "Plocha", "Text", "Elipsa", "Kóta", "Obrázek", "Skupina", "Oblouk"};

Ref<TImportAppController> NewImportAppController(const std::string& Db, const std::string& Table, const std::string& Pw,
                                                 TUsersInfoImport UsersInfo) {
  auto c = MakeRef<TImportAppController>(Db, Table, Pw);
  c->SetLayer(VectorLayerExchange());
  c->SetUsersInfo(std::move(UsersInfo));
  return c;
}

QRadioButton* AppRadio(const char* Name, const char* Text, QWidget* Parent, QVBoxLayout* Into) {
  auto* r = new QRadioButton(AppQ(Text), Parent);
  r->setObjectName(Name);
  Into->addWidget(r);
  return r;
}

void ForAllItems(QTreeWidget* Tree, const std::function<void(QTreeWidgetItem*)>& F) {
  std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* I) {
    F(I);
    for (int i = 0; i < I->childCount(); ++i) walk(I->child(i));
  };
  for (int i = 0; i < Tree->topLevelItemCount(); ++i) walk(Tree->topLevelItem(i));
}

}  // namespace

TfrmImportApp::TfrmImportApp(QWidget* Owner, const std::string& aDatabaseName, const std::string& aTableName,
                             const std::string& aPassword, TUsersInfoImport UsersInfo)
    : TfrmImportApp(Owner, NewImportAppController(aDatabaseName, aTableName, aPassword, std::move(UsersInfo)),
                    VectorLayerExchange()) {}

TfrmImportApp::TfrmImportApp(QWidget* Owner, Ref<TImportAppController> Controller, TExchangeLayer Layer)
    : TfrmActiveFileImport(Owner, Controller, std::move(Layer)), FController(std::move(Controller)) {
  setObjectName("frmImportApp");
  setWindowTitle(AppQ("Import (kompletní) z aplikačního do aktivního souboru"));
  Build();
  resize(620, 460);
}

TfrmImportApp::~TfrmImportApp() = default;

void TfrmImportApp::Build() {
  {
    QVBoxLayout* v = InsertHeadedPage(crPage2, "crPage2", "Druhy, vrstvy");
    auto* h = new QHBoxLayout;
    trvSelectedKinds = new QTreeWidget(crPage2);
    trvSelectedKinds->setObjectName("trvSelectedKinds");
    trvSelectedKinds->setHeaderLabels({AppQ("Druh objektu")});
    trvSelectedKinds->setRootIsDecorated(false);
    trvSelectedKinds->setContextMenuPolicy(Qt::CustomContextMenu);
    h->addWidget(trvSelectedKinds, 1);
    trvSelectedLevels = new QTreeWidget(crPage2);
    trvSelectedLevels->setObjectName("trvSelectedLevels");
    trvSelectedLevels->setColumnCount(2);
    trvSelectedLevels->setHeaderLabels({AppQ("Vrstva"), AppQ("Počet")});
    trvSelectedLevels->setColumnWidth(0, 250);
    trvSelectedLevels->setContextMenuPolicy(Qt::CustomContextMenu);
    h->addWidget(trvSelectedLevels, 2);
    v->addLayout(h, 1);
    auto* params = new QLabel(AppQ("Parametry importu"), crPage2);
    v->addWidget(params);
    chbImportDocuments = new QCheckBox(AppQ("Importovat dokumentaci objektu"), crPage2);
    chbImportDocuments->setObjectName("chbImportDocuments");
    v->addWidget(chbImportDocuments);
    chbImportDefs = new QCheckBox(AppQ("Importovat definice objektů"), crPage2);
    chbImportDefs->setObjectName("chbImportDefs");
    v->addWidget(chbImportDefs);
    const auto menu = [this](QTreeWidget* Tree, const char* Name) {
      auto* m = new QMenu(this);
      m->setObjectName(Name);
      QAction* all = m->addAction(AppQ("Vybrat vše"));
      all->setObjectName(std::string(Name).append("All").c_str());
      QAction* none = m->addAction(AppQ("Vyprázdnit výběr"));
      none->setObjectName(std::string(Name).append("None").c_str());
      connect(all, &QAction::triggered, this, [Tree] { CheckAll(Tree, true); });
      connect(none, &QAction::triggered, this, [Tree] { CheckAll(Tree, false); });
      connect(m, &QMenu::aboutToShow, this, [Tree, all, none] {
        bool someUnchecked = false, someChecked = false;
        ForAllItems(Tree, [&](QTreeWidgetItem* I) {
          if (!(I->flags() & Qt::ItemIsUserCheckable)) return;
          if (I->checkState(0) == Qt::Checked) someChecked = true;
          else if (I->flags() & Qt::ItemIsEnabled) someUnchecked = true;
        });
        all->setEnabled(someUnchecked);
        none->setEnabled(someChecked);
      });
      connect(Tree, &QWidget::customContextMenuRequested, this,
              [Tree, m](const QPoint& P) { m->popup(Tree->viewport()->mapToGlobal(P)); });
      return m;
    };
    pmnSelectedKinds = menu(trvSelectedKinds, "pmnSelectedKinds");
    pmnSelectedLevels = menu(trvSelectedLevels, "pmnSelectedLevels");
  }
  {
    QVBoxLayout* v = InsertHeadedPage(crPage3, "crPage3", "Řešení kolizí");
    auto* h = new QHBoxLayout;
    auto* objects = new QGroupBox(AppQ("Kolize s objekty:"), crPage3);
    objects->setToolTip(AppQ("Kolize s již existujícími objekty:"));
    auto* ov = new QVBoxLayout(objects);
    Collision0Edi = AppRadio("Collision0Edi", "Dotázat se při výskytu", objects, ov);
    Collision1Edi = AppRadio("Collision1Edi", "Přepsat vše", objects, ov);
    Collision2Edi = AppRadio("Collision2Edi", "Přeskočit vše", objects, ov);
    Collision3Edi = AppRadio("Collision3Edi", "Přidat s novým identifikátorem", objects, ov);
    h->addWidget(objects);
    auto* defs = new QGroupBox(AppQ("Kolize s definicemi"), crPage3);
    defs->setToolTip(AppQ("Kolize s již existujícími definicemi čar, šraf a bodovách objektů:"));
    auto* dv = new QVBoxLayout(defs);
    CollisionDef0Edi = AppRadio("CollisionDef0Edi", "Dotázat se při výskytu", defs, dv);
    CollisionDef1Edi = AppRadio("CollisionDef1Edi", "Přepsat vše", defs, dv);
    CollisionDef2Edi = AppRadio("CollisionDef2Edi", "Přeskočit vše", defs, dv);
    CollisionDef3Edi = AppRadio("CollisionDef3Edi", "Přidat s novým identifikátorem", defs, dv);
    h->addWidget(defs);
    v->addLayout(h);
    QGroupBox* idt = NewIdtMethodBox(crPage3, {"NewIdtMethod0Edi", "NewIdtMethod1Edi", "NewIdtMethod2Edi"}, nullptr);
    idt->setTitle(AppQ("Nový identifikátor:"));
    idt->setToolTip(AppQ("Způsob přidělení nového identifikátoru při přidávání objektů"));
    v->addWidget(idt);
    v->addStretch(1);
  }
}

std::string TfrmImportApp::SourceFileFilter() const { return "Talvoka database files (*.nx3 *.NX3);;All files (*)"; }

void TfrmImportApp::CheckAll(QTreeWidget* Tree, bool Checked) {
  ForAllItems(Tree, [&](QTreeWidgetItem* I) {
    if (!(I->flags() & Qt::ItemIsUserCheckable)) return;
    // A row the user may not import on stays as it is: the import would refuse it.
    if (Checked && !(I->flags() & Qt::ItemIsEnabled)) return;
    if (I->data(0, AppLevelRole).toInt() == 0 && Tree->objectName() == "trvSelectedLevels") return;
    I->setCheckState(0, Checked ? Qt::Checked : Qt::Unchecked);
  });
}

std::vector<TfrmImportApp::TLevelRow> TfrmImportApp::LevelRows() const {
  std::vector<TLevelRow> rows;
  ForAllItems(trvSelectedLevels, [&](QTreeWidgetItem* I) {
    TLevelRow r;
    r.Level = static_cast<std::uint16_t>(I->data(0, AppLevelRole).toInt());
    r.Text = I->text(0).toStdString();
    r.Enabled = (I->flags() & Qt::ItemIsEnabled) != 0;
    r.Checked = I->checkState(0) == Qt::Checked;
    rows.push_back(r);
  });
  return rows;
}

bool TfrmImportApp::FillPage2() {
  TImportAppController& c = *FController;
  chbImportDocuments->setChecked(c.ImportDocuments());
  chbImportDefs->setChecked(c.ImportDefs());
  TJivError e;
  const Ref<IGrfFile> source = c.SourceFile(e);
  if (!source) {
    ShowError(Format(ExchangeOpenErrorFormat, "grafický soubor", c.SourceDatabaseName(), c.SourceTableName(), JivErrorText(e)));
    return false;
  }
  const Ref<IGrfSystemInfo> info = source->SystemInfo();
  if (!info) {
    ShowWarning(ImportAppNoSysInfoText);
    return false;
  }
  const TDroKinds kinds = info->IncludedKinds();
  if ((kinds & 0x3FE) == 0) {
    ShowWarning(ImportAppNoObjectsText);
    return false;
  }
  trvSelectedKinds->clear();
  for (int k = 1; k <= 9; ++k) {
    if (!(kinds & (1u << k))) continue;
    auto* item = new QTreeWidgetItem(trvSelectedKinds, {AppQ(AppKindNames[k])});
    item->setData(0, AppKindRole, k);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, c.SelectedKinds().test(static_cast<std::size_t>(k)) ? Qt::Checked : Qt::Unchecked);
  }
  const Ref<INVLevels> levels = QueryInterface<INVLevels>(source->ObjectRead(TGrfIdt::Make(128, 0, 0, 0)));
  if (!levels) {
    ShowWarning(ImportAppNoLevelsText);
    return false;
  }
  trvSelectedLevels->setUpdatesEnabled(false);
  trvSelectedLevels->clear();
  const std::vector<std::uint16_t>& selected = c.SelectedLevels();
  for (int i = 0; i < levels->LevelCount(); ++i) {
    const tGrfLevelRec l = levels->GetLevelRec(i);
    std::int32_t count = 0;
    for (int k = 1; k <= 9; ++k) count += info->GetObjCount(static_cast<std::uint8_t>(k), l.Number);
    if (count <= 0) continue;
    // The name's sections become group rows, shared by levels of the same section.
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = l.Name.find('\\', from)) != std::string::npos; from = at + 1)
      parts.push_back(l.Name.substr(from, at - from));
    QTreeWidgetItem* parent = nullptr;
    for (const std::string& p : parts) {
      const int n = parent ? parent->childCount() : trvSelectedLevels->topLevelItemCount();
      QTreeWidgetItem* last = n ? (parent ? parent->child(n - 1) : trvSelectedLevels->topLevelItem(n - 1)) : nullptr;
      if (last && last->data(0, AppLevelRole).toInt() == 0 && AnsiSameText(last->text(0).toStdString(), p)) {
        parent = last;
        continue;
      }
      auto* group = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(trvSelectedLevels);
      group->setText(0, AppQ(p));
      group->setData(0, AppLevelRole, 0);
      // Disabled below, once it is known that no level under it may be imported on (a disabled
      // row would disable the levels added under it).
      group->setFlags(group->flags() | Qt::ItemIsAutoTristate | Qt::ItemIsUserCheckable);
      group->setCheckState(0, Qt::Unchecked);
      parent = group;
    }
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(trvSelectedLevels);
    item->setText(0, AppQ(std::to_string(l.Number) + " " + l.Name.substr(from)));
    item->setText(1, AppQ(FormatNumber(count, 0, false)));
    item->setData(0, AppLevelRole, l.Number);
    const bool enabled = FLayer.LevelActionPermitted &&
                         FLayer.LevelActionPermitted(dbaAppImport, l.Number, c.DestTableName());
    item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsAutoTristate);
    if (!enabled) item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
    const bool wanted = std::find(selected.begin(), selected.end(), l.Number) != selected.end();
    item->setCheckState(0, enabled && wanted ? Qt::Checked : Qt::Unchecked);
    item->setData(1, AppLevelRole, enabled);
  }
  // A section with a level the user may import on is enabled and open; any other is neither.
  std::function<bool(QTreeWidgetItem*)> settle = [&](QTreeWidgetItem* I) {
    if (I->data(0, AppLevelRole).toInt() != 0) return I->data(1, AppLevelRole).toBool();
    bool any = false;
    for (int i = 0; i < I->childCount(); ++i) any |= settle(I->child(i));
    I->setExpanded(any);
    if (!any) I->setFlags(I->flags() & ~Qt::ItemIsEnabled);
    return any;
  };
  for (int i = 0; i < trvSelectedLevels->topLevelItemCount(); ++i) settle(trvSelectedLevels->topLevelItem(i));
  trvSelectedLevels->setUpdatesEnabled(true);
  return true;
}

bool TfrmImportApp::LoadOptions(int PageIndex, bool& SkipPage) {
  (void)SkipPage;
  TImportAppController& c = *FController;
  QWidget* page = Page(PageIndex);
  if (page == crPage1) {
    LoadSourcePage();
  } else if (page == crPage2) {
    return FillPage2();
  } else if (page == crPage3) {
    const auto show = [](TTriStateCollision G, QRadioButton* B0, QRadioButton* B1, QRadioButton* B2, QRadioButton* B3) {
      switch (G) {
        case gcsOverwriteAll: B1->setChecked(true); break;
        case gcsSkipAll: B2->setChecked(true); break;
        case gcsInsertAll: B3->setChecked(true); break;
        default: B0->setChecked(true);
      }
    };
    show(c.GlobalCollision(), Collision0Edi, Collision1Edi, Collision2Edi, Collision3Edi);
    show(c.GlobalCollisionDef(), CollisionDef0Edi, CollisionDef1Edi, CollisionDef2Edi, CollisionDef3Edi);
    LoadNewIdtMethod();
  }
  return true;
}

bool TfrmImportApp::SaveOptions(int PageIndex, bool GoForward) {
  TImportAppController& c = *FController;
  QWidget* page = Page(PageIndex);
  if (page == crPage1) {
    c.SetSourceConnectionType(ctLocalServer);
    return SaveSourcePage(GoForward);
  }
  if (page == crPage2) {
    c.SetImportDocuments(chbImportDocuments->isChecked());
    c.SetImportDefs(chbImportDefs->isChecked());
    TByteSet kinds;
    for (int i = 0; i < trvSelectedKinds->topLevelItemCount(); ++i) {
      QTreeWidgetItem* k = trvSelectedKinds->topLevelItem(i);
      if (k->checkState(0) == Qt::Checked) kinds.set(static_cast<std::size_t>(k->data(0, AppKindRole).toInt()));
    }
    c.SetSelectedKinds(kinds);
    std::vector<std::uint16_t> levels;
    for (const TLevelRow& r : LevelRows())
      if (r.Level != 0 && r.Checked && std::find(levels.begin(), levels.end(), r.Level) == levels.end())
        levels.push_back(r.Level);
    c.SetSelectedLevels(levels);
    if (!GoForward) return true;
    if (kinds.none()) {
      ShowWarning(ImportAppNoKindText);
      return false;
    }
    if (levels.empty()) {
      ShowWarning(ImportAppNoLevelText);
      return false;
    }
    return true;
  }
  if (page == crPage3) {
    const auto take = [](QRadioButton* B1, QRadioButton* B2, QRadioButton* B3) {
      return B1->isChecked() ? gcsOverwriteAll : B2->isChecked() ? gcsSkipAll : B3->isChecked() ? gcsInsertAll : gcsRequest;
    };
    c.SetGlobalCollision(take(Collision1Edi, Collision2Edi, Collision3Edi));
    c.SetGlobalCollisionDef(take(CollisionDef1Edi, CollisionDef2Edi, CollisionDef3Edi));
    SaveNewIdtMethod();
  }
  return true;
}

}  // namespace korvi
