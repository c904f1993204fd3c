#include "exchange/Ed_ImportGrfToGrf.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "base/R_Conv.h"
#include "rtl/Format.h"

namespace korvi {

namespace {

constexpr int GrfDestLevelRole = Qt::UserRole + 1;
constexpr int GrfDestNameRole = Qt::UserRole + 2;
constexpr int GrfCountRole = Qt::UserRole + 3;

QString GtgQ(const char* Text) { return QString::fromUtf8(Text); }
QString GtgQ(const std::string& Text) { return QString::fromStdString(Text); }

QRadioButton* GtgRadio(const char* Name, const char* Text, QWidget* Parent, QVBoxLayout* Into) {
  auto* r = new QRadioButton(GtgQ(Text), Parent);
  r->setObjectName(Name);
  Into->addWidget(r);
  return r;
}

Ref<TImportGrfToGrfController> NewImportGrfController(const std::string& Db, const std::string& Table,
                                                      const std::string& Pw) {
  auto c = MakeRef<TImportGrfToGrfController>(Db, Table, Pw);
  c->SetLayer(VectorLayerExchange());
  return c;
}

// The number and the name last given to "Přidat novou vrstvu", offered again while the program runs.
std::int32_t& LastNewLevelNumber() {
  static std::int32_t n = 1;
  return n;
}
std::string& LastNewLevelName() {
  static std::string n;
  return n;
}

}  // namespace

TfrmImportGrfToGrf::TfrmImportGrfToGrf(QWidget* Owner, const std::string& aDatabaseName, const std::string& aTableName,
                                       const std::string& aPassword)
    : TfrmImportGrfToGrf(Owner, NewImportGrfController(aDatabaseName, aTableName, aPassword), VectorLayerExchange()) {}

TfrmImportGrfToGrf::TfrmImportGrfToGrf(QWidget* Owner, Ref<TImportGrfToGrfController> Controller, TExchangeLayer Layer)
    : TfrmAppFileImport(Owner, Controller, std::move(Layer)), FController(std::move(Controller)) {
  setObjectName("frmImportGrfToGrf");
  setWindowTitle(GtgQ("Import z interního formátu do aktivního souboru"));
  Build();
  resize(720, 480);
}

TfrmImportGrfToGrf::~TfrmImportGrfToGrf() = default;

void TfrmImportGrfToGrf::Build() {
  {
    QVBoxLayout* v = InsertHeadedPage(crPage2, "crPage2", "Druhy, vrstvy");
    auto* h = new QHBoxLayout;
    h->addWidget(NewKindsTree(crPage2), 1);
    trvSelectedLevels = new QTreeWidget(crPage2);
    trvSelectedLevels->setObjectName("trvSelectedLevels");
    trvSelectedLevels->setColumnCount(3);
    trvSelectedLevels->setHeaderLabels({GtgQ("Zdrojová vrstva"), GtgQ("Cílová vrstva"), GtgQ("Počet")});
    trvSelectedLevels->setColumnWidth(0, 200);
    trvSelectedLevels->setColumnWidth(1, 170);
    trvSelectedLevels->setSelectionMode(QAbstractItemView::ExtendedSelection);
    trvSelectedLevels->setSelectionBehavior(QAbstractItemView::SelectRows);
    trvSelectedLevels->setEditTriggers(QAbstractItemView::DoubleClicked);
    trvSelectedLevels->setToolTip(
        GtgQ("Pro změnu cílové vrstvy přesuňte kurzor myši na číslo cílové vrstvy\n"
             "a následně proveďte \"dvojklik\" levým tlačítkem myši nebo stiskněte \"F2\""));
    trvSelectedLevels->setItemDelegate(NewImportDestLevelDelegate(this, 1, [this] { return FDestLevels; }));
    // F2 edits the focused row's destination, whichever column the focus stands in.
    auto* f2 = new QShortcut(QKeySequence(Qt::Key_F2), trvSelectedLevels);
    f2->setContext(Qt::WidgetShortcut);
    connect(f2, &QShortcut::activated, this, [this] {
      if (QTreeWidgetItem* i = trvSelectedLevels->currentItem())
        if (i->flags() & Qt::ItemIsEditable) trvSelectedLevels->editItem(i, 1);
    });
    connect(trvSelectedLevels, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* I, int Column) {
      if (FFilling || Column != 1) return;
      SetRowDest(I, I->text(1).toStdString());
    });
    h->addWidget(trvSelectedLevels, 3);
    v->addLayout(h, 1);
    pmnSelectedLevels = CheckMenu(trvSelectedLevels, "pmnSelectedLevels");
    QAction* defaults = pmnSelectedLevels->addAction(GtgQ("Výchozí nastavení vrstev"));
    connect(defaults, &QAction::triggered, this, [this] { DefaultLevels(); });
    QAction* add = pmnSelectedLevels->addAction(GtgQ("Přidat novou vrstvu"));
    connect(add, &QAction::triggered, this, [this] { AddNewLevel(); });
    pmnSelectedLevels->addSeparator();
    QAction* change = pmnSelectedLevels->addAction(GtgQ("Změnit cílové vrstvy"));
    change->setToolTip(GtgQ("Změnt cílovou vrstvu u všech vybraných"));
    connect(change, &QAction::triggered, this, [this] { ChangeDestLevels(); });
    connect(pmnSelectedLevels, &QMenu::aboutToShow, this,
            [this, change] { change->setEnabled(!trvSelectedLevels->selectedItems().isEmpty()); });

    v->addWidget(new QLabel(GtgQ("Parametry importu"), crPage2));
    chbImportDefs = new QCheckBox(GtgQ("Importovat definice objektů"), crPage2);
    chbImportDefs->setObjectName("chbImportDefs");
    v->addWidget(chbImportDefs);
    auto* style = new QHBoxLayout;
    chbApplyStyle = new QCheckBox(GtgQ("Aplikovat styl z tématu"), crPage2);
    chbApplyStyle->setObjectName("chbApplyStyle");
    style->addWidget(chbApplyStyle);
    ThemeEdi = new QComboBox(crPage2);
    ThemeEdi->setObjectName("ThemeEdi");
    ThemeEdi->setMinimumWidth(200);
    style->addWidget(ThemeEdi);
    style->addStretch(1);
    v->addLayout(style);
  }
  {
    QVBoxLayout* v = InsertHeadedPage(crPage3, "crPage3", "Řešení kolizí");
    QGroupBox* idt = NewIdtMethodBox(crPage3, {"NewIdtMethod0Edi", "NewIdtMethod1Edi", "NewIdtMethod2Edi"},
                                     "Importované objekty budou přidány jako nové");
    idt->setTitle(GtgQ("Nový identifikátor:"));
    v->addWidget(idt);
    auto* defs = new QGroupBox(GtgQ("Kolize s definicemi"), crPage3);
    defs->setToolTip(GtgQ("Kolize s již existujícími definicemi čar, šraf a bodovách objektů:"));
    auto* dv = new QVBoxLayout(defs);
    CollisionDef0Edi = GtgRadio("CollisionDef0Edi", "Dotázat se při výskytu", defs, dv);
    CollisionDef1Edi = GtgRadio("CollisionDef1Edi", "Přepsat vše", defs, dv);
    CollisionDef2Edi = GtgRadio("CollisionDef2Edi", "Přeskočit vše", defs, dv);
    CollisionDef3Edi = GtgRadio("CollisionDef3Edi", "Přidat s novým identifikátorem", defs, dv);
    v->addWidget(defs);
    v->addStretch(1);
  }
}

// ---- pages -------------------------------------------------------------------------------------

bool TfrmImportGrfToGrf::LoadOptions(int PageIndex, bool& SkipPage) {
  (void)SkipPage;
  TImportGrfToGrfController& c = *FController;
  QWidget* page = Page(PageIndex);
  if (page == crPage1) {
    LoadAppSourcePage();
  } else if (page == crPage2) {
    return FillPage2();
  } else if (page == crPage3) {
    LoadNewIdtMethod();
    switch (c.GlobalCollisionDef()) {
      case gcsOverwriteAll: CollisionDef1Edi->setChecked(true); break;
      case gcsSkipAll: CollisionDef2Edi->setChecked(true); break;
      case gcsInsertAll: CollisionDef3Edi->setChecked(true); break;
      default: CollisionDef0Edi->setChecked(true);
    }
  }
  return true;
}

bool TfrmImportGrfToGrf::FillPage2() {
  TImportGrfToGrfController& c = *FController;
  Ref<INVLevels> levels;
  FSourceSysInfo = nullptr;
  if (!OpenPageSource(FSourceSysInfo, levels)) return false;
  FSourceLevels.clear();
  for (int i = 0; i < levels->LevelCount(); ++i) FSourceLevels.push_back(levels->GetLevelRec(i));
  FillLevels(c.LevelLinks(), c.SelectedLevels());
  const bool styles = c.SourceHasStyles();
  chbApplyStyle->setEnabled(styles);
  chbApplyStyle->setChecked(styles && c.ApplyStyle());
  chbImportDefs->setChecked(c.ImportDefs());
  FSourceTheme = c.SourceThemes();
  ThemeEdi->clear();
  if (FSourceTheme)
    for (int i = 0; i < FSourceTheme->ThemeCount(); ++i) {
      const TGrfThemeRec t = FSourceTheme->GetTheme(i);
      ThemeEdi->addItem(GtgQ(std::to_string(t.Number) + " " + t.Name));
    }
  if (ThemeEdi->count() > 0) ThemeEdi->setCurrentIndex(0);
  ThemeEdi->setEnabled(styles);
  return true;
}

bool TfrmImportGrfToGrf::SaveOptions(int PageIndex, bool GoForward) {
  TImportGrfToGrfController& c = *FController;
  QWidget* page = Page(PageIndex);
  if (page == crPage1) return SaveAppSourcePage(GoForward);
  if (page == crPage2) {
    const TByteSet kinds = CheckedKinds();
    c.SetSelectedKinds(kinds);
    std::vector<std::uint16_t> levels;
    TGrfLevelLinks links;
    for (const TLevelRow& r : LevelRows()) {
      if (r.SrcLevel == 0) continue;
      if (r.Checked && std::find(levels.begin(), levels.end(), r.SrcLevel) == levels.end()) levels.push_back(r.SrcLevel);
      links.push_back({r.SrcLevel, r.DestLevel, r.DestName});
    }
    c.SetSelectedLevels(levels);
    c.SetLevelLinks(links);
    c.SetApplyStyle(chbApplyStyle->isChecked());
    // Without themes in the source the theme stays as it was.
    const int theme = ThemeEdi->currentIndex();
    if (FSourceTheme && theme >= 0 && theme < FSourceTheme->ThemeCount()) c.SetTheme(FSourceTheme->GetTheme(theme).Number);
    c.SetImportDefs(chbImportDefs->isChecked());
    if (!GoForward) return true;
    if (kinds.none()) {
      ShowWarning(AppImportNoKindText);
      return false;
    }
    if (levels.empty()) {
      ShowWarning(AppImportNoLevelText);
      return false;
    }
    return true;
  }
  if (page == crPage3) {
    SaveNewIdtMethod();
    c.SetGlobalCollisionDef(CollisionDef1Edi->isChecked()   ? gcsOverwriteAll
                            : CollisionDef2Edi->isChecked() ? gcsSkipAll
                            : CollisionDef3Edi->isChecked() ? gcsInsertAll
                                                            : gcsRequest);
  }
  return true;
}

// ---- levels ------------------------------------------------------------------------------------

bool TfrmImportGrfToGrf::PermittedDest(std::uint16_t Number) const {
  return !PermittedDestLevels(dbaGrfImport, {{Number, std::string()}}).empty();
}

bool TfrmImportGrfToGrf::DestLevelExists(std::uint16_t Number) const {
  return std::any_of(FDestLevels.begin(), FDestLevels.end(), [Number](const tGrfLevelRec& l) { return l.Number == Number; });
}

std::string TfrmImportGrfToGrf::DestLevelName(std::uint16_t Number) const {
  const auto at = std::lower_bound(FDestLevels.begin(), FDestLevels.end(), Number,
                                   [](const tGrfLevelRec& L, std::uint16_t N) { return L.Number < N; });
  return at != FDestLevels.end() && at->Number == Number ? at->Name : std::string("???");
}

void TfrmImportGrfToGrf::AddDestLevel(std::uint16_t Number, const std::string& Name) {
  FDestLevels.push_back({Number, Name.empty() || Name == "???" ? "vrstva " + std::to_string(Number) : Name});
}

void TfrmImportGrfToGrf::SortDestLevels() {
  std::stable_sort(FDestLevels.begin(), FDestLevels.end(),
                   [](const tGrfLevelRec& A, const tGrfLevelRec& B) { return A.Number < B.Number; });
}

void TfrmImportGrfToGrf::FillLevels(const TGrfLevelLinks& Links, const std::vector<std::uint16_t>& Selected) {
  FDestLevels.clear();
  Ref<IGrfFile> dest;
  try {
    dest = FController->DestFile();
  } catch (const std::exception& e) {
    // The active file that does not open offers no levels of its own; the run reports it again.
    ShowError(e.what());
  }
  for (const tGrfLevelRec& l : PermittedDestLevels(dbaGrfImport, GrfFileLevels(dest))) {
    const std::string name = ImportLevelName(FLayer, l);
    AddDestLevel(l.Number, name.empty() ? "???" : name);
  }
  // A source level may go to a level of its own number, which the run adds to the active file.
  for (const tGrfLevelRec& l : PermittedDestLevels(dbaGrfImport, FSourceLevels))
    if (!DestLevelExists(l.Number)) AddDestLevel(l.Number, l.Name);
  SortDestLevels();
  FFilling = true;
  trvSelectedLevels->setUpdatesEnabled(false);
  trvSelectedLevels->clear();
  for (const tGrfLevelRec& l : FSourceLevels) {
    const std::int32_t count = LevelObjectCount(FSourceSysInfo, l.Number);
    if (count <= 0) continue;
    std::string leaf;
    QTreeWidgetItem* parent = SectionParent(trvSelectedLevels, l.Name, leaf);
    auto* row = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(trvSelectedLevels);
    row->setFlags((row->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable) & ~Qt::ItemIsAutoTristate);
    row->setText(0, GtgQ(std::to_string(l.Number) + " " + leaf));
    row->setData(0, LevelRole, l.Number);
    row->setCheckState(0, std::find(Selected.begin(), Selected.end(), l.Number) != Selected.end() ? Qt::Checked
                                                                                                   : Qt::Unchecked);
    std::uint16_t to = l.Number;
    const auto link = std::find_if(Links.begin(), Links.end(), [&](const TGrfLevelLinkRec& k) { return k.SrcLevel == l.Number; });
    if (link != Links.end()) to = link->DestLevel;
    if (!DestLevelExists(to) && !FDestLevels.empty()) to = FDestLevels.front().Number;
    ShowRowDest(row, to, DestLevelName(to));
    row->setData(0, GrfCountRole, count);
    row->setText(2, GtgQ(FormatNumber(count, 0, false)));
    row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    for (QTreeWidgetItem* p = parent; p; p = p->parent()) p->setExpanded(true);
  }
  trvSelectedLevels->setUpdatesEnabled(true);
  FFilling = false;
  // The source names show whole, the column never narrower than it starts.
  trvSelectedLevels->resizeColumnToContents(0);
  if (trvSelectedLevels->columnWidth(0) < 200) trvSelectedLevels->setColumnWidth(0, 200);
}

void TfrmImportGrfToGrf::ShowRowDest(QTreeWidgetItem* Row, std::uint16_t Number, const std::string& Name) {
  const bool filling = FFilling;
  FFilling = true;
  Row->setData(0, GrfDestLevelRole, Number);
  Row->setData(0, GrfDestNameRole, GtgQ(Name));
  Row->setText(1, GtgQ(std::to_string(Number) + " " + Name));
  FFilling = filling;
}

void TfrmImportGrfToGrf::SetRowDest(QTreeWidgetItem* Row, const std::string& Text) {
  std::uint16_t n = 0;
  std::string name;
  ParseImportDestLevel(Text, n, name);
  ShowRowDest(Row, n, name);
}

std::vector<TfrmImportGrfToGrf::TLevelRow> TfrmImportGrfToGrf::LevelRows() const {
  std::vector<TLevelRow> rows;
  ForAllRows(trvSelectedLevels, [&](QTreeWidgetItem* I) {
    TLevelRow r;
    r.SrcLevel = static_cast<std::uint16_t>(I->data(0, LevelRole).toInt());
    r.Text = I->text(0).toStdString();
    if (r.SrcLevel != 0) {
      r.DestLevel = static_cast<std::uint16_t>(I->data(0, GrfDestLevelRole).toInt());
      r.DestName = I->data(0, GrfDestNameRole).toString().toStdString();
      r.Count = I->data(0, GrfCountRole).toInt();
    }
    r.Checked = I->checkState(0) == Qt::Checked;
    rows.push_back(r);
  });
  return rows;
}

void TfrmImportGrfToGrf::DefaultLevels() {
  // Every level chosen, each to the level of its own number.
  std::vector<std::uint16_t> all;
  for (const tGrfLevelRec& l : FSourceLevels) all.push_back(l.Number);
  FillLevels({}, all);
}

void TfrmImportGrfToGrf::AddNewLevel() {
  std::int32_t number = LastNewLevelNumber();
  std::string name = LastNewLevelName();
  if (!AskNewLevel(number, name)) return;
  if (number < 1 || number > 0xFFFF) return;
  LastNewLevelNumber() = number;
  LastNewLevelName() = name;
  const auto n = static_cast<std::uint16_t>(number);
  for (const tGrfLevelRec& l : FDestLevels) {
    if (l.Number == n) {
      ShowWarning("Vrstva " + std::to_string(n) + " je již existuje");
      return;
    }
    if (AnsiSameText(l.Name, name)) {
      ShowWarning("Název je již použit u vrstvy č. " + std::to_string(l.Number));
      return;
    }
  }
  if (!PermittedDest(n)) {
    ShowWarning("Grafický import není povolen pro vrstvu " + std::to_string(n));
    return;
  }
  AddDestLevel(n, name);
  SortDestLevels();
  for (QTreeWidgetItem* row : trvSelectedLevels->selectedItems())
    if (row->data(0, LevelRole).toInt() != 0) ShowRowDest(row, n, DestLevelName(n));
}

void TfrmImportGrfToGrf::ChangeDestLevels() {
  QTreeWidgetItem* focused = trvSelectedLevels->currentItem();
  if (!focused || focused->data(0, LevelRole).toInt() == 0 || FDestLevels.empty()) return;
  int index = 0;
  const int current = focused->data(0, GrfDestLevelRole).toInt();
  for (std::size_t i = 0; i < FDestLevels.size(); ++i)
    if (FDestLevels[i].Number == current) index = static_cast<int>(i);
  if (!AskDestLevel(index) || index < 0 || index >= static_cast<int>(FDestLevels.size())) return;
  const tGrfLevelRec dest = FDestLevels[static_cast<std::size_t>(index)];
  for (QTreeWidgetItem* row : trvSelectedLevels->selectedItems())
    if (row->data(0, LevelRole).toInt() != 0) ShowRowDest(row, dest.Number, dest.Name);
}

bool TfrmImportGrfToGrf::AskNewLevel(std::int32_t& Number, std::string& Name) {
  return AskNewImportLevel(this, "Čílo", Number, Name);
}

bool TfrmImportGrfToGrf::AskDestLevel(int& Index) { return AskImportDestLevel(this, FDestLevels, Index); }

}  // namespace korvi
