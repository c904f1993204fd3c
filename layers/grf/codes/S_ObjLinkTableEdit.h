#pragma once
// Editing the link tables of a graphic file (links to definition files, external databases and
// documentation stores): the whole run of the dialog around the user's editing, the lock of the
// link-table object held from before loading until the end and freed on every way out, the write
// whose failure makes the run answer false, the live check of an external database link and the
// naming of links added in a batch.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/T_Common.h"
#include "dbaccess/T_JIV.h"
#include "objects/nonvisual/T_ObjLinkTable.h"

namespace korvi {

class ILockMgr;
class IGrfFile;

enum TLinkFrmType : std::uint8_t { linDef, linDb, linDocSite };

// "definičních souborů", "externích databází", "úložišť dokumentací".
std::string LinkTypeName(TLinkFrmType T);
// 133, 137, 142.
TGrfKind LinkTypeKind(TLinkFrmType T);
TGrfIdt LinkTableIdt(TLinkFrmType T);

// The names of Count links added at once under Ident: Ident itself for one; otherwise Ident + a
// counter from 0, raised past the names the table holds (Db with Db1 present gives Db0, Db2, Db3).
std::vector<std::string> BatchLinkNames(const Ref<INVLinkTable>& Table, const std::string& Ident, int Count);

// Whether a link may be renamed to New: not when New equals Old exactly (nothing to do), and not
// when it differs from Old other than in letter case and names an existing link.
enum TRenameCheck : std::uint8_t { rcSame, rcExists, rcOk };
TRenameCheck CheckLinkRename(const Ref<INVLinkTable>& Table, const std::string& Old, const std::string& New);

// The check of an external database link: the table must open as an external database of the
// application and carry the fields Kind, Level, Specif, Number and the index "Idt".
TJivError TestDbLink(const std::string& Database, const std::string& Table, const std::string& Password);

struct TLinkTableRun {
  TLinkFrmType LinkType = linDef;
  std::string Database, Table, Password;
  Ref<ILockMgr> Locks;
  // The user's editing of the working copy; false: cancelled ("Návrat").
  std::function<bool(const Ref<INVLinkTable>& Work)> Edit;
  // Whether to create a missing link table (the question); unset: no.
  std::function<bool(const std::string& Question)> AskCreate;
  // The write of the working copy; unset: ObjectWrite of the graphic file (a stand-in lets a
  // failing store be shown).
  std::function<bool(const Ref<IGrfFile>& File, const Ref<IMapObject>& Obj)> WriteObject;
  // The graphic-object cache's refresh of the definition after a write; may be unset.
  std::function<void(const std::string& Database, const std::string& Table, TGrfKind Kind)> UpdateDefinition;
};

// The dialog's run on a graphic file: true only when the user confirmed and the link table was
// written. A refused lock is a warning; a lock that cannot be released is reported as an error.
bool ExecuteLinkTable(const TLinkTableRun& Run);

}  // namespace korvi
