#include "layers/external/reference/Ed_ImportGrfToRef.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "base/R_Conv.h"
#include "dbaccess/tables/F_OpenTableDlg.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "rtl/SysUtils.h"
#include "ui/I_MapInterface.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

QString GrfRefQ(const char* Text) { return QString::fromUtf8(Text); }

const char* const GrfRefKindNames[] = {"", "Bod", "Linie", "Plocha", "Text", "Elipsa", "Kóta", "Obrázek", "Skupina", "Oblouk"};
constexpr int GrfRefNumberRole = Qt::UserRole;

void GrfRefForAllRows(QTreeWidget* Tree, const std::function<void(QTreeWidgetItem*)>& F) {
  std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* I) {
    F(I);
    for (int i = 0; i < I->childCount(); ++i) walk(I->child(i));
  };
  for (int i = 0; i < Tree->topLevelItemCount(); ++i) walk(Tree->topLevelItem(i));
}

// "Vybrat vše" and "Vyprázdnit výběr" of a tree, opened by the right button.
void GrfRefCheckMenu(QWidget* Owner, QTreeWidget* Tree) {
  Tree->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* m = new QMenu(Owner);
  QAction* all = m->addAction(GrfRefQ("Vybrat vše"));
  QAction* none = m->addAction(GrfRefQ("Vyprázdnit výběr"));
  auto set = [Tree](bool Checked) {
    GrfRefForAllRows(Tree, [&](QTreeWidgetItem* I) {
      // A section's row follows its levels.
      if (I->childCount() == 0) I->setCheckState(0, Checked ? Qt::Checked : Qt::Unchecked);
    });
  };
  QObject::connect(all, &QAction::triggered, Owner, [set] { set(true); });
  QObject::connect(none, &QAction::triggered, Owner, [set] { set(false); });
  QObject::connect(m, &QMenu::aboutToShow, Owner, [Tree, all, none] {
    bool unchecked = false, checked = false;
    GrfRefForAllRows(Tree, [&](QTreeWidgetItem* I) { (I->checkState(0) == Qt::Checked ? checked : unchecked) = true; });
    all->setEnabled(unchecked);
    none->setEnabled(checked);
  });
  QObject::connect(Tree, &QWidget::customContextMenuRequested, Owner,
                   [Tree, m](const QPoint& P) { m->popup(Tree->viewport()->mapToGlobal(P)); });
}

}  // namespace

TfrmImportGrfToRef::TfrmImportGrfToRef(QWidget* Owner, TShpRefLayerSite Site)
    : TfrmImportGrfToRef(Owner, MakeRef<TImportGrfToRefController>(), std::move(Site)) {}

TfrmImportGrfToRef::TfrmImportGrfToRef(QWidget* Owner, Ref<TImportGrfToRefController> Controller, TShpRefLayerSite Site)
    : TfrmProcessing(Owner), FController(std::move(Controller)) {
  FController->SetLayerSite(std::move(Site));
  setObjectName("frmImportGrfToRef");
  setWindowTitle(GrfRefQ("Import grafiky ze souboru interního formátu"));
  Build();
  resize(620, 520);
}

TfrmImportGrfToRef::~TfrmImportGrfToRef() = default;

void TfrmImportGrfToRef::Build() {
  auto* v1 = new QVBoxLayout(crPage1);
  v1->addWidget(ProcessingPageHeading("Volba zdrojového souboru", crPage1));
  auto* type = new QHBoxLayout;
  type->addWidget(new QLabel(GrfRefQ("Typ připojení"), crPage1));
  cmbSourceConnectionType = new QComboBox(crPage1);
  cmbSourceConnectionType->setObjectName("cmbSourceConnectionType");
  cmbSourceConnectionType->addItems({GrfRefQ("Lokální"), GrfRefQ("Síťové")});
  type->addWidget(cmbSourceConnectionType, 1);
  v1->addLayout(type);
  auto* file = new QHBoxLayout;
  file->addWidget(new QLabel(GrfRefQ("Soubor"), crPage1));
  cbeSourceFileName = new QLineEdit(crPage1);
  cbeSourceFileName->setObjectName("cbeSourceFileName");
  file->addWidget(cbeSourceFileName, 1);
  sbtSourceFileName = new QToolButton(crPage1);
  sbtSourceFileName->setText("...");
  file->addWidget(sbtSourceFileName);
  v1->addLayout(file);
  v1->addStretch(1);
  connect(cmbSourceConnectionType, &QComboBox::currentIndexChanged, this, [this] { cmbSourceConnectionTypeChange(); });
  connect(sbtSourceFileName, &QToolButton::clicked, this, [this] { cbeSourceFileNameButtonClick(); });

  crPage2 = InsertPage();
  crPage2->setObjectName("crPage2");
  auto* v2 = new QVBoxLayout(crPage2);
  v2->addWidget(ProcessingPageHeading("Parametry importu", crPage2));
  auto* trees = new QHBoxLayout;
  trvSelectedKinds = new QTreeWidget(crPage2);
  trvSelectedKinds->setObjectName("trvSelectedKinds");
  trvSelectedKinds->setHeaderLabels({GrfRefQ("Druh objektu")});
  trvSelectedKinds->setRootIsDecorated(false);
  GrfRefCheckMenu(this, trvSelectedKinds);
  trees->addWidget(trvSelectedKinds, 1);
  trvSelectedLevels = new QTreeWidget(crPage2);
  trvSelectedLevels->setObjectName("trvSelectedLevels");
  trvSelectedLevels->setHeaderLabels({GrfRefQ("Vrstva"), GrfRefQ("Počet")});
  trvSelectedLevels->setColumnWidth(0, 220);
  GrfRefCheckMenu(this, trvSelectedLevels);
  trees->addWidget(trvSelectedLevels, 2);
  v2->addLayout(trees, 1);
  auto* style = new QHBoxLayout;
  chbApplyStyle = new QCheckBox(GrfRefQ("Aplikovat styl z tématu"), crPage2);
  chbApplyStyle->setObjectName("chbApplyStyle");
  style->addWidget(chbApplyStyle);
  ThemeEdi = new QComboBox(crPage2);
  ThemeEdi->setObjectName("ThemeEdi");
  style->addWidget(ThemeEdi, 1);
  v2->addLayout(style);

  crPage3 = InsertPage();
  crPage3->setObjectName("crPage3");
  auto* v3 = new QVBoxLayout(crPage3);
  v3->addWidget(ProcessingPageHeading("Volba cílového souboru", crPage3));
  auto* dest = new QHBoxLayout;
  dest->addWidget(new QLabel(GrfRefQ("Soubor"), crPage3));
  cbeDestFileName = new QLineEdit(crPage3);
  cbeDestFileName->setObjectName("cbeDestFileName");
  dest->addWidget(cbeDestFileName, 1);
  sbtDestFileName = new QToolButton(crPage3);
  sbtDestFileName->setText("...");
  dest->addWidget(sbtDestFileName);
  v3->addLayout(dest);
  chbClearDestFile = new QCheckBox(GrfRefQ("Vyprázdnit soubor před importem"), crPage3);
  chbClearDestFile->setObjectName("chbClearDestFile");
  v3->addWidget(chbClearDestFile);
  v3->addWidget(new QLabel(GrfRefQ("Stávající definice budou  přepsány"), crPage3));
  lblCollision = new QLabel(GrfRefQ("Existující objekty"), crPage3);
  lblCollision->setObjectName("lblCollision");
  v3->addWidget(lblCollision);
  rbtOverwriteAll = new QRadioButton(GrfRefQ("Přepsat vše"), crPage3);
  rbtSkipAll = new QRadioButton(GrfRefQ("Přeskočit vše"), crPage3);
  rbtRenumberAll = new QRadioButton(GrfRefQ("Přečíslovat vše"), crPage3);
  rbtRequest = new QRadioButton(GrfRefQ("Dotázat se při výskytu"), crPage3);
  rbtOverwriteAll->setObjectName("rbtOverwriteAll");
  rbtSkipAll->setObjectName("rbtSkipAll");
  rbtRenumberAll->setObjectName("rbtRenumberAll");
  rbtRequest->setObjectName("rbtRequest");
  for (QRadioButton* r : {rbtOverwriteAll, rbtSkipAll, rbtRenumberAll, rbtRequest}) v3->addWidget(r);
  v3->addStretch(1);
  connect(sbtDestFileName, &QToolButton::clicked, this, [this] { fneDestFileNameButtonClick(); });
  connect(chbClearDestFile, &QCheckBox::toggled, this, [this] { chbClearDestFileClick(); });
}

void TfrmImportGrfToRef::RestorePlacement(const std::string& Section) {
  if (Ref<IMapCfgStorage> cfg = MapCfgDyn()) FController->LoadConfiguration(cfg, Section);
}

void TfrmImportGrfToRef::SavePlacement(const std::string& Section) {
  if (Ref<IMapCfgStorage> cfg = MapCfgDyn()) FController->SaveConfiguration(cfg, Section);
}

void TfrmImportGrfToRef::cmbSourceConnectionTypeChange() {
  const int now = cmbSourceConnectionType->currentIndex();
  if (now == FShownConnection) return;
  // Each connection kind keeps its own last text.
  const std::string typed = cbeSourceFileName->text().toStdString();
  cbeSourceFileName->setText(QString::fromStdString(FSecondSourceFileName));
  FSecondSourceFileName = typed;
  FShownConnection = now;
}

void TfrmImportGrfToRef::cbeSourceFileNameButtonClick() {
  const std::string typed = cbeSourceFileName->text().toStdString();
  if (cmbSourceConnectionType->currentIndex() == 0) {
    const std::string chosen =
        QFileDialog::getOpenFileName(this, GrfRefQ("Zdrojový soubor"), QString::fromStdString(typed),
                                     GrfRefQ("Talvoka database files (*.nx3);;All files (*)"))
            .toStdString();
    if (chosen.empty()) return;
    cbeSourceFileName->setText(QString::fromStdString(chosen));
    FSourcePassword.clear();
    FController->SetDestTableName(std::filesystem::path(chosen).stem().string());
  } else {
    const Ref<IjivManager> jiv = TablesJIV();
    TJivFullName table = ParseJivFullName(typed);
    if (!jiv || !TOpenTableDlg::Execute(jiv->DefaultSession(), table, false, TjivFileTypes{ftGrf}, true, false)) return;
    cbeSourceFileName->setText(QString::fromStdString(JivFullNameText(table)));
    FSourcePassword = table.Password;
    FController->SetDestTableName(table.TableName);
  }
  FController->SetDestPassword("");
}

bool TfrmImportGrfToRef::DestTableExists() {
  const Ref<IjivManager> jiv = TablesJIV();
  const std::string table = cbeDestFileName->text().trimmed().toStdString();
  return jiv && !table.empty() && jiv->TableExists(jiv->DefaultSession(), FController->DestDatabaseName(), table);
}

void TfrmImportGrfToRef::fneDestFileNameButtonClick() {
  TJivFullName table = TJivFullName::Make(FController->DestDatabaseName(), cbeDestFileName->text().toStdString(), "");
  if (!TOpenTableDlg::Execute(FController->DestSessionName(), table, true, TjivFileTypes{ftGrf}, true, false)) return;
  cbeDestFileName->setText(QString::fromStdString(table.TableName));
  FDestPassword = table.Password;
  chbClearDestFile->setEnabled(DestTableExists());
  chbClearDestFileClick();
}

void TfrmImportGrfToRef::chbClearDestFileClick() {
  // Only objects of a file that is kept can collide.
  const bool on = chbClearDestFile->isEnabled() && !chbClearDestFile->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{lblCollision, rbtOverwriteAll, rbtSkipAll, rbtRenumberAll, rbtRequest})
    w->setEnabled(on);
}

bool TfrmImportGrfToRef::LoadKindsPage() {
  TImportGrfToRefController& c = *FController;
  TJivError e;
  const Ref<IGrfFile> source = c.SourceFile(e);
  if (!source) {
    MessageJivTableError(c.SourceDatabaseName(), c.SourceTableName(), JivErrorText(e));
    return false;
  }
  const Ref<IGrfSystemInfo> info = source->SystemInfo();
  if (!info) {
    MessageWarning("Zdrojový soubor neobsahuje systémové informace!");
    return false;
  }
  const TDroKinds kinds = info->IncludedKinds();
  if ((kinds & 0x3FE) == 0) {
    MessageWarning("Zdrojový soubor neobsahuje žádné grafické objekty.");
    return false;
  }
  trvSelectedKinds->clear();
  for (int k = 1; k <= 9; ++k) {
    if (!(kinds & (1u << k))) continue;
    auto* item = new QTreeWidgetItem(trvSelectedKinds, {GrfRefQ(GrfRefKindNames[k])});
    item->setData(0, GrfRefNumberRole, k);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, c.SelectedKinds().test(static_cast<std::size_t>(k)) ? Qt::Checked : Qt::Unchecked);
  }
  const Ref<INVLevels> levels = QueryInterface<INVLevels>(source->ObjectRead(TGrfIdt::Make(128, 0, 0, 0)));
  if (!levels) {
    MessageInfo("Zdrojový soubor neobsahuje tabulku vrstev.");
    return false;
  }
  FillLevelsTree(levels, info);
  const Ref<IjivManager> jiv = TablesJIV();
  const bool styles = jiv && jiv->TableExists(c.SourceSessionName(), c.SourceDatabaseName(), "Styles");
  chbApplyStyle->setEnabled(styles);
  chbApplyStyle->setChecked(styles && c.ApplyStyle());
  FSourceTheme = QueryInterface<IObjStyleThemes>(source->ObjectRead(TGrfIdt::Make(140, 0, 0, 0)));
  ThemeEdi->clear();
  if (FSourceTheme)
    for (int i = 0; i < FSourceTheme->ThemeCount(); ++i) {
      const TGrfThemeRec t = FSourceTheme->GetTheme(i);
      ThemeEdi->addItem(QString::fromStdString(std::to_string(t.Number) + " " + t.Name), t.Number);
    }
  if (ThemeEdi->count() > 0) ThemeEdi->setCurrentIndex(0);
  ThemeEdi->setEnabled(styles);
  return true;
}

void TfrmImportGrfToRef::FillLevelsTree(const Ref<INVLevels>& Levels, const Ref<IGrfSystemInfo>& Info) {
  trvSelectedLevels->clear();
  const std::vector<std::uint16_t>& selected = FController->SelectedLevels();
  for (int i = 0; i < Levels->LevelCount(); ++i) {
    const tGrfLevelRec l = Levels->GetLevelRec(i);
    std::int32_t count = 0;
    for (std::uint8_t k = 1; k <= 9; ++k) count += Info->GetObjCount(k, l.Number);
    // A level without objects has nothing to import.
    if (count <= 0) continue;
    QTreeWidgetItem* parent = nullptr;
    std::string rest = l.Name;
    for (std::size_t at = rest.find('\\'); at != std::string::npos; at = rest.find('\\')) {
      const std::string group = rest.substr(0, at);
      rest = rest.substr(at + 1);
      const int n = parent ? parent->childCount() : trvSelectedLevels->topLevelItemCount();
      QTreeWidgetItem* last = n > 0 ? (parent ? parent->child(n - 1) : trvSelectedLevels->topLevelItem(n - 1)) : nullptr;
      if (last && last->data(0, GrfRefNumberRole).toInt() == 0 && AnsiSameText(last->text(0).toStdString(), group)) {
        parent = last;
        continue;
      }
      auto* g = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(trvSelectedLevels);
      g->setText(0, QString::fromStdString(group));
      g->setData(0, GrfRefNumberRole, 0);
      g->setFlags(g->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
      g->setCheckState(0, Qt::Unchecked);
      g->setExpanded(true);
      parent = g;
    }
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(trvSelectedLevels);
    item->setText(0, QString::fromStdString(std::to_string(l.Number) + " " + rest));
    item->setText(1, QString::fromStdString(FormatNumber(count, 0, false)));
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    item->setData(0, GrfRefNumberRole, static_cast<int>(l.Number));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, std::find(selected.begin(), selected.end(), l.Number) != selected.end() ? Qt::Checked
                                                                                                   : Qt::Unchecked);
    if (parent) parent->setExpanded(true);
  }
}

bool TfrmImportGrfToRef::LoadOptions(int PageIndex, bool& SkipPage) {
  (void)SkipPage;
  TImportGrfToRefController& c = *FController;
  QWidget* page = Page(PageIndex);
  if (page == crPage1) {
    cbeSourceFileName->setText(QString::fromStdString(c.SourceFileName()));
    cbeSourceFileName->setEnabled(true);
    FShownConnection = c.SourceConnectionType() == ctTCP ? 1 : 0;
    const QSignalBlocker block(cmbSourceConnectionType);
    cmbSourceConnectionType->setCurrentIndex(FShownConnection);
    return true;
  }
  if (page == crPage2) return LoadKindsPage();
  if (page == crPage3) {
    cbeDestFileName->setText(QString::fromStdString(c.DestTableName()));
    chbClearDestFile->setEnabled(DestTableExists());
    chbClearDestFile->setChecked(c.ClearDestFile());
    chbClearDestFileClick();
    switch (c.GlobalCollision()) {
      case gcsOverwriteAll: rbtOverwriteAll->setChecked(true); break;
      case gcsSkipAll: rbtSkipAll->setChecked(true); break;
      case gcsInsertAll: rbtRenumberAll->setChecked(true); break;
      default: rbtRequest->setChecked(true);
    }
    return true;
  }
  return true;
}

bool TfrmImportGrfToRef::SaveOptions(int PageIndex, bool GoForward) {
  TImportGrfToRefController& c = *FController;
  QWidget* page = Page(PageIndex);
  if (page == crPage1) {
    const bool local = cmbSourceConnectionType->currentIndex() == 0;
    c.SetSourceConnectionType(local ? ctLocalServer : ctTCP);
    const std::string text = cbeSourceFileName->text().trimmed().toStdString();
    c.SetSourceFileName(text);
    c.SetSourcePassword(FSourcePassword);
    if (GoForward && (local ? !std::filesystem::is_regular_file(text) : text.empty())) {
      MessageWarning("Zadejte prosím umístění a název zdrojového souboru.");
      return false;
    }
    return true;
  }
  if (page == crPage2) {
    TByteSet kinds;
    for (int i = 0; i < trvSelectedKinds->topLevelItemCount(); ++i) {
      QTreeWidgetItem* k = trvSelectedKinds->topLevelItem(i);
      if (k->checkState(0) == Qt::Checked) kinds.set(static_cast<std::size_t>(k->data(0, GrfRefNumberRole).toInt()));
    }
    std::vector<std::uint16_t> levels;
    GrfRefForAllRows(trvSelectedLevels, [&](QTreeWidgetItem* I) {
      const int n = I->data(0, GrfRefNumberRole).toInt();
      if (n > 0 && I->checkState(0) == Qt::Checked &&
          std::find(levels.begin(), levels.end(), static_cast<std::uint16_t>(n)) == levels.end())
        levels.push_back(static_cast<std::uint16_t>(n));
    });
    c.SetSelectedKinds(kinds);
    c.SetSelectedLevels(levels);
    c.SetApplyStyle(chbApplyStyle->isChecked());
    // Without a theme to choose the theme stays as it was.
    if (ThemeEdi->currentIndex() >= 0) c.SetTheme(ThemeEdi->currentData().toInt());
    if (!GoForward) return true;
    if (kinds.none()) {
      MessageWarning("Vyberte prosím druh(y) objektu(ů) pro import.");
      return false;
    }
    if (levels.empty()) {
      MessageWarning("Vyberte prosím vrstvu(y) pro import objektů.");
      return false;
    }
    return true;
  }
  if (page == crPage3) {
    const std::string name = cbeDestFileName->text().trimmed().toStdString();
    c.SetDestTableName(name);
    c.SetDestPassword(FDestPassword);
    c.SetClearDestFile(chbClearDestFile->isChecked());
    c.SetGlobalCollision(rbtOverwriteAll->isChecked()  ? gcsOverwriteAll
                         : rbtSkipAll->isChecked()     ? gcsSkipAll
                         : rbtRenumberAll->isChecked() ? gcsInsertAll
                                                       : gcsRequest);
    if (!GoForward) return true;
    if (name.empty()) {
      MessageWarning("Zadejte prosím název cílové tabulky.");
      return false;
    }
    const Ref<IjivManager> jiv = TablesJIV();
    const Ref<IjivSession> session = jiv ? jiv->SessionOpen(jiv->DefaultSession()) : nullptr;
    if (session && !session->ValidTableName(name)) {
      MessageWarning("Název cílové tabulky obsahuje nepovolené znaky. <BR>Zadejte prosím název znovu.");
      return false;
    }
    try {
      if (!c.DestFile()) {
        MessageWarning("Zadejte prosím název cílové tabulky.");
        return false;
      }
    } catch (const std::exception& x) {
      MessageError(x.what());
      return false;
    }
    return true;
  }
  return true;
}

}  // namespace korvi
