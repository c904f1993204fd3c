#pragma once
// The referential-integrity engine of a table cursor. A table whose dictionary holds a
// "RefIntegrity" descriptor gets one engine tree per cursor, mirroring the descriptor tree: one
// reference engine per reference, each with its target cursor engine (where the referenced
// records are), its source engines (the fields of this table that make up the key) and its action
// engines. The cursor tells the engine about every record insert, modify and delete, before and
// after the change; the engine checks that a master exists, refuses to delete a master that still
// has details, or carries the change into the details (delete them, clear or default their
// referencing fields, copy the new key into them).
//
// All work on the other table goes through an ordinary cursor of the same database and
// transaction, so the target table's own indices, defaults, validations and referential integrity
// apply to the cascaded changes too. Nested cascades run on the target cursor's own engine; how
// deep they may nest is bounded (nxMaxRefIntegrityNesting).

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxllSync.h"
#include "engine/base/nxsdEngineRegistry.h"
#include "engine/base/nxsdRefIntegrityDescriptors.h"
#include "engine/mappers/nxsdFieldMapperBase.h"
#include "engine/storage/nxsrCursorBase.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxBaseRefIntegrityEngineException, EnxBaseRegisterableEngineException)
KORVI_NX_EXCEPTION(EnxReferenceEngineException, EnxBaseRegisterableEngineException)
KORVI_NX_EXCEPTION(EnxBaseTargetCursorEngineException, EnxBaseRegisterableEngineException)
KORVI_NX_EXCEPTION(EnxBaseSourceEngineException, EnxBaseRegisterableEngineException)
KORVI_NX_EXCEPTION(EnxBaseActionEngineException, EnxBaseRegisterableEngineException)
KORVI_NX_EXCEPTION(EnxBaseDeleteActionEngineException, EnxBaseActionEngineException)
KORVI_NX_EXCEPTION(EnxClearDeleteActionEngineException, EnxBaseDeleteActionEngineException)
KORVI_NX_EXCEPTION(EnxSetDefaultDeleteActionEngineException, EnxBaseDeleteActionEngineException)
KORVI_NX_EXCEPTION(EnxBaseModifyActionEngineException, EnxBaseActionEngineException)
KORVI_NX_EXCEPTION(EnxCascadeModifyActionEngineException, EnxBaseModifyActionEngineException)
KORVI_NX_EXCEPTION(EnxClearModifyActionEngineException, EnxBaseModifyActionEngineException)
KORVI_NX_EXCEPTION(EnxSetDefaultModifyActionEngineException, EnxBaseModifyActionEngineException)

// "Master record missing." and "Master has detail records. Cannot delete or modify."
constexpr TnxErrorCode DBIERR_MASTERMISSING = 9733;
constexpr TnxErrorCode DBIERR_DETAILRECORDSEXIST = 9734;
// "Index does not exist.", "Invalid descriptor.", "Invalid index descriptor."
constexpr TnxErrorCode DBIERR_NOSUCHINDEX = 9997;
constexpr TnxErrorCode DBIERR_INVALIDINDEXDESC = 10023;
// "Invalid field name."
constexpr TnxErrorCode DBIERR_INVALIDFIELDNAME = 10038;

// How deep referential-integrity notifications may nest on one thread (a cascade whose target
// cascades further, and so on). A deeper chain is refused with 9985 rather than exhausting the
// stack: such a chain is a cycle of definitions or data that would not end.
constexpr int nxMaxRefIntegrityNesting = 64;

// The purposes for which a source engine fills a target buffer.
enum : std::int32_t {
  nxriPurposeRangeLow = 0,
  nxriPurposeRangeHigh = 1,
  nxriPurposeCompare = 2,
  nxriPurposeModify = 3,
  nxriPurposeDelete = 4,
};

class TnxBaseRefIntegrityEngine;
class TnxRefIntegrityEngine;
class TnxReferenceEngine;
class TnxBaseTargetCursorEngine;
class TnxBaseSourceEngine;
class TnxBaseActionEngine;

using TnxRefIntegrityEngineFactory = TnxBaseRefIntegrityEngine* (*)(TnxRefIntegrityDescriptor* aDescriptor,
                                                                          TnxStorageCursor* aCursor);
using TnxReferenceEngineFactory = TnxReferenceEngine* (*)(TnxRefIntegrityEngine* aParent,
                                                          TnxReferenceDescriptor* aDescriptor);
using TnxTargetCursorEngineFactory = TnxBaseTargetCursorEngine* (*)(TnxReferenceEngine* aParent,
                                                                    TnxBaseTargetCursorDescriptor* aDescriptor);
using TnxSourceEngineFactory = TnxBaseSourceEngine* (*)(TnxReferenceEngine* aParent,
                                                        TnxBaseSourceDescriptor* aDescriptor);
using TnxActionEngineFactory = TnxBaseActionEngine* (*)(TnxReferenceEngine* aParent,
                                                        TnxBaseActionDescriptor* aDescriptor);

// ---- The engine of a table ---------------------------------------------------------------------

class TnxBaseRefIntegrityEngine : public TnxBaseRegisterableEngine {
  KORVI_NX_CLASS(TnxBaseRefIntegrityEngine, TnxBaseRegisterableEngine)
public:
  static TnxEngineRegistry<TnxRefIntegrityEngineFactory>& Registry();
  // The engine for a table's "RefIntegrity" descriptor; nil when the table has none.
  static std::unique_ptr<TnxBaseRefIntegrityEngine> CreateFor(TnxBaseTableDescriptor* aTable,
                                                              TnxStorageCursor* aCursor);
  static std::unique_ptr<TnxBaseRefIntegrityEngine> CreateFor(TnxRefIntegrityDescriptor* aDescriptor,
                                                              TnxStorageCursor* aCursor);

  // Called by the table cursor before and after each record insert, modify and delete: 0, or an
  // error code whose message (the thread's last converted exception) names the reference. A
  // non-zero answer before the change stops it; after it, the server marks the transaction
  // corrupted. Failures while the target is prepared are raised as exceptions.
  virtual TnxErrorCode Notify(TnxEngineAction aAction, bool aBefore, const TnxEngineActionArgs& aArgs) = 0;
};

class TnxRefIntegrityEngine : public TnxBaseRefIntegrityEngine {
  KORVI_NX_CLASS(TnxRefIntegrityEngine, TnxBaseRefIntegrityEngine)
public:
  TnxRefIntegrityEngine(TnxRefIntegrityDescriptor* aDescriptor, TnxStorageCursor* aCursor);
  ~TnxRefIntegrityEngine() override;

  TnxErrorCode Notify(TnxEngineAction aAction, bool aBefore, const TnxEngineActionArgs& aArgs) override;

  TnxRefIntegrityDescriptor* Descriptor() const { return rieDescriptor; }
  // The cursor whose changes are watched (the source cursor).
  TnxStorageCursor* Cursor() const { return rieCursor; }
  // The triggers for which some action is registered (aBefore: before the change).
  const TnxEngineActions& Actions(bool aBefore) const { return rieActions[aBefore ? 1 : 0]; }
  void IncludeActions(bool aBefore, const TnxEngineActions& aActions) { rieActions[aBefore ? 1 : 0].Include(aActions); }
  std::size_t ReferenceCount() const { return rieReferences.size(); }
  TnxReferenceEngine* Reference(std::size_t i) const { return rieReferences.at(i).get(); }

private:
  TnxRefIntegrityDescriptor* rieDescriptor;
  TnxStorageCursor* rieCursor;
  std::array<TnxEngineActions, 2> rieActions;  // [0] after the change, [1] before it
  std::vector<std::unique_ptr<TnxReferenceEngine>> rieReferences;
};

// ---- One reference -----------------------------------------------------------------------------

class TnxReferenceEngine : public TnxBaseRegisterableEngine {
  KORVI_NX_CLASS(TnxReferenceEngine, TnxBaseRegisterableEngine)
public:
  static TnxEngineRegistry<TnxReferenceEngineFactory>& Registry();
  // Creates the engine of the descriptor's class with its target cursor, source and action engines.
  static std::unique_ptr<TnxReferenceEngine> CreateFor(TnxRefIntegrityEngine* aParent,
                                                       TnxReferenceDescriptor* aDescriptor);

  TnxReferenceEngine(TnxRefIntegrityEngine* aParent, TnxReferenceDescriptor* aDescriptor);
  ~TnxReferenceEngine() override;

  // For each action engine in order, its before and after triggers.
  virtual void BuildActionMapping();
  virtual void AddActionMapping(TnxBaseActionEngine* aAction, const TnxEngineActions& aActions, bool aBefore);
  // Opens the target cursor, finds the target index and readies the sources; once until
  // UnprepareTarget.
  virtual void PrepareTarget();
  virtual void UnprepareTarget();
  // Sets the target cursor's range to the key the sources build from aRecord. False when the
  // reference does not apply (a null source value whose source skips on null); aSourceNull tells
  // whether some source value was null.
  virtual bool SetTargetRange(const std::uint8_t* aRecord, bool& aSourceNull);
  // Whether the key built from the source fields differs between the two records.
  virtual bool SourceKeyChanged(const std::uint8_t* aNewRecord, const std::uint8_t* aOldRecord);
  virtual TnxErrorCode Notify(TnxEngineAction aAction, bool aBefore, const TnxEngineActionArgs& aArgs);
  // Puts the reference into the message of the thread's last error for aErrorCode; answers it.
  virtual TnxErrorCode ExtendErrorMessage(TnxErrorCode aErrorCode);

  TnxRefIntegrityEngine* Parent() const { return reParent; }
  TnxReferenceDescriptor* Descriptor() const { return reDescriptor; }
  TnxStorageCursor* SourceCursor() const { return reParent->Cursor(); }
  TnxBaseTargetCursorEngine* TargetCursorEngine() const { return reTargetCursor.get(); }
  // The open target cursor (nil before PrepareTarget).
  TnxStorageCursor* TargetCursor() const;
  bool TargetPrepared() const { return reTargetCursorPrepared; }
  TnxFieldsDescriptor* TargetFieldsDescriptor() const { return reFieldsDescriptor; }
  std::uint8_t* TargetRecordBuffer1() { return reTargetRecordBuffer1.data(); }
  std::uint32_t TargetRecordLength() const { return reTargetRecordLength; }
  std::uint8_t* TargetRecordBuffer2() { return reTargetRecordBuffer2.data(); }
  std::size_t SourceCount() const { return reSources.size(); }
  TnxBaseSourceEngine* Source(std::size_t i) const { return reSources.at(i).get(); }
  std::size_t ActionCount() const { return reActions.size(); }
  TnxBaseActionEngine* Action(std::size_t i) const { return reActions.at(i).get(); }
  const std::vector<TnxBaseActionEngine*>& ActionMapping(bool aBefore, TnxEngineAction aAction) const {
    return reActionMapping[aBefore ? 1 : 0][aAction];
  }

protected:
  // The engine tree below this reference (called by CreateFor once the object exists).
  virtual void CreateChildren();
  friend class TnxBaseTargetCursorEngine;

  TnxRefIntegrityEngine* reParent;
  TnxReferenceDescriptor* reDescriptor;
  std::unique_ptr<TnxBaseTargetCursorEngine> reTargetCursor;
  TnxFieldsDescriptor* reFieldsDescriptor = nullptr;
  bool reTargetCursorPrepared = false;
  std::uint32_t reTargetRecordLength = 0;
  std::vector<std::uint8_t> reTargetRecordBuffer1;
  std::vector<std::uint8_t> reTargetRecordBuffer2;
  TnxCompKeyDescriptor* reTargetKeyDescriptor = nullptr;
  std::array<std::array<std::vector<TnxBaseActionEngine*>, nxEngineActionCount>, 2> reActionMapping;
  std::vector<std::unique_ptr<TnxBaseSourceEngine>> reSources;
  std::vector<std::unique_ptr<TnxBaseActionEngine>> reActions;
};

// ---- Target cursors ----------------------------------------------------------------------------

class TnxBaseTargetCursorEngine : public TnxBaseRegisterableEngine {
  KORVI_NX_CLASS(TnxBaseTargetCursorEngine, TnxBaseRegisterableEngine)
public:
  static TnxEngineRegistry<TnxTargetCursorEngineFactory>& Registry();
  static std::unique_ptr<TnxBaseTargetCursorEngine> CreateFor(TnxReferenceEngine* aParent,
                                                              TnxBaseTargetCursorDescriptor* aDescriptor);

  TnxBaseTargetCursorEngine(TnxReferenceEngine* aParent, TnxBaseTargetCursorDescriptor* aDescriptor);
  ~TnxBaseTargetCursorEngine() override;

  // A notification uses the target cursor: while in use a request to close it is refused.
  void BeginUse();
  void EndUse();
  // The target cursor, opened on first need and switched to the reference's target index.
  TnxStorageCursor* GetCursor();
  TnxStorageCursor* Cursor() const { return btceCursor.get(); }
  bool InUse() const { return btceInUse.load() != 0; }

  // Opens the cursor on the referenced table for the source cursor: 0 or an error code.
  virtual TnxErrorCode OpenTargetCursor(TnxStorageCursor* aSourceCursor,
                                        std::unique_ptr<TnxStorageCursor>& aCursor) = 0;
  // Called by the target cursor when its server asks holders to close it: closes it unless a
  // notification is using it; it is reopened on next use.
  virtual void RequestClose();

  TnxBaseTargetCursorDescriptor* Descriptor() const { return btceDescriptor; }

protected:
  TnxReferenceEngine* btceParent;
  TnxBaseTargetCursorDescriptor* btceDescriptor;
  TnxStorageRequestCloseEvent btceRequestClose;
  TnxPadlock btcePadlock;
  std::atomic<std::int32_t> btceInUse{0};
  std::unique_ptr<TnxStorageCursor> btceCursor;
};

// A duplicate of the source cursor (the reference points into its own table).
class TnxCloneTargetCursorEngine : public TnxBaseTargetCursorEngine {
  KORVI_NX_CLASS(TnxCloneTargetCursorEngine, TnxBaseTargetCursorEngine)
public:
  using TnxBaseTargetCursorEngine::TnxBaseTargetCursorEngine;
  TnxErrorCode OpenTargetCursor(TnxStorageCursor* aSourceCursor, std::unique_ptr<TnxStorageCursor>& aCursor) override;
};

// A table of the source cursor's database, by name and password.
class TnxTableTargetCursorEngine : public TnxBaseTargetCursorEngine {
  KORVI_NX_CLASS(TnxTableTargetCursorEngine, TnxBaseTargetCursorEngine)
public:
  using TnxBaseTargetCursorEngine::TnxBaseTargetCursorEngine;
  TnxErrorCode OpenTargetCursor(TnxStorageCursor* aSourceCursor, std::unique_ptr<TnxStorageCursor>& aCursor) override;
};

// A nested table: a name beginning with "." is below the source cursor's table, any other below
// the source cursor's root table; the password is the source cursor's.
class TnxRelativeTargetCursorEngine : public TnxBaseTargetCursorEngine {
  KORVI_NX_CLASS(TnxRelativeTargetCursorEngine, TnxBaseTargetCursorEngine)
public:
  using TnxBaseTargetCursorEngine::TnxBaseTargetCursorEngine;
  TnxErrorCode OpenTargetCursor(TnxStorageCursor* aSourceCursor, std::unique_ptr<TnxStorageCursor>& aCursor) override;
  // The table path opened for the descriptor's table name and a source cursor's full name.
  static std::string TargetPath(const std::string& aTableName, const std::string& aSourceFullName);
};

// ---- Sources -----------------------------------------------------------------------------------

class TnxBaseSourceEngine : public TnxBaseRegisterableEngine {
  KORVI_NX_CLASS(TnxBaseSourceEngine, TnxBaseRegisterableEngine)
public:
  static TnxEngineRegistry<TnxSourceEngineFactory>& Registry();
  static std::unique_ptr<TnxBaseSourceEngine> CreateFor(TnxReferenceEngine* aParent,
                                                        TnxBaseSourceDescriptor* aDescriptor);

  TnxBaseSourceEngine(TnxReferenceEngine* aParent, TnxBaseSourceDescriptor* aDescriptor);

  virtual std::string GetSourceFieldName() = 0;
  virtual std::string GetTargetFieldName() = 0;
  // Binds the source to a field of the target table (the key field of the target index).
  virtual void Initialize(std::int32_t aTargetField, TnxStorageCursor* aTargetCursor);
  // Puts the source value of aSourceRecord into the target field of aTargetBuffer: 0 or an error
  // code; aSourceNull tells whether the source value was null.
  virtual TnxErrorCode SetValueTo(std::int32_t aPurpose, std::uint8_t* aTargetBuffer, bool& aSourceNull,
                                  const std::uint8_t* aSourceRecord) = 0;
  // Makes the target field null.
  virtual void ClearField(std::int32_t aPurpose, std::uint8_t* aTargetBuffer);
  // Puts the target cursor's default value into the target field (null without one).
  virtual void SetFieldToDefault(std::int32_t aPurpose, TnxStorageCursor* aTargetCursor, std::uint8_t* aTargetBuffer);

  TnxBaseSourceDescriptor* Descriptor() const { return bseDescriptor; }
  std::int32_t TargetField() const { return bseTargetField; }

protected:
  TnxReferenceEngine* bseParent;
  TnxBaseSourceDescriptor* bseDescriptor;
  TnxFieldsDescriptor* bseSourceFields = nullptr;
  TnxFieldsDescriptor* bseTargetFields = nullptr;
  std::int32_t bseTargetField = -1;
  std::int32_t bseTargetOffset = 0;
};

// A field of the source table, converted into the target field by the field mappers.
class TnxFieldSourceEngine : public TnxBaseSourceEngine {
  KORVI_NX_CLASS(TnxFieldSourceEngine, TnxBaseSourceEngine)
public:
  TnxFieldSourceEngine(TnxReferenceEngine* aParent, TnxBaseSourceDescriptor* aDescriptor);
  std::string GetSourceFieldName() override { return fseSourceName; }
  std::string GetTargetFieldName() override { return fseTargetName; }
  void Initialize(std::int32_t aTargetField, TnxStorageCursor* aTargetCursor) override;
  TnxErrorCode SetValueTo(std::int32_t aPurpose, std::uint8_t* aTargetBuffer, bool& aSourceNull,
                          const std::uint8_t* aSourceRecord) override;

private:
  std::int32_t fseSourceField = -1;
  std::int32_t fseSourceOffset = 0;
  TnxMappingMethod fseMapper;
  std::unique_ptr<TnxBaseFieldMapper> fseMapperInst;
  std::unique_ptr<TnxFieldMapperDescriptor> fseMapperDesc;
  std::string fseSourceName;
  std::string fseTargetName;
};

// ---- Actions -----------------------------------------------------------------------------------

class TnxBaseActionEngine : public TnxBaseRegisterableEngine {
  KORVI_NX_CLASS(TnxBaseActionEngine, TnxBaseRegisterableEngine)
public:
  static TnxEngineRegistry<TnxActionEngineFactory>& Registry();
  static std::unique_ptr<TnxBaseActionEngine> CreateFor(TnxReferenceEngine* aParent,
                                                        TnxBaseActionDescriptor* aDescriptor);

  TnxBaseActionEngine(TnxReferenceEngine* aParent, TnxBaseActionDescriptor* aDescriptor);

  // Runs the action on the target records of the range already set: 0 or an error code.
  virtual TnxErrorCode ExecuteAction(TnxEngineAction aAction, bool aBefore, const TnxEngineActionArgs& aArgs) {
    return 0;
  }
  virtual TnxEngineActions RequiredBeforeActions() { return {}; }
  virtual TnxEngineActions RequiredAfterActions() { return {}; }
  // Whether, after a modify, the range is built from the new record (else from the old one).
  virtual bool WantsNewOnAfterModify() { return false; }

  TnxBaseActionDescriptor* Descriptor() const { return baeDescriptor; }

protected:
  // The target cursor (open: the range is set before an action runs).
  TnxStorageCursor* Target() const { return baeParent->TargetCursor(); }
  // Marks the source cursor's transaction corrupted.
  void MarkTransactionCorrupted();
  // Whether the range of the target cursor holds a record: 0 none, 1 one, else an error code.
  TnxErrorCode RangeHasRecord();
  // Walks the range with write locks and changes each record with aChange before writing it back.
  template <class Change>
  TnxErrorCode ModifyTargets(Change&& aChange);

  TnxReferenceEngine* baeParent;
  TnxBaseActionDescriptor* baeDescriptor;
};

#define KORVI_NX_RI_ACTION_ENGINE(Cls, ...)                                                         \
  class Cls : public TnxBaseActionEngine {                                                           \
    KORVI_NX_CLASS(Cls, TnxBaseActionEngine)                                                         \
  public:                                                                                            \
    Cls(TnxReferenceEngine* aParent, TnxBaseActionDescriptor* aDescriptor);                          \
    TnxErrorCode ExecuteAction(TnxEngineAction aAction, bool aBefore, const TnxEngineActionArgs& aArgs) override; \
    __VA_ARGS__                                                                                      \
  };

KORVI_NX_RI_ACTION_ENGINE(TnxCascadeDeleteActionEngine,
                          TnxEngineActions RequiredAfterActions() override { return {eaRecordDelete}; })
KORVI_NX_RI_ACTION_ENGINE(TnxClearDeleteActionEngine,
                          TnxEngineActions RequiredAfterActions() override { return {eaRecordDelete}; })
KORVI_NX_RI_ACTION_ENGINE(TnxSetDefaultDeleteActionEngine,
                          TnxEngineActions RequiredAfterActions() override { return {eaRecordDelete}; })
KORVI_NX_RI_ACTION_ENGINE(TnxBlockDeleteActionEngine,
                          TnxEngineActions RequiredBeforeActions() override { return {eaRecordDelete}; })
KORVI_NX_RI_ACTION_ENGINE(TnxCascadeModifyActionEngine,
                          TnxEngineActions RequiredAfterActions() override { return {eaRecordModify}; })
KORVI_NX_RI_ACTION_ENGINE(TnxClearModifyActionEngine,
                          TnxEngineActions RequiredAfterActions() override { return {eaRecordModify}; })
KORVI_NX_RI_ACTION_ENGINE(TnxSetDefaultModifyActionEngine,
                          TnxEngineActions RequiredAfterActions() override { return {eaRecordModify}; })
KORVI_NX_RI_ACTION_ENGINE(TnxBlockModifyActionEngine,
                          TnxEngineActions RequiredAfterActions() override { return {eaRecordModify}; })
KORVI_NX_RI_ACTION_ENGINE(TnxTargetRequiredActionEngine,
                          TnxEngineActions RequiredAfterActions() override { return {eaRecordInsert, eaRecordModify}; }
                          bool WantsNewOnAfterModify() override { return true; })
#undef KORVI_NX_RI_ACTION_ENGINE

// Registers the engine classes of every kind under their class names (done on first use; safe to
// call again).
void nxRegisterRefIntegrityEngines();

}  // namespace korvi
