#include "exchange/Ed_AppFileImport.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <functional>

#include "base/R_Conv.h"
#include "dbaccess/tables/F_OpenTableDlg.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "exchange/ExportController.h"
#include "rtl/Format.h"

namespace korvi {

namespace {

constexpr int AfiKindRole = Qt::UserRole;

QString AfiQ(const char* Text) { return QString::fromUtf8(Text); }
QString AfiQ(const std::string& Text) { return QString::fromStdString(Text); }

const char* const AfiKindNames[10] = {"", "Bod", "Linie", "Plocha", "Text", "Elipsa", "Kóta", "Obrázek", "Skupina", "Oblouk"};

}  // namespace

TfrmAppFileImport::TfrmAppFileImport(QWidget* Owner, Ref<TAppFileImportController> Controller, TExchangeLayer Layer)
    : TfrmActiveFileImport(Owner, Controller, std::move(Layer)), FAppController(std::move(Controller)) {
  // "Typ připojení" above the file, both labelled alike.
  auto* page = qobject_cast<QVBoxLayout*>(crPage1->layout());
  auto* row = new QHBoxLayout;
  auto* type = new QLabel(AfiQ("Typ připojení"), crPage1);
  type->setMinimumWidth(90);
  row->addWidget(type);
  cmbSourceConnectionType = new QComboBox(crPage1);
  cmbSourceConnectionType->setObjectName("cmbSourceConnectionType");
  cmbSourceConnectionType->addItems({AfiQ("Lokální"), AfiQ("Síťové")});
  row->addWidget(cmbSourceConnectionType);
  row->addStretch(1);
  page->insertLayout(1, row);
  if (auto* file = qobject_cast<QHBoxLayout*>(page->itemAt(2)->layout())) {
    auto* label = new QLabel(AfiQ("Soubor"), crPage1);
    label->setMinimumWidth(90);
    file->insertWidget(0, label);
  }
  cbeSourceFileName->setToolTip(AfiQ("Volba zdrojového souboru"));
  // Each connection type keeps its own last source.
  connect(cmbSourceConnectionType, &QComboBox::currentIndexChanged, this, [this](int Index) {
    if (Index == FShownConnection) return;
    FShownConnection = Index;
    const QString other = QString::fromStdString(FSecondSourceFileName);
    FSecondSourceFileName = cbeSourceFileName->text().toStdString();
    cbeSourceFileName->setText(other);
  });
}

TfrmAppFileImport::~TfrmAppFileImport() = default;

void TfrmAppFileImport::ForAllRows(QTreeWidget* Tree, const std::function<void(QTreeWidgetItem*)>& F) {
  std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* I) {
    F(I);
    for (int i = 0; i < I->childCount(); ++i) walk(I->child(i));
  };
  for (int i = 0; i < Tree->topLevelItemCount(); ++i) walk(Tree->topLevelItem(i));
}

std::string TfrmAppFileImport::SourceFileFilter() const { return "Talvoka database files (*.nx3 *.NX3);;All files (*)"; }

void TfrmAppFileImport::LoadAppSourcePage() {
  LoadSourcePage();
  const TjivConnectionType t = FAppController->SourceConnectionType();
  if (t == ctTCP || t == ctLocalServer) {
    const int index = t == ctTCP ? 1 : 0;
    // The source shown is the controller's: the switch exchanges nothing here.
    FShownConnection = index;
    cmbSourceConnectionType->setCurrentIndex(index);
  }
  cbeSourceFileName->setEnabled(true);
}

bool TfrmAppFileImport::SaveAppSourcePage(bool GoForward) {
  const bool network = cmbSourceConnectionType->currentIndex() == 1;
  FAppController->SetSourceConnectionType(network ? ctTCP : ctLocalServer);
  if (!network) return SaveSourcePage(GoForward);
  const std::string name = cbeSourceFileName->text().toStdString();
  FAppController->SetSourceFileName(name);
  if (GoForward && name.empty()) {
    ShowWarning(ImportSourceWarning);
    return false;
  }
  return true;
}

std::string TfrmAppFileImport::AskSourceFileName(const std::string& Typed) {
  if (cmbSourceConnectionType->currentIndex() != 1) {
    const std::string chosen = TfrmActiveFileImport::AskSourceFileName(Typed);
    if (!chosen.empty()) FAppController->SetSourcePassword("");
    return chosen;
  }
  TJivFullName table = ParseJivFullName(Typed);
  if (!AskSourceTable(table)) return {};
  FAppController->SetSourcePassword(table.Password);
  return JivFullNameText(table);
}

bool TfrmAppFileImport::AskSourceTable(TJivFullName& Table) {
  const Ref<IjivManager> jiv = TablesJIV();
  return jiv && TOpenTableDlg::Execute(jiv->DefaultSession(), Table, false, TjivFileTypes{ftGrf}, true, false);
}

QTreeWidget* TfrmAppFileImport::NewKindsTree(QWidget* Parent) {
  trvSelectedKinds = new QTreeWidget(Parent);
  trvSelectedKinds->setObjectName("trvSelectedKinds");
  trvSelectedKinds->setHeaderLabels({AfiQ("Druh objektu")});
  trvSelectedKinds->setRootIsDecorated(false);
  pmnSelectedKinds = CheckMenu(trvSelectedKinds, "pmnSelectedKinds");
  return trvSelectedKinds;
}

QMenu* TfrmAppFileImport::CheckMenu(QTreeWidget* Tree, const char* Name) {
  Tree->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* m = new QMenu(this);
  m->setObjectName(Name);
  QAction* all = m->addAction(AfiQ("Vybrat vše"));
  all->setObjectName(std::string(Name).append("All").c_str());
  QAction* none = m->addAction(AfiQ("Vyprázdnit výběr"));
  none->setObjectName(std::string(Name).append("None").c_str());
  connect(all, &QAction::triggered, this, [Tree] { CheckAll(Tree, true); });
  connect(none, &QAction::triggered, this, [Tree] { CheckAll(Tree, false); });
  connect(m, &QMenu::aboutToShow, this, [Tree, all, none] {
    bool someUnchecked = false, someChecked = false;
    ForAllRows(Tree, [&](QTreeWidgetItem* I) {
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
}

void TfrmAppFileImport::CheckAll(QTreeWidget* Tree, bool Checked) {
  ForAllRows(Tree, [&](QTreeWidgetItem* I) {
    if (!(I->flags() & Qt::ItemIsUserCheckable)) return;
    // A row the user may not import on stays as it is: the import would refuse it.
    if (Checked && !(I->flags() & Qt::ItemIsEnabled)) return;
    // A section's row follows its levels.
    if (I->childCount() > 0 && (I->flags() & Qt::ItemIsAutoTristate)) return;
    I->setCheckState(0, Checked ? Qt::Checked : Qt::Unchecked);
  });
}

Ref<IGrfFile> TfrmAppFileImport::OpenPageSource(Ref<IGrfSystemInfo>& Info, Ref<INVLevels>& Levels) {
  TAppFileImportController& c = *FAppController;
  TJivError e;
  const Ref<IGrfFile> source = c.SourceFile(e);
  if (!source) {
    ShowError(Format(ExchangeOpenErrorFormat, "grafický soubor", c.SourceDatabaseName(), c.SourceTableName(), JivErrorText(e)));
    return nullptr;
  }
  Info = source->SystemInfo();
  if (!Info) {
    ShowWarning(AppImportNoSysInfoText);
    return nullptr;
  }
  const TDroKinds kinds = Info->IncludedKinds();
  if ((kinds & 0x3FE) == 0) {
    ShowWarning(AppImportNoObjectsText);
    return nullptr;
  }
  trvSelectedKinds->clear();
  for (int k = 1; k <= 9; ++k) {
    if (!(kinds & (1u << k))) continue;
    auto* item = new QTreeWidgetItem(trvSelectedKinds, {AfiQ(AfiKindNames[k])});
    item->setData(0, AfiKindRole, k);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, c.SelectedKinds().test(static_cast<std::size_t>(k)) ? Qt::Checked : Qt::Unchecked);
  }
  Levels = QueryInterface<INVLevels>(source->ObjectRead(TGrfIdt::Make(128, 0, 0, 0)));
  if (!Levels) {
    ShowWarning(AppImportNoLevelsText);
    return nullptr;
  }
  return source;
}

TByteSet TfrmAppFileImport::CheckedKinds() const {
  TByteSet kinds;
  for (int i = 0; i < trvSelectedKinds->topLevelItemCount(); ++i) {
    QTreeWidgetItem* k = trvSelectedKinds->topLevelItem(i);
    if (k->checkState(0) == Qt::Checked) kinds.set(static_cast<std::size_t>(k->data(0, AfiKindRole).toInt()));
  }
  return kinds;
}

std::int32_t TfrmAppFileImport::LevelObjectCount(const Ref<IGrfSystemInfo>& Info, std::uint16_t Level) {
  std::int32_t count = 0;
  if (Info)
    for (int k = 1; k <= 9; ++k) count += Info->GetObjCount(static_cast<std::uint8_t>(k), Level);
  return count;
}

QTreeWidgetItem* TfrmAppFileImport::SectionParent(QTreeWidget* Tree, const std::string& Name, std::string& Leaf) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t at; (at = Name.find('\\', from)) != std::string::npos; from = at + 1)
    parts.push_back(Name.substr(from, at - from));
  Leaf = Name.substr(from);
  QTreeWidgetItem* parent = nullptr;
  for (const std::string& p : parts) {
    const int n = parent ? parent->childCount() : Tree->topLevelItemCount();
    QTreeWidgetItem* last = n ? (parent ? parent->child(n - 1) : Tree->topLevelItem(n - 1)) : nullptr;
    if (last && last->data(0, LevelRole).toInt() == 0 && AnsiSameText(last->text(0).toStdString(), p)) {
      parent = last;
      continue;
    }
    auto* group = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(Tree);
    group->setText(0, AfiQ(p));
    group->setData(0, LevelRole, 0);
    group->setFlags(group->flags() | Qt::ItemIsAutoTristate | Qt::ItemIsUserCheckable);
    group->setCheckState(0, Qt::Unchecked);
    parent = group;
  }
  return parent;
}

}  // namespace korvi
