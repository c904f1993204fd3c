#pragma once
// Object locks: TLockFile is the table of temporary locks (the in-memory table "<TempLocks>" of
// the database that holds the object) and of permanent locks (the table "Locks" of the vector
// layer's database); TLockMgr is the manager that answers whether an object is unlocked for the
// active user, locks and unlocks it, and words the answers for the user.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dbaccess/tables/S_JIVFile.h"

namespace korvi {

#pragma pack(push, 1)
struct TLockRec {
  TjivRefSlot TableName;
  std::uint8_t Kind;
  std::uint16_t Level;
  std::int32_t Specif;
  std::int32_t Number;
  std::uint32_t LockUser;
  TDateTime LockTime;
  TDateTime ExpireTime;
  TjivRefSlot Description;

  TGrfIdt Idt() const { return TGrfIdt::Make(Kind, Level, Specif, Number); }
  void SetIdt(const TGrfIdt& I) {
    Kind = I.Kind;
    Level = I.Level;
    Specif = I.Specif;
    Number = I.Number;
  }
};
#pragma pack(pop)
static_assert(sizeof(TLockRec) == 39);

enum TLockType : std::uint8_t { ltUnlocked, ltTemporary, ltPermanent };

// The day from which an expiry means "never" (31 December 2999).
constexpr TDateTime LockNeverExpires = 401768;

extern const TjivFields LockFields;
extern const TjivIndices LockIndices;
extern const TVersion LockVersion;
extern const TWizardFields LockWizardFields;

class ILockFile : public virtual IjivFile {
public:
  // Rec becomes the empty record with the key, then the stored one when found.
  virtual bool Read(const std::string& TableName, const TGrfIdt& Idt, TLockRec& Rec) = 0;
  // Inserts or replaces the lock of Rec's key.
  virtual bool Write(const TLockRec& Rec) = 0;
  // Writes Rec only when the stored lock of its key is still Expected (none: no lock at all). A
  // lock that another client wrote since Expected was read makes it false: when none was
  // expected the unique primary index refuses the second record; when one was, the stored record
  // is locked from its check to its write, so that of two clients replacing the same lock the
  // second finds it locked or changed.
  virtual bool WriteIfUnchanged(const TLockRec& Rec, const TLockRec* Expected) = 0;
  // Adds Rec only when no lock of its key is stored, in one request: the unique primary index
  // refuses it otherwise (false, nothing changed).
  virtual bool AddIfNone(const TLockRec& Rec) = 0;
  // AddIfNone of each record in turn, one answer per record in order (a record whose key came
  // earlier in the same call is refused as a stored one). Over a connection the records go in few
  // requests.
  virtual std::vector<bool> AddEachIfNone(const std::vector<const TLockRec*>& Recs);
  // Read of each key in turn into Recs[i] (empty records of the keys, then the stored ones when
  // found), Found[i] whether it was. Over a connection the searches go in few requests.
  virtual void ReadMany(const std::string& TableName, const std::vector<TGrfIdt>& Idts,
                        const std::vector<TLockRec*>& Recs, std::vector<bool>& Found);
  virtual bool Delete(const std::string& TableName, const TGrfIdt& Idt) = 0;
  // Deletes the stored lock of the key only when Matches says so of it, checked on the same read
  // that positions the delete: ldDeleted, ldNotMatched (none stored or Matches refused it, nothing
  // changed) or ldFailed (the delete itself failed).
  enum TDeleteResult : std::uint8_t { ldDeleted, ldNotMatched, ldFailed };
  virtual TDeleteResult DeleteIf(const std::string& TableName, const TGrfIdt& Idt,
                                 const std::function<bool(const TLockRec&)>& Matches) = 0;
  // DeleteIf of each key with the condition "User's lock, valid at Now" (its expiry in whole
  // milliseconds after Now's), one answer per key in order. Over a connection the keys go in few
  // requests; a key the batch leaves may still be answered by DeleteIf of its own.
  virtual std::vector<TDeleteResult> DeleteOwnValid(const std::string& TableName, const std::vector<TGrfIdt>& Idts,
                                                    std::uint32_t User, TDateTime Now);
  virtual bool Clear(const std::string& TableName, const TGrfIdt& MinIdt, const TGrfIdt& MaxIdt) = 0;
  virtual bool ClearExpired() = 0;
  using IjivFile::Clear;
};

class TLockFile : public TJivFile, public virtual ILockFile {
public:
  using TJivFile::TJivFile;

  static Ref<ILockFile> Open(const std::string& DatabaseName, const std::string& TableName, TJivError& Error);
  static Ref<ILockFile> Attach(const std::string& DatabaseName, const std::string& TableName, bool CanCreate);

  bool Read(const std::string& TableName, const TGrfIdt& Idt, TLockRec& Rec) override;
  bool Write(const TLockRec& Rec) override;
  bool WriteIfUnchanged(const TLockRec& Rec, const TLockRec* Expected) override;
  bool AddIfNone(const TLockRec& Rec) override;
  std::vector<bool> AddEachIfNone(const std::vector<const TLockRec*>& Recs) override;
  void ReadMany(const std::string& TableName, const std::vector<TGrfIdt>& Idts, const std::vector<TLockRec*>& Recs,
                std::vector<bool>& Found) override;
  // A batch of at least this many keys is read from its extent first.
  static constexpr std::size_t ReadManyExtentFrom = 32;
  bool Delete(const std::string& TableName, const TGrfIdt& Idt) override;
  TDeleteResult DeleteIf(const std::string& TableName, const TGrfIdt& Idt,
                         const std::function<bool(const TLockRec&)>& Matches) override;
  std::vector<TDeleteResult> DeleteOwnValid(const std::string& TableName, const std::vector<TGrfIdt>& Idts,
                                            std::uint32_t User, TDateTime Now) override;
  bool Clear(const std::string& TableName, const TGrfIdt& MinIdt, const TGrfIdt& MaxIdt) override;
  bool ClearExpired() override;
  bool Clear() override { return TJivFile::Clear(); }

  // Tests only: called by WriteIfUnchanged between its check of the stored lock and its write,
  // so that a test can let a second client write in between.
  std::function<void()> OnChecked;

protected:
  void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) override;

private:
  bool WriteLocked(const TLockRec& Rec, bool Checked, const TLockRec* Expected);
  // ReadMany from the stored locks between the batch's least and greatest key; false (nothing
  // answered) when that extent holds more locks than the batch has keys or a read failed.
  bool ReadManyInExtent(const std::string& TableName, const std::vector<TGrfIdt>& Idts,
                        const std::vector<TLockRec*>& Recs, std::vector<bool>& Found);
  void Archive(const TLockRec* NewRec, const TLockRec* OldRec);
};

class ILockMgr : public virtual IInterface {
public:
  virtual void Activate() = 0;
  virtual void Deactivate() = 0;
  virtual TLockType Info(const std::string& DatabaseName, const std::string& TableName, const TGrfIdt& Idt,
                         TLockRec& Rec) = 0;
  virtual bool Unlocked(const std::string& DatabaseName, const std::string& TableName, const TGrfIdt& Idt,
                        bool IgnoreOwnLock) = 0;
  virtual bool Acquire(const std::string& DatabaseName, const std::string& TableName, const TGrfIdt& Idt,
                       const std::string& Description, bool IgnoreOwnLock) = 0;
  virtual bool Release(const std::string& DatabaseName, const std::string& TableName, const TGrfIdt& Idt) = 0;
  // Release of each object in turn: Released[i] its answer, Msgs[i] what LastMsg then said.
  virtual void ReleaseMany(const std::string& DatabaseName, const std::string& TableName,
                           const std::vector<TGrfIdt>& Idts, std::vector<bool>& Released,
                           std::vector<std::string>& Msgs) {
    Released.clear();
    Msgs.clear();
    for (const TGrfIdt& idt : Idts) {
      Released.push_back(Release(DatabaseName, TableName, idt));
      Msgs.push_back(LastMsg());
    }
  }
  // Acquire of each object in turn: Acquired[i] its answer, Msgs[i] what LastMsg then said.
  virtual void AcquireMany(const std::string& DatabaseName, const std::string& TableName,
                           const std::vector<TGrfIdt>& Idts, const std::string& Description, bool IgnoreOwnLock,
                           std::vector<bool>& Acquired, std::vector<std::string>& Msgs) {
    Acquired.clear();
    Msgs.clear();
    for (const TGrfIdt& idt : Idts) {
      Acquired.push_back(Acquire(DatabaseName, TableName, idt, Description, IgnoreOwnLock));
      Msgs.push_back(LastMsg());
    }
  }
  virtual bool AcquirePermanent(const std::string& DatabaseName, const std::string& TableName, const TGrfIdt& Idt,
                                const std::string& Description, TDateTime ExpireTime) = 0;
  virtual bool AcquirePermanent(const std::string& DatabaseName, const std::string& TableName, const TGrfIdt& Idt,
                                const std::string& Description, TDateTime ExpireTime, std::uint32_t LockUser) = 0;
  virtual bool ReleasePermanent(const std::string& DatabaseName, const std::string& TableName, const TGrfIdt& Idt,
                                bool AllUsers) = 0;
  virtual std::string LastMsg() = 0;
  virtual void Clear(const std::string& DatabaseName, const std::string& TableName, const TGrfIdt& MinIdt,
                     const TGrfIdt& MaxIdt) = 0;
};

class TLockMgr : public virtual ILockMgr, public virtual TInterfacedObject {
public:
  ~TLockMgr() override;
  void Activate() override;
  void Deactivate() override;
  TLockType Info(const std::string& DatabaseName, const std::string& TableName, const TGrfIdt& Idt,
                 TLockRec& Rec) override;
  bool Unlocked(const std::string& DatabaseName, const std::string& TableName, const TGrfIdt& Idt,
                bool IgnoreOwnLock) override;
  bool Acquire(const std::string& DatabaseName, const std::string& TableName, const TGrfIdt& Idt,
               const std::string& Description, bool IgnoreOwnLock) override;
  bool Release(const std::string& DatabaseName, const std::string& TableName, const TGrfIdt& Idt) override;
  // The user's own valid temporary locks of the objects go in few requests; each other object
  // (no lock, another's, expired, permanent) is answered by Release of its own.
  void ReleaseMany(const std::string& DatabaseName, const std::string& TableName, const std::vector<TGrfIdt>& Idts,
                   std::vector<bool>& Released, std::vector<std::string>& Msgs) override;
  // The temporary locks of the objects are added in few requests and the permanent locks of the
  // added ones read in few more; each object is answered as its own Acquire answers it (a refused
  // add goes Acquire's own way for that object).
  void AcquireMany(const std::string& DatabaseName, const std::string& TableName, const std::vector<TGrfIdt>& Idts,
                   const std::string& Description, bool IgnoreOwnLock, std::vector<bool>& Acquired,
                   std::vector<std::string>& Msgs) override;
  bool AcquirePermanent(const std::string& DatabaseName, const std::string& TableName, const TGrfIdt& Idt,
                        const std::string& Description, TDateTime ExpireTime) override;
  bool AcquirePermanent(const std::string& DatabaseName, const std::string& TableName, const TGrfIdt& Idt,
                        const std::string& Description, TDateTime ExpireTime, std::uint32_t LockUser) override;
  bool ReleasePermanent(const std::string& DatabaseName, const std::string& TableName, const TGrfIdt& Idt,
                        bool AllUsers) override;
  std::string LastMsg() override { return FLastMsg; }
  void Clear(const std::string& DatabaseName, const std::string& TableName, const TGrfIdt& MinIdt,
             const TGrfIdt& MaxIdt) override;

  // The temporary lock table of a database, attached on first use.
  Ref<ILockFile> TempLocks(const std::string& DatabaseName);
  const Ref<ILockFile>& Permanent() const { return FPermanent; }

private:
  // The lock found by Info, kept so that a write can check that nobody changed it since.
  TLockType InfoFound(const std::string& DatabaseName, const std::string& TableName, const TGrfIdt& Idt,
                      TLockRec& Rec, bool& TempFound, TLockRec& TempRec);
  // The answer of Unlocked for the lock Info found, its message in LastMsg.
  bool UnlockedBy(TLockType Type, const TLockRec& Rec, bool IgnoreOwnLock);
  // What Release does when the lock was not the user's own valid temporary one.
  bool ReleaseOther(const std::string& DatabaseName, const std::string& TableName, const TGrfIdt& Idt);
  // What Acquire does when the add of the temporary lock was refused: the tables are read and
  // the lock written only while they still hold what was read.
  bool AcquireStored(const std::string& DatabaseName, const std::string& TableName, const TGrfIdt& Idt,
                     const std::string& Description);
  // Whether the permanent lock read after the add of the temporary one (Found, P) refuses the
  // object: then the new temporary lock is taken away again and LastMsg holds the refusal.
  bool RefusedByPermanent(const Ref<ILockFile>& Temp, const std::string& TableName, const TGrfIdt& Idt, bool Found,
                          const TLockRec& P, TDateTime LockTime);
  bool IsPermanentDb(const std::string& DatabaseName);
  std::uint32_t ActiveUser();
  TDateTime ServerTime();
  std::string UserName(std::uint32_t User);

  std::vector<std::pair<std::string, Ref<ILockFile>>> FDatabases;
  Ref<ILockFile> FPermanent;
  std::string FLastMsg;
};

}  // namespace korvi
