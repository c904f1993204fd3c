#pragma once
// The certificates of the street network: decisions ("Rozhodnutí") and final approvals
// ("Kolaudace"), each with its reference number, issuing authority and division, description,
// place, date, comment and history. The documents of a certificate are linked to the identifier
// (0, 0, certificate type, Id) in the table's own link table (its name followed by "_Doc").

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/T_Common.h"
#include "base/T_Wizard.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "documents/S_DocumentLink.h"

namespace korvi {

enum TCertificateType : std::uint8_t { ctDecree, ctApproval };
using TCertificateTypes = TjivSet<TCertificateType, 2>;
// "Decree", "Approval"; the nominative ("rozhodnutí", "kolaudace", in captions) and the genitive
// ("rozhodnutí", "kolaudací", in messages).
extern const std::array<const char*, 2> CertificateTypeNames;
extern const std::array<const char*, 2> CertificateTypeNominative;
extern const std::array<const char*, 2> CertificateTypeGenitive;

struct TCertificateRec {
  std::uint8_t CertificateType = ctDecree;
  std::uint32_t Id = 0;
  std::string ReferenceNumber;  // at most 40 characters
  std::int32_t Authority = 0;   // code of the layer's authority list
  std::int32_t Division = 0;    // code of its division list
  std::string Description;      // at most 100
  std::string Place;            // at most 100
  TDateTime Date = 0;
  std::string Comment;
  THistoryRec History;
};

TGrfIdt CertificateDocIdt(std::uint8_t CertificateType, std::uint32_t Id);

extern const TjivFields CertificateFields;
extern const TjivIndices CertificateIndices;
extern const TWizardFields CertificateWizards;

class ICertificateFile : public virtual IjivFile {
public:
  // The next free identifier of the type (1 for the first).
  virtual std::int32_t GetLastId(TCertificateType aCertificateType) = 0;
  virtual bool RecordRead(TCertificateType aCertificateType, std::uint32_t aId, TCertificateRec& aRec) = 0;
  virtual bool RecordRead(TCertificateType aCertificateType, const std::string& aReferenceNumber,
                          TCertificateRec& aRec) = 0;
  // Modifies the certificate of that type and identifier or adds it.
  using IjivFile::RecordWrite;
  virtual bool RecordWrite(const TCertificateRec& aRec) = 0;
  using IjivFile::RecordDelete;
  virtual bool RecordDelete(TCertificateType aCertificateType, std::uint32_t aId) = 0;
  virtual bool RecordExists(TCertificateType aCertificateType, std::uint32_t aId) = 0;
  virtual bool RecordExists(TCertificateType aCertificateType, const std::string& aReferenceNumber) = 0;
  using IjivFile::RecordExists;
  // One record a given identifier; one not found holds only its type and identifier.
  virtual bool RecordsRead(TCertificateType aCertificateType, const std::vector<std::uint32_t>& aIds,
                           std::vector<TCertificateRec>& aRecs) = 0;
  using IjivFile::Clear;
  virtual bool Clear(TCertificateTypes aCertificateTypes) = 0;
  using IjivFile::RecordRead;
  // The table's value "Documents" of one certificate: its documents in the table's link table (0
  // without one).
  virtual std::int32_t DocumentsCount(TCertificateType aCertificateType, std::uint32_t aId) = 0;
};

class TCertificateFile : public TJivFile, public virtual ICertificateFile {
public:
  using TJivFile::TJivFile;
  static TjivTableInfo TableInfo();
  static Ref<ICertificateFile> Open(const std::string& aDatabaseName, const std::string& aTableName,
                                    TJivError& aError);
  static Ref<ICertificateFile> Open(const std::string& aSession, const std::string& aDatabaseName,
                                    const std::string& aTableName, std::uint32_t Owner, const std::string& AppName,
                                    TjivTableOpenOptions Options, TJivError& aError);

  std::int32_t GetLastId(TCertificateType aCertificateType) override;
  bool RecordRead(TCertificateType aCertificateType, std::uint32_t aId, TCertificateRec& aRec) override;
  bool RecordRead(TCertificateType aCertificateType, const std::string& aReferenceNumber,
                  TCertificateRec& aRec) override;
  using TJivFile::RecordRead;
  bool RecordWrite(const TCertificateRec& aRec) override;
  using TJivFile::RecordWrite;
  bool RecordDelete(TCertificateType aCertificateType, std::uint32_t aId) override;
  using TJivFile::RecordDelete;
  bool RecordExists(TCertificateType aCertificateType, std::uint32_t aId) override;
  bool RecordExists(TCertificateType aCertificateType, const std::string& aReferenceNumber) override;
  using TJivFile::RecordExists;
  bool RecordsRead(TCertificateType aCertificateType, const std::vector<std::uint32_t>& aIds,
                   std::vector<TCertificateRec>& aRecs) override;
  bool Clear(TCertificateTypes aCertificateTypes) override;
  using TJivFile::Clear;
  std::int32_t DocumentsCount(TCertificateType aCertificateType, std::uint32_t aId) override;
  void Close() override;

  const Ref<TDocumentLinkFile>& DocFile() const { return FDocFile; }
  void SetDocFile(const Ref<TDocumentLinkFile>& Value) { FDocFile = Value; }

protected:
  void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) override;

private:
  Ref<TDocumentLinkFile> FDocFile;
};

}  // namespace korvi
