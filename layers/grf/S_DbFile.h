#pragma once
// TDbFile: the base of the tables in which an application keeps the attributes of the objects of
// a graphic file, one record per object keyed by its identity (the first 11 bytes of the record:
// kind, level, specif, number). The application gives the fields, indices (with "Idt" over the
// identity), columns, version and record size; this class opens the table, reads, writes and
// deletes a record by identity with its change-archive step, clears ranges, counts and reads the
// records of a selection, and gives a record's XML text.

#include <cstdint>
#include <string>

#include "base/T_Wizard.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "layers/grf/I_DocumentLinks.h"
#include "layers/grf/I_GrfLayerState.h"

namespace korvi {

class IDbFile : public virtual IjivFile {
public:
  virtual bool Exists(const TGrfIdt& Idt) = 0;
  virtual bool Read(const TGrfIdt& Idt, void* Rec, bool WithBlobs) = 0;
  virtual bool Write(const void* Rec) = 0;
  virtual bool Delete(const TGrfIdt& Idt) = 0;
  virtual bool ClearRange(const TGrfIdt& MinIdt, const TGrfIdt& MaxIdt) = 0;
  virtual std::string ReadXml(const TGrfIdt& Idt) = 0;
  virtual void BeforeCallingDbBrowser(std::uint16_t Level) = 0;
  // The records of the objects that a selection table (same database) holds.
  virtual int RecordCountSel(const std::string& SelName) = 0;
  // The records of the objects of a selection in the selection's order; selected objects without
  // a record are passed over. The answer is the selection reader's.
  virtual TReadResult ReadRecordsSel(TProgressMode Progress, const std::string& ProgressCaption,
                                     const Ref<ISelectFile>& SeleF, const std::string& Filter, bool WithBlobs,
                                     const TRecReadProc& ReadProc) = 0;
};

class TDbFile : public TJivFile, public virtual IDbFile {
public:
  TDbFile(const Ref<IjivSession>& Session, TjivTableOpenOptions Options, const TjivTableInfo& Info,
          const TjivFields& Fields, const TjivIndices& Indices, const TJivFullName& FullName,
          const std::string& GrfTableName, const TWizardFields& Wizards);

  // Opens (and, when allowed, creates) the table in the default session.
  static Ref<IDbFile> Open(const std::string& Database, const std::string& GrfTableName,
                           const std::string& DbTableName, const std::string& Password, const TjivFields& Fields,
                           const TjivIndices& Indices, const TWizardFields& Wizards, TVersion Version,
                           int RecordSize, bool CanCreate, TJivError& Error);
  static Ref<IDbFile> Open(const std::string& SessionName, const std::string& Database,
                           const std::string& GrfTableName, const std::string& DbTableName,
                           const std::string& Password, const TjivFields& Fields, const TjivIndices& Indices,
                           const TWizardFields& Wizards, TVersion Version, int RecordSize,
                           TjivTableOpenOptions OpenOptions, TJivError& Error);

  // The table information of an application database of the running application (owner, name and
  // creation time from the server client when there is one).
  static TjivTableInfo AppDatabaseInfo(TVersion Version, int RecordSize);

  bool Exists(const TGrfIdt& Idt) override;
  bool Read(const TGrfIdt& Idt, void* Rec, bool WithBlobs) override;
  bool Write(const void* Rec) override;
  bool Delete(const TGrfIdt& Idt) override;
  bool ClearRange(const TGrfIdt& MinIdt, const TGrfIdt& MaxIdt) override;
  std::string ReadXml(const TGrfIdt& Idt) override;
  void BeforeCallingDbBrowser(std::uint16_t) override {}
  int RecordCountSel(const std::string& SelName) override;
  TReadResult ReadRecordsSel(TProgressMode Progress, const std::string& ProgressCaption, const Ref<ISelectFile>& SeleF,
                             const std::string& Filter, bool WithBlobs, const TRecReadProc& ReadProc) override;

  // The street of a record: the value of the last street column; 0 without one.
  virtual std::int32_t RecordStreet(const void* Rec);
  const std::string& GrfTableName() const { return FGrfTableName; }
  Ref<IDocumentLinkFile> DocFile() const { return FDocFile; }

protected:
  void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) override;

private:
  bool Find(const TGrfIdt& Idt, std::vector<std::uint8_t>& Buf, bool WithBlobs);
  std::string FGrfTableName;
  TWizardFields FWizards;
  Ref<IDocumentLinkFile> FDocFile;
};

// The identity at the start of an application record.
TGrfIdt DbRecIdt(const void* Rec);
void SetDbRecIdt(void* Rec, const TGrfIdt& Idt);

}  // namespace korvi
