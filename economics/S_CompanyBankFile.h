#pragma once
// The bank code book "Company_Bank" beside the company register: the banks' codes, names and
// SWIFT codes, from which the company editor fills a company's bank. The program only reads it:
// an administrator loads it, so it is never created or restructured on opening.

#include <string>
#include <vector>

#include "dbaccess/tables/S_JIVFile.h"
#include "economics/S_CompanyFile.h"

namespace korvi {

extern const TjivFields CompanyBankFields;
extern const TjivIndices CompanyBankIndices;
// The browser's three columns: the code and the name shown, the SWIFT code hidden.
TWizardFields CompanyBankWizardFields();

// The record buffer (12 bytes) and a bank.
constexpr std::size_t CompanyBankBufferSize = 12;
void CompanyBankToBuffer(const TBankRec& Rec, void* Buffer);
TBankRec CompanyBankFromBuffer(const void* Buffer);
void CompanyBankFreeBuffer(void* Buffer);

class ICompanyBankFile : public virtual IjivFile {
public:
  using IjivFile::RecordRead;
  // The bank of Rec.Code; false when there is none.
  virtual bool RecordRead(TBankRec& Rec) = 0;
  // Adds a bank (the tables are loaded from outside; the tests and seeds write through this).
  virtual bool RecordAdd(const TBankRec& Rec) = 0;
  // All banks in code order.
  virtual std::vector<TBankRec> ReadAll() = 0;
};

class TCompanyBankFile : public TJivFile, public virtual ICompanyBankFile {
public:
  using TJivFile::TJivFile;
  using TJivFile::RecordRead;
  static TjivTableInfo TableInfo();
  // The table as it is in the database (version and record size tested), in the default session.
  static Ref<ICompanyBankFile> Open(const std::string& DatabaseName, TJivError& Error);
  // In a named session with the given options (a seed creates the table with ooCanCreate).
  static Ref<ICompanyBankFile> Open(const std::string& SessionName, const std::string& DatabaseName,
                                    TjivTableOpenOptions Options, TJivError& Error);
  // Whether the table is in the database (default session).
  static bool Exists(const std::string& DatabaseName);

  bool RecordRead(TBankRec& Rec) override;
  bool RecordAdd(const TBankRec& Rec) override;
  std::vector<TBankRec> ReadAll() override;
};

}  // namespace korvi
