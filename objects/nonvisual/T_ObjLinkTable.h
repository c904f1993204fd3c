#pragma once
// tObjLinkTable (kind 133) and its two kinds TObjLinkDbTable (137, external databases) and
// TObjLinkDocSite (142, document stores): the link table of a graphic file, which turns the
// short link names that stored objects keep into the database, table and password to open.
// Names compare ignoring the case of ASCII letters and the first row of a name wins; an empty
// database name stands for the database of the link table's own table.
//
// Payload (data version 2): a 16-bit row count (so at most 65535 rows; an add beyond is refused)
// and per row the name, database, table and password as wide text. Versions 0 (short ANSI, no
// password) and 1 (long ANSI) are read. The password stays in the payload of the row only: the
// stream form (object lists, the clipboard) writes it empty, the XML form writes "h-password"
// empty (its description tells whether there is one), the information text and the log never
// show it.
//
// INVLinkTable is the full interface; it extends the object model's contract IObjLinkTable
// (objects/T_GrfTypes.h).

#include "objects/T_GrfTypes.h"
#include "objects/nonvisual/T_NVObject.h"

namespace korvi {

struct TLinkRow {
  std::string Name;
  TJivFullName Table;
};
using tLinkTable = std::vector<TLinkRow>;

class INVLinkTable : public virtual INVObject, public virtual IObjLinkTable {
public:
  virtual int LinkCount() = 0;
  virtual void SetLinkCount(int Value) = 0;
  virtual TLinkRow GetLinks(int Index) = 0;
  virtual void SetLinks(int Index, const TLinkRow& Row) = 0;
  virtual std::string GetLinkName(int Index) = 0;
  virtual void SetLinkName(int Index, const std::string& Value) = 0;
  virtual std::string GetLinkDatabaseName(int Index) = 0;
  virtual void SetLinkDatabaseName(int Index, const std::string& Value) = 0;
  virtual std::string GetLinkTableName(int Index) = 0;
  virtual void SetLinkTableName(int Index, const std::string& Value) = 0;
  virtual std::string GetLinkPassword(int Index) = 0;
  virtual void SetLinkPassword(int Index, const std::string& Value) = 0;
  virtual int LinkIndex(const std::string& Name) = 0;
  virtual std::string FindLink(const std::string& DatabaseName, const std::string& TableName) = 0;
  virtual bool LinkExists(const std::string& Name) = 0;
  virtual bool LinkAdd(const std::string& Name, const std::string& DatabaseName, const std::string& Password,
                       const std::string& TableName) = 0;
  virtual bool LinkAdd(const std::string& Name, const TJivFullName& Table) = 0;
  virtual bool LinkDelete(const std::string& Name) = 0;
  virtual void LinkUpdate(const std::string& Name, const std::string& DatabaseName, const std::string& Password,
                          const std::string& TableName) = 0;
  virtual void LinkUpdate(const std::string& Name, const TJivFullName& Table) = 0;
  virtual std::string LinkDatabaseName(const std::string& Name) = 0;
  virtual TJivFullName Link(const std::string& Name) = 0;
  virtual std::string LinkTableName(const std::string& Name) = 0;
  virtual std::string LinkPassword(const std::string& Name) = 0;
};

class tObjLinkTable : public TNVObject, public virtual INVLinkTable {
public:
  tObjLinkTable() { Clear(); }

  std::string ClassName() override { return "tObjLinkTable"; }
  void Clear() override;
  void Assign(const Ref<IMapObject>& Source) override;

  int LinkCount() override { return static_cast<int>(FLink.size()); }
  void SetLinkCount(int Value) override;
  TLinkRow GetLinks(int Index) override;
  void SetLinks(int Index, const TLinkRow& Row) override { At(Index) = Row; }
  std::string GetLinkName(int Index) override { return At(Index).Name; }
  void SetLinkName(int Index, const std::string& Value) override { At(Index).Name = Value; }
  std::string GetLinkDatabaseName(int Index) override { return At(Index).Table.DatabaseName; }
  void SetLinkDatabaseName(int Index, const std::string& Value) override { At(Index).Table.DatabaseName = Value; }
  std::string GetLinkTableName(int Index) override { return At(Index).Table.TableName; }
  void SetLinkTableName(int Index, const std::string& Value) override { At(Index).Table.TableName = Value; }
  std::string GetLinkPassword(int Index) override { return At(Index).Table.Password; }
  void SetLinkPassword(int Index, const std::string& Value) override { At(Index).Table.Password = Value; }
  int LinkIndex(const std::string& Name) override;
  std::string FindLink(const std::string& DatabaseName, const std::string& TableName) override;
  bool LinkExists(const std::string& Name) override { return LinkIndex(Name) >= 0; }
  bool LinkAdd(const std::string& Name, const std::string& DatabaseName, const std::string& Password,
               const std::string& TableName) override {
    return LinkAdd(Name, TJivFullName{DatabaseName, TableName, Password});
  }
  bool LinkAdd(const std::string& Name, const TJivFullName& Table) override;
  bool LinkDelete(const std::string& Name) override;
  void LinkUpdate(const std::string& Name, const std::string& DatabaseName, const std::string& Password,
                  const std::string& TableName) override {
    LinkUpdate(Name, TJivFullName{DatabaseName, TableName, Password});
  }
  void LinkUpdate(const std::string& Name, const TJivFullName& Table) override;
  std::string LinkDatabaseName(const std::string& Name) override;
  TJivFullName Link(const std::string& Name) override;
  std::string LinkTableName(const std::string& Name) override;
  std::string LinkPassword(const std::string& Name) override;
  TJivFullName LinkTable(const std::string& Name) override;

  void SaveNVData(TGrfWriter& Data) override;
  void LoadNVData(TGrfReader& Data) override;
  void InfoNVData(TStringList& Lines) override;
  bool ExistNVData() override { return !FLink.empty(); }
  void LoadFromXMLDyn(const Ref<IXmlNode>& Node) override;
  void SaveToXMLDyn(const Ref<IXmlNode>& Node) override;

protected:
  Ref<IMapObject> NewInstance() override { return Ref<IMapObject>(new tObjLinkTable()); }
  TLinkRow& At(int Index) { return FLink.at(static_cast<std::size_t>(Index)); }
  // The row's database name, or the own table's when the row's is empty.
  std::string DatabaseOf(const TLinkRow& Row) {
    return Row.Table.DatabaseName.empty() ? FTable.DatabaseName : Row.Table.DatabaseName;
  }

  tLinkTable FLink;
};

class TObjLinkDbTable : public tObjLinkTable {
public:
  TObjLinkDbTable() { Clear(); }
  std::string ClassName() override { return "TObjLinkDbTable"; }
  void Clear() override {
    tObjLinkTable::Clear();
    FIdt.Kind = 137;
  }

protected:
  Ref<IMapObject> NewInstance() override { return Ref<IMapObject>(new TObjLinkDbTable()); }
};

class TObjLinkDocSite : public tObjLinkTable {
public:
  TObjLinkDocSite() { Clear(); }
  std::string ClassName() override { return "TObjLinkDocSite"; }
  void Clear() override {
    tObjLinkTable::Clear();
    FIdt.Kind = 142;
  }

protected:
  Ref<IMapObject> NewInstance() override { return Ref<IMapObject>(new TObjLinkDocSite()); }
};

}  // namespace korvi
