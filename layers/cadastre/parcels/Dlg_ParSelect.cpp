#include "layers/cadastre/parcels/Dlg_ParSelect.h"

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "config/Ed_InputEdit.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "rtl/Locale.h"
#include "rtl/SysUtils.h"
#include "ui/I_MapInterface.h"
#include "ui/R_Cursor.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }
QString Q(const char* S) { return QString::fromUtf8(S); }

const char* const SeleLoadSection = "Forms\\TfrmSeleLoadPlot";

}  // namespace

// --- the search by number ---------------------------------------------------------------------------

TfrmFindParNumber::TfrmFindParNumber(QWidget* Owner, Ref<TLayerPar> Layer) : TxForm(Owner), FLayer(std::move(Layer)) {
  setObjectName("frmFindParNumber");
  setWindowTitle(Q("Vyhledat parcelu podle čísla"));
  auto* lay = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(Q("Katastrální území:"), this), 0, 0);
  FCadEdi = new QComboBox(this);
  FCadEdi->setObjectName("CadEdi");
  FCadEdi->setMinimumWidth(220);
  grid->addWidget(FCadEdi, 0, 1);
  grid->addWidget(new QLabel(Q("Parcelní číslo:"), this), 1, 0);
  FNumberEdi = new QLineEdit(this);
  FNumberEdi->setObjectName("NumberEdi");
  FNumberEdi->setPlaceholderText(Q("kmen/poddělení/díl"));
  grid->addWidget(FNumberEdi, 1, 1);
  lay->addLayout(grid);
  auto* kind = new QGroupBox(Q("Druh číslování"), this);
  auto* kindLay = new QHBoxLayout(kind);
  FPozemkovaRad = new QRadioButton(Q("pozemková parcela"), kind);
  FPozemkovaRad->setObjectName("PozemkovaRad");
  FStavebniRad = new QRadioButton(Q("stavební parcela"), kind);
  FStavebniRad->setObjectName("StavebniRad");
  FPozemkovaRad->setChecked(true);
  kindLay->addWidget(FPozemkovaRad);
  kindLay->addWidget(FStavebniRad);
  // The parcel list alone knows no kind of numbering.
  kind->setEnabled(FLayer && FLayer->ExistsIsknPar());
  lay->addWidget(kind);
  FStatusLb = new QLabel(this);
  FStatusLb->setObjectName("StatusLb");
  lay->addWidget(FStatusLb);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  FFindBtn = new QPushButton(Q("Vyhledat"), this);
  FFindBtn->setObjectName("FindBtn");
  FFindBtn->setDefault(true);
  FAddBtn = new QPushButton(Q("Přidat do výběru"), this);
  FAddBtn->setObjectName("AddBtn");
  FAddBtn->setEnabled(FLayer && FLayer->ExistsIsknPar());
  auto* close = new QPushButton(Q("Zavřít"), this);
  close->setObjectName("CloseBtn");
  buttons->addWidget(FFindBtn);
  buttons->addWidget(FAddBtn);
  buttons->addWidget(close);
  lay->addLayout(buttons);
  connect(FFindBtn, &QPushButton::clicked, this, [this] { FindBtnClick(); });
  connect(FAddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
  connect(close, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  if (FLayer)
    for (const auto& [code, name] : FLayer->CadastralAreas()) FCadEdi->addItem(Q(name), code);
  if (Ref<IMapCfgStorage> st = FormStorage().Storage()) {
    const int i = FCadEdi->findData(st->ReadInteger(FormStorage().Section(), "CadNumber", 0));
    if (i >= 0) FCadEdi->setCurrentIndex(i);
  }
}

bool TfrmFindParNumber::Find(std::string& IsknId, std::int32_t& EntNumber, tPlotRec& Label, tPlotID& Plot) {
  IsknId.clear();
  EntNumber = 0;
  Label = tPlotRec();
  Plot = tPlotID();
  const std::string text = Trim(FNumberEdi->text().toStdString());
  Plot.PlotNumber = TPlotNumber::ToPlotNumber(text);
  Plot.CadNumber = FCadEdi->currentIndex() >= 0 ? FCadEdi->currentData().toInt() : 0;
  if (Plot.CadNumber == 0) {
    FStatusLb->setText(Q("Není zvoleno katastrální území."));
    return false;
  }
  // Digits in at most three pieces: a typed "12-3" or "12/x" is no number, not parcel 12.
  const bool digits = !text.empty() && text.find_first_not_of("0123456789/") == std::string::npos &&
                      std::count(text.begin(), text.end(), '/') <= 2;
  if (!digits || Plot.PlotNumber.Tribe == 0) {
    FStatusLb->setText(Q("Parcelní číslo je zadáno chybně."));
    return false;
  }
  const tDruhCislovaniPar kind = FStavebniRad->isChecked() ? dcStavebni : dcPozemkova;
  if (!FLayer || !FLayer->FindPlotNumber(Plot, kind, IsknId, EntNumber, Label)) {
    FStatusLb->setText(Q("Parcela " + FCadEdi->currentText().toStdString() + " " + Plot.PlotNumber.ToString() +
                         " nebyla nalezena."));
    return false;
  }
  if (Ref<IMapCfgStorage> st = FormStorage().Storage())
    st->WriteInteger(FormStorage().Section(), "CadNumber", Plot.CadNumber);
  return true;
}

void TfrmFindParNumber::FindBtnClick() {
  std::string id;
  std::int32_t ent = 0;
  tPlotRec label;
  tPlotID plot;
  if (!Find(id, ent, label, plot)) return;
  const std::string caption = FCadEdi->currentText().toStdString() + " " + plot.PlotNumber.ToString();
  if (FLayer->LocalizePlot(ent)) {
    FStatusLb->setText(Q("Nalezena parcela " + caption + "."));
    return;
  }
  // A parcel without its area is shown by its number.
  if (!label.PlotID.IsNull() && ParLocalizeHook()) {
    ParLocalizeHook()(FLayer->GetObject(label));
    FStatusLb->setText(Q("Nalezeno číslo parcely " + caption + "."));
    return;
  }
  FStatusLb->setText(Q("Grafický popis parcely " + caption + " nebyl nalezen."));
}

void TfrmFindParNumber::AddBtnClick() {
  std::string id;
  std::int32_t ent = 0;
  tPlotRec label;
  tPlotID plot;
  if (!Find(id, ent, label, plot)) return;
  const Ref<tSelectPlotFile> sel = FLayer->FetchSelectPlotFile();
  const std::string caption = FCadEdi->currentText().toStdString() + " " + plot.PlotNumber.ToString();
  if (sel && sel->Exists(id)) {
    FStatusLb->setText(Q("Parcela " + caption + " už je vybrána."));
    return;
  }
  if (!sel || !sel->Insert(id)) {
    const std::string why = sel ? sel->LastErr() : std::string();
    FStatusLb->setText(Q(why.empty() ? "Parcelu " + caption + " nelze vybrat (nemá grafický popis)." : why));
    return;
  }
  FLayer->DrawSelePlots();
  FStatusLb->setText(Q("Parcela " + caption + " přidána do výběru (vybráno parcel: " +
                       std::to_string(sel->Count()) + ")."));
}

void TfrmFindParNumber::Execute(const Ref<TLayerPar>& Layer) {
  if (!Layer || !(Layer->FetchExistsLstFile() || Layer->ExistsIsknPar())) return;
  if (Layer->CadastralAreas().empty()) return MessageWarning("Seznam katastrálních území není k dispozici !");
  TxForm::ExecuteInstance([&]() -> TxForm* { return new TfrmFindParNumber(MainForm(), Layer); },
                          "TfrmFindParNumber");
}

// --- stored selections ------------------------------------------------------------------------------

std::vector<TStoredSelePlot> StoredSelePlots(const std::string& Database) {
  std::vector<TStoredSelePlot> out;
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return out;
  const std::string session = jiv->DefaultSession();
  TStringList names;
  jiv->TableList(session, Database, names);
  const std::string prefix = StoredSelectPlotPrefix;
  for (int i = 0; i < names.Count(); ++i) {
    const std::string& n = names[i];
    if (n.size() <= prefix.size() || !SameText(n.substr(0, prefix.size()), prefix)) continue;
    TStoredSelePlot s;
    s.Name = n.substr(prefix.size());
    Ref<IjivTable> t;
    try {
      t = jiv->TableOpen(session, Database, n, "", SelectPlotFields, SelectPlotIndices, SelectPlotTableInfo(),
                         TjivTableOpenOptions{ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields, ooTestIndices},
                         nullptr, nullptr);
    } catch (const std::exception& e) {
      s.OpenError = e.what();
    }
    if (t) {
      s.Count = t->GetRecordCount();
      s.Created = t->GetTableInfo().Created;
      t->Close();
    } else if (s.OpenError.empty()) {
      s.OpenError = jiv->LastErrorStr();
      if (s.OpenError.empty()) s.OpenError = "Soubor nelze otevřít.";
    }
    out.push_back(s);
  }
  return out;
}

TSeleStoreResult StoreSelePlot(tSelectPlotFile& Selection, const std::string& Database, const std::string& Name,
                               const std::function<bool()>& Overwrite, std::string& Error) {
  Error.clear();
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return TSeleStoreResult::Failed;
  const std::string session = jiv->DefaultSession();
  const std::string table = StoredSelectPlotPrefix + Name;
  // The name becomes a table name of statements: one the database refuses, or one with a quote,
  // is no name.
  Ref<IjivSession> s = jiv->Session(session);
  if (!s) s = jiv->SessionOpen(session);
  if (Name.empty() || Name.find('"') != std::string::npos || !s || !s->ValidTableName(table))
    return TSeleStoreResult::BadName;
  if (jiv->TableExists(session, Database, table)) {
    Ref<IjivTable> old;
    try {
      old = jiv->TableOpen(session, Database, table, "");
    } catch (...) {
      old = nullptr;
    }
    const bool selection = old && old->GetTableInfo().FileType == ftSelect;
    if (old) old->Close();
    old = nullptr;
    if (!selection) return TSeleStoreResult::NameUsed;
    if (Overwrite && !Overwrite()) return TSeleStoreResult::Kept;
    if (!jiv->TableDelete(session, Database, table)) {
      Error = jiv->LastErrorStr();
      return TSeleStoreResult::Failed;
    }
  }
  const std::string current = Selection.GetTableName();
  bool ok = false;
  if (!current.empty() && current.front() == '<' && current.back() == '>') {
    const Ref<IAsc> asc = TablesASC();
    ok = jiv->TableCopy(Selection.GetFile(), session, Database, table, "", asc ? asc->AppOwner() : 0,
                        asc ? asc->AppName() : std::string(), false, nullptr, nullptr) == lrOK;
  } else if (!current.empty()) {
    ok = jiv->TableDuplicate(session, Database, current, table, "", "");
  }
  if (!ok) {
    Error = jiv->LastErrorStr();
    return TSeleStoreResult::Failed;
  }
  return TSeleStoreResult::Stored;
}

TfrmSeleLoadPlot::TfrmSeleLoadPlot(QWidget* Owner, Ref<TLayerPar> Layer) : TxForm(Owner), FLayer(std::move(Layer)) {
  setObjectName("frmSeleLoadPlot");
  setWindowTitle(Q("Nahrání uložených výběrů  parcel"));
  auto* lay = new QVBoxLayout(this);
  FTree = new QTreeWidget(this);
  FTree->setObjectName("Tree");
  FTree->setRootIsDecorated(false);
  FTree->setHeaderLabels({Q("Jméno"), Q("Počet parcel"), Q("Vytvořeno")});
  FTree->setMinimumSize(420, 180);
  lay->addWidget(FTree);
  auto* ops = new QGroupBox(Q("Nahraný výběr"), this);
  auto* opsLay = new QVBoxLayout(ops);
  FNewRad = new QRadioButton(Q("Vytvořit nový výběr"), ops);
  FNewRad->setObjectName("NewRad");
  FDisjunctionRad = new QRadioButton(Q("Přidat k výběru"), ops);
  FDisjunctionRad->setObjectName("DisjunctionRad");
  FConjunctionRad = new QRadioButton(Q("Průnik s výběrem"), ops);
  FConjunctionRad->setObjectName("ConjunctionRad");
  FNewRad->setChecked(true);
  opsLay->addWidget(FNewRad);
  opsLay->addWidget(FDisjunctionRad);
  opsLay->addWidget(FConjunctionRad);
  lay->addWidget(ops);
  auto* buttons = new QHBoxLayout;
  FDeleteBtn = new QPushButton(Q("Odstranit"), this);
  FDeleteBtn->setObjectName("DeleteBtn");
  buttons->addWidget(FDeleteBtn);
  buttons->addStretch(1);
  FOkBtn = new QPushButton(Q("Ok"), this);
  FOkBtn->setObjectName("OkBtn");
  FOkBtn->setDefault(true);
  auto* cancel = new QPushButton(Q("Návrat"), this);
  cancel->setObjectName("CancelBtn");
  buttons->addWidget(FOkBtn);
  buttons->addWidget(cancel);
  lay->addLayout(buttons);
  connect(FOkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(FDeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
  connect(cancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(FTree, &QTreeWidget::itemDoubleClicked, this, [this] { OkBtnClick(); });
  connect(FTree, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });
  // Adding and intersecting need a selection.
  const Ref<tSelectPlotFile> sel = FLayer ? FLayer->FetchSelectPlotFile() : nullptr;
  const bool any = sel && sel->Count() > 0;
  FConjunctionRad->setEnabled(any);
  FDisjunctionRad->setEnabled(any);
  FillTree();
  if (Ref<IMapCfgStorage> st = FormStorage().Storage()) {
    const std::string sec = FormStorage().Section();
    for (int c = 0; c < 3; ++c) {
      const int w = st->ReadInteger(sec, "Column" + std::to_string(c), 0);
      if (w > 0) FTree->setColumnWidth(c, w);
    }
  }
}

void TfrmSeleLoadPlot::hideEvent(QHideEvent* Event) {
  if (Ref<IMapCfgStorage> st = FormStorage().Storage())
    for (int c = 0; c < 3; ++c)
      st->WriteInteger(FormStorage().Section(), "Column" + std::to_string(c), FTree->columnWidth(c));
  TxForm::hideEvent(Event);
}

void TfrmSeleLoadPlot::FillTree() {
  FTree->clear();
  const std::string db = FLayer ? FLayer->DatabaseName() : std::string();
  for (const TStoredSelePlot& s : StoredSelePlots(db)) {
    auto* item = new QTreeWidgetItem(FTree);
    item->setText(0, Q(s.Name));
    if (s.OpenError.empty()) {
      item->setText(1, QString::number(s.Count));
      item->setText(2, Q(FormatDateTime("dd.mm.yyyy h:nn:ss", s.Created)));
    } else {
      item->setText(2, Q(s.OpenError));
    }
  }
  FTree->resizeColumnToContents(0);
  if (FTree->topLevelItemCount() > 0) {
    FTree->setCurrentItem(FTree->topLevelItem(0));
    FTree->topLevelItem(0)->setSelected(true);
  }
  UpdateButtons();
}

void TfrmSeleLoadPlot::UpdateButtons() {
  const bool row = FTree->currentItem() != nullptr;
  FOkBtn->setEnabled(row);
  FDeleteBtn->setEnabled(row);
}

void TfrmSeleLoadPlot::OkBtnClick() {
  QTreeWidgetItem* item = FTree->currentItem();
  const Ref<tSelectPlotFile> sel = FLayer ? FLayer->FetchSelectPlotFile() : nullptr;
  if (!item || !sel) return;
  const std::string table = StoredSelectPlotPrefix + item->text(0).toStdString();
  SetScreenCursorValue(crSQLWait);
  std::vector<std::int32_t> removed;
  bool ok;
  if (FNewRad->isChecked()) ok = sel->Assign(table);
  else if (FDisjunctionRad->isChecked()) ok = sel->Integration(table);
  else ok = sel->Intersection(table, removed);
  SetScreenCursorValue(crDefault);
  if (!ok) {
    MessageError("Chyba při vytváření výběru (%s) !", {sel->LastErr()});
    return;
  }
  const int count = sel->Count();
  if (count > 0) {
    MessageInfo("Počet parcel nového výběru: %d.", {count});
  } else {
    MessageWarning("Nový výběr neobsahuje parcely !");
  }
  // An intersection only takes parcels away; the other two are drawn once the dialog is gone.
  FDrawAfter = true;
  SetModalResult(mrOk);
}

void TfrmSeleLoadPlot::DeleteBtnClick() {
  QTreeWidgetItem* item = FTree->currentItem();
  if (!item) return;
  const std::string name = item->text(0).toStdString();
  if (!MessageQuestion("Odstranit výběr " + name + "?")) return;
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv || !jiv->TableDelete(jiv->DefaultSession(), FLayer->DatabaseName(), StoredSelectPlotPrefix + name)) {
    MessageError("Zapamatovaný výběr " + name + " nejde smazat!");
    return;
  }
  delete item;
  if (FTree->topLevelItemCount() > 0) {
    FTree->setCurrentItem(FTree->topLevelItem(0));
    FTree->topLevelItem(0)->setSelected(true);
  }
  UpdateButtons();
}

void TfrmSeleLoadPlot::Execute(const Ref<TLayerPar>& Layer) {
  if (!Layer || !Layer->ExistsIsknPar()) return;
  bool draw = false;
  TxForm::ExecuteInstance(
      [&]() -> TxForm* {
        auto* f = new TfrmSeleLoadPlot(MainForm(), Layer);
        QObject::connect(f, &QDialog::finished, [f, &draw] { draw = f->DrawAfter(); });
        return f;
      },
      "TfrmSeleLoadPlot");
  if (draw) Layer->DrawSelePlots();
}

void TfrmSeleLoadPlot::Save(const Ref<TLayerPar>& Layer) {
  const Ref<tSelectPlotFile> sel = Layer ? Layer->FetchSelectPlotFile() : nullptr;
  if (!sel || sel->Count() == 0) return;
  const Ref<IMapCfgStorage> st = MapCfgDyn();
  std::string name = st ? st->ReadString(SeleLoadSection, "SelectSaveName", "") : std::string();
  // Wide enough for the whole title of the box.
  if (!TInputEditDlg::Execute("Uložit výběr pod jménem", "Jméno", 220, name, 100, ipFocused)) return;
  name = Trim(name);
  if (st) st->WriteString(SeleLoadSection, "SelectSaveName", name);
  std::string error;
  switch (StoreSelePlot(*sel, Layer->DatabaseName(), name,
                        [] { return MapMsgConfirm("Uložení výběru", "Přepsat uložený výběr?", false); }, error)) {
    case TSeleStoreResult::BadName:
      MessageWarning("Název souboru obsahuje nepovolené znaky!");
      break;
    case TSeleStoreResult::NameUsed:
      MessageWarning("Jméno souboru " + name + " je již použito!");
      break;
    case TSeleStoreResult::Failed:
      MessageError("Výběr parcel nelze uložit (%s) !", {error});
      break;
    case TSeleStoreResult::Kept:
    case TSeleStoreResult::Stored:
      break;
  }
}

}  // namespace korvi
