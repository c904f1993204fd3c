// Feeds bytes to the data dictionary's stream reader: a table description read from a table
// file or from a peer either reads, or is refused with an error and the default dictionary is
// left; nothing is read past the input or allocated from an unchecked count. A dictionary that
// reads is used the way the engine uses it: validated, written for every client version, its
// records laid out and its keys built, the token keys of its full-text indices among them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/base/nxllMemoryStream.h"
#include "engine/base/nxsdAuditDescriptor.h"
#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdDefaultValueDescriptors.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdFileDescriptors.h"
#include "engine/base/nxsdFullTextTokenIndices.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/base/nxsdKeyEngine.h"
#include "engine/base/nxsdRefIntegrityDescriptors.h"
#include "engine/base/nxsdSimpleExpressionFilter.h"
#include "engine/base/nxsdValidationDescriptors.h"

using namespace korvi;

namespace {

// Full-text indexing over the name and the memo: extractors, every kind of filter, a bit-array
// token index with both B*-trees and a main-index token index over a token-keyed table index.
void AddFulltext(TnxDataDictionary& d) {
  TnxIndexDescriptor* words =
      d.IndicesDescriptor()->AddIndex("Words", 1, idAll, "", &TnxMainIndexTokenKeyDescriptor::ItemClass());
  dynamic_cast<TnxMainIndexTokenKeyDescriptor*>(words->KeyDescriptor())->SetIncludeLocation(true);
  auto* byId = dynamic_cast<TnxCompKeyDescriptor*>(d.IndicesDescriptor()->AddIndex("ById", 1, idNone, "")->KeyDescriptor());
  byId->Add(0);
  TnxFulltextDescriptor* ft = nxEnsureFulltextDescriptor(&d);
  TnxFulltextIndexDescriptor* fi = ft->AddFulltextIndex("Words");
  fi->AddLocaleDescriptor(nullptr)->SetLocale(1029);
  fi->AddFieldTokenExtractor(1)->AddTokenFilter("Dash");
  fi->AddTokenExtractorHub("Nested")->AddFieldTokenExtractor(6, "Memo");
  fi->AddTokenFilter("Split", &TnxCategorySeparatorTokenFilterDescriptor::ItemClass());
  auto* group = dynamic_cast<TnxTokenFilterHubDescriptor*>(fi->AddTokenFilter("Group", &TnxTokenFilterHubDescriptor::ItemClass()));
  group->AddTokenFilter("Lower", &TnxLowercaseLocaleMappingTokenFilterDescriptor::ItemClass());
  group->AddTokenFilter("Upper", &TnxUppercaseLocaleMappingTokenFilterDescriptor::ItemClass());
  group->AddTokenFilter("Map", &TnxCustomLocaleMappingTokenFilterDescriptor::ItemClass());
  group->AddTokenFilter("Pre", &TnxPreComposeFoldStringTokenFilterDescriptor::ItemClass());
  group->AddTokenFilter("De", &TnxDecomposeFoldStringTokenFilterDescriptor::ItemClass());
  group->AddTokenFilter("Fold", &TnxCustomFoldStringTokenFilterDescriptor::ItemClass());
  auto* replace = dynamic_cast<TnxStringReplaceTokenFilterDescriptor*>(
      group->AddTokenFilter("Replace", &TnxStringReplaceTokenFilterDescriptor::ItemClass()));
  replace->AddItem("ch", "h", srkAll, true);
  auto* ba = dynamic_cast<TnxBitArrayTokenIndexDescriptor*>(fi->AddTokenIndex(""));
  ba->SetPerFieldIndex(true);
  ba->AddIndex(1);
  ba->AddReverseIndex(1);
  auto* mi = dynamic_cast<TnxMainIndexTokenIndexDescriptor*>(
      fi->AddTokenIndex("Main", &TnxMainIndexTokenIndexDescriptor::ItemClass()));
  mi->SetMainIndexNumber(words->Number());
}

// Builds and compares token keys of a full-text key engine.
void UseTokenKeys(TnxBaseKeyEngine& e) {
  static const TnxWideString tokens[] = {{}, {u'l', u'\u00ED', u'p', u'a'}, {u'a', u'b', 0xD83C, 0xDF33, u'c'},
                                         TnxWideString(40, u'z')};
  auto* ba = dynamic_cast<TnxBitArrayTokenKeyEngine*>(&e);
  auto* mi = dynamic_cast<TnxMainIndexTokenKeyEngine*>(&e);
  if (!ba && !mi) return;
  std::vector<std::uint8_t> k1(e.KeyLength()), k2(e.KeyLength());
  for (const TnxWideString& a : tokens)
    for (const TnxWideString& b : tokens) {
      if (ba) {
        ba->InternalBuildKey(1, a, k1.data(), -1);
        ba->InternalBuildKey(1, b, k2.data(), 2);
      } else {
        mi->InternalBuildKey(a, 7, k1.data());
        mi->InternalBuildKey(b, 9, k2.data());
      }
      (void)e.CompareKey(k1.data(), k2.data(), 0, 3);
      (void)e.KeyAsString(k1.data());
    }
}

// A valid stream with most of what a description holds; the fuzzer's bytes are laid over it.
std::vector<std::uint8_t> MakeSeed(std::uint32_t aClientVersion) {
  TnxDataDictionary d;
  d.FilesDescriptor()->AddFile("ix1", nxbs8k, "Indices");
  d.FilesDescriptor()->AddFile("blb", nxbs4k, "");
  TnxFieldsDescriptor& f = *d.FieldsDescriptor();
  f.AddField("Id", "", nxtAutoInc, 0, 0, false);
  f.AddField("Name", "", nxtNullString, 20, 0, true);
  f.AddField("Wide", "", nxtWideString, 10, 0, false);
  f.AddField("Short", "", nxtShortString, 12, 0, false);
  f.AddField("When", "", nxtDateTime, 0, 0, false);
  f.AddField("Price", "", nxtCurrency, 0, 0, false);
  f.AddField("Memo", "", nxtBlobMemo, 0, 0, false);
  if (aClientVersion >= 20000) {
    f.FieldDescriptor(1)->AddLocaleDescriptor(nullptr);
    f.AddField("Amount", "", nxtFmtBCD, 10, 2, false);
    auto* mm = dynamic_cast<TnxMinMaxValidationDescriptor*>(
        f.FieldDescriptor(5)->EnsureValidations()->AddValidation("Range", &TnxMinMaxValidationDescriptor::ItemClass()));
    mm->SetMinAsVariant(TVariant(1.0));
  }
  dynamic_cast<TnxConstDefaultValueDescriptor*>(f.FieldDescriptor(5)->AddDefaultValue(nullptr))->SetAsVariant(TVariant(2.5));
  auto* key = dynamic_cast<TnxCompKeyDescriptor*>(d.IndicesDescriptor()->AddIndex("ByName", 1, idAll, "")->KeyDescriptor());
  key->Add(1, &TnxExtTextKeyFieldDescriptor::ItemClass());
  key->Add(3)->SetKeyFieldEngine("NumbersOnly");
  key->Add(4)->SetKeyFieldEngine("DateOnlyWeek");
  if (aClientVersion >= 20000) {
    TnxCANExprBuilder b;
    key->SetFilter(std::make_unique<TnxSimpleExpressionFilterDescriptor>(
        b.Build(b.Compare(nxcoGt, false, 0, b.Field(6, "Price"), b.ConstDouble(1))), -1));
    d.TablesDescriptor()->AddTable("Child")->FieldsDescriptor()->AddField("X", "", nxtInt32, 0, 0, false);
    d.TablesDescriptor()->TableDescriptor(0)->AddRecordDescriptor(nullptr);
    d.CustomDescsDescriptor()->AddCustom("Extra");
    auto* audit = dynamic_cast<TnxAuditDescriptor*>(d.CustomDescsDescriptor()->AddCustom("Audit", &TnxAuditDescriptor::ItemClass()));
    audit->SetUseAudit(true);
    TnxReferenceDescriptor* ref = nxEnsureRefIntegrityDescriptor(&d)->AddReference();
    dynamic_cast<TnxTableTargetCursorDescriptor*>(ref->TargetCursor())->SetTableName("Other");
    dynamic_cast<TnxFieldSourceDescriptor*>(ref->AddSource())->SetFieldNumber(1);
    ref->SetTargetIndex("ByName");
    ref->AddAction(&TnxCascadeDeleteActionDescriptor::ItemClass());
    AddFulltext(d);
  }
  d.CheckValid(aClientVersion >= 20000);
  TnxMemoryStream s;
  d.WriteToStream(s, aClientVersion);
  return std::vector<std::uint8_t>(s.Memory(), s.Memory() + s.Size());
}

const std::vector<std::uint8_t>& Seed(int i) {
  static const std::vector<std::uint8_t> seeds[] = {MakeSeed(nxEngineVersion), MakeSeed(30000), MakeSeed(19999)};
  return seeds[i % 3];
}

void Use(TnxDataDictionary& d) {
  for (std::uint32_t client : {nxEngineVersion, 30000u, 20400u, 19999u}) {
    try {
      TnxMemoryStream s;
      d.WriteToStream(s, client);
      s.Seek(0, soBeginning);
      TnxDataDictionary again;
      again.ReadFromStream(s, "again");
    } catch (const Exception&) {
    }
  }
  TnxFieldsDescriptor& f = *d.FieldsDescriptor();
  std::int32_t len = f.RecordLength();
  if (len <= 0 || len > (1 << 20)) return;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(len));
  f.InitRecord(rec.data());
  for (std::int32_t i = 0; i < f.FieldCount(); ++i) {
    try {
      f.fsdSetFieldByIndexAsVariant(rec.data(), i, TVariant(i % 2 ? "12" : "1"));
      (void)f.fsdGetFieldByIndexAsVariant(rec.data(), i);
    } catch (const Exception&) {
    }
  }
  std::vector<TnxBaseIndicesDescriptor*> indices{d.IndicesDescriptor()};
  try {
    if (TnxFulltextDescriptor* ft = nxFindFulltextDescriptor(&d)) indices.push_back(ft->IndicesDescriptor());
  } catch (const Exception&) {
  }
  for (TnxBaseIndicesDescriptor* ix : indices)
    for (std::int32_t i = 0; ix && i < ix->IndexCount(); ++i) {
      try {
        auto e = TnxBaseKeyEngine::CreateFor(ix->IndexDescriptor(i)->KeyDescriptor());
        UseTokenKeys(*e);
        std::vector<std::uint8_t> k1(e->KeyLength()), k2(e->KeyLength());
        e->BuildKey(rec.data(), k1.data(), false, 1);
        e->BuildKey(rec.data(), k2.data(), true, 2);
        (void)e->CompareKey(k1.data(), k2.data());
        (void)e->KeyAsString(k1.data());
      } catch (const Exception&) {
      }
    }
  try {
    d.CheckValid(true);
  } catch (const Exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::vector<std::uint8_t> bytes;
  if (data[0] & 1) {
    // Patches over a valid stream: pairs of (position, byte) after the first byte.
    bytes = Seed(data[0] >> 1);
    for (std::size_t i = 1; i + 2 < size; i += 3) {
      std::size_t pos = (static_cast<std::size_t>(data[i]) << 8 | data[i + 1]) % bytes.size();
      bytes[pos] = data[i + 2];
    }
    if (data[0] & 2) bytes.resize(bytes.size() - (data[size - 1] % bytes.size()));
  } else {
    bytes.assign(data + 1, data + size);
  }
  TnxDataDictionary d;
  TnxStaticMemoryStream stream(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  try {
    d.ReadFromStream(stream, "fuzz");
  } catch (const Exception&) {
    return 0;
  }
  Use(d);
  return 0;
}
