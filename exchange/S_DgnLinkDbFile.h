#pragma once
// TDgnLinkDbFile: the rows of an external database that the elements of an imported design file
// were linked to, kept beside the destination. Each row holds the identifier of the graphic object
// made from an element and the values of the external row its linkage pointed to; the external
// table's fields follow the identifier's four. One table a destination file and external table,
// created when missing and restructured when the external table's fields changed.

#include <string>

#include "base/T_Common.h"
#include "dbaccess/tables/S_JIVFile.h"

namespace korvi {

extern const TVersion DgnLinkDbVersion;
// The identifier's fields, the table's first four.
extern const TjivFields DgnLinkDbFixedFields;
extern const TjivIndices DgnLinkDbIndices;

class IDgnLinkDbFile : public virtual IjivFile {
public:
  // False without an active index; else whether a record has the buffer's key (by the active
  // index, exactly), the table then standing on it.
  virtual bool RecordExist(const void* Rec) = 0;
  // The index "Idt" made active and the identifier's record sought.
  virtual bool RecordExist(const TGrfIdt& Idt) = 0;
  // The record the table stands on, with its BLOBs, into the buffer.
  virtual bool RecordRead(void* Rec) override = 0;
  // The record of the buffer's key changed (with its BLOBs), or the buffer added as a new one.
  virtual bool RecordWrite(const void* Rec) override = 0;
  // Every record removed.
  virtual bool Clear() override = 0;
};

class TDgnLinkDbFile : public TJivFile, public virtual IDgnLinkDbFile {
public:
  using TJivFile::TJivFile;

  // The fields of a link table: the four fixed ones, then the user fields in their order, leaving
  // out one whose name (in any case) a field before it has.
  static TjivFields LinkFields(const TjivFields& UserDefFields);
  // Opens the table TableName of the database in the session (created when missing, restructured
  // when its fields differ); CanCreate is taken for granted. Never raises for an ordinary error:
  // none with Error set, the index "Idt" active otherwise.
  static Ref<IDgnLinkDbFile> Open(const std::string& SessionName, const std::string& DatabaseName, TJivError& Error,
                                  bool CanCreate, const TjivFields& UserDefFields, const std::string& TableName);

  bool RecordExist(const void* Rec) override;
  bool RecordExist(const TGrfIdt& Idt) override;
  bool RecordRead(void* Rec) override;
  bool RecordWrite(const void* Rec) override;
  bool Clear() override;
};

}  // namespace korvi
