// The stored SQL queries of the vector layer: the menu of templates, the wizard's item and the
// runner that numbers the rows, adds the selection column to queries over graphic objects,
// writes the rows into an in-memory table and hands it to the SQL browser.

#include <QAction>
#include <QMenu>

#include "base/T_Xml.h"
#include "dbaccess/I_JIV.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/S_Template.h"
#include "layers/grf/actions/A_LayerGrf.h"
#include "rtl/StringList.h"
#include "shell/gui/MapMenu.h"

namespace korvi {

namespace {

std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

bool IEquals(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string HtmlEscaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The error box of a failed query, with the names from the data escaped for the mark-up.
std::string QueryErrorText(const std::string& Database, const std::string& Query, const std::string& Error) {
  return "<B>Chyba při vykonávání SQL dotazu</B><BR>Databáze: <I>" + HtmlEscaped(Database) + "</I><BR>Dotaz: <I>" +
         HtmlEscaped(Query) + "</I><BR>Popis chyby: <I>" + HtmlEscaped(Error) + "</I>";
}

constexpr int SqlQueryTimeOutMs = 60000;
constexpr const char* RowNumber = "SYSTEM_ROW#";

}  // namespace

bool IsSingleSelect(const std::string& Query) {
  const std::string q = Trim(Query);
  if (q.size() < 6 || !IEquals(q.substr(0, 6), "SELECT")) return false;
  if (q.size() > 6) {
    const unsigned char next = static_cast<unsigned char>(q[6]);
    if (std::isalnum(next) || next == '_' || next == '#' || next == '$') return false;
  }
  // Past the first ";" outside quotes and comments only blanks and comments may follow.
  bool ended = false;
  for (std::size_t i = 0; i < q.size(); ++i) {
    const char c = q[i];
    if (c == '\'' || c == '"') {
      for (++i; i < q.size(); ++i)
        if (q[i] == c) {
          if (i + 1 < q.size() && q[i + 1] == c) ++i;
          else break;
        }
      if (ended) return false;
      continue;
    }
    if (c == '-' && i + 1 < q.size() && q[i + 1] == '-') {
      while (i < q.size() && q[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < q.size() && q[i + 1] == '*') {
      const std::size_t end = q.find("*/", i + 2);
      if (end == std::string::npos) return !ended;
      i = end + 1;
      continue;
    }
    if (c == ';') {
      if (ended) return false;
      ended = true;
      continue;
    }
    if (ended && static_cast<unsigned char>(c) > ' ') return false;
  }
  return true;
}

std::string SqlQueryWithRowNumber(const std::string& Query) {
  const std::string q = Trim(Query);
  return std::string("SELECT ") + RowNumber + "," + (q.size() > 6 ? q.substr(6) : std::string());
}

std::string SqlQueryWithSelect(const std::string& NumberedQuery) {
  return std::string("SELECT ") + RowNumber + ", False AS \"Select\"," +
         (NumberedQuery.size() > 19 ? NumberedQuery.substr(19) : std::string());
}

void SetEngineSqlHooks(TLayerGrfActionHooks& Hooks, const Ref<IjivManager>& Jiv) {
  Hooks.ExecSql = [Jiv](const std::string& Database, const std::string& Sql, const std::string& Passwords,
                        int TimeOutMs, TjivFields* Columns, std::string& Error) {
    Ref<IjivQuery> q = Jiv->ExecQuery(Jiv->DefaultSession(), Database, Passwords, Sql, TimeOutMs);
    if (!q) {
      Error = Jiv->LastErrorStr();
      return false;
    }
    if (Columns) *Columns = q->GetFields();
    return true;
  };
  Hooks.UniqueTableName = [Jiv](const std::string& Database, const std::string& Prefix, const std::string& Suffix) {
    Ref<IjivSession> s = Jiv->Session(Jiv->DefaultSession());
    Ref<IjivDatabase> d = s ? s->GetDatabase(Database) : nullptr;
    return d ? d->GetUniqueTableName(Prefix, Suffix) : Prefix + Suffix;
  };
  Hooks.CreateResultTable = [Jiv](const std::string& Database, const std::string& Table, const TjivFields& Fields,
                                  std::string& Error) -> Ref<IjivDataSource> {
    const TjivIndices index{TjivIndex::Make("Row_Index", RowNumber, "Row_Index", true, true, false, false)};
    Ref<IjivTable> t = Jiv->TableOpen(Jiv->DefaultSession(), Database, Table, "", Fields, index, TjivTableInfo{},
                                      TjivTableOpenOptions{ooInMemory, ooCanCreate, ooTemporary}, nullptr, nullptr);
    if (!t) Error = Jiv->LastErrorStr();
    return t;
  };
  Hooks.TableExists = [Jiv](const std::string& Database, const std::string& Table) {
    return Jiv->TableExists(Jiv->DefaultSession(), Database, Table);
  };
  Hooks.ExecInTransaction = [Jiv](const std::vector<std::pair<std::string, std::string>>& Steps, std::string& Error) {
    // One transaction of the session over every database the steps touch.
    Ref<IjivSession> s = Jiv->Session(Jiv->DefaultSession());
    if (!s) return false;
    std::vector<Ref<IjivDatabase>> dbs;
    for (const auto& [name, sql] : Steps) {
      Ref<IjivDatabase> d = s->GetDatabase(name);
      if (!d) {
        Error = "Databáze " + name + " není otevřena";
        for (auto& o : dbs) o->TransactionRollback();
        return false;
      }
      bool known = false;
      for (auto& o : dbs) known = known || o.get() == d.get();
      if (!known) {
        if (!d->TransactionStart(false)) {
          Error = d->LastErrorStr();
          for (auto& o : dbs) o->TransactionRollback();
          return false;
        }
        dbs.push_back(d);
      }
    }
    for (const auto& [name, sql] : Steps) {
      if (!Jiv->ExecQuery(Jiv->DefaultSession(), name, "", sql, 60000) &&
          Jiv->LastError().Number != jivNone) {
        Error = Jiv->LastErrorStr();
        for (auto& o : dbs) o->TransactionRollback();
        return false;
      }
    }
    for (auto& o : dbs)
      if (!o->TransactionCommit()) {
        Error = o->LastErrorStr();
        return false;
      }
    return true;
  };
}

void TLayerGrfActions::SqlQueryPopup(TMapMenuItem& Item, QMenu* Menu) {
  Item.Clear();
  for (QAction* a : FSqlItems) a->deleteLater();
  FSqlItems.clear();
  if (Ref<ITemplateMgr> t = Hooks.Templates ? Hooks.Templates() : nullptr) {
    for (TTemplateAccess access : {tacCommon, tacPrivate}) {
      TStringList names;
      t->ListNames(tmSqlQuery, "", access, names);
      for (int i = 0; i < names.Count(); ++i) {
        const std::string name = names[i];
        auto* a = new QAction(QString::fromStdString(name), this);
        a->setObjectName(QString::fromStdString("SqlQuery" + std::to_string(FSqlItems.size())));
        a->setProperty("ImageIndex", access == tacCommon ? 127 : 126);
        a->setData(static_cast<int>(access));
        QObject::connect(a, &QAction::triggered, this, [this, access, name] { SqlQueryItemClick(access, name); });
        Item.Add(mikItem, a->objectName().toStdString(), -1)->SetAction(a);
        FSqlItems.push_back(a);
      }
      Item.Add(mikSeparator, "", -1);
    }
  }
  if (Hooks.SqlWizard) {
    QAction* w = FByName.at("A_GrfBrwSql");
    std::string caption;
    if (!FSqlQuery.Data.empty()) {
      const std::string x = FSqlQuery.Name.empty() ? std::string("uživatelský dotaz") : "dotaz " + FSqlQuery.Name + " ";
      caption = "Upravit " + x + " ...";
    } else {
      caption = "Nový dotaz ...";
    }
    Ref<TMapMenuItem> item = Item.Add(mikItem, "GrfSqlWizard", -1);
    item->SetAction(w);
    item->SetCaption(caption);
    w->setText(QString::fromStdString(caption));
  }
  if (Menu) {
    Menu->clear();
    Item.Build(Menu);
  }
}

void TLayerGrfActions::SqlQueryItemClick(TTemplateAccess Access, const std::string& Name) {
  Ref<ITemplateMgr> t = Hooks.Templates ? Hooks.Templates() : nullptr;
  if (!t) return Fail("Není aktivní modul šablon");
  std::string data;
  if (!t->Read(tmSqlQuery, "", Access, Name, data)) return Fail("Chyba při čtení záznamu šablony");
  FSqlQuery.Make(Access, Name, data);
  RunSqlQuery(Name, data);
}

void TLayerGrfActions::SqlBrowserExecute() {
  if (!Hooks.SqlWizard) return;
  TTemplateCfg q = FSqlQuery;
  if (!Hooks.SqlWizard(q)) return;
  FSqlQuery = q;
  RunSqlQuery(FSqlQuery.Name, FSqlQuery.Data);
}

bool TLayerGrfActions::RunSqlQuery(const std::string& Title, const std::string& QueryXml) {
  struct TCursor {
    const TLayerGrfActionHooks& H;
    explicit TCursor(const TLayerGrfActionHooks& h) : H(h) {
      if (H.WaitCursor) H.WaitCursor(true);
    }
    ~TCursor() {
      if (H.WaitCursor) H.WaitCursor(false);
    }
  } cursor(Hooks);

  Ref<IXmlDocument> doc = TXmlDocument::CreateFromXml(QueryXml);
  Ref<IXmlNode> root = doc ? doc->DocumentElement() : nullptr;
  std::string database = root ? root->ReadStr("DatabaseName", 0, "") : std::string();
  if (database.empty() && Hooks.LayerDatabase) database = Hooks.LayerDatabase();
  const std::string query = root ? Trim(root->ReadStr("Query", 0, "")) : std::string();
  const std::string passwords = root ? root->ReadStr("Passwords", 0, "") : std::string();
  if (!Hooks.ExecSql || !Hooks.UniqueTableName || !Hooks.CreateResultTable || !Hooks.ShowSqlBrowser) return false;

  // One SELECT and nothing else: the text goes into an INSERT below, so a second statement
  // would run with it.
  if (!IsSingleSelect(query)) {
    Fail(QueryErrorText(database, query, "Dotaz musí být jediný příkaz SELECT"));
    return false;
  }
  std::string q = SqlQueryWithRowNumber(query);

  TjivFields fields;
  std::string error;
  if (Ref<IXmlNode> f = root->Find("Fields")) {
    fields.push_back(TjivField::Make(RowNumber, "", jivInt32, 0, fmData, "SYSTEM_ROW"));
    for (int i = 0; i < f->ChildCount(); ++i) {
      Ref<IXmlNode> c = f->GetChildNodes(i);
      fields.push_back(TjivField::Make(
          c->ReadStr("Name", 0, "Field" + std::to_string(i)), c->ReadStr("OldName", 0, ""),
          static_cast<TjivFieldType>(c->ReadInteger("DataType", 0, jivAnsiString)),
          static_cast<std::uint16_t>(c->ReadInteger("DataSize", 0, 0)),
          static_cast<TjivFieldMode>(c->ReadInteger("Mode", 0, fmData)), c->ReadStr("Caption", 0, "")));
    }
  } else {
    if (!Hooks.ExecSql(database, q, passwords, SqlQueryTimeOutMs, &fields, error)) {
      Fail(QueryErrorText(database, q, error));
      return false;
    }
    for (TjivField& fd : fields) fd.Caption = fd.Name;
  }

  const bool graphic = fields.size() >= 5 && IEquals(fields[1].Name, "Kind") && IEquals(fields[2].Name, "Level") &&
                       IEquals(fields[3].Name, "Specif") && IEquals(fields[4].Name, "Number");
  bool ownSelect = false;
  for (const TjivField& fd : fields) ownSelect = ownSelect || fd.Name == "Select";
  const bool addSelect = graphic && !ownSelect;
  if (addSelect) {
    q = SqlQueryWithSelect(q);
    fields.insert(fields.begin() + 1, TjivField::Make("Select", "", jivBoolean, 0, fmData, "Výběr"));
  }

  TWizardFields columns;
  auto selectColumn = [] {
    TWizardField w;
    w.Name = "Select";
    w.DataType = wtSelect;
    w.Width = 20;
    w.Agregation = agCase;
    w.Position = 1;
    w.ReadOnly = true;
    return w;
  };
  if (Ref<IXmlNode> wz = root->Find("Wizards")) {
    TWizardField row;
    row.Name = RowNumber;
    columns.push_back(row);
    if (addSelect) columns.push_back(selectColumn());
    for (int i = 0; i < wz->ChildCount(); ++i) {
      Ref<IXmlNode> c = wz->GetChildNodes(i);
      TWizardField w;
      w.Name = c->ReadStr("Name", 0, "Wizard" + std::to_string(i));
      w.DataType = static_cast<TWizardDataType>(c->ReadInteger("DataType", 0, wtUnchanged));
      w.Params = c->ReadStr("Params", 0, "");
      w.Visible = static_cast<TWizardVisible>(c->ReadInteger("Visible", 0, wvShow));
      w.LinkIndex = c->ReadStr("LinkIndex", 0, "");
      w.DefaultIndex = c->ReadBoolean("DefaultIndex", 0, false);
      w.SearchConst = c->ReadStr("SearchConst", 0, "");
      w.Width = static_cast<std::int32_t>(c->ReadInteger("Width", 0, 0));
      w.Alignment = static_cast<TWizardAlignment>(c->ReadInteger("Alignment", 0, waDefault));
      w.Agregation = static_cast<TAgregationType>(c->ReadInteger("Agregation", 0, agList));
      w.Position = static_cast<std::int32_t>(c->ReadInteger("Position", 0, 0));
      w.ReadOnly = c->ReadBoolean("ReadOnly", 0, false);
      w.Find = static_cast<TWizardFind>(c->ReadInteger("Find", 0, wfNone));
      w.Clip = c->ReadBoolean("Clip", 0, false);
      w.TablePrefix = c->ReadStr("TablePrefix", 0, "");
      columns.push_back(w);
    }
  } else {
    for (const TjivField& fd : fields) {
      if (addSelect && fd.Name == "Select" && columns.size() == 1) {
        columns.push_back(selectColumn());
        continue;
      }
      TWizardField w;
      w.Name = fd.Name;
      columns.push_back(w);
    }
  }
  columns[0].Visible = wvNever;
  columns[0].LinkIndex = "Row_Index";
  columns[0].DefaultIndex = true;

  const std::string table = Hooks.UniqueTableName(database, "<Sql", ">");
  Ref<IjivDataSource> result = Hooks.CreateResultTable(database, table, fields, error);
  if (!result) {
    Fail("Nelze otevřít dočasnou tabulku<br>Databáze: " + HtmlEscaped(database) + "<br>Tabulka: " +
         HtmlEscaped(table) + "<br>" + HtmlEscaped(error));
    return false;
  }
  const std::string insert = "INSERT INTO " + SqlQuotedName(table) + " " + q;
  if (!Hooks.ExecSql(database, insert, passwords, SqlQueryTimeOutMs, nullptr, error)) {
    Fail(QueryErrorText(database, insert, error));
    return false;
  }
  TSqlBrowserRequest request;
  request.DatabaseName = database;
  request.TableName = table;
  request.DataSource = result;
  request.Caption = "Sql sestava" + (Title.empty() ? std::string() : " - " + Title);
  request.BrowserName = "BrwSql" + Title;
  request.Fields = std::move(fields);
  request.Columns = std::move(columns);
  request.Graphic = graphic;
  Hooks.ShowSqlBrowser(request);
  return true;
}

}  // namespace korvi
