// The dialog "Automatická tvorba" over the model of rules, stations and marks.
#include "modes/edit/Dlg_AutoCreate.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "config/Ed_InputEdit.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "objects/I_ObjServices.h"
#include "ui/I_MapInterface.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

QString AcQ(const std::string& Text) { return QString::fromStdString(Text); }

const char* const AutoCreateRuleRows[] = {"Vrstva", "Druh", "Umístění", "Odstup", "Šířka"};

// The marks of a station cell: a point rule's one state, a line's or area's start state (not on
// the last station) and stop state (not on the first).
std::string AcMarkText(const TAutoCreateData& D, int Rule, int Stat) {
  const int n = static_cast<int>(D.Stat.size());
  if (D.Rule[static_cast<std::size_t>(Rule)].Kind == 1) return D.HasSign(Rule, Stat, stStart) ? "●" : "○";
  const std::string start = Stat < n - 1 ? (D.HasSign(Rule, Stat, stStart) ? "▶" : "▷") : " ";
  const std::string stop = Stat > 0 ? (D.HasSign(Rule, Stat, stStop) ? "◀" : "◁") : " ";
  return start + " " + stop;
}

}  // namespace

TAutoCreateLevels AutoCreateWorkLevels() {
  TAutoCreateLevels out;
  Ref<ILayerGrfApp> layer = QueryInterface<ILayerGrfApp>(ObjLayerGrf());
  Ref<INVLevels> levels = layer ? layer->WorkLevelObj() : nullptr;
  Ref<IGrfAppInterfaceEx> app = QueryInterface<IGrfAppInterfaceEx>(layer ? layer->App() : nullptr);
  if (levels)
    out.ShortName = [levels](std::uint16_t Number) { return levels->GetLevelShortName(Number, "???", false); };
  if (!levels || !app) return out;
  const std::string table = layer->WorkTableName();
  for (int i = 0; i < levels->LevelCount(); ++i) {
    const std::uint16_t number = levels->GetLevelRec(i).Number;
    std::string why;
    if (!app->GetActionLevelPermited(dbaAutoCreate, number) || !app->FileAccessAction(table, number, dbaAutoCreate, why))
      continue;
    out.Offered.push_back({number, levels->GetLevelShortName(number, "???", false),
                           static_cast<std::uint16_t>(app->GetLevel(number).Kinds)});
  }
  return out;
}

// The in-place editors of the rule cells: a list for the level, kind and placement, a number
// field from 0 to 1000 with three decimals for the distance and the width.
class TAutoCreateDlg::TCellDelegate : public QStyledItemDelegate {
public:
  explicit TCellDelegate(TAutoCreateDlg* Dlg) : QStyledItemDelegate(Dlg), FDlg(Dlg) {}
  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem&, const QModelIndex& Index) const override {
    const int row = Index.row(), rule = Index.column() - 1;
    if (Index.parent().isValid() || row >= StationRow0 || rule < 0) return nullptr;
    if (row <= 2) {
      auto* combo = new QComboBox(Parent);
      int current = 0;
      for (const auto& item : FDlg->FData.CellItems(rule, row, FDlg->FLevels, current)) combo->addItem(AcQ(item));
      combo->setCurrentIndex(current);
      return combo;
    }
    auto* spin = new QDoubleSpinBox(Parent);
    spin->setRange(0, 1000);
    spin->setDecimals(3);
    const TAutoCreateRule& r = FDlg->FData.Rule[static_cast<std::size_t>(rule)];
    spin->setValue(row == 3 ? r.Distance : r.Width);
    return spin;
  }
  void setEditorData(QWidget*, const QModelIndex&) const override {}
  void setModelData(QWidget* Editor, QAbstractItemModel*, const QModelIndex& Index) const override {
    const int row = Index.row(), rule = Index.column() - 1;
    if (rule < 0 || rule >= static_cast<int>(FDlg->FData.Rule.size())) return;
    if (auto* combo = qobject_cast<QComboBox*>(Editor)) {
      if (combo->currentIndex() >= 0) FDlg->FData.StoreCell(rule, row, combo->currentText().toStdString(), FDlg->FLevels);
    } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(Editor)) {
      TAutoCreateRule& r = FDlg->FData.Rule[static_cast<std::size_t>(rule)];
      (row == 3 ? r.Distance : r.Width) = spin->value();
    }
    FDlg->PaintCells();
    FDlg->RefreshState();
  }

private:
  TAutoCreateDlg* FDlg;
};

TAutoCreateDlg::TAutoCreateDlg(QWidget* Owner) : TTemplateDlg(Owner) {
  setObjectName("AutoCreateDlg");
  FTree = new QTreeWidget(this);
  FTree->setObjectName("Tree");
  FTree->setRootIsDecorated(false);
  FTree->setSelectionMode(QAbstractItemView::SingleSelection);
  FTree->setSelectionBehavior(QAbstractItemView::SelectItems);
  FTree->setEditTriggers(QAbstractItemView::EditKeyPressed);
  FTree->setItemDelegate(new TCellDelegate(this));
  FTree->setContextMenuPolicy(Qt::CustomContextMenu);
  FTree->installEventFilter(this);
  FTree->viewport()->installEventFilter(this);
  ClientLayout()->addWidget(FTree);
  resize(640, 480);

  auto act = [this](const char* Name, const char* Caption, const char* Hint, void (TAutoCreateDlg::*Run)()) {
    auto* a = new QAction(AcQ(Caption), this);
    a->setObjectName(Name);
    if (Hint[0]) a->setStatusTip(AcQ(Hint));
    connect(a, &QAction::triggered, this, [this, Run] {
      (this->*Run)();
      RefreshState();
    });
    return a;
  };
  A_RuleInsert = act("A_RuleInsert", "Vložit předpis", "Vytvořit předpis pro generování  objektů podle řídící čáry",
                     &TAutoCreateDlg::RuleInsert);
  A_RuleAdd = act("A_RuleAdd", "Přidat předpis",
                  "Vytvořit předpis pro generování  objektů podle řídící čáry o přidat jej na konec seznamu",
                  &TAutoCreateDlg::RuleAdd);
  A_RuleDelete = act("A_RuleDelete", "Odebrat předpis", "Odebrat předpis pro generování objektů podle zadané linie",
                     &TAutoCreateDlg::RuleDelete);
  A_RuleClear = act("A_RuleClear", "Vymazat všechny předpisy", "Odebrat všechny předpisy", &TAutoCreateDlg::RuleClear);
  A_StanDim = act("A_StanDim", "Korekce staničení ..", "", &TAutoCreateDlg::StanDim);
  A_StanInsert = act("A_StanInsert", "Přidat staničení ..", "", &TAutoCreateDlg::StanInsert);
  A_StanInsertLine = act("A_StanInsertLine", "Přidat staničení zlomů čáry", "", &TAutoCreateDlg::StanInsertLine);
  A_StanDelete = act("A_StanDelete", "Odebrat staničení", "", &TAutoCreateDlg::StanDelete);
  A_StanDeleteEmpty =
      act("A_StanDeleteEmpty", "Odebrat všechna nepoužitá staničení", "", &TAutoCreateDlg::StanDeleteEmpty);
  A_StanClear = act("A_StanClear", "Odebrat všechna staničení", "", &TAutoCreateDlg::StanClear);
  A_SignSelectRule = act("A_SignSelectRule", "Označit všechny staničení", "Označit všechny staničení v předpisu",
                         &TAutoCreateDlg::SignSelectRule);
  A_SignDeselectRule = act("A_SignDeselectRule", "Odznačit všechny staničení",
                           "Odebrat všechny vybraná staničení v přčedpisu", &TAutoCreateDlg::SignDeselectRule);

  QMenu* rules = MainMnu()->addMenu(AcQ("Předpisy"));
  rules->addActions({A_RuleInsert, A_RuleAdd, A_RuleDelete, A_RuleClear});
  rules->addSeparator();
  rules->addActions({A_SignSelectRule, A_SignDeselectRule});
  QMenu* stations = MainMnu()->addMenu(AcQ("Staničení"));
  stations->addAction(A_StanDim);
  stations->addSeparator();
  stations->addActions({A_StanInsert, A_StanInsertLine, A_StanDelete, A_StanClear});
  FPopup = new QMenu(this);
  connect(FTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& P) {
    BuildPopup();
    FPopup->popup(FTree->viewport()->mapToGlobal(P));
  });
  connect(FTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* Item, int Column) {
    ToggleCell(FTree->indexOfTopLevelItem(Item), Column, false);
  });
  connect(FTree, &QTreeWidget::currentItemChanged, this, [this] { RefreshState(); });
  connect(FTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { RefreshState(); });
}

TAutoCreateDlg::~TAutoCreateDlg() = default;

bool TAutoCreateDlg::Execute(const TDynCoordFArray& Line, Ref<IXmlDocument>& Rules) {
  Rules = nullptr;
  TAutoCreateDlg dlg(MainForm());
  dlg.Setup(Line, AutoCreateWorkLevels());
  Ref<IMapCfgStorage> dyn = MapCfgDyn();
  const std::string section = dlg.FormStorage().Section();
  TTemplateCfg cfg = dyn ? TTemplateDlg::LoadCfg(*dyn, section, tmAutoCreate, "AutoCreate") : TTemplateCfg{};
  if (!dlg.ExecuteTemplateStrings(tmAutoCreate, "AutoCreate", cfg.Access, cfg.Name, cfg.Data)) return false;
  if (dyn) TTemplateDlg::SaveCfg(*dyn, section, cfg);
  Rules = dlg.ResultDocument();
  return true;
}

void TAutoCreateDlg::Setup(const TDynCoordFArray& Line, const TAutoCreateLevels& Levels) {
  FData.Line = Line;
  FLevels = Levels;
  FData.ResetStations();
}

void TAutoCreateDlg::SetTemplateData(const std::string& Data) {
  try {
    FData.SetTemplateData(Data, FLevels);
  } catch (const EAutoCreateData& e) {
    // Refused data leave the rules as they were; a first load starts from the default rules.
    MessageError(e.what());
    if (!FLoaded) FData.SetTemplateData("", FLevels);
  }
  FLoaded = true;
  RebuildGrid();
  FocusCell(StationRow0, FData.Rule.empty() ? 0 : 1);
}

std::string TAutoCreateDlg::GetTemplateData() { return FData.GetTemplateData(FLevels); }

void TAutoCreateDlg::UpdateCaption() {
  if (TemplateName().empty()) {
    setWindowTitle(AcQ("Automatická tvorba - nové předpisy"));
    return;
  }
  setWindowTitle(AcQ(std::string("Automatická tvorba - ") + (TemplateAccess() == tacCommon ? "společná" : "soukromá") +
                     " šablona předpisů " + TemplateName()));
}

void TAutoCreateDlg::OkBtnClick() {
  TAutoCreateCheck check;
  if (!FData.CheckForOk(check)) {
    ShowWarning(check.Text);
    FocusCell(check.Row, check.Column);
    return;
  }
  TTemplateDlg::OkBtnClick();
}

void TAutoCreateDlg::FormShow() {
  TTemplateDlg::FormShow();
  FTree->setFocus();
  RefreshState();
}

void TAutoCreateDlg::ShowWarning(const std::string& Text) {
  if (Warning)
    Warning(Text);
  else
    MessageWarning(Text);
}

// --- the grid ------------------------------------------------------------------------------------------

void TAutoCreateDlg::RebuildGrid() {
  const int row = FocusedRow(), column = FocusedColumn();
  FTree->clear();
  const int rules = static_cast<int>(FData.Rule.size());
  FTree->setColumnCount(rules + 1);
  QStringList headers{QString()};
  for (int c = 1; c <= rules; ++c) headers << AcQ(std::to_string(c) + ".");
  FTree->setHeaderLabels(headers);
  FTree->setColumnWidth(0, 80);
  for (int c = 1; c <= rules; ++c) FTree->setColumnWidth(c, 100);
  for (int r = 0; r < StationRow0; ++r) {
    auto* item = new QTreeWidgetItem(FTree);
    item->setText(0, AcQ(AutoCreateRuleRows[r]));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
  }
  for (std::size_t s = 0; s < FData.Stat.size(); ++s) {
    auto* item = new QTreeWidgetItem(FTree);
    item->setText(0, AcQ(FloatToStr(FData.Stat[s])));
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  }
  QFont bold = FTree->font();
  bold.setBold(true);
  for (int i = 0; i < FTree->topLevelItemCount(); ++i) FTree->topLevelItem(i)->setFont(0, bold);
  PaintCells();
  if (row >= 0) FocusCell(std::min(row, FTree->topLevelItemCount() - 1), std::min(column, rules));
  RefreshState();
}

void TAutoCreateDlg::PaintCells() {
  const int rules = static_cast<int>(FData.Rule.size());
  for (int r = 0; r < FTree->topLevelItemCount(); ++r) {
    QTreeWidgetItem* item = FTree->topLevelItem(r);
    if (r >= StationRow0) item->setText(0, AcQ(FloatToStr(FData.Stat[static_cast<std::size_t>(r - StationRow0)])));
    for (int c = 1; c <= rules; ++c) {
      const std::string text = r < StationRow0 ? FData.CellText(c - 1, r, FLevels) : AcMarkText(FData, c - 1, r - StationRow0);
      item->setText(c, AcQ(text));
      item->setTextAlignment(c, r < StationRow0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    }
  }
}

void TAutoCreateDlg::FocusCell(int Row, int Column) {
  QTreeWidgetItem* item = Row >= 0 ? FTree->topLevelItem(Row) : nullptr;
  if (!item) return;
  FTree->setCurrentItem(item, std::max(0, Column));
  item->setSelected(true);
}

int TAutoCreateDlg::FocusedRow() const {
  QTreeWidgetItem* item = FTree->currentItem();
  return item ? FTree->indexOfTopLevelItem(item) : -1;
}

int TAutoCreateDlg::FocusedColumn() const { return FTree->currentItem() ? FTree->currentColumn() : 0; }

void TAutoCreateDlg::ToggleCell(int Row, int Column, bool Stop) {
  const int rule = Column - 1;
  if (Row < 0 || rule < 0 || rule >= static_cast<int>(FData.Rule.size())) return;
  if (Row <= 2) {
    FData.CycleCell(rule, Row, FLevels);
  } else if (Row < StationRow0) {
    if (QTreeWidgetItem* item = FTree->topLevelItem(Row)) FTree->editItem(item, Column);
    return;
  } else {
    FData.ToggleSign(rule, Row - StationRow0, Stop);
  }
  PaintCells();
  RefreshState();
}

bool TAutoCreateDlg::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FTree && Event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(Event);
    if (key->key() == Qt::Key_Space && !FTree->isPersistentEditorOpen(FTree->currentIndex())) {
      ToggleCell(FocusedRow(), FocusedColumn(), (key->modifiers() & Qt::ShiftModifier) != 0);
      return true;
    }
  }
  if (Watched == FTree->viewport() && Event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(Event);
    const QPoint at = mouse->position().toPoint();
    QTreeWidgetItem* item = FTree->itemAt(at);
    const int column = FTree->columnAt(at.x());
    const int row = item ? FTree->indexOfTopLevelItem(item) : -1;
    if (mouse->button() == Qt::LeftButton && row >= StationRow0 && column >= 1) {
      FocusCell(row, column);
      const int stat = row - StationRow0, n = static_cast<int>(FData.Stat.size());
      // The cell's first image is the start mark, its second the stop mark; the first station has
      // only the first and the last station only the second.
      const QRect cell = FTree->visualItemRect(item);
      const int left = FTree->header()->sectionViewportPosition(column);
      const bool second = at.x() - left > FTree->columnWidth(column) / 2;
      bool stop = stat == n - 1 || (stat > 0 && second);
      if (FData.Rule[static_cast<std::size_t>(column - 1)].Kind == 1) stop = false;
      (void)cell;
      ToggleCell(row, column, stop);
      return true;
    }
  }
  return TTemplateDlg::eventFilter(Watched, Event);
}

void TAutoCreateDlg::RefreshState() {
  const int rules = static_cast<int>(FData.Rule.size());
  const int column = FocusedColumn(), row = FocusedRow();
  const bool ruleColumn = column >= 1 && column <= rules;
  const int stat = row - StationRow0, n = static_cast<int>(FData.Stat.size());
  if (OKBtn()) OKBtn()->setEnabled(rules > 0);
  A_RuleInsert->setEnabled(ruleColumn);
  A_RuleDelete->setEnabled(ruleColumn);
  A_SignSelectRule->setEnabled(ruleColumn);
  A_SignDeselectRule->setEnabled(ruleColumn);
  A_RuleAdd->setEnabled(true);
  A_StanInsert->setEnabled(true);
  A_RuleClear->setEnabled(rules > 0);
  A_StanInsertLine->setEnabled(FData.Line.size() > 2);
  A_StanDelete->setEnabled(stat > 0 && stat < n - 1);
  A_StanDeleteEmpty->setEnabled(n > 2);
  A_StanClear->setEnabled(n > 2);
  A_StanDim->setEnabled(true);
}

void TAutoCreateDlg::BuildPopup() {
  RefreshState();
  FPopup->clear();
  auto add = [this](std::initializer_list<QAction*> Actions) {
    for (QAction* a : Actions)
      if (a->isEnabled()) FPopup->addAction(a);
  };
  add({A_RuleInsert, A_RuleAdd, A_RuleDelete, A_RuleClear});
  FPopup->addSeparator();
  add({A_SignSelectRule, A_SignDeselectRule});
  FPopup->addSeparator();
  add({A_StanInsert, A_StanInsertLine, A_StanDelete, A_StanDeleteEmpty, A_StanClear});
}

// --- the actions ---------------------------------------------------------------------------------------

void TAutoCreateDlg::RuleInsert() {
  const int column = FocusedColumn();
  if (column < 1 || column > static_cast<int>(FData.Rule.size())) return;
  FData.RuleInsert(column - 1);
  RebuildGrid();
}

void TAutoCreateDlg::RuleAdd() {
  FData.RuleAdd();
  RebuildGrid();
  FocusCell(0, static_cast<int>(FData.Rule.size()));
}

void TAutoCreateDlg::RuleDelete() {
  const int column = FocusedColumn();
  if (column < 1 || column > static_cast<int>(FData.Rule.size())) return;
  FData.RuleDelete(column - 1);
  const int row = std::max(FocusedRow(), 0);
  RebuildGrid();
  FocusCell(row, std::min(column, static_cast<int>(FData.Rule.size())));
}

void TAutoCreateDlg::RuleClear() {
  FData.RuleClear();
  RebuildGrid();
}

void TAutoCreateDlg::SignSelectRule() {
  FData.SelectRule(FocusedColumn() - 1);
  PaintCells();
}

void TAutoCreateDlg::SignDeselectRule() {
  FData.DeselectRule(FocusedColumn() - 1);
  PaintCells();
}

void TAutoCreateDlg::StanInsert() {
  double v = 0, repeat = 0;
  bool ok = false;
  if (StationInput) {
    ok = StationInput(v, repeat);
  } else {
    TInputEditDlg dlg(this);
    dlg.AddFloat("Staničení", 100, v, 2, 0, FData.StatStop, 1, "m", ipFocused);
    dlg.AddFloat("Opakovat", 100, repeat, 2, 0, 1000, 1, "m", 0);
    ok = dlg.Execute("Přidat nové staničení");
  }
  if (!ok) return;
  if (repeat > 0) {
    FData.AddStationSeries(v, repeat);
  } else if (!FData.AddStation(v)) {
    ShowWarning("Staničení nelze přidat!");
    return;
  }
  RebuildGrid();
}

void TAutoCreateDlg::StanInsertLine() {
  FData.AddLineVertexStations();
  RebuildGrid();
}

void TAutoCreateDlg::StanDelete() {
  const int stat = FocusedRow() - StationRow0;
  if (stat <= 0 || stat >= static_cast<int>(FData.Stat.size()) - 1) return;
  FData.DeleteStation(stat);
  RebuildGrid();
}

void TAutoCreateDlg::StanDeleteEmpty() {
  FData.DeleteEmptyStations();
  RebuildGrid();
}

void TAutoCreateDlg::StanClear() {
  FData.ClearStations();
  RebuildGrid();
}

void TAutoCreateDlg::StanDim() {
  double start = FData.StatStart, stop = FData.StatStop;
  bool ok = false;
  if (CorrectionInput) {
    ok = CorrectionInput(start, stop);
  } else {
    TInputEditDlg dlg(this);
    dlg.AddFloat("Výchozí", 100, start, 2, 0, 100000, 1, "m", ipFocused);
    dlg.AddFloat("Koncové", 100, stop, 2, 0, 100000, 1, "m", 0);
    ok = dlg.Execute("Korekce staničení");
  }
  if (!ok) return;
  if (!(stop > start)) {
    ShowWarning("Počáteční staničení nesmí být za koncovým!");
    return;
  }
  bool recalc = false;
  switch (FData.StatDimDecision(start, stop)) {
    case sdRecalculate: recalc = true; break;
    case sdKeep: recalc = false; break;
    case sdAsk:
      recalc = RecalcQuestion ? RecalcQuestion()
                              : MapMsgConfirm("Automatická tvorba\\Povolení přepočtu staničení při korekci",
                                              "Požadujete provést přepočet jednotlivých staničení<br>dle hodnoty "
                                              "koncového staničení ?",
                                              false);
      break;
  }
  FData.StatDim(start, stop, recalc);
  RebuildGrid();
}

}  // namespace korvi
