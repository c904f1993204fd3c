#include "selection/Ed_SqlJoin.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "rtl/DateTime.h"
#include "rtl/Format.h"
#include "rtl/Locale.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

constexpr int JoinTimeOutMs = 60000;
constexpr int MostOfferedValues = 20;

Ref<IjivTable> OpenJoinTable(const std::string& Database, const std::string& Table, const std::string& Password) {
  Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return nullptr;
  try {
    return jiv->TableOpen(jiv->DefaultSession(), Database, Table, Password);
  } catch (const std::exception&) {
    return nullptr;
  }
}

// A text inside a LIKE pattern: the apostrophes doubled, the wildcards and the escape character
// itself taken literally.
std::string LikeLiteral(const std::string& Text) {
  std::string out = "'";
  for (char c : Text) {
    if (c == '\'') out += "''";
    else if (c == '%' || c == '_' || c == '\\') {
      out += '\\';
      out += c;
    } else
      out += c;
  }
  return out + "' ESCAPE '\\'";
}

bool ReadNumber(const std::string& Text, double& Value) {
  return TryStrToFloat(Text, Value, InvariantFormatSettings()) || TryStrToFloat(Text, Value, CzechFormatSettings());
}

bool ReadStamp(TjivFieldType Type, const std::string& Text, TDateTime& Value) {
  const std::string t = Trim(Text);
  for (const TFormatSettings* fs : {&CzechFormatSettings(), &InvariantFormatSettings()}) {
    if (Type == jivDate && TryStrToDate(t, Value, *fs)) return true;
    if (Type == jivTime && TryStrToTime(t, Value, *fs)) return true;
    if (Type == jivDateTime && (TryStrToDateTime(t, Value, *fs) || TryStrToDate(t, Value, *fs))) return true;
  }
  // The form the literals themselves use.
  int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0;
  char tail = 0;
  if (Type != jivTime) {
    const int k = std::sscanf(t.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &m, &d, &h, &n, &s, &tail);
    if ((k == 3 || k == 6) && y > 0 && m >= 1 && m <= 12 && d >= 1 && d <= 31 && h < 24 && n < 60 && s < 60) {
      Value = EncodeDateTime(y, m, d, h, n, s, 0);
      return Type == jivDateTime || k == 3;
    }
  } else {
    const int k = std::sscanf(t.c_str(), "%2d:%2d:%2d%c", &h, &n, &s, &tail);
    if ((k == 2 || k == 3) && h >= 0 && h < 24 && n >= 0 && n < 60 && s >= 0 && s < 60) {
      Value = (h * 3600.0 + n * 60.0 + s) / 86400.0;
      return true;
    }
  }
  return false;
}

}  // namespace

TSqlJoinFields SqlJoinLinkFields(const TSqlJoinTables& Tables) {
  TSqlJoinFields out;
  for (const TSqlJoinTable& t : Tables) {
    Ref<IjivTable> tab = OpenJoinTable(t.DatabaseName, t.TableName, t.Password);
    if (!tab) continue;
    for (const TjivField& f : tab->GetFields())
      out.push_back(TSqlJoinField{"", t.TableName, t.Prefix, f.Name, f.Caption.empty() ? f.Name : f.Caption});
    tab->Close();
  }
  return out;
}

std::vector<TSqlJoinRow> SqlJoinRows(const TSqlJoinTable& Table) {
  std::vector<TSqlJoinRow> out;
  Ref<IjivTable> tab = OpenJoinTable(Table.DatabaseName, Table.TableName, Table.Password);
  if (!tab) return out;
  for (const TjivField& f : tab->GetFields())
    out.push_back(TSqlJoinRow{f.Name, f.DataType, -1, std::nullopt, f.Caption.empty() ? f.Name : f.Caption});
  tab->Close();
  return out;
}

bool SqlJoinLiteral(TjivFieldType DataType, const std::string& Value, std::string& Literal, std::string& Error) {
  Literal.clear();
  Error.clear();
  const std::string v = Trim(Value);
  auto refuse = [&](const char* What) {
    Error = Format("Hodnota \"%s\" není %s.", Value, What);
    return false;
  };
  switch (DataType) {
    case jivBoolean: {
      const std::string l = LowerCase(v);
      if (l == "true" || l == "1" || l == "ano") Literal = "TRUE";
      else if (l == "false" || l == "0" || l == "ne") Literal = "FALSE";
      else return refuse("logická hodnota");
      return true;
    }
    case jivAutoInc: case jivByte: case jivWord16: case jivWord32: case jivInt8: case jivInt32: case jivInt64: {
      std::int64_t n = 0;
      if (!TryStrToInt64(v, n)) return refuse("celé číslo");
      Literal = std::to_string(n);
      return true;
    }
    case jivSingle: case jivDouble: case jivExtended: {
      double d = 0;
      if (!ReadNumber(v, d) || !std::isfinite(d)) return refuse("číslo");
      Literal = FloatToStr(d, InvariantFormatSettings());
      return true;
    }
    case jivDate: case jivTime: case jivDateTime: {
      TDateTime t = 0;
      if (!ReadStamp(DataType, v, t)) return refuse(DataType == jivTime ? "čas" : "datum");
      Literal = DataType == jivDate ? SqlDateLiteral(t) : DataType == jivTime ? SqlTimeLiteral(t) : SqlTimestampLiteral(t);
      return true;
    }
    case jivUniChar: case jivAnsiChar:
      Literal = SqlQuotedText(Value);
      return true;
    case jivUniString: case jivAnsiString:
      Literal = LikeLiteral(Value);
      return true;
    default:
      return true;  // no constant for this type
  }
}

bool SqlJoinCondition(const TSqlJoinTable& Join, const TSqlJoinFields& Links, const std::vector<TSqlJoinRow>& Rows,
                      std::string& Condition, std::string& Error) {
  Condition.clear();
  Error.clear();
  for (const TSqlJoinRow& r : Rows) {
    std::string c;
    if (r.LinkIndex >= 0 && r.LinkIndex < static_cast<int>(Links.size())) {
      const TSqlJoinField& l = Links[static_cast<std::size_t>(r.LinkIndex)];
      c = Format("(%s.%s = %s.%s)", l.Prefix, SqlQuotedName(l.FieldName), Join.Prefix, SqlQuotedName(r.FieldName));
    } else if (r.Value) {
      std::string literal;
      if (!SqlJoinLiteral(r.DataType, *r.Value, literal, Error)) {
        Error = r.Caption + ": " + Error;
        Condition.clear();
        return false;
      }
      if (!literal.empty()) {
        const bool like = r.DataType == jivUniString || r.DataType == jivAnsiString;
        c = Format(like ? "(%s.%s like %s ignore case)" : "(%s.%s = %s)", Join.Prefix, SqlQuotedName(r.FieldName),
                   literal);
      }
    }
    if (c.empty()) continue;
    if (!Condition.empty()) Condition += " AND ";
    Condition += c;
  }
  if (Condition.empty()) {
    Error = "Nastavte prosím propojení tabulek.";
    return false;
  }
  return true;
}

std::vector<TSqlJoinItem> SqlJoinItems(const TSqlJoinTable& Join, const TSqlJoinFields& Links,
                                       const std::string& FieldName) {
  std::vector<TSqlJoinItem> out;
  for (std::size_t i = 0; i < Links.size(); ++i)
    out.push_back(TSqlJoinItem{Links[i].TableName + "." + Links[i].FieldCaption, static_cast<int>(i)});
  Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return out;
  const std::string f = SqlQuotedName(FieldName);
  Ref<IjivQuery> q = jiv->ExecQuery(jiv->DefaultSession(), Join.DatabaseName, Join.Password,
                                    Format("SELECT %s FROM %s GROUP BY %s", f, SqlQuotedName(Join.TableName), f),
                                    JoinTimeOutMs);
  if (!q) return out;
  if (q->GetRecordCount() <= MostOfferedValues)
    TJivFile::ReadRecords(pmNone, "", q, "", false, rdForward, [&](void* Rec) {
      const std::string v = q->GetValueAsString(Rec, 0);
      if (!v.empty()) out.push_back(TSqlJoinItem{v, -1});
    });
  q->Close();
  return out;
}

TfrmSqlJoin::TfrmSqlJoin(QWidget* Owner, TSqlJoinTable JoinTable, TSqlJoinTables LinkTables)
    : TxForm(Owner), FJoinTable(std::move(JoinTable)), FLinkTables(std::move(LinkTables)) {
  setObjectName("frmSqlJoin");
  setWindowTitle(QString::fromUtf8("Propojení tabulek"));
  auto* lay = new QVBoxLayout(this);
  FTree = new QTreeWidget(this);
  FTree->setObjectName("trvSqlJoin");
  FTree->setColumnCount(2);
  FTree->setHeaderLabels({QString::fromUtf8("Položka"), QString::fromUtf8("Linkovací položka / Hodnota")});
  FTree->setRootIsDecorated(false);
  FTree->header()->setStretchLastSection(true);
  lay->addWidget(FTree, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* ok = new QPushButton(QString::fromUtf8("OK"), this);
  ok->setObjectName("btnOK");
  auto* cancel = new QPushButton(QString::fromUtf8("Návrat"), this);
  cancel->setObjectName("btnCancel");
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  lay->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(cancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  resize(560, 380);
  FormShow();
}

QComboBox* TfrmSqlJoin::Editor(int Row) const {
  QTreeWidgetItem* item = FTree->topLevelItem(Row);
  return item ? qobject_cast<QComboBox*>(FTree->itemWidget(item, 1)) : nullptr;
}

void TfrmSqlJoin::FormShow() {
  FLinkFields = SqlJoinLinkFields(FLinkTables);
  FTree->clear();
  FTree->headerItem()->setText(0, QString::fromStdString(Format("Položka (%s)", FJoinTable.TableName)));
  FRows = SqlJoinRows(FJoinTable);
  for (int i = 0; i < static_cast<int>(FRows.size()); ++i) {
    auto* item = new QTreeWidgetItem(FTree);
    item->setText(0, QString::fromStdString(FRows[static_cast<std::size_t>(i)].Caption));
    auto* combo = new QComboBox(FTree);
    combo->setObjectName(QString::fromStdString("cmb" + FRows[static_cast<std::size_t>(i)].FieldName));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    for (const TSqlJoinItem& it : SqlJoinItems(FJoinTable, FLinkFields, FRows[static_cast<std::size_t>(i)].FieldName))
      combo->addItem(QString::fromStdString(it.Text), it.LinkIndex);
    combo->setCurrentIndex(-1);
    combo->lineEdit()->setPlaceholderText(QString::fromUtf8("nepropojeno"));
    FTree->setItemWidget(item, 1, combo);
    connect(combo, &QComboBox::currentIndexChanged, this, [this, i] { AcceptEditor(i); });
    connect(combo->lineEdit(), &QLineEdit::textEdited, this, [this, i] { AcceptEditor(i); });
  }
  FTree->resizeColumnToContents(0);
}

void TfrmSqlJoin::AcceptEditor(int Row) {
  QComboBox* combo = Editor(Row);
  if (!combo || Row < 0 || Row >= static_cast<int>(FRows.size())) return;
  TSqlJoinRow& r = FRows[static_cast<std::size_t>(Row)];
  const QString text = combo->currentText();
  int at = combo->currentIndex();
  // A typed text that reads as an item is that item (the linkable fields are typed so too).
  if (at < 0 || combo->itemText(at) != text) at = combo->findText(text, Qt::MatchExactly);
  // A chosen item is an item only while the text still reads as it; anything typed is a value.
  if (at >= 0 && combo->itemText(at) == text) {
    r.LinkIndex = combo->itemData(at).toInt();
    r.Value = r.LinkIndex < 0 ? std::optional<std::string>(text.toStdString()) : std::nullopt;
  } else {
    r.LinkIndex = -1;
    r.Value = text.isEmpty() ? std::nullopt : std::optional<std::string>(text.toStdString());
  }
}

void TfrmSqlJoin::OkClick() {
  for (int i = 0; i < static_cast<int>(FRows.size()); ++i) AcceptEditor(i);
  std::string error;
  if (!SqlJoinCondition(FJoinTable, FLinkFields, FRows, FSqlJoin, error)) {
    MessageWarning(error);
    return;
  }
  SetModalResult(mrOk);
}

std::string TfrmSqlJoin::Execute(const TSqlJoinTable& JoinTable, const TSqlJoinTables& LinkTables) {
  try {
    TfrmSqlJoin dlg(MainForm(), JoinTable, LinkTables);
    if (!dlg.ShowModalEx()) return {};
    return dlg.SqlJoin();
  } catch (const std::exception& e) {
    ShowDialogException("TfrmSqlJoin", e);
    return {};
  }
}

}  // namespace korvi
