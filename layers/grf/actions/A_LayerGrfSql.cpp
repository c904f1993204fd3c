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

  TSqlQueryDoc doc;
  ReadSqlQueryDocument(QueryXml, doc);
  std::string database = doc.DatabaseName;
  if (database.empty() && Hooks.LayerDatabase) database = Hooks.LayerDatabase();
  const std::string query = doc.Query;
  const std::string passwords = doc.Passwords;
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
  if (doc.HasFields) {
    fields.push_back(TjivField::Make(RowNumber, "", jivInt32, 0, fmData, "SYSTEM_ROW"));
    fields.insert(fields.end(), doc.Fields.begin(), doc.Fields.end());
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
  if (doc.HasWizards) {
    TWizardField row;
    row.Name = RowNumber;
    columns.push_back(row);
    if (addSelect) columns.push_back(selectColumn());
    columns.insert(columns.end(), doc.Wizards.begin(), doc.Wizards.end());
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
