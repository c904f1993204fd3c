#include "engine/mappers/nxsrMapperEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <typeinfo>

#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdFieldTypes.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/base/nxsdKeyEngine.h"
#include "engine/base/nxsdTableDescriptors.h"
#include "engine/mappers/nxsdFieldMapper.h"
#include "engine/mappers/nxsdFieldMapperUtils.h"
#include "rtl/DateTime.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

constexpr TnxErrorCode DBIERR_INVALIDFIELDNAME_MAPPERENGINE = 10038;
const char* const kCrLf = "\r\n";

// ---- Special mappers ----------------------------------------------------------------------------

struct TSpecials {
  std::mutex Lock;
  std::array<const TnxSpecialFieldMapperClass*, nxFieldTypeCount> Classes{};
  TSpecials() { Classes[nxtAutoInc] = &TnxFieldMapperEngineAutoInc::Class(); }
};

TSpecials& Specials() {
  static TSpecials s;
  return s;
}

// The display text of a value in an error message.
std::string VariantToDisplayText(const TVariant& aValue) {
  if (aValue.IsNull()) return "NULL";
  if (aValue.IsEmpty()) return "EMPTY";
  if (aValue.IsString()) return QuotedStr(aValue.AsString());
  return aValue.AsString();
}

std::string FieldText(TnxFieldDescriptor* aField) { return aField ? aField->ToString() : std::string(); }

}  // namespace

// ---- TnxBaseFieldMapperEngine -------------------------------------------------------------------

namespace {
TnxBaseFieldMapperEngine* MakeFieldMapperEngine(TnxFieldMapperDescriptor* d, InxMapperCursor* s, InxMapperCursor* t) {
  return new TnxFieldMapperEngine(d, s, t);
}
TnxBaseFieldMapperEngine* MakeAutoIncEngine(TnxFieldMapperDescriptor* d, InxMapperCursor* s, InxMapperCursor* t) {
  return new TnxFieldMapperEngineAutoInc(d, s, t);
}
TnxBaseRecordMapperEngine* MakeRecordMapperEngine(TnxBaseRecordMapperDescriptor* d, InxMapperCursor* s,
                                                  InxMapperCursor* t) {
  return new TnxRecordMapperEngine(d, s, t);
}
}  // namespace

TnxEngineRegistry<TnxFieldMapperEngineFactory>& TnxBaseFieldMapperEngine::Registry() {
  static TnxEngineRegistry<TnxFieldMapperEngineFactory>* r = [] {
    auto* reg = new TnxEngineRegistry<TnxFieldMapperEngineFactory>();
    reg->Register(TnxFieldMapperEngine::StaticClass(), &MakeFieldMapperEngine);
    return reg;
  }();
  return *r;
}

std::unique_ptr<TnxBaseFieldMapperEngine> TnxBaseFieldMapperEngine::CreateFor(TnxFieldMapperDescriptor* aDescriptor,
                                                                              InxMapperCursor* aSourceCursor,
                                                                              InxMapperCursor* aTargetCursor) {
  std::string name = nxEngineNameForDescriptor(aDescriptor->ClassName());
  const TnxClass* cls = nullptr;
  TnxFieldMapperEngineFactory f = nullptr;
  if (!Registry().Find(name, cls, f))
    throw EnxBaseFieldMapperEngineException(DBIERR_NX_SUBENGINENOTSUPPORTED,
                                            "Unknown FieldMapper engine: \"" + name + "\"");
  return std::unique_ptr<TnxBaseFieldMapperEngine>(f(aDescriptor, aSourceCursor, aTargetCursor));
}

bool TnxBaseFieldMapperEngine::HasSpecialMapper(TnxFieldType aFieldType) {
  TSpecials& s = Specials();
  std::lock_guard<std::mutex> g(s.Lock);
  return aFieldType < nxFieldTypeCount && s.Classes[aFieldType] != nullptr;
}

std::unique_ptr<TnxBaseFieldMapperEngine> TnxBaseFieldMapperEngine::CreateSpecialMapper(
    TnxFieldType aFieldType, TnxFieldMapperDescriptor* aDescriptor, InxMapperCursor* aSourceCursor,
    InxMapperCursor* aTargetCursor) {
  const TnxSpecialFieldMapperClass* c = nullptr;
  {
    TSpecials& s = Specials();
    std::lock_guard<std::mutex> g(s.Lock);
    if (aFieldType < nxFieldTypeCount) c = s.Classes[aFieldType];
  }
  if (!c || !c->Create) return nullptr;
  return std::unique_ptr<TnxBaseFieldMapperEngine>(c->Create(aDescriptor, aSourceCursor, aTargetCursor));
}

void nxRegisterSpecialFieldMapper(const TnxSpecialFieldMapperClass& aClass, TnxFieldType aFieldType) {
  TSpecials& s = Specials();
  std::lock_guard<std::mutex> g(s.Lock);
  const TnxSpecialFieldMapperClass*& slot = s.Classes.at(aFieldType);
  if (slot && slot != &aClass && slot->Info != aClass.Info)
    throw EnxBaseFieldMapperEngineException(
        std::string("A special Field Mapper has already been registered for this FieldType"));
  slot = &aClass;
}

void nxUnregisterSpecialFieldMapper(const TnxSpecialFieldMapperClass& aClass, TnxFieldType aFieldType) {
  TSpecials& s = Specials();
  std::lock_guard<std::mutex> g(s.Lock);
  const TnxSpecialFieldMapperClass*& slot = s.Classes.at(aFieldType);
  if (slot == &aClass || (slot && slot->Info == aClass.Info)) slot = nullptr;
}

// ---- TnxFieldMapperEngine -----------------------------------------------------------------------

TnxFieldMapperEngine::TnxFieldMapperEngine(TnxFieldMapperDescriptor* aDescriptor, InxMapperCursor* aSourceCursor,
                                           InxMapperCursor* aTargetCursor)
    : fmeDataLossAction(aDescriptor->DataLossAction()) {
  fmeSourceFieldsDescriptor = aSourceCursor->TableDescriptor()->FieldsDescriptor();
  fmeTargetFieldsDescriptor = aTargetCursor->TableDescriptor()->FieldsDescriptor();

  fmeTargetFieldNumber = fmeTargetFieldsDescriptor->GetFieldFromName(aDescriptor->TargetName());
  if (fmeTargetFieldNumber < 0)
    throw EnxFieldMapperEngineException(DBIERR_INVALIDFIELDNAME_MAPPERENGINE, std::string(nxOrgMarker) + " Field \"" +
                                                                     aDescriptor->TargetName() +
                                                                     "\" not in target dictionary");
  fmeTargetFieldDesc = fmeTargetFieldsDescriptor->FieldDescriptor(fmeTargetFieldNumber);
  fmeTargetFieldOffset = fmeTargetFieldDesc->Offset();

  if (!aDescriptor->SourceName().empty()) {
    fmeSourceFieldNumber = fmeSourceFieldsDescriptor->GetFieldFromName(aDescriptor->SourceName());
    if (fmeSourceFieldNumber < 0)
      throw EnxFieldMapperEngineException(DBIERR_INVALIDFIELDNAME_MAPPERENGINE, std::string(nxOrgMarker) + " Field \"" +
                                                                       aDescriptor->SourceName() +
                                                                       "\" not in source dictionary");
    fmeSourceFieldDesc = fmeSourceFieldsDescriptor->FieldDescriptor(fmeSourceFieldNumber);
    fmeSourceFieldOffset = fmeSourceFieldDesc->Offset();
    fmeFieldMapper = TnxBaseFieldMapper::CreateMapper(fmeSourceFieldDesc, aSourceCursor, fmeTargetFieldDesc,
                                                      aTargetCursor, aDescriptor, fmeFieldMapperMethod);
    if (!fmeFieldMapperMethod.Assigned())
      throw EnxFieldMapperEngineException(DBIERR_INVALIDXLATION,
                                          std::string(nxOrgMarker) + kCrLf + kCrLf + "No valid Field Mapper available." +
                                              kCrLf + kCrLf + "Source Field: " + FieldText(fmeSourceFieldDesc) + kCrLf +
                                              "Target Field: " + FieldText(fmeTargetFieldDesc));
  }

  if (aDescriptor->ApplyDefault() && fmeTargetFieldDesc->DefaultValue())
    fmeDefaultValueEngine = TnxBaseDefaultValueEngine::CreateFor(fmeTargetFieldDesc->DefaultValue(), aTargetCursor);
  fmeSpecialMapperEngine = CreateSpecialMapper(fmeTargetFieldDesc->FieldType(), aDescriptor, aSourceCursor, aTargetCursor);
}

TnxFieldMapperEngine::~TnxFieldMapperEngine() = default;

void TnxFieldMapperEngine::BeforeFirstRecord() {
  if (fmeSpecialMapperEngine) fmeSpecialMapperEngine->BeforeFirstRecord();
}

void TnxFieldMapperEngine::BeforeCommit() {
  if (fmeSpecialMapperEngine) fmeSpecialMapperEngine->BeforeCommit();
}

void TnxFieldMapperEngine::ApplyDefaultOrNull(std::uint8_t* aTarget) {
  std::uint8_t* field = aTarget + fmeTargetFieldOffset;
  if (fmeDefaultValueEngine && fmeDefaultValueEngine->SetDefaultValue(field)) {
    fmeTargetFieldsDescriptor->SetRecordFieldNull(fmeTargetFieldNumber, aTarget, false);
    return;
  }
  // A routine that gave up may have written part of a value: a null field holds zeros.
  std::memset(field, 0, static_cast<std::size_t>(fmeTargetFieldDesc->Length()));
  fmeTargetFieldsDescriptor->SetRecordFieldNull(fmeTargetFieldNumber, aTarget, true);
}

TnxErrorCode TnxFieldMapperEngine::MapField(const std::uint8_t* aSource, std::uint8_t* aTarget) {
  TnxErrorCode r = 0;
  // A mapped field's numbers were checked when the engine was made: its null flags are read and
  // cleared in place, without the descriptor's check of the number on every field of every record
  // (a third of the mapping in a pack).
  if (!fmeFieldMapperMethod.Assigned() || !aSource ||
      fmeSourceFieldsDescriptor->IsRecordFieldNullFast(fmeSourceFieldNumber, aSource)) {
    // A null source value never reaches a converter.
    if (fmeDefaultValueEngine) {
      bool written = fmeDefaultValueEngine->SetDefaultValue(aTarget + fmeTargetFieldOffset);
      fmeTargetFieldsDescriptor->SetRecordFieldNull(fmeTargetFieldNumber, aTarget, !written);
    }
  } else {
    r = fmeFieldMapperMethod(aSource + fmeSourceFieldOffset, aTarget + fmeTargetFieldOffset);
    if (r == 0) {
      aTarget[fmeTargetFieldsDescriptor->NullFlagByte(fmeTargetFieldNumber)] &=
          static_cast<std::uint8_t>(~TnxFieldsDescriptor::NullFlagMask(fmeTargetFieldNumber));
    } else if (fmeDataLossAction == dlaNull || r == nxMapUseDefault) {
      ApplyDefaultOrNull(aTarget);
      r = 0;
    }
  }
  if (r == 0 && fmeSpecialMapperEngine) r = fmeSpecialMapperEngine->MapField(aSource, aTarget);
  return r == 0 ? 0 : AddErrorContext(r, aSource);
}

TnxErrorCode TnxFieldMapperEngine::AddErrorContext(TnxErrorCode aErrorCode, const std::uint8_t* aSource) {
  if (aErrorCode != DBIERR_INVALIDXLATION) return aErrorCode;
  TnxErrorCode lastCode = 0;
  std::string msg;
  EnxBaseException::GetLastConvertedException(lastCode, msg);
  if (msg.empty()) msg = nxOrgMarker;
  std::string value;
  if (!fmeSourceFieldDesc) {
    value = "NULL";
  } else {
    try {
      value = VariantToDisplayText(fmeSourceFieldsDescriptor->fsdGetFieldByIndexAsVariant(aSource, fmeSourceFieldNumber));
    } catch (const std::exception& e) {
      value = std::string("[Error: ") + e.what() + "]";
    }
  }
  msg += std::string(kCrLf) + "Source Field: " + FieldText(fmeSourceFieldDesc) + kCrLf + "Target Field: " +
         FieldText(fmeTargetFieldDesc) + kCrLf + "Source Value: " + value;
  EnxBaseException::SetLastConvertedException(aErrorCode, msg);
  return aErrorCode;
}

// ---- TnxFieldMapperEngineAutoInc ----------------------------------------------------------------

const TnxSpecialFieldMapperClass& TnxFieldMapperEngineAutoInc::Class() {
  static const TnxSpecialFieldMapperClass c{&StaticClass(), &MakeAutoIncEngine};
  return c;
}

TnxFieldMapperEngineAutoInc::TnxFieldMapperEngineAutoInc(TnxFieldMapperDescriptor* aDescriptor,
                                                         InxMapperCursor* aSourceCursor,
                                                         InxMapperCursor* aTargetCursor)
    : fmeaTargetCursor(aTargetCursor), fmeaApplyToNull(aDescriptor->ApplyDefault()) {
  if (!aDescriptor->SourceName().empty()) fmeaSourceCursor = aSourceCursor;
  fmeaTargetFieldsDescriptor = aTargetCursor->TableDescriptor()->FieldsDescriptor();
  fmeaTargetFieldNumber = fmeaTargetFieldsDescriptor->GetFieldFromName(aDescriptor->TargetName());
  if (fmeaTargetFieldNumber < 0) throw EnxFieldMapperEngineException(DBIERR_INVALIDFIELDNAME_MAPPERENGINE);
  fmeaTargetFieldOffset = fmeaTargetFieldsDescriptor->FieldDescriptor(fmeaTargetFieldNumber)->Offset();
}

void TnxFieldMapperEngineAutoInc::BeforeFirstRecord() {
  if (fmeaSourceCursor) fmeaHighAutoInc = fmeaSourceCursor->sbcAutoIncGet();
  fmeaTargetCursor->sbcAutoIncSetDirect(fmeaHighAutoInc);
}

void TnxFieldMapperEngineAutoInc::BeforeCommit() {
  if (fmeaSourceCursor) fmeaHighAutoInc = std::max(fmeaSourceCursor->sbcAutoIncGet(), fmeaHighAutoInc);
  fmeaTargetCursor->sbcAutoIncSetDirect(fmeaHighAutoInc);
}

TnxErrorCode TnxFieldMapperEngineAutoInc::MapField(const std::uint8_t*, std::uint8_t* aTarget) {
  if (!fmeaTargetFieldsDescriptor->IsRecordFieldNull(fmeaTargetFieldNumber, aTarget)) {
    std::uint32_t v = nxGetField<std::uint32_t>(aTarget + fmeaTargetFieldOffset);
    if (v > fmeaHighAutoInc) {
      fmeaHighAutoInc = v;
      fmeaTargetCursor->sbcAutoIncSetDirect(fmeaHighAutoInc);
    }
  } else if (fmeaApplyToNull) {
    if (fmeaHighAutoInc == 0xFFFFFFFFu)
      return EnxBaseException::nxSetMessage(DBIERR_OUTOFRANGE, std::string("The auto-increment value is exhausted"));
    ++fmeaHighAutoInc;
    nxPutField<std::uint32_t>(aTarget + fmeaTargetFieldOffset, fmeaHighAutoInc);
    fmeaTargetFieldsDescriptor->SetRecordFieldNull(fmeaTargetFieldNumber, aTarget, false);
    fmeaTargetCursor->sbcAutoIncSetDirect(fmeaHighAutoInc);
  }
  return 0;
}

// ---- TnxBaseRecordMapperEngine ------------------------------------------------------------------

TnxEngineRegistry<TnxRecordMapperEngineFactory>& TnxBaseRecordMapperEngine::Registry() {
  static TnxEngineRegistry<TnxRecordMapperEngineFactory>* r = [] {
    auto* reg = new TnxEngineRegistry<TnxRecordMapperEngineFactory>();
    reg->Register(TnxRecordMapperEngine::StaticClass(), &MakeRecordMapperEngine);
    return reg;
  }();
  return *r;
}

std::unique_ptr<TnxBaseRecordMapperEngine> TnxBaseRecordMapperEngine::CreateFor(
    TnxBaseRecordMapperDescriptor* aDescriptor, InxMapperCursor* aSourceCursor, InxMapperCursor* aTargetCursor) {
  std::string name = nxEngineNameForDescriptor(aDescriptor->ClassName());
  const TnxClass* cls = nullptr;
  TnxRecordMapperEngineFactory f = nullptr;
  if (!Registry().Find(name, cls, f))
    throw EnxBaseRecordMapperEngineException(DBIERR_NX_SUBENGINENOTSUPPORTED,
                                             "Unknown RecordMapper engine: \"" + name + "\"");
  return std::unique_ptr<TnxBaseRecordMapperEngine>(f(aDescriptor, aSourceCursor, aTargetCursor));
}

void nxRegisterMapperEngines() {
  TnxBaseFieldMapperEngine::Registry();
  TnxBaseRecordMapperEngine::Registry();
  Specials();
}

// ---- TnxRecordMapperEngine ----------------------------------------------------------------------

TnxRecordMapperEngine::TnxRecordMapperEngine(TnxBaseRecordMapperDescriptor* aDescriptor,
                                             InxMapperCursor* aSourceCursor, InxMapperCursor* aTargetCursor)
    : rmeSourceCursor(aSourceCursor),
      rmeSourceFields(aSourceCursor->TableDescriptor()->FieldsDescriptor()),
      rmeTargetFields(aTargetCursor->TableDescriptor()->FieldsDescriptor()) {
  auto* rm = dynamic_cast<TnxRecordMapperDescriptor*>(aDescriptor);
  std::vector<std::string> mapped;
  bool applyDefault = true;
  if (rm) {
    applyDefault = rm->ApplyDefaultForUnmapped();
    rmeFieldMapper.reserve(static_cast<std::size_t>(rm->FieldMapperCount()));
    for (std::int32_t i = 0; i < rm->FieldMapperCount(); ++i) {
      TnxFieldMapperDescriptor* d = rm->rmdGetMapper(i);
      rmeFieldMapper.push_back(TnxBaseFieldMapperEngine::CreateFor(d, aSourceCursor, aTargetCursor));
      if (!d->TargetName().empty()) mapped.push_back(d->TargetName());
    }
  }
  TnxFieldsDescriptor* targetFields = aTargetCursor->TableDescriptor()->FieldsDescriptor();
  TStringList names;
  targetFields->GetFields(names);
  std::vector<std::string> targets;
  for (int i = 0; i < names.Count(); ++i) targets.push_back(names[i]);
  auto byName = [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; };
  std::stable_sort(targets.begin(), targets.end(), byName);
  std::stable_sort(mapped.begin(), mapped.end(), byName);

  // The target fields that no mapping names, in name order.
  std::size_t j = 0;
  for (const std::string& t : targets) {
    while (j < mapped.size() && CompareText(mapped[j], t) < 0) ++j;
    if (j < mapped.size() && CompareText(mapped[j], t) == 0) {
      ++j;
      continue;
    }
    AddUnmappedField(targetFields->FieldDescriptor(targetFields->GetFieldFromName(t)), applyDefault, aSourceCursor,
                     aTargetCursor);
  }
  PlanCopies();
}

void TnxRecordMapperEngine::PlanCopies() {
  // A pack maps a table into its own structure: every field a copy of itself. Field by field
  // through the engines (a call, the converter's function object, a text made and dropped) that
  // was a quarter of the pack's copy. Only conversions known to write the source's value as it
  // stands are planned as copies, each doing what its converter does; anything else keeps its
  // engine, and an engine of another class leaves the whole record to the engines.
  rmeCopyPlan.clear();
  rmePlanHasEngines = false;
  for (auto& owned : rmeFieldMapper) {
    TnxBaseFieldMapperEngine* base = owned.get();
    TCopyStep step{ckEngine, 0, 0, 0, 0, 0, 0, 0, base};
    auto* e = typeid(*base) == typeid(TnxFieldMapperEngine) ? static_cast<TnxFieldMapperEngine*>(base) : nullptr;
    if (!e && typeid(*base) != typeid(TnxFieldMapperEngineAutoInc)) {
      rmeCopyPlan.clear();
      rmeCopyPlanned = rmeCopyByPlan = false;
      return;
    }
    TnxFieldDescriptor* sf = e ? e->SourceField() : nullptr;
    TnxFieldDescriptor* tf = e ? e->TargetField() : nullptr;
    if (e && sf && tf && e->Method().Assigned() && !e->HasDefault() && !e->SpecialEngine()) {
      const TnxFieldType st = sf->FieldType(), tt = tf->FieldType();
      // The class whose routine converts (integers and booleans convert by the class alone).
      const TnxClass* from = e->Method().Class;
      if (st == tt && sf->Length() == tf->Length()) {
        switch (st) {
          case nxtByte: case nxtInt8: case nxtWord16: case nxtInt16: case nxtWord32: case nxtInt32: case nxtInt64:
            if (from && from->InheritsFrom(TnxIntegerMapper::StaticClass()) && sf->Length() == nxIntegerFieldSize(st))
              step.Kind = ckValue;
            break;
          case nxtBoolean:
            if (from == &TnxBooleanMapper::StaticClass() && sf->Length() == 1) step.Kind = ckValue;
            break;
          default:
            break;
        }
      }
      // An 8-bit text into its own type and code page, the target no shorter and not trimmed:
      // the converter copies the characters (up to the bound) and ends them, nothing else.
      const bool sameText = st == tt && sf->Length() > 0 && tf->Length() >= sf->Length() &&
                            nxFieldCodePage(sf) == nxFieldCodePage(tf) && !(tf->DecPl() > 0 && sf->DecPl() == 0);
      if (sameText && st == nxtNullString && from == &TnxNullStringToNullStringMapper::StaticClass()) step.Kind = ckNullText;
      if (sameText && st == nxtShortString && from == &TnxShortStringToShortStringMapper::StaticClass()) step.Kind = ckShortText;
    }
    if (step.Kind != ckEngine) {
      step.SourceNullByte = rmeSourceFields->NullFlagByte(sf->Number());
      step.SourceNullMask = TnxFieldsDescriptor::NullFlagMask(sf->Number());
      step.TargetNullByte = rmeTargetFields->NullFlagByte(tf->Number());
      step.TargetNullMask = TnxFieldsDescriptor::NullFlagMask(tf->Number());
      step.SourceOffset = sf->Offset();
      step.TargetOffset = tf->Offset();
      step.Length = sf->Length();
      step.Engine = nullptr;
    } else {
      rmePlanHasEngines = true;
    }
    rmeCopyPlan.push_back(step);
  }
  rmeCopyPlanned = rmeCopyByPlan = true;
}

TnxRecordMapperEngine::~TnxRecordMapperEngine() {
  rmeFieldMapper.clear();
  rmeFieldMapperDescriptors.clear();
}

void TnxRecordMapperEngine::AddUnmappedField(TnxFieldDescriptor* aField, bool aApplyDefault,
                                             InxMapperCursor* aSourceCursor, InxMapperCursor* aTargetCursor) {
  if (!((aApplyDefault && aField->DefaultValue()) || TnxBaseFieldMapperEngine::HasSpecialMapper(aField->FieldType())))
    return;  // stays as the caller initialised it: null
  auto d = std::make_unique<TnxFieldMapperDescriptor>("", aField->Name(), dlaFail);
  d->SetApplyDefault(aApplyDefault);
  rmeFieldMapper.push_back(TnxBaseFieldMapperEngine::CreateFor(d.get(), aSourceCursor, aTargetCursor));
  rmeFieldMapperDescriptors.push_back(std::move(d));
}

void TnxRecordMapperEngine::BeforeFirstRecord() {
  for (auto& e : rmeFieldMapper) e->BeforeFirstRecord();
}

void TnxRecordMapperEngine::BeforeCommit() {
  for (auto& e : rmeFieldMapper) e->BeforeCommit();
}

TnxErrorCode TnxRecordMapperEngine::MapRecord(const std::uint8_t* aSource, std::uint8_t* aTarget) {
  if (rmeCopyByPlan && aSource) {
    // A copy cannot fail: messages need clearing only where an engine may leave one.
    if (rmePlanHasEngines) EnxBaseException::SetLastConvertedException(0, std::string());
    for (const TCopyStep& s : rmeCopyPlan) {
      if (s.Kind == ckEngine) {
        if (TnxErrorCode r = s.Engine->MapField(aSource, aTarget)) return AddErrorContext(r, aSource);
        continue;
      }
      // A null source value leaves the target as the caller initialised it, as the engine does.
      if (aSource[s.SourceNullByte] & s.SourceNullMask) continue;
      const std::uint8_t* from = aSource + s.SourceOffset;
      std::uint8_t* to = aTarget + s.TargetOffset;
      switch (s.Kind) {
        case ckValue:
          // Fixed widths, so that each is one load and one store rather than a call.
          switch (s.Length) {
            case 1: to[0] = from[0]; break;
            case 2: std::memcpy(to, from, 2); break;
            case 4: std::memcpy(to, from, 4); break;
            default: std::memcpy(to, from, 8); break;
          }
          break;
        case ckNullText: {
          // The characters before the zero byte, never beyond the field's last byte but one.
          const std::size_t n = ::strnlen(reinterpret_cast<const char*>(from), static_cast<std::size_t>(s.Length - 1));
          std::memcpy(to, from, n);
          to[n] = 0;
          break;
        }
        case ckShortText: {
          const std::size_t n = std::min<std::size_t>(from[0], static_cast<std::size_t>(s.Length - 1));
          to[0] = static_cast<std::uint8_t>(n);
          std::memcpy(to + 1, from + 1, n);
          break;
        }
        case ckEngine:
          break;
      }
      aTarget[s.TargetNullByte] &= static_cast<std::uint8_t>(~s.TargetNullMask);
    }
    return 0;
  }
  // Messages of earlier records or operations do not describe this one.
  EnxBaseException::SetLastConvertedException(0, std::string());
  for (auto& e : rmeFieldMapper)
    if (TnxErrorCode r = e->MapField(aSource, aTarget)) return AddErrorContext(r, aSource);
  return 0;
}

TnxErrorCode TnxRecordMapperEngine::AddErrorContext(TnxErrorCode aErrorCode, const std::uint8_t* aSource) {
  TnxErrorCode lastCode = 0;
  std::string msg;
  EnxBaseException::GetLastConvertedException(lastCode, msg);
  if (lastCode != aErrorCode) msg.clear();
  if (msg.empty()) msg = nxOrgMarker;
  msg += std::string(kCrLf) + "Source Table: " + rmeSourceCursor->FullName();

  // The key of the record in an index that tells records apart, when the table has one.
  try {
    TnxBaseTableDescriptor* table = rmeSourceCursor->TableDescriptor();
    TnxMainIndicesDescriptor* indices = table ? table->IndicesDescriptor() : nullptr;
    TnxIndexDescriptor* chosen = nullptr;
    for (std::int32_t i = 0; indices && !chosen && i < indices->IndexCount(); ++i) {
      TnxIndexDescriptor* idx = indices->IndexDescriptor(i);
      auto* key = dynamic_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor());
      if (idx->Dups() == idAll || !key || idx->HasKeyFilter()) continue;
      bool usable = true, allRequired = true;
      for (std::int32_t k = 0; k < key->KeyFieldCount(); ++k) {
        TnxKeyFieldDescriptor* kf = key->ckdGetKeyField(k);
        if (kf->NullBehaviour() == nbFilterNull || kf->NullBehaviour() == nbFilterNonNull) usable = false;
        TnxFieldDescriptor* f = kf->Field();
        if (!f || !f->Required()) allRequired = false;
      }
      if (!usable) continue;
      if (idx->Dups() == idNone || allRequired) chosen = idx;
    }
    if (chosen) {
      std::unique_ptr<TnxBaseKeyEngine> engine = TnxBaseKeyEngine::CreateFor(chosen->KeyDescriptor());
      std::uint8_t* key = engine->AllocKey();
      try {
        if (engine->BuildKey(aSource, key, false, 1) == 0)
          msg += std::string(kCrLf) + "Source Key (Index: " + chosen->Name() + "): " + engine->KeyAsString(key);
      } catch (...) {
        engine->FreeKey(key);
        throw;
      }
      engine->FreeKey(key);
    }
  } catch (...) {
    // The key only adds detail: a failure here leaves the message without it.
  }
  EnxBaseException::SetLastConvertedException(aErrorCode, msg);
  return aErrorCode;
}

}  // namespace korvi
