#pragma once
// The database linkage of a DGN export: beside the design file, the catalogue "MSCATLOG.DBF" that
// names one table per entity number, and one dBase table per table name of the application whose
// rows carry the link value (MSLINK) that the objects' elements hold in their database linkage.
// Link values count 1, 2, 3 ... per table; two levels of one table name share the table, its
// catalogue row and its sequence. The tables are written through the dBase back end of the
// database layer, in the design file's folder; a table that exists there from an earlier export
// is made anew. The entity numbers are looked up in memory (the back end keeps no index files):
// with MakeIdxFile a table whose entity number the catalogue has already gets no row of its own.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "base/T_Dgn.h"
#include "dbaccess/I_JIV.h"
#include "layers/grf/appinterface/T_GrfAppTypes.h"
#include "objects/T_GrfObject.h"

namespace korvi {

// The application's fields of a linked row: the level table, the object and the row to fill.
using TDgnAddDbData = std::function<void(const Ref<IjivDataSource>& Table, const Ref<IGrfObject>& Obj, void* Rec)>;

inline constexpr const char* DgnCatalogName = "MSCATLOG";

class TDgnDbLink {
public:
  TDgnDbLink() = default;
  ~TDgnDbLink();
  TDgnDbLink(const TDgnDbLink&) = delete;
  TDgnDbLink& operator=(const TDgnDbLink&) = delete;

  // The application's handlers (none: no table name, entity number 0, no fields of its own).
  TGetTblName GetTblName;
  TGetEntityNum EntityNum;
  TAddStructTbl AddStructTbl;
  TDgnAddDbData AddDbData;
  TMSCatlog MSCatlog;
  bool MakeIdxFile = true;
  // The progress line of a table that cannot be made or a name that cannot be one.
  std::function<void(const std::string&)> OnWarning;

  // Creates the catalogue in the folder (through a dBase session, added when the program has
  // none); false with the text of the failure ("Chyba založení MSCatlog !" or the session's).
  bool Start(const std::string& Folder, std::string& ErrMsg);
  bool Started() const { return FCatalog != nullptr; }
  // The linkage of an object: its level table made current and the next link value of that table.
  // False (the object is written without linkage) on level 0, without a table name, or when the
  // table cannot be made.
  bool Link(const Ref<IGrfObject>& Obj, tDbLinkParam& Link);
  // The row of an object whose element was written with that linkage.
  bool AddRow(const Ref<IGrfObject>& Obj, const tDbLinkParam& Link, std::string& Error);
  // Closes the tables (the writer's end).
  void Close();

  const std::string& SessionName() const { return FSession; }
  const std::string& Folder() const { return FFolder; }

  // The catalogue's fields and the seven fields every level table begins with.
  static TjivFields CatalogFields();
  static TjivFields LevelTableFields();

private:
  bool PrepareTable(const Ref<IGrfObject>& Obj);
  bool CreateTable(const Ref<IGrfObject>& Obj, const std::string& Name);
  void AddCatalogRow(const std::string& TableName, std::uint16_t EntityNumber);
  void Warn(const std::string& Text);

  std::string FSession;
  std::string FFolder;
  Ref<IjivTable> FCatalog;
  Ref<IjivTable> FTable;
  std::string FTableName;
  // The tables of this export (upper case) with the last link value of each.
  std::map<std::string, std::uint32_t> FTables;
  std::set<std::uint16_t> FEntities;
  std::uint32_t FIdEntity = 0;
};

// The name of the dBase session the exchanges write dBase tables through: one of the program's of
// that kind, else one added for them (the program's start enters only its own databases' back
// ends). Empty when none can be had.
std::string DgnDbSessionName();

// A plain table name: 1 to 8 letters, digits or "_" before an optional ".DBF".
bool DgnPlainTableName(const std::string& Name);

}  // namespace korvi
