#include "printing/C_MaskWizard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QToolButton>

#include <cmath>
#include <cstdlib>

#include "printing/R_MaskCodeList.h"
#include "printing/R_ReportOutput.h"
#include "rtl/Format.h"

namespace korvi {

namespace {

bool IsNumberType(TjivFieldType T) {
  switch (T) {
    case jivAutoInc: case jivByte: case jivWord16: case jivWord32: case jivInt8: case jivInt16: case jivInt32:
    case jivInt64: case jivSingle: case jivDouble: case jivExtended:
      return true;
    default:
      return false;
  }
}
bool IsIntegerType(TjivFieldType T) { return IsNumberType(T) && T != jivSingle && T != jivDouble && T != jivExtended; }
bool IsDateType(TjivFieldType T) { return T == jivDate || T == jivDateTime; }

const QDate DateBase(1899, 12, 30);

// A stored text of a combo's item as the field's value.
TjivValue ItemValue(TjivFieldType Type, const std::string& Key) {
  if (IsIntegerType(Type)) return TjivValue(static_cast<std::int64_t>(std::strtoll(Key.c_str(), nullptr, 10)));
  if (IsNumberType(Type)) return TjivValue(std::strtod(Key.c_str(), nullptr));
  return TjivValue(Key);
}

}  // namespace

TcrMaskWizard::TcrMaskWizard(QWidget* Parent) : QWidget(Parent) {}

void TcrMaskWizard::Clear() {
  for (QWidget* w : FWidgets) delete w;
  FWidgets.clear();
  FFields.clear();
  FCompanies.clear();
}

void TcrMaskWizard::ShowCompany(std::size_t Index) {
  auto* name = FWidgets[Index]->findChild<QLineEdit*>(QStringLiteral("CompanyName"));
  if (!name) return;
  const std::int64_t number = FCompanies[Index];
  std::string text;
  if (number != 0) {
    TjivValue v;
    // A number outside the register's range names no company.
    if (number > 0 && number <= 0xFFFFFFFFLL && FOnGetCompanyFileValue)
      v = FOnGetCompanyFileValue(FWidgets[Index], "Name", FMask.Controls[Index].CodeBook,
                                 static_cast<std::uint32_t>(number));
    // An unassigned or null value: the owner does not know the company.
    text = v.IsNull() || v.IsEmpty() ? Format("??? (%d)", static_cast<long long>(number)) : v.AsString();
  }
  name->setText(QText(text));
  name->setCursorPosition(0);
}

bool TcrMaskWizard::LoadMask(const TDbMask& Mask, const Ref<IjivDataSource>& DataSource, std::string& Error) {
  Clear();
  if (!CheckDbMask(Mask, Error)) return false;
  if (!DataSource) {
    Error = "Maska nemá zdroj dat";
    return false;
  }
  std::vector<int> fields;
  TDbMask mask = Mask;
  for (TMaskControl& c : mask.Controls) {
    // A combo's code list read by its statement.
    if (c.Kind == mckCombo && !c.Sql.empty()) {
      std::string why;
      if (!ExpandMaskCodeListSql(DataSource->GetDatabase(), c.Sql, c.Items, why)) {
        Error = Format("Pole \"%s\": %s", c.Field, why);
        return false;
      }
    }
  }
  for (const TMaskControl& c : mask.Controls) {
    if (c.Kind == mckLabel) {
      fields.push_back(-1);
      continue;
    }
    const int f = DataSource->FieldIndex(c.Field);
    if (f < 0) {
      Error = Format("Pole \"%s\" masky v tabulce není", c.Field);
      return false;
    }
    const TjivFieldType t = DataSource->GetField(f).DataType;
    const bool fits = c.Kind == mckCheck    ? t == jivBoolean
                      : c.Kind == mckNumber ? IsNumberType(t)
                      : c.Kind == mckCompany ? IsIntegerType(t)
                      : c.Kind == mckDate   ? IsDateType(t)
                                            : t != jivBlob && t != jivPicture && t != jivByteArray;
    if (!fits) {
      Error = Format("Pole \"%s\" nelze zobrazit prvkem %s", c.Field, MaskControlKey(c.Kind));
      return false;
    }
    fields.push_back(f);
  }
  FMask = mask;
  FDataSource = DataSource;
  FFields = fields;
  FCompanies.assign(FMask.Controls.size(), 0);
  setFixedSize(Mask.Width, Mask.Height);
  for (const TMaskControl& c : FMask.Controls) {
    QWidget* w = nullptr;
    switch (c.Kind) {
      case mckLabel: w = new QLabel(QText(c.Caption), this); break;
      case mckEdit: {
        auto* e = new QLineEdit(this);
        e->setReadOnly(c.ReadOnly);
        const TjivField f = DataSource->GetField(FFields[FWidgets.size()]);
        if (f.DataSize > 0) e->setMaxLength(f.DataSize);
        connect(e, &QLineEdit::textEdited, this, [this] { FModified = true; });
        w = e;
        break;
      }
      case mckNumber: {
        auto* e = new QDoubleSpinBox(this);
        e->setDecimals(c.Decimals);
        if (c.Min != 0 || c.Max != 0) e->setRange(c.Min, c.Max);
        else e->setRange(-1e12, 1e12);
        e->setReadOnly(c.ReadOnly);
        connect(e, &QDoubleSpinBox::valueChanged, this, [this] { FModified = FModified || !FShowing; });
        w = e;
        break;
      }
      case mckDate: {
        auto* e = new QDateEdit(this);
        e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        e->setReadOnly(c.ReadOnly);
        connect(e, &QDateEdit::dateChanged, this, [this] { FModified = FModified || !FShowing; });
        w = e;
        break;
      }
      case mckCheck: {
        auto* e = new QCheckBox(QText(c.Caption), this);
        e->setEnabled(!c.ReadOnly);
        connect(e, &QCheckBox::toggled, this, [this] { FModified = FModified || !FShowing; });
        w = e;
        break;
      }
      case mckCombo: {
        auto* e = new QComboBox(this);
        for (const auto& [key, text] : c.Items) e->addItem(QText(text), QText(key));
        e->setEnabled(!c.ReadOnly);
        connect(e, &QComboBox::currentIndexChanged, this, [this] { FModified = FModified || !FShowing; });
        w = e;
        break;
      }
      case mckMemo: {
        auto* e = new QPlainTextEdit(this);
        e->setReadOnly(c.ReadOnly);
        connect(e, &QPlainTextEdit::textChanged, this, [this] { FModified = FModified || !FShowing; });
        w = e;
        break;
      }
      case mckCompany: {
        auto* box = new QWidget(this);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2);
        auto* name = new QLineEdit(box);
        name->setObjectName(QStringLiteral("CompanyName"));
        name->setReadOnly(true);
        row->addWidget(name, 1);
        if (!c.ReadOnly && FOnSelectCompanyFileId) {
          auto* choose = new QToolButton(box);
          choose->setObjectName(QStringLiteral("CompanyChoose"));
          choose->setText(QStringLiteral("…"));
          choose->setToolTip(QStringLiteral("Výběr firmy z číselníku firem"));
          const std::size_t index = FWidgets.size();
          connect(choose, &QToolButton::clicked, this, [this, index] {
            const std::int64_t now = FCompanies[index];
            std::uint32_t number = now > 0 && now <= 0xFFFFFFFFLL ? static_cast<std::uint32_t>(now) : 0;
            if (!FOnSelectCompanyFileId(FWidgets[index], FMask.Controls[index].CodeBook, number)) return;
            FCompanies[index] = number;
            FModified = true;
            ShowCompany(index);
          });
          row->addWidget(choose);
        }
        w = box;
        break;
      }
    }
    w->setGeometry(c.Left, c.Top, c.Width, c.Height);
    if (!c.Caption.empty() && c.Kind != mckLabel && c.Kind != mckCheck) w->setToolTip(QText(c.Caption));
    w->show();
    FWidgets.push_back(w);
  }
  return true;
}

void TcrMaskWizard::ShowRecord(const void* Rec) {
  FShowing = true;
  for (std::size_t i = 0; i < FWidgets.size(); ++i) {
    const TMaskControl& c = FMask.Controls[i];
    const int f = FFields[i];
    if (f < 0) continue;
    const TjivValue v = FDataSource->GetValue(Rec, f);
    QWidget* w = FWidgets[i];
    switch (c.Kind) {
      case mckLabel: break;
      case mckEdit: static_cast<QLineEdit*>(w)->setText(QText(v.IsNull() ? std::string() : FDataSource->GetValueAsString(Rec, f))); break;
      case mckNumber: static_cast<QDoubleSpinBox*>(w)->setValue(v.IsNull() ? 0 : v.AsDouble()); break;
      case mckDate:
        static_cast<QDateEdit*>(w)->setDate(v.IsNull() ? DateBase : DateBase.addDays(static_cast<qint64>(std::floor(v.AsDouble()))));
        break;
      case mckCheck: static_cast<QCheckBox*>(w)->setChecked(!v.IsNull() && v.AsBoolean()); break;
      case mckCombo: {
        auto* e = static_cast<QComboBox*>(w);
        const std::string stored = v.IsNull() ? std::string() : v.AsString();
        int at = -1;
        for (std::size_t k = 0; k < c.Items.size(); ++k)
          if (c.Items[k].first == stored) at = static_cast<int>(k);
        e->setCurrentIndex(at);
        break;
      }
      case mckMemo: static_cast<QPlainTextEdit*>(w)->setPlainText(QText(v.IsNull() ? std::string() : v.AsString())); break;
      case mckCompany:
        FCompanies[i] = v.IsNull() ? 0 : v.AsInt64();
        ShowCompany(i);
        break;
    }
  }
  FShowing = false;
  FModified = false;
}

void TcrMaskWizard::StoreRecord(void* Rec) {
  for (std::size_t i = 0; i < FWidgets.size(); ++i) {
    const TMaskControl& c = FMask.Controls[i];
    const int f = FFields[i];
    if (f < 0 || c.ReadOnly) continue;
    QWidget* w = FWidgets[i];
    const TjivFieldType type = FDataSource->GetField(f).DataType;
    switch (c.Kind) {
      case mckLabel: break;
      case mckEdit: FDataSource->SetValue(Rec, f, TjivValue(static_cast<QLineEdit*>(w)->text().toStdString())); break;
      case mckNumber: {
        const double v = static_cast<QDoubleSpinBox*>(w)->value();
        FDataSource->SetValue(Rec, f, IsIntegerType(type) ? TjivValue(static_cast<std::int64_t>(std::llround(v))) : TjivValue(v));
        break;
      }
      case mckDate:
        FDataSource->SetValue(Rec, f, TjivValue::FromDate(static_cast<double>(DateBase.daysTo(static_cast<QDateEdit*>(w)->date()))));
        break;
      case mckCheck: FDataSource->SetValue(Rec, f, TjivValue(static_cast<QCheckBox*>(w)->isChecked())); break;
      case mckCombo: {
        auto* e = static_cast<QComboBox*>(w);
        if (e->currentIndex() < 0) FDataSource->RecordNullField(Rec, f);
        else FDataSource->SetValue(Rec, f, ItemValue(type, e->currentData().toString().toStdString()));
        break;
      }
      case mckMemo: FDataSource->SetValue(Rec, f, TjivValue(static_cast<QPlainTextEdit*>(w)->toPlainText().toStdString())); break;
      // No company is stored as no value, as the register reads both.
      case mckCompany:
        if (FCompanies[i] == 0) FDataSource->RecordNullField(Rec, f);
        else FDataSource->SetValue(Rec, f, TjivValue(FCompanies[i]));
        break;
    }
  }
  FModified = false;
}

}  // namespace korvi
