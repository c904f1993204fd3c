#include "layers/external/reference/S_ExternalDbFile.h"

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "exchange/S_DgnLinkDbFile.h"
#include "layers/grf/S_GRFCache.h"
#include "objects/I_ObjServices.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

TjivTableInfo ExtDbTableInfo() {
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = ftExternalDatabase;
  info.Version = DgnLinkDbVersion;
  if (Ref<IAsc> asc = TablesASC()) {
    info.Owner = asc->AppOwner();
    info.AppName = asc->AppName();
  }
  return info;
}

bool ExtDbSameName(const std::string& A, const std::string& B) { return UpperCase(A) == UpperCase(B); }

// The last field of an index definition ("Kind;Level;Specif;Number" gives "Number").
std::string ExtDbLastIndexField(const std::string& Definition) {
  const std::size_t at = Definition.rfind(';');
  return Trim(at == std::string::npos ? Definition : Definition.substr(at + 1));
}

}  // namespace

Ref<IExternalDbFile> TExternalDbFile::Open(TLayerType aLayerType, const std::string& aDatabaseName,
                                           const std::string& aDbTableName, const std::string& aDbPassword,
                                           const std::string& aGrfTableName, const std::string& aGrfPassword,
                                           TJivError& aError) {
  aError = EmptyJivError;
  try {
    const Ref<IjivManager> jiv = TablesJIV();
    if (!jiv) {
      aError = TJivError(jivNotImplemented);
      return nullptr;
    }
    const std::string sessionName = jiv->DefaultSession();
    const Ref<IjivSession> session = jiv->SessionOpen(sessionName);
    const TjivTableOpenOptions options{ooReadOnly, ooCanRestructure, ooTestType, ooTestVersion};
    const TJivFullName name = TJivFullName::Make(aDatabaseName, aDbTableName, aDbPassword);
    // The table's own fields and indices first, read from a plain open of it.
    TjivFields fields;
    TjivIndices indices;
    {
      const Ref<IjivTable> t = jiv->TableOpen(sessionName, aDatabaseName, aDbTableName, aDbPassword);
      if (!t) {
        aError = jiv->LastError();
        if (aError.Number == jivNone) aError = TJivError(jivTblUnknown);
        return nullptr;
      }
      if (t->GetTableInfo().FileType != ftExternalDatabase) {
        t->Close();
        aError = TJivError(jivTblTestTypeFailed);
        return nullptr;
      }
      for (int i = 0; i < t->GetFieldCount(); ++i) {
        const TjivField f = t->GetField(i);
        if (f.Mode == fmData) fields.push_back(f);
      }
      for (int i = 0; i < t->GetIndexCount(); ++i) indices.push_back(t->GetIndex(i));
      t->Close();
    }
    fields.push_back(TjivField::Make("SELECT", "", jivBoolean, 0, fmCalculated, "Výběr"));
    Ref<TExternalDbFile> f =
        OpenAs<TExternalDbFile>(aError, session, omOpen, options, ExtDbTableInfo(), fields, indices, name);
    if (!f) return nullptr;
    f->FLayerType = aLayerType;
    f->FGrfTableName = aGrfTableName;
    f->FGrfPassword = aGrfPassword;
    f->BuildWizards();
    return f;
  } catch (...) {
    aError = ErrorOfException(std::current_exception());
    return nullptr;
  }
}

void TExternalDbFile::BuildWizards() {
  FWizards.clear();
  TWork work(*this);
  const Ref<IjivTable>& t = Table();
  if (!t) return;
  for (int i = 0; i < t->GetFieldCount(); ++i) {
    TWizardField w;
    w.Name = t->GetField(i).Name;
    if (ExtDbSameName(w.Name, "Kind"))
      w.DataType = wtGrfKind;
    else if (ExtDbSameName(w.Name, "Level"))
      w.DataType = wtGrfLevel;
    else if (ExtDbSameName(w.Name, "Specif"))
      w.DataType = wtGrfSpecif;
    else if (ExtDbSameName(w.Name, "Number"))
      w.DataType = wtGrfNumber;
    // The last index whose last field is this one sorts by it.
    for (int k = 0; k < t->GetIndexCount(); ++k) {
      const TjivIndex index = t->GetIndex(k);
      if (ExtDbSameName(ExtDbLastIndexField(index.Definition), w.Name)) w.LinkIndex = index.Name;
    }
    FWizards.push_back(w);
  }
  if (FWizards.empty()) return;
  TWizardField& s = FWizards.back();
  s.Name = "SELECT";
  s.DataType = wtSelect;
  s.Width = 20;
  s.Agregation = agCase;
  s.Position = 1;
  s.ReadOnly = true;
  s.LinkIndex.clear();
}

void TExternalDbFile::StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) {
  (void)Rec;
  (void)FieldName;
  if (FieldIndex < 0 || FieldIndex >= static_cast<int>(FWizards.size())) return;
  const TWizardDataType type = FWizards[static_cast<std::size_t>(FieldIndex)].DataType;
  if (type != wtGrfKind && type != wtGrfLevel) return;
  if (Value.IsNull() || Value.IsEmpty()) return;
  const std::int64_t n = Value.AsInteger();
  if (type == wtGrfKind) {
    Value = TjivValue(GrfKindName(static_cast<TGrfKind>(n & 0xFF)));
    return;
  }
  std::string name;
  Ref<IMapObjServices> s = ObjServices();
  Ref<IGrfObjectCache> cache = s ? QueryInterface<IGrfObjectCache>(s->GRFCache()) : nullptr;
  if (cache && n >= 0 && n <= 0xFFFF) {
    const TJivFullName table = TJivFullName::Make(FetchDatabaseName(), FGrfTableName, FGrfPassword);
    if (const Ref<INVLevels> levels = QueryInterface<INVLevels>(cache->CreateDefinition(FLayerType, table, 128, 0, 0, true)))
      name = levels->GetLevelShortName(static_cast<std::uint16_t>(n), "", false);
  }
  Value = TjivValue(name);
}

}  // namespace korvi
