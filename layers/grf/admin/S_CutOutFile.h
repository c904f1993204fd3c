#pragma once
// TCutOutFile: the table of the framings of the situation drawings ("výřez situace"), named as a
// graphic file followed by "_Cut" in its database. One record per graphic object: the offset of
// the picture's centre from the object's origin, the scale number and the rotation of the
// picture, with the stamps of its creation and change. The record of an object is read before
// its picture is framed and written back when the user changes the framing, so that the next
// picture of the object starts from the stored view.

#include <cstdint>
#include <string>

#include "base/T_Common.h"
#include "base/T_SharedRecords.h"
#include "dbaccess/tables/S_JIVFile.h"

namespace korvi {

// The version of the table and the size of its record as the table information states them.
extern const TVersion CutOutVersion;
constexpr std::uint32_t CutOutRecordSize = 67;
extern const TjivFields CutOutFields;
extern const TjivIndices CutOutIndices;

// The record of one object; the empty record is all zero.
struct TCutOutRec {
  TGrfIdt Idt;
  TMapCoordF Move;  // the picture's centre minus the object's origin
  double Scale = 0;     // 1 : Scale
  double Rotation = 0;  // the picture's turn; the map is drawn turned by its negative
  THistoryRec History;
};

class ICutOutFile : public virtual IjivFile {
public:
  // True when the identity has a record, which Rec then holds; otherwise Rec is the empty record
  // carrying the identity.
  virtual bool Read(const TGrfIdt& Idt, TCutOutRec& Rec) = 0;
  // Stores the record (replacing the one of its identity); false when it could not be written.
  // The stamps are written as Rec carries them.
  virtual bool Write(const TCutOutRec& Rec) = 0;
  // True when a record of the identity was deleted.
  virtual bool Delete(const TGrfIdt& Idt) = 0;
};

class TCutOutFile : public TJivFile, public virtual ICutOutFile {
public:
  using TJivFile::TJivFile;

  // The table as it is first used (created then with CanCreate); none without the registry's
  // application-server client and database manager. A name beginning with "<" is held in memory
  // and its changes are not archived.
  static Ref<ICutOutFile> Attach(const std::string& DatabaseName, const std::string& TableName, bool CanCreate);
  // Opens the table, creating or restructuring it; none with Error when it cannot be had
  // (jivNotImplemented without the registry's managers).
  static Ref<ICutOutFile> Open(const std::string& DatabaseName, const std::string& TableName, TJivError& Error);

  bool Read(const TGrfIdt& Idt, TCutOutRec& Rec) override;
  bool Write(const TCutOutRec& Rec) override;
  bool Delete(const TGrfIdt& Idt) override;

private:
  // Finds the record of the identity into Buf (a record buffer of the table).
  bool Find(const TGrfIdt& Idt, void* Buf);
  void Archive(const TGrfIdt& Idt, const void* OldRec, const void* NewRec);
};

}  // namespace korvi
