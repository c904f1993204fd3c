#include "economics/F_WCEPriceBrw.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/R_BrwKit.h"
#include "ui/R_Msg.h"

namespace korvi {

TWCEPriceBrw::TWCEPriceBrw(QWidget* Owner) : TBrowserDlg(Owner) { setObjectName("WCEPriceBrw"); }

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
  if (!S) return;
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
  QDialog d(MainForm());
  d.setObjectName("WCEPriceMultiVyber");
  d.setWindowTitle(QString::fromStdString(WCEType == WCETypeCapital ? "Výběr cen kapitálových událostí"
                                                                     : "Výběr cen provozních událostí"));
  auto* v = new QVBoxLayout(&d);
  auto* list = new QListWidget(&d);
  list->setObjectName("Ceny");
  for (const TMultiVyberItem& i : items) {
    auto* item = new QListWidgetItem(QString::fromStdString(i.Text), list);
    item->setData(Qt::UserRole, QString::fromStdString(i.Key));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Sele.count(i.Key) ? Qt::Checked : Qt::Unchecked);
  }
  list->setMinimumWidth(std::max(360, list->sizeHintForColumn(0) + 40));
  v->addWidget(list);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
  QObject::connect(box, &QDialogButtonBox::accepted, &d, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  v->addWidget(box);
  if (d.exec() != QDialog::Accepted) return false;
  Sele.clear();
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->checkState() == Qt::Checked)
      Sele.insert(list->item(i)->data(Qt::UserRole).toString().toStdString());
  return true;
}

bool TWCEPriceBrw::Find(std::uint8_t WCEType, const TWCE_IdPriceRec& IdPrice, TWCEPriceRec& Rec, bool WithBlobs) {
  TJivError error;
  const Ref<IWCEPriceFile> prices = TWCEPriceFile::Open(BrwReadOptions(), error);
  if (!prices) return false;
  const bool found = prices->ReadRec(WCEType, IdPrice, Rec, WithBlobs);
  prices->Close();
  return found;
}

}  // namespace korvi
