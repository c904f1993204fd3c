#include "layers/thematic/mapbase/Dlg_DigLevels.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>
#include <map>

#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/thematic/mapbase/S_LayerDIG.h"
#include "ui/R_Msg.h"
#include "ui/T_HtmlReport.h"

namespace korvi {

namespace {

QString LvQS(const std::string& S) { return QString::fromStdString(S); }

std::string JoinNumbers(const std::vector<std::int32_t>& N) {
  std::string s;
  for (std::size_t i = 0; i < N.size(); ++i) s += (i ? ", " : "") + std::to_string(N[i]);
  return s;
}

// The input of a number and a name, as the add and edit commands ask.
bool AskDigNode(QWidget* Owner, const std::string& Title, bool WithNumber, std::int32_t& Number, std::string& Name) {
  QDialog d(Owner);
  d.setObjectName("DigNodeInput");
  d.setWindowTitle(LvQS(Title));
  auto* form = new QFormLayout(&d);
  QSpinBox* number = nullptr;
  if (WithNumber) {
    number = new QSpinBox(&d);
    number->setObjectName("Number");
    number->setRange(1, 65535);
    number->setValue(Number);
    form->addRow(LvQS("Číslo"), number);
  }
  auto* name = new QLineEdit(LvQS(Name), &d);
  name->setObjectName("Name");
  name->setMinimumWidth(200);
  form->addRow(LvQS("Název"), name);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
  buttons->button(QDialogButtonBox::Cancel)->setText(LvQS("Návrat"));
  form->addRow(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &d, [&d, name] {
    if (!name->text().trimmed().isEmpty()) d.accept();
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  name->setFocus();
  if (d.exec() != QDialog::Accepted) return false;
  if (number) Number = number->value();
  Name = name->text().trimmed().toStdString();
  return true;
}

}  // namespace

const TDigLevelsNames DigLevelsNames{"DigLevels", "Vrstvy mapového podkladu", "DigGroups",
                                     "Skupiny vrstev mapového podkladu", "Vrstvy mapového podkladu"};
const TDigLevelsNames ZuduLevelsNames{"DspLevels", "Vrstvy ZUDU", "DspGroups", "Skupiny vrstev ZUDU", "Vrstvy ZUDU"};

bool TDigLevelsDlg::ExecuteDig(TLayerDIG* Layer) {
  if (!Layer) return false;
  return ExecuteTable(ftDigCodeFile, Layer->DatabaseName(), "DigCodeFile", DigLevelsNames, Layer->Levels(), [Layer] {
    TLayerDIG::PostToAll(DigInfoMessageKind);
    Layer->OnUpdateInfo();
  });
}

bool TDigLevelsDlg::ExecuteZudu(const std::string& Database, const std::vector<std::uint16_t>& FileLevels,
                                const std::function<void()>& Reload) {
  return ExecuteTable(ftDspCodeFile, Database, "ZUDU_Code", ZuduLevelsNames, FileLevels, Reload);
}

bool TDigLevelsDlg::ExecuteTable(TjivFileType Type, const std::string& Database, const char* Table,
                                 const TDigLevelsNames& Names, const std::vector<std::uint16_t>& FileLevels,
                                 const std::function<void()>& OnOk) {
  const std::string db = Database;
  TJivError e;
  Ref<ICodeFile> codes = TCodeFile::Open(Type, db, Table, true, e);
  if (!codes) {
    MessageError("Soubor " + db + "->" + Table + " nelze otevřít - " + JivErrorText(e));
    return false;
  }
  // The code list's table itself carries the lock that keeps two editors apart.
  Ref<IjivTable> table = QueryInterface<IjivTable>(codes->FetchDataSource());
  if (!table || !table->TableLockAcquire()) {
    MessageWarning("Tabulka vrstev je právě editována jiným uživatelem!");
    return false;
  }
  struct TUnlock {
    Ref<IjivTable> T;
    Ref<ICodeFile> F;
    ~TUnlock() {
      try {
        T->TableLockRelease();
        F->Close();
      } catch (...) {
      }
    }
  } unlock{table, codes};
  TCodeFileRecs levels, groups;
  codes->ReadAll(Names.Levels, levels);
  codes->ReadAll(Names.Groups, groups);
  std::vector<TDigCode> l, g;
  for (const TCodeFileRec& r : levels) l.push_back({r.Number, r.Name});
  for (const TCodeFileRec& r : groups) g.push_back({r.Number, r.Name});
  TDigLevelsDlg dlg(MainForm(), FileLevels, Names);
  dlg.SetTree(l, g);
  if (!dlg.ShowModalEx()) return false;
  if (!dlg.WriteCodes(codes)) {
    MessageError(std::string(Names.FormCaption) + " se nepodařilo zapsat: " + codes->FetchLastErrorStr());
    return false;
  }
  if (OnOk) OnOk();
  return true;
}

TDigLevelsDlg::TDigLevelsDlg(QWidget* Owner, const std::vector<std::uint16_t>& FileLevels,
                             const TDigLevelsNames& Names)
    : TxForm(Owner), FFileLevels(FileLevels), FNames(Names) {
  setObjectName("DigLevelsDlg");
  FormStorage().SetSection("TDigLevelsDlg");
  setWindowTitle(LvQS(FNames.FormCaption));
  resize(520, 480);
  auto* layout = new QVBoxLayout(this);
  auto* tools = new QHBoxLayout();
  auto button = [this, tools](const char* Name, const char* Caption, const char* Hint, std::function<void()> Run) {
    auto* b = new QPushButton(LvQS(Caption), this);
    b->setObjectName(Name);
    b->setToolTip(LvQS(Hint));
    connect(b, &QPushButton::clicked, this, [Run] { Run(); });
    tools->addWidget(b);
    return b;
  };
  FEditBtn = button("EditBtn", "Editovat ", "Editovat název vrstvy / číslo a název skupiny vrstev", [this] { EditExecute(); });
  button("InsertLevelBtn", "Přidat vrstvu", "Přidat vrstvu", [this] { InsertExecute(dnLevel); });
  button("InsertGroupBtn", "Přidat skupinu", "Přidat skupinu vrstev", [this] { InsertExecute(dnGroup); });
  FDeleteBtn = button("DeleteBtn", "Odebrat", "Odebrat vybranou vrstvu / skupinu vrstev", [this] { DeleteExecute(); });
  button("RequiredBtn", "Podle souborů", "Upravit vrstvy podle připojených souborů", [this] { RequiredExecute(); });
  button("ReportBtn", "Seznam vrstev", "Seznam vrstev", [this] { ReportExecute(); });
  tools->addStretch(1);
  layout->addLayout(tools);
  FView = new QTreeWidget(this);
  FView->setObjectName("Tree");
  FView->setColumnCount(2);
  FView->setHeaderLabels({LvQS("Číslo"), LvQS("Název")});
  // The names carry the tree, the numbers stand before them.
  FView->setTreePosition(1);
  FView->setColumnWidth(0, 70);
  connect(FView, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateControls(); });
  connect(FView, &QTreeWidget::itemDoubleClicked, this, [this] { EditExecute(); });
  layout->addWidget(FView, 1);
  auto* bottom = new QHBoxLayout();
  FStatus = new QLabel(this);
  FStatus->setObjectName("Status");
  bottom->addWidget(FStatus, 1);
  auto* ok = new QPushButton(LvQS("OK"), this);
  ok->setObjectName("OkBtn");
  connect(ok, &QPushButton::clicked, this, [this] {
    if (CanClose()) SetModalResult(mrOk);
  });
  auto* cancel = new QPushButton(LvQS("Návrat"), this);
  cancel->setObjectName("CancelBtn");
  connect(cancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  bottom->addWidget(ok);
  bottom->addWidget(cancel);
  layout->addLayout(bottom);
  FInput = [this](const std::string& Title, bool WithNumber, std::int32_t& Number, std::string& Name) {
    return AskDigNode(this, Title, WithNumber, Number, Name);
  };
}

void TDigLevelsDlg::SetTree(const std::vector<TDigCode>& Levels, const std::vector<TDigCode>& Groups) {
  FTree.Build(Levels, Groups);
  FTree.Sort(false);
  Fill();
}

void TDigLevelsDlg::Fill() {
  const TDigLevelNode* keep = Current();
  FView->clear();
  std::function<void(const TDigLevelNode&, QTreeWidgetItem*)> add = [&](const TDigLevelNode& N, QTreeWidgetItem* Parent) {
    for (const auto& c : N.Children) {
      auto* it = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(FView);
      it->setText(1, LvQS(c->Name));
      it->setText(0, QString::number(c->Number));
      it->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
      it->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(c.get())));
      if (c->Kind == dnGroup) {
        QFont f = it->font(1);
        f.setBold(true);
        it->setFont(1, f);
      }
      add(*c, it);
    }
  };
  add(FTree.Root(), nullptr);
  FView->expandAll();
  FStatus->setText(LvQS(" Počet vrstev: " + std::to_string(FTree.LevelNodeCount())));
  Select(keep);
  UpdateControls();
}

TDigLevelNode* TDigLevelsDlg::Current() const {
  QTreeWidgetItem* it = FView ? FView->currentItem() : nullptr;
  if (!it || !it->isSelected()) return nullptr;
  return reinterpret_cast<TDigLevelNode*>(it->data(0, Qt::UserRole).value<quintptr>());
}

void TDigLevelsDlg::Select(const TDigLevelNode* Node) {
  if (!Node) return;
  std::function<QTreeWidgetItem*(QTreeWidgetItem*)> find = [&](QTreeWidgetItem* It) -> QTreeWidgetItem* {
    if (reinterpret_cast<const TDigLevelNode*>(It->data(0, Qt::UserRole).value<quintptr>()) == Node) return It;
    for (int i = 0; i < It->childCount(); ++i)
      if (QTreeWidgetItem* f = find(It->child(i))) return f;
    return nullptr;
  };
  for (int i = 0; i < FView->topLevelItemCount(); ++i)
    if (QTreeWidgetItem* f = find(FView->topLevelItem(i))) {
      FView->setCurrentItem(f);
      f->setSelected(true);
      return;
    }
}

void TDigLevelsDlg::UpdateControls() {
  const bool one = Current() != nullptr;
  FEditBtn->setEnabled(one);
  FDeleteBtn->setEnabled(one);
}

bool TDigLevelsDlg::AskNode(const std::string& Title, bool WithNumber, std::int32_t& Number, std::string& Name) {
  return FInput && FInput(Title, WithNumber, Number, Name);
}

void TDigLevelsDlg::InsertExecute(TDigNodeKind Kind) {
  std::int32_t number = FTree.LastNumber(Kind);
  std::string name;
  const std::string title = Kind == dnGroup ? "Přidat skupinu vrstev" : "Přidej vrstvu";
  for (;;) {
    if (!AskNode(title, true, number, name)) return;
    std::string error;
    if (TDigLevelNode* n = FTree.Add(Kind, number, name, Current(), error)) {
      FTree.Sort(false);
      Fill();
      Select(n);
      return;
    }
    MessageWarning(error);
  }
}

void TDigLevelsDlg::EditExecute() {
  TDigLevelNode* node = Current();
  if (!node) return;
  std::int32_t number = node->Number;
  std::string name = node->Name;
  const bool group = node->Kind == dnGroup;
  const std::string title = group ? "Změnit název skupiny" : "Změnit název vrstvy č. " + std::to_string(node->Number);
  for (;;) {
    if (!AskNode(title, group, number, name)) return;
    std::string error;
    if (FTree.Edit(node, number, name, error)) {
      FTree.Sort(false);
      Fill();
      Select(node);
      return;
    }
    MessageWarning(error);
  }
}

void TDigLevelsDlg::DeleteExecute() {
  TDigLevelNode* node = Current();
  if (!node) return;
  if (!MessageQuestion("Odebrat " + std::string(node->Kind == dnGroup ? "skupinu" : "vrstvu") + " č. " +
                       std::to_string(node->Number) + " - " + node->Name + "?"))
    return;
  FTree.Remove(node);
  Fill();
}

void TDigLevelsDlg::RequiredExecute() {
  const std::vector<std::int32_t> missing = FTree.Missing(FFileLevels);
  if (!missing.empty() && MessageQuestion("Nalezeny objekty ve vrstvách " + JoinNumbers(missing) + "<br>Přidat?"))
    FTree.AddMissing(missing);
  const std::vector<std::int32_t> spare = FTree.Spare(FFileLevels);
  if (!spare.empty() && MessageQuestion("Vrstvy " + JoinNumbers(spare) + " neobsahují objekty<br>Smazat?"))
    FTree.RemoveLevels(spare);
  if (missing.empty() && spare.empty()) MessageInfo("Vrstvy objektů v souborech a v seznamu jsou identické");
  FTree.Sort(false);
  Fill();
  FView->setFocus();
}

bool TDigLevelsDlg::CanClose() {
  if (const TDigLevelNode* twin = FTree.RepeatedName()) {
    MessageWarning(std::string(twin->Kind == dnLevel ? "Vrstva" : "Skupina") + " s názvem " + twin->Name +
                   " se opakuje!");
    Select(twin);
    FView->setFocus();
    return false;
  }
  const std::vector<std::int32_t> missing = FTree.Missing(FFileLevels);
  if (!missing.empty() &&
      !MessageQuestion("Objekty ve vrstvách " + JoinNumbers(missing) + " nebudou zobrazovány!<br>Pokračovat?"))
    return false;
  return true;
}

bool TDigLevelsDlg::WriteCodes(const Ref<ICodeFile>& Codes) {
  if (!Codes) return false;
  std::vector<TDigCode> levels, groups;
  FTree.Codes(levels, groups);
  Ref<IjivDataSource> source = Codes->FetchDataSource();
  Ref<IjivDatabase> db = source ? source->GetDatabase() : nullptr;
  if (!db) return false;
  const bool own = !db->TransactionInProgress();
  if (own && !db->TransactionStart(false)) return false;
  bool ok = true;
  try {
    ok = Codes->ClearCode(FNames.Levels) && Codes->ClearCode(FNames.Groups);
    for (const TDigCode& g : groups) ok = ok && Codes->Add(FNames.Groups, FNames.GroupsCaption, g.Number, g.Name);
    for (const TDigCode& l : levels) ok = ok && Codes->Add(FNames.Levels, FNames.LevelsCaption, l.Number, l.Name);
  } catch (...) {
    ok = false;
  }
  if (!ok) {
    if (own) db->TransactionRollback();
    Codes->ClearCache();
    return false;
  }
  return own ? db->TransactionCommit() : true;
}

void TDigLevelsDlg::ReportExecute() {
  THtmlReport report("Vrstvy mapového podkladu");
  report.Add("<h1>Vrstvy mapového podkladu</h1>");
  report.AddTreeTable(FView, nullptr);
  report.Show();
}

}  // namespace korvi
