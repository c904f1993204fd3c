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

Ref<TImportAppController> NewImportAppController(const std::string& Db, const std::string& Table, const std::string& Pw,
                                                 TUsersInfoImport UsersInfo) {
  auto c = MakeRef<TImportAppController>(Db, Table, Pw);
  c->SetLayer(VectorLayerExchange());
  c->SetUsersInfo(std::move(UsersInfo));
  return c;
}

QRadioButton* AppRadio(const char* Name, const char* Text, QWidget* Parent, QVBoxLayout* Into) {
  auto* r = new QRadioButton(QString::fromUtf8(Text), Parent);
  r->setObjectName(Name);
  Into->addWidget(r);
  return r;
}

}  // namespace

TfrmImportApp::TfrmImportApp(QWidget* Owner, const std::string& aDatabaseName, const std::string& aTableName,
                             const std::string& aPassword, TUsersInfoImport UsersInfo)
    : TfrmImportApp(Owner, NewImportAppController(aDatabaseName, aTableName, aPassword, std::move(UsersInfo)),
                    VectorLayerExchange()) {}

TfrmImportApp::TfrmImportApp(QWidget* Owner, Ref<TImportAppController> Controller, TExchangeLayer Layer)
    : TfrmAppFileImport(Owner, Controller, std::move(Layer)), FController(std::move(Controller)) {
  setObjectName("frmImportApp");
  setWindowTitle(QString::fromUtf8("Import (kompletní) z aplikačního do aktivního souboru"));
  Build();
  resize(620, 460);
}

TfrmImportApp::~TfrmImportApp() = default;

void TfrmImportApp::Build() {
  {
    QVBoxLayout* v = InsertHeadedPage(crPage2, "crPage2", "Druhy, vrstvy");
    auto* h = new QHBoxLayout;
    h->addWidget(NewKindsTree(crPage2), 1);
    trvSelectedLevels = new QTreeWidget(crPage2);
    trvSelectedLevels->setObjectName("trvSelectedLevels");
    trvSelectedLevels->setColumnCount(2);
    trvSelectedLevels->setHeaderLabels({QString::fromUtf8("Vrstva"), QString::fromUtf8("Počet")});
    trvSelectedLevels->setColumnWidth(0, 250);
    h->addWidget(trvSelectedLevels, 2);
    v->addLayout(h, 1);
    auto* params = new QLabel(QString::fromUtf8("Parametry importu"), crPage2);
    v->addWidget(params);
    chbImportDocuments = new QCheckBox(QString::fromUtf8("Importovat dokumentaci objektu"), crPage2);
    chbImportDocuments->setObjectName("chbImportDocuments");
    v->addWidget(chbImportDocuments);
    chbImportDefs = new QCheckBox(QString::fromUtf8("Importovat definice objektů"), crPage2);
    chbImportDefs->setObjectName("chbImportDefs");
    v->addWidget(chbImportDefs);
    pmnSelectedLevels = CheckMenu(trvSelectedLevels, "pmnSelectedLevels");
  }
  {
    QVBoxLayout* v = InsertHeadedPage(crPage3, "crPage3", "Řešení kolizí");
    auto* h = new QHBoxLayout;
    auto* objects = new QGroupBox(QString::fromUtf8("Kolize s objekty:"), crPage3);
    objects->setToolTip(QString::fromUtf8("Kolize s již existujícími objekty:"));
    auto* ov = new QVBoxLayout(objects);
    Collision0Edi = AppRadio("Collision0Edi", "Dotázat se při výskytu", objects, ov);
    Collision1Edi = AppRadio("Collision1Edi", "Přepsat vše", objects, ov);
    Collision2Edi = AppRadio("Collision2Edi", "Přeskočit vše", objects, ov);
    Collision3Edi = AppRadio("Collision3Edi", "Přidat s novým identifikátorem", objects, ov);
    h->addWidget(objects);
    auto* defs = new QGroupBox(QString::fromUtf8("Kolize s definicemi"), crPage3);
    defs->setToolTip(QString::fromUtf8("Kolize s již existujícími definicemi čar, šraf a bodovách objektů:"));
    auto* dv = new QVBoxLayout(defs);
    CollisionDef0Edi = AppRadio("CollisionDef0Edi", "Dotázat se při výskytu", defs, dv);
    CollisionDef1Edi = AppRadio("CollisionDef1Edi", "Přepsat vše", defs, dv);
    CollisionDef2Edi = AppRadio("CollisionDef2Edi", "Přeskočit vše", defs, dv);
    CollisionDef3Edi = AppRadio("CollisionDef3Edi", "Přidat s novým identifikátorem", defs, dv);
    h->addWidget(defs);
    v->addLayout(h);
    QGroupBox* idt = NewIdtMethodBox(crPage3, {"NewIdtMethod0Edi", "NewIdtMethod1Edi", "NewIdtMethod2Edi"}, nullptr);
    idt->setTitle(QString::fromUtf8("Nový identifikátor:"));
    idt->setToolTip(QString::fromUtf8("Způsob přidělení nového identifikátoru při přidávání objektů"));
    v->addWidget(idt);
    v->addStretch(1);
  }
}

std::vector<TfrmImportApp::TLevelRow> TfrmImportApp::LevelRows() const {
  std::vector<TLevelRow> rows;
  ForAllRows(trvSelectedLevels, [&](QTreeWidgetItem* I) {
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
  Ref<IGrfSystemInfo> info;
  Ref<INVLevels> levels;
  if (!OpenPageSource(info, levels)) return false;
  trvSelectedLevels->setUpdatesEnabled(false);
  trvSelectedLevels->clear();
  const std::vector<std::uint16_t>& selected = c.SelectedLevels();
  for (int i = 0; i < levels->LevelCount(); ++i) {
    const tGrfLevelRec l = levels->GetLevelRec(i);
    const std::int32_t count = LevelObjectCount(info, l.Number);
    if (count <= 0) continue;
    // The name's sections become group rows, shared by levels of the same section; disabled
    // below, once it is known that no level under it may be imported on (a disabled row would
    // disable the levels added under it).
    std::string leaf;
    QTreeWidgetItem* parent = SectionParent(trvSelectedLevels, l.Name, leaf);
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(trvSelectedLevels);
    item->setText(0, QString::fromStdString(std::to_string(l.Number) + " " + leaf));
    item->setText(1, QString::fromStdString(FormatNumber(count, 0, false)));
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
    LoadAppSourcePage();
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
  if (page == crPage1) return SaveAppSourcePage(GoForward);
  if (page == crPage2) {
    c.SetImportDocuments(chbImportDocuments->isChecked());
    c.SetImportDefs(chbImportDefs->isChecked());
    const TByteSet kinds = CheckedKinds();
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
