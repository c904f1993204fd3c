#include "selection/Fr_DbUpdateFields.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <limits>

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QScrollArea>
#include <QWidget>

#include "base/T_Common.h"
#include "config/Ed_InputEdit.h"
#include "layers/grf/S_DbFile.h"
#include "rtl/Exceptions.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "ui/I_CodeBookMgr.h"
#include "ui/R_Msg.h"
#include "ui/T_xForm.h"
#include "ui/crCodeBook.h"
#include "ui/crCodeSet.h"
#include "ui/crDateEdit.h"
#include "ui/crNumericEdit.h"
#include "ui/crSpinEdit.h"
#include "ui/crTimeEdit.h"
#include "ui/crValueState.h"

namespace korvi {

namespace {

constexpr int DbRowHeight = 24;
constexpr int DbEditorLeft = 150;
constexpr int DbDefaultEditorWidth = 160;
constexpr int DbCaptionWidth = 110;

std::string DbEditorName(const char* Prefix, std::uint16_t Level, int Field) {
  return std::string(Prefix) + "_" + std::to_string(Level) + "_" + std::to_string(Field);
}

bool DbDigitsOnly(const std::string& S) {
  if (S.empty()) return false;
  for (char c : S)
    if (c < '0' || c > '9') return false;
  return true;
}

bool DbNumericType(TjivFieldType T) { return T >= jivAutoInc && T <= jivExtended && T != jivBoolean; }

// A text of a list item or a picker as the value of a field of its storage type.
TjivValue DbValueOfText(TjivFieldType Type, const std::string& Text) {
  if (Type == jivBoolean) return TjivValue(Text == "1" || Text == "True" || Text == "true");
  if (DbNumericType(Type)) {
    if (Type >= jivSingle) {
      char* end = nullptr;
      const double d = std::strtod(Text.c_str(), &end);
      return TjivValue(d);
    }
    char* end = nullptr;
    const long long n = std::strtoll(Text.c_str(), &end, 10);
    return TjivValue(static_cast<std::int64_t>(n));
  }
  return TjivValue(Text);
}

std::string DbTextOfValue(const TjivValue& V) {
  if (V.IsEmpty() || V.IsNull() || V.IsStream()) return {};
  try {
    if (V.IsFloat()) {
      const double d = V.AsDouble();
      if (d == std::floor(d) && std::fabs(d) < 9e15) return std::to_string(static_cast<long long>(d));
    }
    return V.AsString();
  } catch (const Exception&) {
    return {};
  }
}

std::int64_t DbInt64Of(const TjivValue& V) {
  if (V.IsEmpty() || V.IsNull() || V.IsStream()) return 0;
  try {
    return V.AsInt64();
  } catch (const Exception&) {
    return 0;
  }
}

TDateTime DbDateOf(const TjivValue& V) {
  if (V.IsEmpty() || V.IsNull() || V.IsStream()) return 0;
  try {
    return V.AsDateTime();
  } catch (const Exception&) {
    return 0;
  }
}

}  // namespace

struct TDbUpdateFields::TRow {
  std::uint16_t Level = 0;
  int Field = 0;
  TWizardDataType Kind = wtUnchanged;
  TjivFieldType Type = jivUnknown;
  std::string Caption;
  TValueState* State = nullptr;
  QWidget* Editor = nullptr;
  QWidget* Time = nullptr;
  bool Resizable = false;
  // What the row writes; none for a kind without a value or a disabled editor.
  std::function<TjivValue()> Value;
  // The value of an editor whose text is not the value (pickers, code texts).
  std::int64_t Number = 0;
  // A lap's second crossing or junction (the partner field's value).
  std::int64_t Number2 = 0;
  std::string TextValue;
};

TDbUpdateNumberSpec DbUpdateNumberSpec(TjivFieldType Type) {
  switch (Type) {
    case jivByte: return {30, 0, 0, 255};
    case jivWord16: return {50, 0, 0, 65535};
    case jivWord32: return {100, 0, 0, 4294967295.0};
    case jivInt8: return {30, 0, -128, 127};
    case jivInt16: return {50, 0, -32768, 32767};
    case jivInt32: return {100, 0, -2147483648.0, 2147483647.0};
    case jivInt64:
      return {100, 0, static_cast<double>(std::numeric_limits<std::int64_t>::min()),
              static_cast<double>(std::numeric_limits<std::int64_t>::max())};
    case jivSingle: return {100, 3, -3.4028235e38, 3.4028235e38};
    case jivDouble:
    case jivExtended:
      // The extended values are kept as doubles here: the largest double bounds both.
      return {100, 3, -std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    default: return {};
  }
}

int DbUpdateTextWidth(const TjivField& Field, int PanelWidth) {
  switch (Field.DataType) {
    case jivUniChar:
    case jivAnsiChar: return 20;
    case jivUniString:
    case jivAnsiString: return Field.DataSize <= 9 ? 16 * Field.DataSize : 160;
    case jivUniText:
    case jivAnsiText: return PanelWidth - 186;
    default: return 0;
  }
}

bool DbUpdateFieldEmpty(TjivFieldType Type, const TjivValue& Value) {
  const bool none = Value.IsEmpty() || Value.IsNull();
  try {
    switch (Type) {
      case jivByte: case jivWord16: case jivWord32: case jivInt8: case jivInt16: case jivInt32: case jivInt64:
      case jivSingle: case jivDouble: case jivExtended: case jivDate: case jivTime: case jivDateTime:
        return none || Value.AsDouble() == 0;
      case jivUniChar:
      case jivAnsiChar: {
        if (none) return true;
        const std::string s = Value.AsString();
        return s.empty() || s == std::string(1, '\0');
      }
      case jivUniString: case jivAnsiString: case jivUniText: case jivAnsiText:
        return none || Value.AsString().empty();
      default: return true;
    }
  } catch (const Exception&) {
    // A value that does not convert is no filled-in value of its type.
    return true;
  }
}

std::string DbUpdateCodeText(const std::vector<std::int64_t>& Codes) { return CodesToTextSet(Codes); }

std::string DbUpdateFitCaption(const std::string& Caption, int Width,
                               const std::function<int(const std::string&)>& TextWidth) {
  QString text = QString::fromStdString(Caption);
  while (!text.isEmpty() && TextWidth(text.toStdString()) > Width) text.chop(1);
  std::string s = text.toStdString();
  if (s != Caption) s += "...";
  return s;
}

std::string DbUpdateItemText(const std::string& Value, const std::string& Caption) {
  return DbDigitsOnly(Value) ? Value + ". " + Caption : Caption;
}

std::vector<std::pair<std::string, std::string>> DbUpdateParamItems(const std::string& Params) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t from = 0;
  while (from <= Params.size()) {
    std::size_t comma = Params.find(',', from);
    if (comma == std::string::npos) comma = Params.size();
    const std::string item = Params.substr(from, comma - from);
    if (!item.empty()) {
      const std::size_t eq = item.find('=');
      if (eq == std::string::npos)
        out.emplace_back(item, item);
      else
        out.emplace_back(item.substr(0, eq), item.substr(eq + 1));
    }
    from = comma + 1;
  }
  return out;
}

TDbUpdateFields::TDbUpdateFields(TDbUpdateFieldSite Site) : FSite(std::move(Site)) {
  if (!FSite.CheckList)
    FSite.CheckList = [](const std::string& Title, std::vector<std::pair<std::string, bool>>& Items) {
      TInputEditDlg dlg(MainForm());
      std::deque<bool> checks;
      for (const auto& [text, on] : Items) {
        checks.push_back(on);
        dlg.AddCheck(text, checks.back(), 0);
      }
      if (!dlg.Execute(Title)) return false;
      for (std::size_t i = 0; i < Items.size(); ++i) Items[i].second = checks[i];
      return true;
    };
}

TDbUpdateFields::~TDbUpdateFields() = default;

TDbUpdateFields::TRow* TDbUpdateFields::Row(std::uint16_t Level, int Field) const {
  auto it = FRows.find({Level, Field});
  return it == FRows.end() ? nullptr : it->second.get();
}

TValueState* TDbUpdateFields::Indicator(std::uint16_t Level, int Field) const {
  TRow* r = Row(Level, Field);
  return r ? r->State : nullptr;
}
QWidget* TDbUpdateFields::Editor(std::uint16_t Level, int Field) const {
  TRow* r = Row(Level, Field);
  return r ? r->Editor : nullptr;
}
QWidget* TDbUpdateFields::TimeEditor(std::uint16_t Level, int Field) const {
  TRow* r = Row(Level, Field);
  return r ? r->Time : nullptr;
}
std::string TDbUpdateFields::RowCaption(std::uint16_t Level, int Field) const {
  TRow* r = Row(Level, Field);
  return r ? r->Caption : std::string();
}

void TDbUpdateFields::EditorChanged(std::uint16_t Level, int Field) {
  if (TRow* r = Row(Level, Field))
    if (r->State) r->State->SetChanged(true);
  if (OnChanged) OnChanged();
}

bool TDbUpdateFields::LevelChanged(std::uint16_t Level) const {
  for (auto it = FRows.lower_bound({Level, 0}); it != FRows.end() && it->first.first == Level; ++it)
    if (it->second->State && it->second->State->Changed()) return true;
  return false;
}

void TDbUpdateFields::Widen(int Delta) {
  PanelWidth += Delta;
  for (auto& [key, r] : FRows)
    if (r->Resizable && r->Editor) {
      r->Editor->resize(std::max(20, r->Editor->width() + Delta), r->Editor->height());
      // The rows' box follows the panel, so that its scroll range still ends at the editors.
      if (QWidget* box = r->Editor->parentWidget())
        box->resize(std::max(PanelWidth, r->Editor->x() + r->Editor->width() + 10), box->height());
    }
}

QScrollArea* TDbUpdateFields::CreateLevelPanel(QWidget* Parent, std::uint16_t Level, int DbIndex,
                                               const Ref<IDbFile>& Db, const TjivValues& Values,
                                               const std::vector<bool>& Differ) {
  if (!Db || !FSite.App) return nullptr;
  Ref<IjivDataSource> source = Db->FetchDataSource();
  if (!source) return nullptr;
  auto* scroll = new QScrollArea(Parent);
  scroll->setObjectName(QString::fromStdString("Panel_" + std::to_string(Level)));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(false);
  scroll->hide();
  auto* box = new QWidget;
  const TGrfAppDatabaseRec rec = FSite.App->GetDatabaseRec(DbIndex);
  int row = 0;
  const int fieldCount = source->GetFieldCount();
  for (int i = 0; i < static_cast<int>(rec.WizardDef.size()); ++i) {
    const TWizardField& wizard = rec.WizardDef[static_cast<std::size_t>(i)];
    const std::string name = i < static_cast<int>(rec.FieldDef.size()) ? rec.FieldDef[static_cast<std::size_t>(i)].Name
                                                                        : wizard.Name;
    if (!FSite.App->GetUpdateFieldPermited(Level, i, name)) continue;
    if (wizard.DataType == wtStreetName || wizard.DataType == wtCrossing2 || wizard.DataType == wtJunction2) continue;
    if (i >= fieldCount) continue;
    const TjivField field = source->GetField(i);
    if (field.Mode == fmCalculated)
      MessageError("Položka " + field.Name + " v databázi " + Db->FetchTableName() + " je kalkulovaná a není zakázaná");
    if (wizard.DataType == wtGrfSpecif && FSite.App->GrfSpecifMode() == gsmHide) continue;
    auto r = std::make_unique<TRow>();
    r->Level = Level;
    r->Field = i;
    r->Kind = wizard.DataType;
    r->Type = field.DataType;
    r->State = new TValueState(box);
    r->State->setObjectName(QString::fromStdString(DbEditorName("VS", Level, i)));
    r->State->move(8, row * DbRowHeight + 10);
    r->State->SetEquivalent(!Differ.empty() && i < static_cast<int>(Differ.size()) && !Differ[static_cast<std::size_t>(i)]);
    r->State->OnClick = [this](QObject*) {
      if (OnChanged) OnChanged();
    };
    auto* label = new QLabel(box);
    r->Caption = source->GetFieldCaption(i);
    if (r->Caption.empty()) r->Caption = field.Caption.empty() ? field.Name : field.Caption;
    const QFontMetrics fm(label->font());
    const std::string shown = DbUpdateFitCaption(r->Caption, DbCaptionWidth, [&fm](const std::string& T) {
      return fm.horizontalAdvance(QString::fromStdString(T));
    });
    label->setText(QString::fromStdString(shown));
    label->setToolTip(QString::fromStdString(r->Caption));
    label->move(28, row * DbRowHeight + 10);
    label->resize(120, 18);
    const TjivValue* initial = Values.empty() || i >= static_cast<int>(Values.size()) ? nullptr
                                                                                       : &Values[static_cast<std::size_t>(i)];
    const TjivValue* nextInitial = Values.empty() || i + 1 >= static_cast<int>(Values.size())
                                       ? nullptr
                                       : &Values[static_cast<std::size_t>(i) + 1];
    BuildEditor(*r, box, row, wizard, field, initial, nextInitial);
    r->State->SetChanged(false);
    FRows[{Level, i}] = std::move(r);
    ++row;
  }
  auto* bottom = new QLabel(box);
  bottom->move(0, row * DbRowHeight);
  bottom->resize(1, 10);
  box->resize(std::max(PanelWidth, DbEditorLeft + DbDefaultEditorWidth + 10), row * DbRowHeight + 12);
  scroll->setWidget(box);
  return scroll;
}

TLayerType DbUpdateKindLayer(TWizardDataType Kind) {
  switch (Kind) {
    case wtWard: case wtDistrict: return ltDst;
    case wtCadaster: return ltCad;
    case wtSector: return ltSec;
    case wtRegion: return ltReg;
    case wtTownship: return ltTws;
    case wtVillage: return ltVlg;
    case wtLgtCodeFile: return ltLgt;
    case wtStreet: case wtStreetNumber: case wtCrossing1: case wtJunction1: case wtStnCommunicationClass:
    case wtStnProvider: case wtStnCommunicationType: case wtStnBuildingType: case wtRdnRoadClass:
    case wtRdnJunctionCharacter:
      return ltStn;
    default: return ltNone;
  }
}

TDbUpdateFieldSite& DbUpdateProgramChoices() {
  static TDbUpdateFieldSite Choices;
  return Choices;
}

void TakeDbUpdateProgramChoices(TDbUpdateFieldSite& Site) {
  const TDbUpdateFieldSite& p = DbUpdateProgramChoices();
  const auto take = [](auto& To, const auto& From) {
    if (From) To = From;
  };
  take(Site.LayerPresent, p.LayerPresent);
  take(Site.SelectUser, p.SelectUser);
  take(Site.CompanyName, p.CompanyName);
  take(Site.SelectCompany, p.SelectCompany);
  take(Site.NumberName, p.NumberName);
  take(Site.ChooseNumber, p.ChooseNumber);
  take(Site.ChooseStreetLap, p.ChooseStreetLap);
  take(Site.ChooseRoadLap, p.ChooseRoadLap);
  take(Site.LapStreet, p.LapStreet);
  take(Site.NetworkList, p.NetworkList);
}

bool TDbUpdateFields::Present(TWizardDataType Kind) const {
  const TLayerType layer = DbUpdateKindLayer(Kind);
  return layer != ltNone && FSite.LayerPresent && FSite.LayerPresent(layer);
}

void TDbUpdateFields::BuildEditor(TRow& R, QWidget* Box, int& RowIndex, const TWizardField& Wizard,
                                  const TjivField& Field, const TjivValue* Initial, const TjivValue* NextInitial) {
  const int top = RowIndex * DbRowHeight + 8;
  const int wide = std::max(60, PanelWidth - 186);
  const std::uint16_t level = R.Level;
  const int index = R.Field;
  const auto changed = [this, level, index] { EditorChanged(level, index); };
  const auto place = [&](QWidget* W, int Width, bool Resizable) {
    W->setObjectName(QString::fromStdString(DbEditorName("ED", level, index)));
    W->move(DbEditorLeft, top);
    W->resize(Width, W->sizeHint().height() > 0 ? std::min(W->sizeHint().height(), 22) : 21);
    R.Editor = W;
    R.Resizable = Resizable;
  };
  // A date and time pair: the date at the row, the time on the next one.
  const auto dateTimePair = [&] {
    auto* date = new TcrDateEdit(Box);
    place(date, 120, false);
    auto* time = new TcrTimeEdit(Box);
    time->setObjectName(QString::fromStdString(DbEditorName("TI", level, index)));
    time->move(DbEditorLeft, top + DbRowHeight);
    time->resize(100, 21);
    R.Time = time;
    ++RowIndex;
    if (Initial) {
      const TDateTime v = DbDateOf(*Initial);
      date->SetDate(std::floor(v));
      time->SetTime(v - std::floor(v));
    }
    QObject::connect(date, &QLineEdit::textChanged, Box, changed);
    QObject::connect(time, &QLineEdit::textChanged, Box, changed);
    R.Value = [date, time] { return TjivValue::FromDate(date->Date() + time->Time()); };
  };
  // A disabled picker of a layer or manager the program does not carry: the row stays, the
  // value is never written.
  const auto absentPicker = [&] {
    auto* e = new TcrComboEdit(Box);
    place(e, wide, true);
    e->setEnabled(false);
  };
  // A combo box of (value, caption) items; the chosen item's value is written.
  const auto itemCombo = [&](const std::vector<std::pair<std::string, std::string>>& Items, int Width, bool Resizable) {
    auto* c = new QComboBox(Box);
    for (const auto& [value, caption] : Items)
      c->addItem(QString::fromStdString(DbUpdateItemText(value, caption)), QString::fromStdString(value));
    place(c, Width, Resizable);
    c->setCurrentIndex(-1);
    if (Initial) c->setCurrentIndex(c->findData(QString::fromStdString(DbTextOfValue(*Initial))));
    QObject::connect(c, &QComboBox::currentIndexChanged, Box, changed);
    const TjivFieldType type = Field.DataType;
    R.Value = [c, type]() -> TjivValue {
      if (c->currentIndex() < 0) return TjivValue::Null();
      return DbValueOfText(type, c->currentData().toString().toStdString());
    };
  };
  // A combo box whose item index is the value.
  const auto indexCombo = [&](const std::vector<std::string>& Items) {
    auto* c = new QComboBox(Box);
    for (const std::string& s : Items) c->addItem(QString::fromStdString(s));
    place(c, wide, true);
    c->setCurrentIndex(Initial ? static_cast<int>(DbInt64Of(*Initial)) : -1);
    QObject::connect(c, &QComboBox::currentIndexChanged, Box, changed);
    R.Value = [c] { return TjivValue(static_cast<std::int64_t>(std::max(0, c->currentIndex()))); };
  };
  const auto numberEdit = [&](const TDbUpdateNumberSpec& Spec) {
    auto* e = new TcrNumericEdit(Box);
    e->SetNumberType(Spec.Decimals > 0 ? ntFloat : (Spec.Max > 2147483647.0 || Spec.Min < -2147483648.0 ? ntInt64 : ntInteger));
    e->SetDecimal(Spec.Decimals);
    if (Spec.Decimals > 0) {
      e->SetMinValue(TVariant(Spec.Min));
      e->SetMaxValue(TVariant(Spec.Max));
    } else {
      e->SetMinValue(TVariant(static_cast<std::int64_t>(Spec.Min)));
      e->SetMaxValue(Spec.Max >= 9.2e18 ? TVariant(std::numeric_limits<std::int64_t>::max())
                                        : TVariant(static_cast<std::int64_t>(Spec.Max)));
    }
    place(e, Spec.Width, false);
    if (Initial && !Initial->IsNull() && !Initial->IsEmpty()) e->SetValue(Initial->Variant());
    QObject::connect(e, &QLineEdit::textChanged, Box, changed);
    const bool isFloat = Spec.Decimals > 0;
    R.Value = [e, isFloat]() -> TjivValue {
      const TVariant v = e->Value();
      if (v.IsNull() || v.IsEmpty()) return TjivValue::Null();
      return isFloat ? TjivValue(e->AsDouble()) : TjivValue(e->AsInt64());
    };
  };
  const auto textEdit = [&](int Width, int MaxLength, bool Resizable) {
    auto* e = new TcrCustomEdit(Box);
    if (MaxLength > 0) e->setMaxLength(MaxLength);
    place(e, Width, Resizable);
    if (Initial) e->setText(QString::fromStdString(DbTextOfValue(*Initial)));
    QObject::connect(e, &QLineEdit::textChanged, Box, changed);
    R.Value = [e] { return TjivValue(e->text().toStdString()); };
  };
  // A picker: the text shows the choice, the number chosen is the value.
  const auto picker = [&](const std::function<std::string(std::int64_t)>& Text,
                          const std::function<bool(std::int64_t&, std::string&)>& Choose) {
    auto* e = new TcrComboEdit(Box);
    place(e, wide, true);
    TRow* row = &R;
    if (Initial) {
      row->Number = DbInt64Of(*Initial);
      e->setText(QString::fromStdString(Text(row->Number)));
    }
    e->OnButtonClick = [this, e, row, Choose](QObject*) {
      std::int64_t n = row->Number;
      std::string text;
      if (!Choose(n, text)) return;
      row->Number = n;
      e->setText(QString::fromStdString(text));
      EditorChanged(row->Level, row->Field);
    };
    R.Value = [row] { return TjivValue(row->Number); };
  };

  switch (Wizard.DataType) {
    case wtUnchanged: {
      switch (Field.DataType) {
        case jivBoolean: {
          auto* c = new QCheckBox(Box);
          place(c, 20, false);
          c->move(DbEditorLeft, top + 2);
          if (Initial && !Initial->IsNull() && !Initial->IsEmpty()) {
            try {
              c->setChecked(Initial->AsBoolean());
            } catch (const Exception&) {
            }
          }
          QObject::connect(c, &QCheckBox::toggled, Box, changed);
          R.Value = [c] { return TjivValue(c->isChecked()); };
          break;
        }
        case jivByte: case jivWord16: case jivWord32: case jivInt8: case jivInt16: case jivInt32: case jivInt64:
        case jivSingle: case jivDouble: case jivExtended:
          numberEdit(DbUpdateNumberSpec(Field.DataType));
          break;
        case jivDate: {
          auto* d = new TcrDateEdit(Box);
          place(d, 120, false);
          if (Initial) d->SetDate(std::floor(DbDateOf(*Initial)));
          QObject::connect(d, &QLineEdit::textChanged, Box, changed);
          R.Value = [d] { return TjivValue::FromDate(d->Date()); };
          break;
        }
        case jivTime: {
          auto* t = new TcrTimeEdit(Box);
          place(t, 100, false);
          if (Initial) {
            const TDateTime v = DbDateOf(*Initial);
            t->SetTime(v - std::floor(v));
          }
          QObject::connect(t, &QLineEdit::textChanged, Box, changed);
          R.Value = [t] { return TjivValue::FromDate(t->Time()); };
          break;
        }
        case jivDateTime: dateTimePair(); break;
        case jivUniChar:
        case jivAnsiChar: textEdit(20, 1, false); break;
        case jivUniString:
        case jivAnsiString: textEdit(DbUpdateTextWidth(Field, PanelWidth), Field.DataSize, false); break;
        case jivUniText:
        case jivAnsiText: textEdit(wide, 0, true); break;
        default: break;
      }
      break;
    }
    case wtItems: itemCombo(DbUpdateParamItems(Wizard.Params), wide, true); break;
    case wtCodeBook: {
      auto* c = new TcrCodeBook(Box);
      c->SetCodeBookName(Wizard.Params);
      place(c, wide, true);
      if (Initial) c->SetCode(DbInt64Of(*Initial));
      c->OnChange = [changed](QObject*) { changed(); };
      R.Value = [c] { return TjivValue(c->Code()); };
      break;
    }
    case wtCodeSet: {
      auto* t = new TcrCodeSet(Box);
      t->SetCodeBookName(Wizard.Params);
      place(t, wide, true);
      t->resize(wide, 92);
      if (Initial) t->SetCodeSet(DbInt64Of(*Initial));
      t->OnChecked = [changed](TcrCustomTreeView*, PVirtualNode) { changed(); };
      R.Value = [t] { return TjivValue(t->CodeSet()); };
      RowIndex += 3;
      break;
    }
    case wtCodeText: {
      auto* e = new TcrComboEdit(Box);
      place(e, wide, true);
      TRow* row = &R;
      const std::string book = Wizard.Params;
      Ref<ICodeBookMgr> books = CurrentCodeBookMgr();
      const auto shown = [books, book](const std::string& Value) {
        std::string s;
        if (!books || Value.empty()) return s;
        for (std::int64_t code : books->GetCodesOfTextSet(book, Value))
          s += (s.empty() ? "" : "; ") + books->GetText(book, code);
        return s;
      };
      if (Initial) {
        row->TextValue = DbTextOfValue(*Initial);
        e->setText(QString::fromStdString(shown(row->TextValue)));
      }
      e->OnButtonClick = [this, e, row, book, books, shown](QObject*) {
        if (book.empty() || !books) return;
        const std::int32_t n = books->GetTotalCount(book);
        if (n <= 0) return;
        const TCodeArray current = row->TextValue.empty() ? TCodeArray{} : books->GetCodesOfTextSet(book, row->TextValue);
        std::vector<std::pair<std::string, bool>> items;
        std::vector<std::int64_t> codes;
        for (std::int32_t p = 0; p < n; ++p) {
          const std::int64_t code = books->GetCodeAtTotalPos(book, p);
          codes.push_back(code);
          items.emplace_back(books->GetTextAtTotalPos(book, p),
                             std::find(current.begin(), current.end(), code) != current.end());
        }
        if (!FSite.CheckList(books->GetCodeBookCaption(book), items)) return;
        std::vector<std::int64_t> chosen;
        for (std::size_t k = 0; k < items.size(); ++k)
          if (items[k].second) chosen.push_back(codes[k]);
        row->TextValue = DbUpdateCodeText(chosen);
        e->setText(QString::fromStdString(shown(row->TextValue)));
        EditorChanged(row->Level, row->Field);
      };
      R.Value = [row] { return TjivValue(row->TextValue); };
      break;
    }
    case wtCreationTime:
    case wtUpdateTime: dateTimePair(); break;
    case wtCreationUser:
    case wtUpdateUser:
    case wtUser: {
      if (!FSite.SelectUser) {
        absentPicker();
        break;
      }
      const auto name = FSite.UserName;
      const auto select = FSite.SelectUser;
      picker([name](std::int64_t U) { return name ? name(static_cast<std::uint32_t>(U)) : std::to_string(U); },
             [name, select](std::int64_t& U, std::string& Text) {
               std::uint32_t u = static_cast<std::uint32_t>(U);
               if (!select(u)) return false;
               U = u;
               Text = name ? name(u) : std::to_string(u);
               return true;
             });
      break;
    }
    case wtGrfKind: {
      std::vector<std::pair<std::string, std::string>> items;
      for (int k = 1; k <= 9; ++k) items.emplace_back(std::to_string(k), GrfKindName(static_cast<TGrfKind>(k)));
      TjivValue low;
      if (Initial) low = TjivValue(static_cast<std::int64_t>(DbInt64Of(*Initial) & 0xFF));
      const TjivValue* keep = Initial;
      Initial = Initial ? &low : nullptr;
      itemCombo(items, 100, false);
      Initial = keep;
      break;
    }
    case wtGrfLevel: {
      std::vector<std::pair<std::string, std::string>> items;
      if (Ref<INVLevels> levels = FSite.Levels ? FSite.Levels() : nullptr)
        for (std::uint16_t l : levels->AllLevels()) items.emplace_back(std::to_string(l), levels->GetLevelName(l));
      TjivValue word;
      if (Initial) word = TjivValue(static_cast<std::int64_t>(DbInt64Of(*Initial) & 0xFFFF));
      const TjivValue* keep = Initial;
      Initial = Initial ? &word : nullptr;
      itemCombo(items, 160, false);
      Initial = keep;
      break;
    }
    case wtGrfSpecif: {
      if (FSite.App->GrfSpecifMode() == gsmText) {
        Ref<IGrfAppInterfaceEx> app = FSite.App;
        picker([app](std::int64_t S) { return app->GrfSpecifAsText(static_cast<std::int32_t>(S)); },
               [app](std::int64_t& S, std::string& Text) {
                 std::int32_t s = static_cast<std::int32_t>(S);
                 if (!app->SelectGrfSpecif(s)) return false;
                 S = s;
                 Text = app->GrfSpecifAsText(s);
                 return true;
               });
        R.Editor->resize(160, R.Editor->height());
        R.Resizable = false;
      } else {
        numberEdit({100, 0, 0, 4294967295.0});
      }
      break;
    }
    case wtGrfNumber: numberEdit({100, 0, 0, 4294967295.0}); break;
    case wtTrafficDirection: {
      std::vector<std::string> items(TrafficDirectionNames.begin(), TrafficDirectionNames.end());
      indexCombo(items);
      break;
    }
    case wtSpecial: {
      Ref<IGrfAppInterfaceEx> app = FSite.App;
      auto* e = new TcrComboEdit(Box);
      place(e, wide, true);
      TRow* row = &R;
      const std::string fieldName = Field.Name, params = Wizard.Params;
      if (Initial) {
        row->TextValue = DbTextOfValue(*Initial);
        // An empty value names nothing: the application is not asked to describe it.
        if (!row->TextValue.empty() && row->TextValue != "0")
          e->setText(QString::fromStdString(app->SpecialDescription(fieldName, params, row->TextValue, "=")));
      }
      e->OnButtonClick = [this, e, row, app, fieldName, params](QObject*) {
        std::string v = row->TextValue;
        if (!app->SelectSpecial(fieldName, params, v, "=")) return;
        row->TextValue = v;
        e->setText(QString::fromStdString(app->SpecialDescription(fieldName, params, v, "=")));
        EditorChanged(row->Level, row->Field);
      };
      const TjivFieldType type = Field.DataType;
      R.Value = [row, type] { return DbValueOfText(type, row->TextValue); };
      break;
    }
    case wtWard: case wtDistrict: case wtCadaster: case wtSector: case wtRegion: case wtTownship: case wtVillage:
    case wtStreet: case wtStreetNumber: case wtLgtCodeFile: {
      if (!FSite.NumberName || !FSite.ChooseNumber || !Present(Wizard.DataType)) {
        absentPicker();
        break;
      }
      const TWizardDataType kind = Wizard.DataType;
      const std::string params = Wizard.Params;
      const auto name = FSite.NumberName;
      const auto choose = FSite.ChooseNumber;
      // A value outside 32 bits names nothing: it shows as its number and a choice starts empty.
      const auto fits = [](std::int64_t N) { return N >= INT32_MIN && N <= INT32_MAX; };
      picker([name, kind, params, fits](std::int64_t N) {
               return fits(N) ? name(kind, params, static_cast<std::int32_t>(N)) : std::to_string(N);
             },
             [name, choose, kind, params, fits](std::int64_t& N, std::string& Text) {
               std::int32_t n = fits(N) ? static_cast<std::int32_t>(N) : 0;
               if (!choose(kind, params, n)) return false;
               N = n;
               Text = name(kind, params, n);
               return true;
             });
      break;
    }
    case wtCrossing1:
    case wtJunction1: {
      const bool street = Wizard.DataType == wtCrossing1;
      if (!Present(Wizard.DataType) || (street ? !FSite.ChooseStreetLap : !FSite.ChooseRoadLap)) {
        absentPicker();
        break;
      }
      auto* e = new TcrComboEdit(Box);
      place(e, wide, true);
      TRow* row = &R;
      // Crossings 0 and 0 are no lap at all: the field shows empty, not "0 - 0".
      const auto lapText = [](std::int64_t A, std::int64_t B) {
        return A == 0 && B == 0 ? std::string() : std::to_string(A) + " - " + std::to_string(B);
      };
      if (Initial || NextInitial) {
        row->Number = Initial ? DbInt64Of(*Initial) : 0;
        row->Number2 = NextInitial ? DbInt64Of(*NextInitial) : 0;
        // A road lap shows only with the road network's layer.
        if (street || (FSite.LayerPresent && FSite.LayerPresent(ltRdn)))
          e->setText(QString::fromStdString(lapText(row->Number, row->Number2)));
      }
      const auto chooseStreet = FSite.ChooseStreetLap;
      const auto chooseRoad = FSite.ChooseRoadLap;
      e->OnButtonClick = [this, e, row, street, chooseStreet, chooseRoad, lapText](QObject*) {
        const auto part = [](std::int64_t N) {
          return N >= INT32_MIN && N <= INT32_MAX ? static_cast<std::int32_t>(N) : 0;
        };
        std::int32_t a = part(row->Number), b = part(row->Number2);
        if (street) {
          TStreetLap lap{a, b};
          if (!chooseStreet(lap)) return;
          a = lap.Crossing1;
          b = lap.Crossing2;
        } else {
          TRoadLap lap{a, b};
          if (!chooseRoad(lap)) return;
          a = lap.Junction1;
          b = lap.Junction2;
        }
        row->Number = a;
        row->Number2 = b;
        e->setText(QString::fromStdString(lapText(a, b)));
        EditorChanged(row->Level, row->Field);
      };
      R.Value = [row] { return TjivValue(static_cast<std::int64_t>(static_cast<std::int32_t>(row->Number))); };
      break;
    }
    case wtCompany: {
      if (!FSite.CompanyName || !FSite.SelectCompany) {
        absentPicker();
        break;
      }
      const std::string book = Wizard.Params;
      const auto name = FSite.CompanyName;
      const auto select = FSite.SelectCompany;
      picker([name, book](std::int64_t C) { return C == 0 ? std::string() : name(book, static_cast<std::uint32_t>(C)); },
             [select, book](std::int64_t& C, std::string& Text) {
               std::uint32_t c = static_cast<std::uint32_t>(C);
               if (!select(book, c, Text)) return false;
               C = c;
               return true;
             });
      break;
    }
    // The street and road networks' code lists: by the index of their names, or by the value of
    // their lines; without the network (or its list) the combo box stays disabled.
    case wtStnCommunicationClass: case wtStnStreetState: case wtStnFunctionalClass: case wtRdnRoadClass:
    case wtRdnJunctionCharacter: {
      std::vector<std::string> names;
      if (FSite.NetworkList) names = FSite.NetworkList(Wizard.DataType);
      // The state and the functional class are the register's own lists; the others need the
      // network's layer.
      const bool always = Wizard.DataType == wtStnStreetState || Wizard.DataType == wtStnFunctionalClass;
      if (names.empty() || !(always || Present(Wizard.DataType))) {
        auto* c = new QComboBox(Box);
        place(c, wide, true);
        c->setEnabled(false);
        break;
      }
      indexCombo(names);
      break;
    }
    case wtStnProvider: case wtStnCommunicationType: case wtStnBuildingType: {
      std::vector<std::pair<std::string, std::string>> items;
      if (FSite.NetworkList && Present(Wizard.DataType))
        for (const std::string& line : FSite.NetworkList(Wizard.DataType)) {
          const std::size_t eq = line.find('=');
          if (eq != std::string::npos) items.emplace_back(line.substr(0, eq), line.substr(eq + 1));
        }
      if (items.empty()) {
        auto* c = new QComboBox(Box);
        place(c, wide, true);
        c->setEnabled(false);
        break;
      }
      itemCombo(items, wide, true);
      break;
    }
    default: break;
  }
}

bool TDbUpdateFields::ApplyValues(void* Buffer, std::uint16_t Level, const Ref<IDbFile>& Db, int DbIndex) {
  if (!Buffer || !Db || !FSite.App) return false;
  Ref<IjivDataSource> source = Db->FetchDataSource();
  if (!source) return false;
  const TGrfAppDatabaseRec rec = FSite.App->GetDatabaseRec(DbIndex);
  const bool onlyEmpty = OnlyEmpty && OnlyEmpty();
  bool written = false;
  for (int i = 0; i < static_cast<int>(rec.WizardDef.size()); ++i) {
    TRow* r = Row(Level, i);
    if (!r || !r->State || !r->State->Changed()) continue;
    if (!r->Value || !r->Editor || !r->Editor->isEnabled()) continue;
    if (onlyEmpty && !DbUpdateFieldEmpty(r->Type, source->GetTrueValue(Buffer, i))) continue;
    source->SetValue(Buffer, i, r->Value());
    written = true;
    // The partner fields written with the row's value.
    const auto firstOf = [&rec](TWizardDataType Kind) {
      for (std::size_t k = 0; k < rec.WizardDef.size(); ++k)
        if (rec.WizardDef[k].DataType == Kind) return static_cast<int>(k);
      return -1;
    };
    const auto setField = [&](int Index, const TjivValue& Value) {
      if (Index >= 0 && Index < source->GetFieldCount()) source->SetValue(Buffer, Index, Value);
    };
    const bool stn = FSite.LayerPresent && FSite.LayerPresent(ltStn);
    const auto streetName = [this](std::int32_t Street) {
      return FSite.NumberName ? FSite.NumberName(wtStreet, std::string(), Street) : std::string();
    };
    if ((r->Kind == wtStreet || r->Kind == wtStreetNumber) && stn)
      setField(firstOf(wtStreetName), TjivValue(streetName(static_cast<std::int32_t>(r->Number))));
    if (r->Kind == wtCrossing1 || r->Kind == wtJunction1)
      setField(i + 1, TjivValue(static_cast<std::int64_t>(static_cast<std::int32_t>(r->Number2))));
    if (r->Kind == wtCrossing1 && stn && FSite.LapStreet) {
      const std::int32_t street = FSite.LapStreet(
          TStreetLap{static_cast<std::int32_t>(r->Number), static_cast<std::int32_t>(r->Number2)});
      setField(firstOf(wtStreet), TjivValue(static_cast<std::int64_t>(street)));
      setField(firstOf(wtStreetNumber), TjivValue(static_cast<std::int64_t>(street)));
      setField(firstOf(wtStreetName), TjivValue(streetName(street)));
    }
  }
  if (written)
    for (int i = 0; i < static_cast<int>(rec.WizardDef.size()); ++i) {
      const TWizardDataType kind = rec.WizardDef[static_cast<std::size_t>(i)].DataType;
      if (kind == wtUpdateUser && FSite.ActiveUser)
        source->SetValue(Buffer, i, TjivValue(static_cast<std::int64_t>(FSite.ActiveUser())));
      else if (kind == wtUpdateTime && FSite.ServerTime)
        source->SetValue(Buffer, i, TjivValue::FromDate(FSite.ServerTime()));
    }
  return written;
}

}  // namespace korvi
