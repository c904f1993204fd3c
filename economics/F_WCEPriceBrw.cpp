#include "economics/F_WCEPriceBrw.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/R_BrwKit.h"
#include "economics/F_WCEPriceDlg.h"
#include "ui/R_Msg.h"

namespace korvi {

TWCEPriceBrw::TWCEPriceBrw(QWidget* Owner) : TBrowserDlg(Owner) {
  setObjectName("WCEPriceBrw");
  QToolBar* bar = Toolbar();
  bar->addSeparator();
  auto add = [&](const char* Name, const char* Hint, void (TWCEPriceBrw::*Click)()) {
    return WCEBrwButton(bar, Name, Hint, [this, Click] { (this->*Click)(); });
  };
  FShowBtn = add("ShowBtn", "Prohlížení záznamu", &TWCEPriceBrw::ShowBtnClick);
  FInsertBtn = add("InsertBtn", "Nový záznam", &TWCEPriceBrw::InsertBtnClick);
  // Insert adds a record, as in the other lists.
  FInsertBtn->setShortcut(QKeySequence(Qt::Key_Insert));
  FInsertBtn->setShortcutContext(Qt::WindowShortcut);
  FEditBtn = add("EditBtn", "Editace záznamu", &TWCEPriceBrw::EditBtnClick);
  FDeleteBtn = add("DeleteBtn", "Vymazání záznamu", &TWCEPriceBrw::DeleteBtnClick);
  FDeleteBtn->setShortcut(QKeySequence(Qt::Key_Delete));
  FDeleteBtn->setShortcutContext(Qt::WindowShortcut);
  connect(Grid(), &QAbstractItemView::doubleClicked, this, [this] {
    if (FSelectMode) {
      OkBtnClick();
      return;
    }
    if (FEdit)
      EditBtnClick();
    else
      ShowBtnClick();
  });
}

TWizardFields TWCEPriceBrw::ManageWizards() {
  TWizardFields w = Wizards();
  auto field = [&](const char* Name) -> TWizardField& { return BrwColumn(w, Name); };
  field("Id").Visible = wvShow;
  field("Id").Width = 150;
  field("Id").ReadOnly = true;
  field("Id").LinkIndex = "IdPrice";
  field("Type").Visible = wvShow;
  field("Type").Agregation = agCase;
  field("Firm").Visible = wvShow;
  field("Firm").LinkIndex = "Firm";
  field("Level").DefaultIndex = false;
  field("Id").DefaultIndex = true;
  return w;
}

void TWCEPriceBrw::RunExecute(bool Edit) {
  if (!WCEHasRight(WCERightView)) {
    MessageInfo(WCENoViewRightText);
    return;
  }
  TJivError error;
  FDb = TWCEPriceFile::Open(TjivTableOpenOptions{ooCanCreate, ooCanRestructure, ooTestVersion, ooTestRecordSize}, error);
  if (!FDb) {
    MessageJivOpenError("databáze cen PKU", WCEGrfDatabase(), WCEPriceTableName, JivErrorText(error));
    return;
  }
  FManage = true;
  // A synchronised price list is changed only with the server's consent; a refusal is not shown.
  std::string message;
  FEdit = Edit && WCESyncEditable(FDb->FetchDatabaseName(), FDb->FetchTableName(), message);
  FDb->OpenFirm();
  const Ref<IjivDataSource> list = FDb->FetchDataSource()->Duplicate();
  list->SetActiveIndex("IdPrice");
  InternalExecute(list, ManageWizards(), "WCEPrice", "", "Seznam cen pro provozní a kapitálové události");
}

void TWCEPriceBrw::Execute(bool Edit) {
  TWCEPriceBrw dlg(MainForm());
  dlg.setWindowTitle(QString::fromUtf8("Seznam cen pro provozní a kapitálové události"));
  dlg.RunExecute(Edit);
}

void TWCEPriceBrw::Warning(const std::string& Text) { MessageWarning(Text); }
void TWCEPriceBrw::Error(const std::string& Text) { MessageError(Text); }
bool TWCEPriceBrw::Question(const std::string& Text) { return MessageQuestion(Text); }
bool TWCEPriceBrw::RecordDialog(TWCEPriceRec& Rec, TWCEMaskActionType Action) {
  return TWCEPriceDlg::Execute(Rec, Action);
}

void TWCEPriceBrw::UpdateActions() {
  TBrowserDlg::UpdateActions();
  if (!FShowBtn) return;
  const bool selected = Grid()->IsSelected();
  for (QAction* a : {FInsertBtn, FEditBtn, FDeleteBtn}) a->setVisible(!FSelectMode);
  FShowBtn->setEnabled(selected);
  FInsertBtn->setEnabled(FEdit);
  FEditBtn->setEnabled(FEdit && selected);
  FDeleteBtn->setEnabled(FEdit && selected && WCEHasRight(WCERightDelete));
}

bool TWCEPriceBrw::ReadSelected(TWCEPriceRec& Rec) {
  if (!FDataSource || !FDb) return false;
  TBrwRecBuf buf(FDataSource);
  if (!Grid()->GetSelected(buf.Data.data())) return false;
  const auto value = [&](const char* Name) { return FDataSource->GetTrueValue(buf.Data.data(), Name); };
  const TWCE_IdPriceRec id{value("Firm").AsInteger(), static_cast<std::uint16_t>(value("Level").AsInteger()),
                           value("Operation").AsInteger(), value("Linkage").AsBoolean(),
                           value("NameCodebook").AsString(), value("Value").AsInteger()};
  return FDb->ReadRec(static_cast<std::uint8_t>(value("Type").AsInteger()), id, Rec, true);
}

void TWCEPriceBrw::Reread(const TWCEPriceRec& Rec) {
  TBrwRecBuf buf(FDataSource);
  FDataSource->SetValue(buf.Data.data(), "Type", TjivValue(static_cast<std::int32_t>(Rec.WCEType)));
  FDataSource->SetValue(buf.Data.data(), "Firm", TjivValue(Rec.IdPrice.Firm));
  FDataSource->SetValue(buf.Data.data(), "Level", TjivValue(static_cast<std::int32_t>(Rec.IdPrice.Level)));
  FDataSource->SetValue(buf.Data.data(), "Operation", TjivValue(Rec.IdPrice.Operation));
  FDataSource->SetValue(buf.Data.data(), "Linkage", TjivValue(Rec.IdPrice.Linkage));
  FDataSource->SetValue(buf.Data.data(), "NameCodebook", TjivValue(Rec.IdPrice.NameCodebook));
  FDataSource->SetValue(buf.Data.data(), "Value", TjivValue(Rec.IdPrice.Value));
  Grid()->RereadFromRecord(buf.Data.data());
  UpdateActions();
  RestartRecordCounter();
}

void TWCEPriceBrw::ShowBtnClick() {
  TWCEPriceRec rec;
  if (ReadSelected(rec)) RecordDialog(rec, wcematShow);
}

void TWCEPriceBrw::InsertBtnClick() {
  if (!FEdit) return;
  TWCEPriceRec rec;
  if (!RecordDialog(rec, wcematCreate)) return;
  if (FDb->ExistIdPrice(rec.WCEType, rec.IdPrice)) {
    Error("Záznam s požadovaným identifikátorem již existuje!");
    return;
  }
  if (!FDb->AddRec(rec)) {
    Error("Záznam se nepodařilo zapsat!");
    return;
  }
  Reread(rec);
}

void TWCEPriceBrw::EditBtnClick() {
  if (!FEdit) return;
  TWCEPriceRec rec;
  if (!ReadSelected(rec)) return;
  const TWCEPriceRec old = rec;
  const std::string key = WCEPriceKeyText(rec.WCEType, rec.IdPrice);
  const TGrfIdt lock = TGrfIdt::Make(0, 0, 0, static_cast<std::int32_t>(WCEPriceKeyHash(rec.WCEType, rec.IdPrice)));
  WCEUnderLock(
      FDb->FetchDatabaseName(), FDb->FetchTableName(), lock, "Záznam ceny PKU " + key,
      [this](const std::string& M) { Warning(M); }, [this](const std::string& M) { Error(M); },
      [&] {
        if (!RecordDialog(rec, wcematEdit)) return;
        const bool moved = rec.WCEType != old.WCEType || !(rec.IdPrice == old.IdPrice);
        bool ok = false;
        if (moved) {
          // The old row goes and the new one comes in one step and one transaction.
          const Ref<IArchiveMgr> archive = TablesArchive();
          if (archive) archive->MemoryBegin("editace v databázi cen PKU", FDb->FetchDatabaseName());
          ok = FDb->ReplaceRec(old, rec);
          if (archive) archive->MemoryEnd();
        } else {
          ok = FDb->WriteRec(rec, true, true);
        }
        if (!ok) {
          Error("Záznam se nepodařilo zapsat!");
          return;
        }
        Reread(rec);
      });
}

void TWCEPriceBrw::DeleteBtnClick() {
  if (!FEdit || !WCEHasRight(WCERightDelete)) return;
  TWCEPriceRec rec;
  if (!ReadSelected(rec)) return;
  const std::string key = WCEPriceKeyText(rec.WCEType, rec.IdPrice);
  if (!Question("Vymazat záznam ceny PKU " + key + "?")) return;
  std::string message;
  const TGrfIdt lock = TGrfIdt::Make(0, 0, 0, static_cast<std::int32_t>(WCEPriceKeyHash(rec.WCEType, rec.IdPrice)));
  if (!WCEUnlocked(FDb->FetchDatabaseName(), FDb->FetchTableName(), lock, message)) {
    Warning("Záznam ceny PKU " + key + " " + message);
    return;
  }
  if (!FDb->DeleteRec(rec)) {
    Error("Záznam se nepodařilo vymazat!");
    return;
  }
  Reread(rec);
}

void TWCEPriceBrw::View(std::uint8_t WCEType, const TWCE_IdPriceRec& IdPrice) {
  TWCEPriceRec rec;
  if (Find(WCEType, IdPrice, rec, true)) TWCEPriceDlg::Execute(rec, wcematShow);
}

TWCEPriceBrw::~TWCEPriceBrw() {
  if (FDb) FDb->Close();
}

TWizardFields TWCEPriceBrw::Wizards() {
  TWizardFields w =
      BrwWizardFields(WCEPriceFields, {"NameFirm", "Level", "NameLevel", "Operation", "NameCodebook", "Value", "PriceUM1"});
  auto field = [&](const char* Name) -> TWizardField& { return BrwColumn(w, Name); };
  // The list runs in the order of its firm and level; the type and firm it is limited to are no
  // columns of a choice.
  field("Level").LinkIndex = "FirmLv";
  field("Level").DefaultIndex = true;
  field("Level").DataType = wtGrfLevel;
  field("Id").Visible = wvNever;
  field("Type").Visible = wvNever;
  field("Select").Visible = wvNever;
  for (const char* n : {"NameLevel", "Operation", "NameFirm", "NameCodebook"}) {
    field(n).Width = 150;
    field(n).Alignment = waLeftJustify;
  }
  for (const char* n : {"PriceUM1", "PriceUM2", "PriceUM3"}) field(n).Agregation = agSum;
  field("DAT_ZAL").DataType = wtCreationTime;
  field("DAT_ZMENA").DataType = wtUpdateTime;
  field("UZIV_ZAL").DataType = wtCreationUser;
  field("UZIV_ZMENA").DataType = wtUpdateUser;
  for (const char* n : {"DAT_ZAL", "UZIV_ZAL", "DAT_ZMENA", "UZIV_ZMENA"}) field(n).ReadOnly = true;
  return w;
}

void TWCEPriceBrw::RangeApply(const Ref<IjivDataSource>& S) {
  // The managing list shows every price.
  if (!S || FManage) return;
  if (S->GetActiveIndex() != "FirmLv") S->SetActiveIndex("FirmLv");
  S->RangeClear();
  TjivValues key{TjivValue(static_cast<std::int64_t>(FWCEType))};
  if (FFirm != 0) {
    key.push_back(TjivValue(static_cast<std::int64_t>(FFirm)));
    if (FLevel != 0) key.push_back(TjivValue(static_cast<std::int64_t>(FLevel)));
  }
  S->RangeApplyF(key, key);
}

bool TWCEPriceBrw::RunVyber(std::uint8_t WCEType, std::int32_t Firm, std::uint16_t Level, TWCE_IdPriceRec& IdPrice,
                            TWCE_SpecifPriceRec& SpecifPrice) {
  FWCEType = WCEType;
  FFirm = Firm;
  FLevel = Level;
  TJivError error;
  TjivTableOpenOptions options = BrwReadOptions();
  options.Include(ooCanCreate);
  options.Include(ooCanRestructure);
  FDb = TWCEPriceFile::Open(options, error);
  if (!FDb) {
    MessageJivOpenError("databáze cen PKU", "", WCEPriceTableName, JivErrorText(error));
    return false;
  }
  FDb->OpenFirm();
  const Ref<IjivDataSource> list = FDb->FetchDataSource()->Duplicate();
  RangeApply(list);
  TBrwRecBuf chosen(list);
  const char* caption = WCEType == WCETypeCapital ? "Volba ceny kapitálové události" : "Volba ceny provozní události";
  if (!InternalSelect(list, Wizards(), "VWCEPrice", "", caption, chosen.Data.data())) return false;
  TWCE_IdPriceRec id;
  id.Firm = list->GetTrueValue(chosen.Data.data(), "Firm").AsInteger();
  id.Level = static_cast<std::uint16_t>(list->GetTrueValue(chosen.Data.data(), "Level").AsInteger());
  id.Operation = list->GetTrueValue(chosen.Data.data(), "Operation").AsInteger();
  id.Linkage = list->GetTrueValue(chosen.Data.data(), "Linkage").AsBoolean();
  id.NameCodebook = list->GetTrueValue(chosen.Data.data(), "NameCodebook").AsString();
  id.Value = list->GetTrueValue(chosen.Data.data(), "Value").AsInteger();
  TWCEPriceRec rec;
  if (!FDb->ReadRec(WCEType, id, rec, false)) return false;
  IdPrice = rec.IdPrice;
  SpecifPrice = rec.SpecifPrice;
  return true;
}

bool TWCEPriceBrw::Vyber(std::uint8_t WCEType, std::int32_t Firm, std::uint16_t Level, TWCE_IdPriceRec& IdPrice,
                         TWCE_SpecifPriceRec& SpecifPrice) {
  TWCEPriceBrw dlg(MainForm());
  return dlg.RunVyber(WCEType, Firm, Level, IdPrice, SpecifPrice);
}

std::vector<TWCEPriceBrw::TMultiVyberItem> TWCEPriceBrw::MultiVyberItems(IWCEPriceFile& Prices,
                                                                        std::uint8_t WCEType) {
  std::vector<TMultiVyberItem> items;
  Prices.OpenFirm();
  const Ref<IjivDataSource> list = Prices.FetchDataSource() ? Prices.FetchDataSource()->Duplicate() : nullptr;
  if (!list) return items;
  // The prices of the type, of every firm and level, in the order of firm and level.
  list->SetActiveIndex("FirmLv");
  const TjivValues key{TjivValue(static_cast<std::int64_t>(WCEType))};
  if (!list->RangeApplyF(key, key) || list->GetRecordCount() == 0) return items;
  std::vector<std::uint8_t> buf(list->GetRecordSize());
  list->First();
  while (list->RecordRead(buf.data(), false)) {
    const auto value = [&](const char* Name) { return list->GetTrueValue(buf.data(), Name); };
    const TWCE_IdPriceRec id{value("Firm").AsInteger(), static_cast<std::uint16_t>(value("Level").AsInteger()),
                             value("Operation").AsInteger(), value("Linkage").AsBoolean(),
                             value("NameCodebook").AsString(), value("Value").AsInteger()};
    const double first = value("PriceUM1").AsDouble();
    list->RecordNullDynFields(buf.data());
    std::string text = Prices.GetNameFirm(id.Firm);
    if (text.empty()) text = std::to_string(id.Firm);
    text += "  |  " + std::to_string(id.Level);
    const std::string level = WCELevelName(id.Level);
    if (!level.empty()) text += " " + level;
    text += "  |  operace " + std::to_string(id.Operation);
    if (id.Linkage || !id.NameCodebook.empty()) text += "  |  " + id.NameCodebook + " = " + std::to_string(id.Value);
    char price[32];
    std::snprintf(price, sizeof price, "%.2f", first);
    text += std::string("  |  ") + price + " Kč";
    items.push_back({WCEPriceKeyText(WCEType, id), text});
    if (!list->Next()) break;
  }
  list->RangeClear();
  return items;
}

bool TWCEPriceBrw::MultiVyber(std::uint8_t WCEType, std::set<std::string>& Sele) {
  TJivError error;
  const Ref<IWCEPriceFile> prices = TWCEPriceFile::Open(BrwReadOptions(), error);
  if (!prices) {
    MessageJivOpenError("databáze cen PKU", "", WCEPriceTableName, JivErrorText(error));
    return false;
  }
  const std::vector<TMultiVyberItem> items = MultiVyberItems(*prices, WCEType);
  prices->Close();
  TWCEPriceChecklist d(MainForm(), WCEType, items, Sele);
  if (d.exec() != QDialog::Accepted) return false;
  Sele = d.Chosen();
  return true;
}

TWCEPriceChecklist::TWCEPriceChecklist(QWidget* Owner, std::uint8_t WCEType,
                                       const std::vector<TWCEPriceBrw::TMultiVyberItem>& Items,
                                       const std::set<std::string>& Sele)
    : QDialog(Owner) {
  setObjectName("WCEPriceMultiVyber");
  setWindowTitle(QString::fromStdString(WCEType == WCETypeCapital ? "Výběr cen kapitálových událostí"
                                                                   : "Výběr cen provozních událostí"));
  auto* v = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  auto* filter = new QLineEdit(this);
  filter->setObjectName("Filtr");
  filter->setPlaceholderText(QString::fromStdString("Filtr"));
  filter->setClearButtonEnabled(true);
  bar->addWidget(filter, 1);
  auto* setAll = new QPushButton(QString::fromStdString("Vybrat vše"), this);
  setAll->setObjectName("SetAllBtn");
  setAll->setToolTip(QString::fromStdString("Nastavení platnosti všech záznamů pro filtr"));
  // Enter in the filter confirms the choice: it is OK's, not the first command's.
  setAll->setAutoDefault(false);
  bar->addWidget(setAll);
  auto* clearAll = new QPushButton(QString::fromStdString("Zrušit vše"), this);
  clearAll->setObjectName("ClearAllBtn");
  clearAll->setToolTip(QString::fromStdString("Zrušení platnosti všech záznamů pro filtr"));
  clearAll->setAutoDefault(false);
  bar->addWidget(clearAll);
  FCount = new QLabel(QString::fromStdString("0"), this);
  FCount->setObjectName("Pocet");
  FCount->setToolTip(QString::fromStdString("Počet záznamů vybraných pro filtr"));
  FCount->setMinimumWidth(FCount->fontMetrics().horizontalAdvance(QString::fromStdString("00000")));
  FCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  bar->addWidget(FCount);
  v->addLayout(bar);
  FList = new QListWidget(this);
  FList->setObjectName("Ceny");
  for (const TWCEPriceBrw::TMultiVyberItem& i : Items) {
    auto* item = new QListWidgetItem(QString::fromStdString(i.Text), FList);
    item->setData(Qt::UserRole, QString::fromStdString(i.Key));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Sele.count(i.Key) ? Qt::Checked : Qt::Unchecked);
  }
  FList->setMinimumWidth(std::max(420, FList->sizeHintForColumn(0) + 40));
  v->addWidget(FList);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  box->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  v->addWidget(box);
  filter->setFocus();
  connect(filter, &QLineEdit::textChanged, this, [this](const QString& Text) { SetFilter(Text); });
  connect(setAll, &QPushButton::clicked, this, [this] { SetAllForFilter(); });
  connect(clearAll, &QPushButton::clicked, this, [this] { ClearAll(); });
  connect(FList, &QListWidget::itemChanged, this, [this] { UpdateCount(); });
  UpdateCount();
}

std::set<std::string> TWCEPriceChecklist::Chosen() const {
  std::set<std::string> out;
  for (int i = 0; i < FList->count(); ++i)
    if (FList->item(i)->checkState() == Qt::Checked)
      out.insert(FList->item(i)->data(Qt::UserRole).toString().toStdString());
  return out;
}

void TWCEPriceChecklist::SetFilter(const QString& Text) {
  const QString t = Text.trimmed();
  for (int i = 0; i < FList->count(); ++i)
    FList->item(i)->setHidden(!t.isEmpty() && !FList->item(i)->text().contains(t, Qt::CaseInsensitive));
}

void TWCEPriceChecklist::SetAllForFilter() {
  for (int i = 0; i < FList->count(); ++i)
    if (!FList->item(i)->isHidden()) FList->item(i)->setCheckState(Qt::Checked);
  UpdateCount();
}

void TWCEPriceChecklist::ClearAll() {
  for (int i = 0; i < FList->count(); ++i) FList->item(i)->setCheckState(Qt::Unchecked);
  UpdateCount();
}

int TWCEPriceChecklist::Count() const {
  int n = 0;
  for (int i = 0; i < FList->count(); ++i) n += FList->item(i)->checkState() == Qt::Checked;
  return n;
}

void TWCEPriceChecklist::UpdateCount() { FCount->setText(QString::number(Count())); }

bool TWCEPriceBrw::Find(std::uint8_t WCEType, const TWCE_IdPriceRec& IdPrice, TWCEPriceRec& Rec, bool WithBlobs) {
  TJivError error;
  const Ref<IWCEPriceFile> prices = TWCEPriceFile::Open(BrwReadOptions(), error);
  if (!prices) return false;
  const bool found = prices->ReadRec(WCEType, IdPrice, Rec, WithBlobs);
  prices->Close();
  return found;
}

}  // namespace korvi
