#include "dbaccess/tables/Ed_FilterWizard.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "base/R_Collation.h"
#include "base/R_Conv.h"
#include "base/T_Xml.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"
#include "ui/T_AplikRes.h"
#include "ui/R_InputQuery.h"

namespace korvi {

namespace {
QString WizardQ(const std::string& S) { return QString::fromStdString(S); }
constexpr int WizardFieldRole = Qt::UserRole + 1;  // index into the model
constexpr int WizardCondRole = Qt::UserRole + 2;   // the condition (pointer), conditions only
constexpr int WizardStateRole = Qt::UserRole + 3;  // the check state as last applied
const char* const FilterRoot = "Filter";

TFilterSelectHook& FilterSelectHookSlot() {
  static TFilterSelectHook hook;
  return hook;
}

TFilterSelectHook& FilterSelectTypeHookSlot(TWizardDataType Type) {
  static std::array<TFilterSelectHook, WizardDataTypeCount> hooks;
  static TFilterSelectHook none;
  return Type < hooks.size() ? hooks[Type] : none;
}

// The whole number that begins a caption (the part before its first blank); 0 when none.
long long WizardLeadingNumber(const std::string& Text) {
  const std::size_t blank = Text.find(' ');
  if (blank == std::string::npos || blank == 0) return 0;
  const std::string head = Text.substr(0, blank);
  char* end = nullptr;
  const long long v = std::strtoll(head.c_str(), &end, 10);
  return end && *end == '\0' ? v : 0;
}

// The key of a column in the stored data: its table prefix, a full stop and its name.
std::string WizardFieldKey(const TWizardField& W, const std::string& Name) {
  return W.TablePrefix.empty() ? Name : W.TablePrefix + "." + Name;
}

// The caption of a layer whose selection a column's value needs; empty for other columns.
std::string WizardLayerCaption(TWizardDataType T) {
  switch (T) {
    case wtWard: case wtDistrict: return "Městské části";
    case wtStreet: case wtStreetNumber: return "Uliční síť";
    case wtRoad: return "Silniční síť";
    case wtCadaster: return "Katastry";
    case wtSector: return "Oblasti vlivu";
    case wtLgtCodeFile: return "Světelná zařízení";
    case wtRegion: return "Kraje";
    case wtTownship: return "Okresy";
    case wtVillage: return "Obce";
    case wtIskn: return "Parcely";
    default: return {};
  }
}

void WizardCollectMarked(const TFilterConditions& Conds, bool& Any) {
  for (const TFilterCondition& c : Conds) {
    if (c.Checked) Any = true;
    WizardCollectMarked(c.Children, Any);
  }
}

void WizardWriteChecked(const Ref<IXmlNode>& FieldNode, const TFilterConditions& Conds) {
  for (const TFilterCondition& c : Conds) {
    if (c.Checked && !c.Name.empty()) {
      const Ref<IXmlNode> n = FieldNode->Write(c.Name, TVariant());
      if (n) {
        n->WriteStr("Text", c.Text);
        n->WriteStr("Filter", c.Filter);
        n->WriteStr("Value", c.Value);
      }
    }
    WizardWriteChecked(FieldNode, c.Children);
  }
}
}  // namespace

void SetFilterSelectHook(TFilterSelectHook Hook) { FilterSelectHookSlot() = std::move(Hook); }

void SetFilterSelectTypeHook(TWizardDataType Type, TFilterSelectHook Hook) {
  if (Type < WizardDataTypeCount) FilterSelectTypeHookSlot(Type) = std::move(Hook);
}

TFilterWizardDlg::TFilterWizardDlg(QWidget* Owner) : TTemplateDlg(Owner) {
  setWindowTitle(WizardQ("Vytváření nového filtru"));
  setMinimumSize(585, 293);
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName("FlatSplitter1");
  FTree = new QTreeWidget(splitter);
  FTree->setObjectName("Tree");
  FTree->setColumnCount(2);
  FTree->setHeaderHidden(true);
  FTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FTree->setSelectionBehavior(QAbstractItemView::SelectRows);
  FTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FTree->setExpandsOnDoubleClick(false);
  FTree->header()->setStretchLastSection(true);
  FTree->setMinimumWidth(238);
  QFont f(QStringLiteral("Verdana"));
  f.setPixelSize(11);
  FTree->setFont(f);
  FTree->installEventFilter(this);
  FFilterEdi = new QPlainTextEdit(splitter);
  FFilterEdi->setObjectName("FilterEdi");
  FFilterEdi->installEventFilter(this);
  splitter->setStretchFactor(1, 1);
  ClientLayout()->addWidget(splitter, 1);
  connect(FTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) { ItemChanged(item); });
  connect(FTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) { TreeDblClick(item); });
  connect(FFilterEdi, &QPlainTextEdit::textChanged, this, [this] { FilterEdiChange(); });
}

TFilterWizardDlg::~TFilterWizardDlg() = default;

bool TFilterWizardDlg::Execute(const std::string& GroupeName, const TjivFields& Fields, const TWizardFields& Wizards,
                               TTemplateCfg& Filter) {
  TFilterWizardDlg dlg(MainForm());
  dlg.SetFields(Fields, Wizards);
  return dlg.ExecuteTemplate(tmFilter, GroupeName, Filter);
}

void TFilterWizardDlg::SetFields(const TjivFields& Fields, const TWizardFields& Wizards) {
  FFields = Fields;
  FWizards = Wizards;
  FWizards.resize(FFields.size());
  for (std::size_t i = 0; i < FFields.size(); ++i)
    if (FWizards[i].Name.empty()) FWizards[i].Name = FFields[i].Name;
}

TFilterWizardDlg::TCondRef TFilterWizardDlg::RefOf(QTreeWidgetItem* Item) const {
  TCondRef r;
  if (!Item) return r;
  r.Field = Item->data(0, WizardFieldRole).toInt();
  r.Cond = reinterpret_cast<TFilterCondition*>(Item->data(0, WizardCondRole).value<quintptr>());
  return r;
}

void TFilterWizardDlg::AddConditionItems(QTreeWidgetItem* Parent, int Field, TFilterConditions& Conds,
                                         const Ref<IXmlNode>& Stored) {
  for (TFilterCondition& c : Conds) {
    auto* item = new QTreeWidgetItem(Parent);
    item->setData(0, WizardFieldRole, Field);
    item->setData(0, WizardCondRole, QVariant::fromValue(reinterpret_cast<quintptr>(&c)));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    if (Stored && !c.Name.empty()) {
      if (const Ref<IXmlNode> n = Stored->Find(c.Name)) {
        c.Value = n->ReadStr("Value", 0, "");
        c.Filter = n->ReadStr("Filter", 0, c.Filter);
        c.Text = n->ReadStr("Text", 0, c.Text);
        c.Checked = true;
      }
    }
    item->setCheckState(0, c.Checked ? Qt::Checked : Qt::Unchecked);
    item->setData(0, WizardStateRole, c.Checked);
    ShowItem(item);
    AddConditionItems(item, Field, c.Children, Stored);
  }
}

void TFilterWizardDlg::ShowItem(QTreeWidgetItem* Item) {
  const TCondRef r = RefOf(Item);
  if (r.Field < 0 || r.Field >= static_cast<int>(FModel.size())) return;
  const bool was = FLoading;
  FLoading = true;  // painting changes are no check changes
  if (r.Cond) {
    std::string text = r.Cond->Text;
    for (std::size_t at; (at = text.find("%VDS%")) != std::string::npos;) text.replace(at, 5, r.Cond->Value);
    Item->setText(0, WizardQ(text));
  } else {
    const TFilterField& f = FModel[r.Field];
    Item->setText(0, WizardQ(f.Caption));
    const std::string type = f.Wizard.DataType == wtUnchanged
                                 ? JivFieldTypeCaptions[static_cast<std::size_t>(f.FieldType)]
                                 : WizardDataTypeNames[static_cast<std::size_t>(f.Wizard.DataType)];
    Item->setText(1, WizardQ("- " + type));
    QFont italic = FTree->font();
    italic.setItalic(true);
    Item->setFont(1, italic);
    bool marked = false;
    WizardCollectMarked(f.Conditions, marked);
    QFont font = FTree->font();
    font.setBold(marked);
    Item->setFont(0, font);
    Item->setForeground(0, marked ? QBrush(Qt::blue) : QBrush());
  }
  FLoading = was;
}

void TFilterWizardDlg::UpdateFieldMark(QTreeWidgetItem* Item) {
  while (Item && Item->parent()) Item = Item->parent();
  if (Item) ShowItem(Item);
}

void TFilterWizardDlg::SetTemplateData(const std::string& Data) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  Ref<IXmlDocument> xml = MakeRef<TXmlDocument>();
  Ref<IXmlNode> root;
  if (!Data.empty() && xml->LoadFromXml(Data) && xml->DocumentElement() &&
      SameText(xml->DocumentElement()->Name(), FilterRoot))
    root = xml->DocumentElement();
  const Ref<IXmlNode> stored = root ? root->Find("Tree") : nullptr;

  FLoading = true;
  FTree->clear();
  FModel.clear();
  FModelField.clear();
  for (std::size_t i = 0; i < FFields.size(); ++i) {
    const TjivField& fld = FFields[i];
    const TWizardField& w = FWizards[i];
    if (fld.Mode != fmData || w.Visible == wvNever) continue;
    bool offered = false;
    TFilterField f;
    f.Conditions = FilterConditionsOf(w, fld.DataType, FWizards, offered);
    if (!offered) continue;
    f.Wizard = w;
    f.FieldType = fld.DataType;
    f.Caption = w.DataType == wtRectY1 ? "Meze objektu" : (fld.Caption.empty() ? fld.Name : fld.Caption);
    FModel.push_back(std::move(f));
    FModelField.push_back(static_cast<int>(i));
  }
  // Columns whose captions begin with a number sort by it; then by caption, letter case aside.
  std::vector<std::size_t> order(FModel.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
    const long long na = WizardLeadingNumber(FModel[a].Caption), nb = WizardLeadingNumber(FModel[b].Caption);
    if (na != nb) return na < nb;
    return CzechCompare(FModel[a].Caption, FModel[b].Caption, false) < 0;
  });
  std::vector<TFilterField> model;
  std::vector<int> modelField;
  for (std::size_t i : order) {
    model.push_back(std::move(FModel[i]));
    modelField.push_back(FModelField[i]);
  }
  FModel = std::move(model);
  FModelField = std::move(modelField);

  for (int m = 0; m < static_cast<int>(FModel.size()); ++m) {
    TFilterField& f = FModel[m];
    auto* item = new QTreeWidgetItem(FTree);
    item->setData(0, WizardFieldRole, m);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    const Ref<IXmlNode> fieldStored =
        stored ? stored->Find(WizardFieldKey(f.Wizard, FFields[FModelField[m]].Name)) : nullptr;
    AddConditionItems(item, m, f.Conditions, fieldStored);
    ShowItem(item);
    bool marked = false;
    WizardCollectMarked(f.Conditions, marked);
    item->setExpanded(marked);
  }
  FLoading = false;
  FSettingText = true;
  FFilterEdi->setPlainText(WizardQ(root ? root->ReadStr("Jiv", 0, "") : std::string()));
  FSettingText = false;
  FOriginal = root ? root->ReadBoolean("Original", 0, false) : false;
  FTree->resizeColumnToContents(0);
  QApplication::restoreOverrideCursor();
  LoadTemplates();
}

std::string TFilterWizardDlg::Description() const {
  const std::string jiv = FFilterEdi->toPlainText().toStdString();
  if (FOriginal) return jiv;
  std::string filter, description;
  if (!FilterCompose(FModel, filter, description)) return {};
  return description;
}

std::string TFilterWizardDlg::GetTemplateData() {
  Ref<IXmlDocument> xml = MakeRef<TXmlDocument>(FilterRoot);
  const Ref<IXmlNode> root = xml->DocumentElement();
  root->WriteStr("Jiv", FFilterEdi->toPlainText().toStdString());
  root->WriteBoolean("Original", FOriginal);
  root->WriteStr("Description", Description());
  const Ref<IXmlNode> tree = root->WriteStr("Tree", "Strom");
  for (std::size_t m = 0; m < FModel.size() && tree; ++m) {
    bool marked = false;
    WizardCollectMarked(FModel[m].Conditions, marked);
    if (!marked) continue;
    const Ref<IXmlNode> fieldNode = tree->Write(WizardFieldKey(FModel[m].Wizard, FFields[FModelField[m]].Name), TVariant());
    if (fieldNode) WizardWriteChecked(fieldNode, FModel[m].Conditions);
  }
  std::string text;
  xml->SaveToXml(text);
  return text;
}

void TFilterWizardDlg::UpdateCaption() {
  if (!FTemplateName.empty())
    setWindowTitle(WizardQ(std::string("Editace ") + (FTemplateAccess == tacCommon ? "společného " : "soukromého ") +
                           "filtru " + FTemplateName));
  else
    setWindowTitle(WizardQ("Vytváření nového filtru"));
}

void TFilterWizardDlg::LoadTemplates() {
  TTemplateDlg::LoadTemplates();
  OKBtn()->setEnabled(!FFilterEdi->toPlainText().isEmpty());
}

QTreeWidgetItem* TFilterWizardDlg::FieldItem(const std::string& FieldName) const {
  for (int i = 0; i < FTree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = FTree->topLevelItem(i);
    const int m = item->data(0, WizardFieldRole).toInt();
    if (m >= 0 && m < static_cast<int>(FModelField.size()) && SameText(FFields[FModelField[m]].Name, FieldName))
      return item;
  }
  return nullptr;
}

QTreeWidgetItem* TFilterWizardDlg::ConditionItem(const std::string& FieldName, const std::string& Name) const {
  QTreeWidgetItem* field = FieldItem(FieldName);
  if (!field) return nullptr;
  std::vector<QTreeWidgetItem*> stack{field};
  while (!stack.empty()) {
    QTreeWidgetItem* it = stack.back();
    stack.pop_back();
    for (int i = it->childCount() - 1; i >= 0; --i) {
      QTreeWidgetItem* child = it->child(i);
      if (const TCondRef r = RefOf(child); r.Cond && r.Cond->Name == Name) return child;
      stack.push_back(child);
    }
  }
  return nullptr;
}

void TFilterWizardDlg::ItemChanged(QTreeWidgetItem* Item) {
  if (FLoading) return;
  const TCondRef r = RefOf(Item);
  if (!r.Cond) return;
  const bool checked = Item->checkState(0) == Qt::Checked;
  if (checked == Item->data(0, WizardStateRole).toBool()) return;  // not a change of the check
  ApplyCheck(Item, checked);
}

void TFilterWizardDlg::ApplyCheck(QTreeWidgetItem* Item, bool Checked) {
  const TCondRef r = RefOf(Item);
  TFilterCondition working = *r.Cond;
  bool accepted = true;
  if (Checked) accepted = EnterValue(FModel[r.Field], working);
  if (accepted && FOriginal) accepted = AskDropTyped();
  FLoading = true;
  if (accepted) {
    r.Cond->Checked = Checked;
    if (Checked) {
      r.Cond->Text = working.Text;
      r.Cond->Value = working.Value;
      r.Cond->Filter = working.Filter;
    }
    Item->setData(0, WizardStateRole, Checked);
    Item->setCheckState(0, Checked ? Qt::Checked : Qt::Unchecked);
  } else {
    // The check returns to what it was; nothing is stored.
    Item->setCheckState(0, r.Cond->Checked ? Qt::Checked : Qt::Unchecked);
  }
  FLoading = false;
  if (accepted) Recompose();
  ShowItem(Item);
  UpdateFieldMark(Item);
}

void TFilterWizardDlg::Recompose() {
  std::string filter, description, error;
  if (!FilterCompose(FModel, filter, description, &error)) {
    // A stored value that no longer reads leaves no filter rather than a wider one.
    filter.clear();
    FFilterEdi->setToolTip(WizardQ(error));
  } else {
    FFilterEdi->setToolTip(QString());
  }
  FSettingText = true;
  FFilterEdi->clear();
  FFilterEdi->setPlainText(WizardQ(filter));
  FSettingText = false;
  FOriginal = false;
  LoadTemplates();
}

void TFilterWizardDlg::FilterEdiChange() {
  if (FSettingText) return;
  FOriginal = true;
  LoadTemplates();
}

void TFilterWizardDlg::TreeDblClick(QTreeWidgetItem* Item) {
  const TCondRef r = RefOf(Item);
  if (!r.Cond) return;
  if (r.Cond->Checked)
    ApplyCheck(Item, true);  // asks the value again
  else
    Item->setCheckState(0, Qt::Checked);
}

bool TFilterWizardDlg::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FTree && Event->type() == QEvent::KeyRelease) {
    auto* k = static_cast<QKeyEvent*>(Event);
    if (k->key() == Qt::Key_Space && !k->isAutoRepeat()) {
      // The focused node toggles by itself; the other selected ones follow it.
      QTreeWidgetItem* current = FTree->currentItem();
      for (QTreeWidgetItem* item : FTree->selectedItems())
        if (item != current && RefOf(item).Cond)
          item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
  }
  if (Watched == FFilterEdi && Event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(Event);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) return true;  // no line breaks
  }
  return TTemplateDlg::eventFilter(Watched, Event);
}

bool TFilterWizardDlg::AskDropTyped() {
  return MessageQuestion("Vepsané změny ve filtrovacím dotazu budou smazány.");
}

bool TFilterWizardDlg::EnterValue(const TFilterField& Field, TFilterCondition& C) {
  const std::string title = Field.Caption;
  std::string prompt = C.Text;
  for (std::size_t at; (at = prompt.find("%VDS%")) != std::string::npos;) prompt.erase(at, 5);
  prompt = Trim(prompt);
  const TWizardDataType wt = Field.Wizard.DataType;
  const TjivFieldType ft = Field.FieldType;
  auto integer = [&](std::int64_t Min, std::int64_t Max) {
    std::int64_t v = 0;
    try {
      v = std::clamp<std::int64_t>(std::stoll(C.Value), Min, Max);
    } catch (...) {
      v = std::clamp<std::int64_t>(0, Min, Max);
    }
    if (!AskInteger(title, prompt, Min, Max, v)) return false;
    C.Value = std::to_string(v);
    return true;
  };
  auto real = [&](double Bound, int Decimals) {
    double v = StrToFloatDot(C.Value, 0);
    if (!AskFloat(title, prompt, -Bound, Bound, Decimals, v)) return false;
    C.Value = FloatToStrDot(v, 3);
    return true;
  };
  auto text = [&](int MaxLength) {
    std::string v = C.Value;
    if (!AskText(title, prompt, MaxLength, v)) return false;
    C.Value = v;
    return true;
  };

  const bool dateKind = wt == wtCreationTime || wt == wtUpdateTime ||
                        (wt == wtUnchanged && (ft == jivDate || ft == jivTime || ft == jivDateTime));
  if (dateKind) {
    const std::string& n = C.Name;
    const bool before = n.rfind("Before", 0) == 0;
    const std::string od = before ? "do" : "od";
    const std::string base = before ? n.substr(6) : (n.rfind("After", 0) == 0 ? n.substr(5) : n);
    if (n == "NullDate" || n == "NullTime" || n == "NullDateTime") {
      FilterEnterNull(C);
      return true;
    }
    if (base == "Date" || base == "Time" || base == "DateTime") {
      const int kind = base == "Date" ? 0 : (base == "Time" ? 1 : 2);
      TDateTime v = 0;
      if (!TryStrToDateTime(C.Value, v)) v = kind == 0 ? Date() : (kind == 1 ? Time() : Now());
      const std::string p = kind == 0 ? od + " dne" : (kind == 1 ? od + " hodiny" : od + " dne");
      if (!AskDateTime(title, p, kind, v)) return false;
      if (kind == 0) FilterEnterDate(C, v);
      else if (kind == 1) FilterEnterTime(C, v);
      else FilterEnterDateTime(C, v);
      return true;
    }
    std::int64_t n0 = 0;
    try {
      n0 = std::stoll(C.Value);
    } catch (...) {
      n0 = 0;
    }
    const std::int64_t big = std::numeric_limits<std::int32_t>::max();
    if (base == "CurrentDate" || base == "CurrentTime" || base == "CurrentDay" || base == "CurrentWorkDay") {
      const std::string p = base == "CurrentTime" ? od + " teď +/- hodiny"
                            : base == "CurrentWorkDay" ? od + " dnes +/- prac. dny"
                                                       : od + " dnes +/- dny";
      std::int64_t v = n0;
      if (!AskInteger(title, p, -big, big, v)) return false;
      if (base == "CurrentDate") FilterEnterCurrentDate(C, v);
      else if (base == "CurrentTime") FilterEnterCurrentTime(C, v);
      else FilterEnterCurrentDay(C, v);
      return true;
    }
    if (base == "CurrentDateTime") {
      std::int64_t days = n0 / 24, hours = n0 % 24;
      if (!AskDaysHours(title, od + " teď +/- ", days, hours)) return false;
      FilterEnterCurrentDateTime(C, days, hours);
      return true;
    }
    return true;
  }

  // Selections of other parts of the program come through the hook the program installs.
  auto select = [&]() -> bool {
    if (const TFilterSelectHook& own = FilterSelectTypeHookSlot(wt)) {
      const int r = own(this, Field.Wizard, ft, C);
      if (r >= 0) return r == 1;
    }
    if (const TFilterSelectHook& hook = FilterSelectHookSlot()) {
      const int r = hook(this, Field.Wizard, ft, C);
      if (r >= 0) return r == 1;
    }
    const std::string layer = WizardLayerCaption(wt);
    MessageWarning(layer.empty() ? std::string("Výběr hodnoty není k dispozici.")
                                 : "Mapová vrstva " + layer + " není povolena!");
    return false;
  };

  switch (wt) {
    case wtUnchanged:
      switch (ft) {
        case jivByte: return integer(0, 255);
        case jivWord16: return integer(0, 65535);
        case jivWord32: return integer(0, 2147483647);
        case jivInt8: return integer(-128, 127);
        case jivInt16: return integer(-32768, 32767);
        case jivInt32: return integer(-2147483647 - 1, 2147483647);
        case jivInt64: return integer(std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
        case jivSingle: return real(3.4028234663852886e38, 6);
        case jivDouble: case jivExtended: return real(1.7976931348623157e308, 6);
        case jivUniChar: case jivAnsiChar: return text(1);
        case jivUniString: case jivAnsiString: return text(0);
        case jivUniText: case jivAnsiText:
          return C.Filter.find("%VDS%") == std::string::npos ? true : text(0);
        default: return true;
      }
    case wtStreetName: return text(0);
    case wtCrossing1: case wtCrossing2: case wtJunction1: case wtJunction2: {
      const std::string head = C.Text.substr(0, std::min<std::size_t>(2, C.Text.size()));
      if (const TFilterSelectHook& own = FilterSelectTypeHookSlot(wt)) {
        const int r = own(this, Field.Wizard, ft, C);
        if (r == 1) C.Text = head + C.Text;
        if (r >= 0) return r == 1;
      }
      if (!integer(-2147483647 - 1, 2147483647)) return false;
      C.Text = head + C.Value;
      return true;
    }
    case wtGrfNumber: return integer(0, 2147483647);
    case wtGrfSpecif:
      // The application's GrfSpecif mode 1 offers the numeric set, mode 2 one equality with its own picker.
      if (Field.Conditions.size() > 1) return integer(0, 2147483647);
      return select();
    case wtCurrency: return real(1.7976931348623157e308, 2);
    case wtCompany:
      if (C.Filter == "%FDS%=%VDS%") {  // "undefined"
        C.Value = "0";
        return true;
      }
      return select();
    case wtWard: case wtStreet: case wtStreetNumber: case wtRoad: case wtCadaster: case wtDistrict: case wtSector:
    case wtLgtCodeFile: case wtRegion: case wtTownship: case wtVillage: case wtCreationUser: case wtUpdateUser:
    case wtUser: case wtSpecial: case wtIskn:
      return select();
    default:
      return true;
  }
}

bool TFilterWizardDlg::AskInteger(const std::string& Title, const std::string& Prompt, std::int64_t Min,
                                  std::int64_t Max, std::int64_t& Value) {
  if (Min >= std::numeric_limits<int>::min() && Max <= std::numeric_limits<int>::max()) {
    bool ok = false;
    const int v = InputInt(this, WizardQ(Title), WizardQ(Prompt), static_cast<int>(Value),
                                       static_cast<int>(Min), static_cast<int>(Max), 1, &ok);
    if (ok) Value = v;
    return ok;
  }
  // Wider than the spin box: a text that must read as a whole number within the bounds.
  for (std::string text = std::to_string(Value);;) {
    if (!AskText(Title, Prompt, 0, text)) return false;
    try {
      std::size_t used = 0;
      const long long v = std::stoll(text, &used);
      if (used == text.size() && v >= Min && v <= Max) {
        Value = v;
        return true;
      }
    } catch (...) {
    }
    MessageWarning("Zadejte celé číslo.");
  }
}

bool TFilterWizardDlg::AskFloat(const std::string& Title, const std::string& Prompt, double Min, double Max,
                                int Decimals, double& Value) {
  bool ok = false;
  const double v = InputDouble(this, WizardQ(Title), WizardQ(Prompt), Value, Min, Max, Decimals, &ok);
  if (ok) Value = v;
  return ok;
}

bool TFilterWizardDlg::AskText(const std::string& Title, const std::string& Prompt, int MaxLength,
                               std::string& Value) {
  for (;;) {
    bool ok = false;
    const QString v =
        InputText(this, WizardQ(Title), WizardQ(Prompt), QLineEdit::Normal, WizardQ(Value), &ok);
    if (!ok) return false;
    Value = v.toStdString();
    if (Value.empty()) {
      MessageWarning("Hodnota musí být zadána.");
      continue;
    }
    if (MaxLength > 0 && v.size() > MaxLength) {
      MessageWarning("Hodnota je příliš dlouhá.");
      continue;
    }
    return true;
  }
}

bool TFilterWizardDlg::AskDateTime(const std::string& Title, const std::string& Prompt, int Kind,
                                   TDateTime& Value) {
  QDialog dlg(this);
  dlg.setObjectName("DateTimeEntry");
  dlg.setWindowTitle(WizardQ(Title));
  auto* form = new QFormLayout(&dlg);
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
  DecodeDateTime(Value, y, mo, d, h, mi, sec, ms);
  auto* date = new QDateEdit(QDate(y, mo, d), &dlg);
  date->setObjectName("DateEdit");
  date->setCalendarPopup(true);
  auto* time = new QTimeEdit(QTime(h, mi, sec), &dlg);
  time->setObjectName("TimeEdit");
  time->setDisplayFormat("HH:mm:ss");
  if (Kind != 1) form->addRow(WizardQ(Prompt), date);
  if (Kind != 0) form->addRow(Kind == 1 ? WizardQ(Prompt) : QString(), time);
  if (Kind == 0) time->hide();
  if (Kind == 1) date->hide();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  if (dlg.exec() != QDialog::Accepted) return false;
  const QDate cd = date->date();
  const QTime ct = time->time();
  const TDateTime day = Kind == 1 ? 0 : EncodeDate(cd.year(), cd.month(), cd.day());
  const TDateTime clock = Kind == 0 ? 0 : EncodeTime(ct.hour(), ct.minute(), ct.second(), 0);
  Value = day + clock;
  return true;
}

bool TFilterWizardDlg::AskDaysHours(const std::string& Title, const std::string& Prompt, std::int64_t& Days,
                                    std::int64_t& Hours) {
  QDialog dlg(this);
  dlg.setObjectName("DaysHoursEntry");
  dlg.setWindowTitle(WizardQ(Title));
  auto* form = new QFormLayout(&dlg);
  auto* days = new QSpinBox(&dlg);
  days->setObjectName("Days");
  days->setRange(-1000, 1000);
  days->setSuffix(WizardQ(" dny"));
  days->setValue(static_cast<int>(std::clamp<std::int64_t>(Days, -1000, 1000)));
  auto* hours = new QSpinBox(&dlg);
  hours->setObjectName("Hours");
  hours->setRange(-23, 23);
  hours->setSuffix(WizardQ(" hodiny"));
  hours->setValue(static_cast<int>(std::clamp<std::int64_t>(Hours, -23, 23)));
  form->addRow(WizardQ(Prompt), days);
  form->addRow(QString(), hours);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  if (dlg.exec() != QDialog::Accepted) return false;
  Days = days->value();
  Hours = hours->value();
  return true;
}

}  // namespace korvi
