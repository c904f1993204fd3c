// Field mappers whose source or target is a BLOB field, over cursors with BLOB storage in memory.

#include <map>

#include "MapperTestKit.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdTableDescriptors.h"
#include "engine/mappers/nxsrFieldMapper.h"

using namespace korvi;
using namespace korvi::test;

namespace {

constexpr TnxErrorCode X = DBIERR_INVALIDXLATION;

// A cursor whose table keeps its BLOBs in memory.
class TMemCursor : public InxMapperCursor {
public:
  explicit TMemCursor(TTable& aTable) : FTable(aTable) {}
  TnxBaseTableDescriptor* TableDescriptor() override { return &FTable.Dict(); }
  std::string FullName() override { return "Pamet"; }
  bool IsServerCursor() const override { return true; }

  TnxErrorCode sbcBlobGetLength(std::int32_t, std::int64_t aBlobNr, std::uint32_t& aLength, bool) override {
    if (FailRead) return 11896;
    auto it = Blobs.find(aBlobNr);
    if (it == Blobs.end()) return 11896;
    aLength = static_cast<std::uint32_t>(it->second.size());
    return 0;
  }
  TnxErrorCode sbcBlobRead(std::int32_t, std::int64_t aBlobNr, std::uint32_t aOffset, std::uint32_t aLen,
                           TStream& aStream, bool) override {
    auto it = Blobs.find(aBlobNr);
    if (it == Blobs.end()) return 11896;
    std::string part = it->second.substr(aOffset, aLen);
    aStream.WriteBuffer(part.data(), static_cast<std::int64_t>(part.size()));
    return 0;
  }
  TnxErrorCode sbcBlobCreate(std::int32_t, std::int64_t& aBlobNr) override {
    aBlobNr = ++FNext;
    Blobs[aBlobNr] = "";
    return 0;
  }
  TnxErrorCode sbcBlobWrite(std::int32_t, std::int64_t aBlobNr, std::uint32_t aOffset, std::uint32_t aLen,
                            const void* aBlob) override {
    if (FailWrite) return 11896;
    std::string& b = Blobs[aBlobNr];
    b.resize(std::max<std::size_t>(b.size(), aOffset + aLen));
    std::memcpy(b.data() + aOffset, aBlob, aLen);
    return 0;
  }
  TnxErrorCode sbcBlobDelete(std::int32_t, std::int64_t aBlobNr) override {
    Blobs.erase(aBlobNr);
    ++Deleted;
    return 0;
  }
  TnxErrorCode sbcBlobCopyPrim(InxMapperCursor* aSrcCursor, std::int32_t aSrcFieldNo, std::int64_t aBlobNr,
                               std::int32_t aDestFieldNo, std::int64_t& aDestBlobNr, std::uint32_t) override {
    auto* src = static_cast<TMemCursor*>(aSrcCursor);
    auto it = src->Blobs.find(aBlobNr);
    if (it == src->Blobs.end()) return 11896;
    sbcBlobCreate(aDestFieldNo, aDestBlobNr);
    Blobs[aDestBlobNr] = it->second;
    ++Copies;
    return 0;
  }

  std::int64_t Put(const std::string& aBytes) {
    Blobs[++FNext] = aBytes;
    return FNext;
  }

  std::map<std::int64_t, std::string> Blobs;
  bool FailRead = false, FailWrite = false;
  int Deleted = 0, Copies = 0;

private:
  TTable& FTable;
  std::int64_t FNext = 100;
};

struct TBlobPair {
  TTable SourceTable, TargetTable;
  TMemCursor Source{SourceTable}, Target{TargetTable};
  TnxFieldDescriptor* S = nullptr;
  TnxFieldDescriptor* T = nullptr;
  TBlobPair(TnxFieldType aSrc, std::int32_t aSrcUnits, std::uint16_t aSrcCp, TnxFieldType aTgt, std::int32_t aTgtUnits,
            std::uint16_t aTgtCp) {
    S = SourceTable.Add(aSrc, aSrcUnits, 0, aSrcCp);
    T = TargetTable.Add(aTgt, aTgtUnits, 0, aTgtCp);
  }
  // Runs the pair's mapper over a source field value; answers the routine's result.
  TnxErrorCode Run(TnxDataLossAction aAction, const TBytes& aSource, TBytes& aTarget, std::string* aRoutine = nullptr) {
    TnxFieldMapperDescriptor desc(S->Name(), T->Name(), aAction);
    TnxMappingMethod m;
    auto inst = TnxBaseFieldMapper::CreateMapper(S, &Source, T, &Target, &desc, m);
    EXPECT_TRUE(m.Assigned());
    if (aRoutine) *aRoutine = m.Name;
    TBytes src(static_cast<std::size_t>(S->Length()), 0);
    std::memcpy(src.data(), aSource.data(), std::min(aSource.size(), src.size()));
    aTarget.assign(static_cast<std::size_t>(T->Length()) + kGuard, 0xCD);
    std::fill(aTarget.begin(), aTarget.begin() + T->Length(), 0);
    TnxErrorCode r = m(src.data(), aTarget.data());
    for (std::size_t i = static_cast<std::size_t>(T->Length()); i < aTarget.size(); ++i) EXPECT_EQ(aTarget[i], 0xCD);
    aTarget.resize(static_cast<std::size_t>(T->Length()));
    return r;
  }
  std::string TargetBlob(const TBytes& aTarget) {
    std::int64_t nr = As<std::int64_t>(aTarget);
    auto it = Target.Blobs.find(nr);
    return it == Target.Blobs.end() ? std::string("<none>") : it->second;
  }
};

std::string Bytes16(const std::string& aUtf8) {
  std::u16string w = Utf8ToUtf16(aUtf8);
  return std::string(reinterpret_cast<const char*>(w.data()), w.size() * 2);
}

}  // namespace

TEST(BlobMappers, BlobToBlob) {
  {
    TBlobPair p(nxtBlob, 0, 0, nxtBlobMemo, 0, 1250);
    TBytes t;
    std::string routine;
    EXPECT_EQ(p.Run(dlaFail, Val(p.Source.Put("\x80\x01\x02")), t, &routine), 0u);
    EXPECT_EQ(routine, "BlobCopy");
    EXPECT_EQ(p.TargetBlob(t), "\x80\x01\x02");
    EXPECT_EQ(p.Target.Copies, 1);
  }
  {
    TBlobPair p(nxtBlobMemo, 0, 1252, nxtBlobMemo, 0, 1250);
    TBytes t;
    std::string routine;
    EXPECT_EQ(p.Run(dlaFail, Val(p.Source.Put("\x80 \xE4")), t, &routine), 0u);
    EXPECT_EQ(routine, "BlobRecode");
    EXPECT_EQ(Cp1250ToUtf8(p.TargetBlob(t)), "€ ä");
  }
  for (std::uint16_t cp : {0, 1250}) {
    TBlobPair p(nxtBlobMemo, 0, 1250, nxtBlobMemo, 0, cp);
    TBytes t;
    std::string routine;
    p.Run(dlaFail, Val(p.Source.Put("x")), t, &routine);
    EXPECT_EQ(routine, "BlobCopy");
  }
  {
    TBlobPair there(nxtBlobMemo, 0, 1250, nxtBlobWideMemo, 0, 0);
    TBytes t;
    EXPECT_EQ(there.Run(dlaFail, Val(there.Source.Put(Utf8ToCp1250("žluťoučký"))), t), 0u);
    std::string wide = there.TargetBlob(t);
    EXPECT_EQ(wide, Bytes16("žluťoučký"));
    TBlobPair back(nxtBlobWideMemo, 0, 0, nxtBlobMemo, 0, 1250);
    EXPECT_EQ(back.Run(dlaFail, Val(back.Source.Put(wide)), t), 0u);
    EXPECT_EQ(Cp1250ToUtf8(back.TargetBlob(t)), "žluťoučký");
  }
}

TEST(BlobMappers, EmptySourcesFollowTheAction) {
  TBlobPair p(nxtBlob, 0, 0, nxtBlob, 0, 0);
  TBytes t;
  EXPECT_EQ(p.Run(dlaBestFit, Val<std::int64_t>(0), t), nxMapUseDefault);
  EXPECT_EQ(p.Run(dlaFail, Val<std::int64_t>(0), t), X);
  EXPECT_EQ(As<std::int64_t>(t), 0);
  TBlobPair n(nxtNullString, 10, 1250, nxtBlob, 0, 0);
  EXPECT_EQ(n.Run(dlaNull, Null(""), t), X);
  TBlobPair m(nxtBlobMemo, 0, 1250, nxtNullString, 10, 1250);
  EXPECT_EQ(m.Run(dlaBestFit, Val(m.Source.Put("")), t), nxMapUseDefault);
}

TEST(BlobMappers, TextsIntoBlobs) {
  TBytes t;
  TBlobPair toBlob(nxtNullString, 20, 1250, nxtBlob, 0, 0);
  EXPECT_EQ(toBlob.Run(dlaFail, Null("0123456789"), t), 0u);
  EXPECT_EQ(toBlob.TargetBlob(t), "0123456789");
  TBlobPair toWide(nxtShortString, 20, 1250, nxtBlobWideMemo, 0, 0);
  EXPECT_EQ(toWide.Run(dlaFail, Short("0123456789"), t), 0u);
  EXPECT_EQ(toWide.TargetBlob(t).size(), 20u);
  TBlobPair recode(nxtNullString, 20, 1252, nxtBlobMemo, 0, 1250);
  EXPECT_EQ(recode.Run(dlaFail, Null("\x80", true), t), 0u);
  EXPECT_EQ(Cp1250ToUtf8(recode.TargetBlob(t)), "€");
  TBlobPair wide(nxtWideString, 10, 0, nxtBlob, 0, 0);
  EXPECT_EQ(wide.Run(dlaFail, Wide("abc"), t), 0u);
  EXPECT_EQ(wide.TargetBlob(t), Bytes16("abc"));
  TBlobPair wideMemo(nxtWideString, 10, 0, nxtBlobMemo, 0, 1250);
  EXPECT_EQ(wideMemo.Run(dlaFail, Wide("čáp"), t), 0u);
  EXPECT_EQ(wideMemo.TargetBlob(t), Utf8ToCp1250("čáp"));
}

TEST(BlobMappers, BlobsIntoTexts) {
  TBytes t;
  const std::string hundred(100, 'm');
  TBlobPair shortTen(nxtBlobMemo, 0, 1250, nxtShortString, 9, 1250);
  EXPECT_EQ(shortTen.Run(dlaBestFit, Val(shortTen.Source.Put(hundred)), t), 0u);
  EXPECT_EQ(ShortText(t), std::string(9, 'm'));
  EXPECT_EQ(shortTen.Run(dlaFail, Val(shortTen.Source.Put(hundred)), t), X);

  const std::string threeHundred(300, 'q');
  TBlobPair short255(nxtBlobMemo, 0, 1250, nxtShortString, 255, 1250);
  EXPECT_EQ(short255.Run(dlaBestFit, Val(short255.Source.Put(threeHundred)), t), 0u);
  EXPECT_EQ(ShortText(t), std::string(255, 'q'));
  // A text longer than any short string is refused, not cut silently.
  EXPECT_EQ(short255.Run(dlaFail, Val(short255.Source.Put(threeHundred)), t), X);
  EXPECT_EQ(short255.Run(dlaFail, Val(short255.Source.Put(std::string(255, 'q'))), t), 0u);

  TBlobPair wideToNull(nxtBlobWideMemo, 0, 0, nxtNullString, 3, 1250);
  EXPECT_EQ(wideToNull.Run(dlaBestFit, Val(wideToNull.Source.Put(Bytes16("abcde"))), t), 0u);
  EXPECT_EQ(NullText(t), "abc");
  EXPECT_EQ(wideToNull.Run(dlaFail, Val(wideToNull.Source.Put(Bytes16("abcde"))), t), X);

  TBlobPair memoToWide(nxtBlobMemo, 0, 1252, nxtWideString, 10, 0);
  EXPECT_EQ(memoToWide.Run(dlaFail, Val(memoToWide.Source.Put("\x80uro")), t), 0u);
  EXPECT_EQ(WideText(t), "€uro");

  TBlobPair nullText(nxtBlob, 0, 0, nxtNullString, 20, 0);
  EXPECT_EQ(nullText.Run(dlaFail, Val(nullText.Source.Put(std::string("ab\0cd", 5))), t), 0u);
  EXPECT_EQ(NullText(t), "ab");

  TBlobPair wideWide(nxtBlobWideMemo, 0, 0, nxtWideString, 4, 0);
  EXPECT_EQ(wideWide.Run(dlaBestFit, Val(wideWide.Source.Put(Bytes16("abcdef"))), t), 0u);
  EXPECT_EQ(WideText(t), "abcd");
}

TEST(BlobMappers, FailedWritesFailTheRecord) {
  TBlobPair p(nxtNullString, 20, 1250, nxtBlob, 0, 0);
  p.Target.FailWrite = true;
  TBytes t;
  for (TnxDataLossAction a : {dlaFail, dlaNull, dlaBestFit}) {
    TnxErrorCode r = p.Run(a, Null("data"), t);
    // Never 0 (a mapped field), 1 (a default) or 10002 (which dlaNull would turn into null).
    EXPECT_EQ(r, DBIERR_BLOBERROR) << ActionName(a);
    EXPECT_EQ(As<std::int64_t>(t), 0);
  }
  EXPECT_EQ(p.Target.Deleted, 3);
  EXPECT_TRUE(p.Target.Blobs.empty());

  TBlobPair r(nxtBlobMemo, 0, 1250, nxtNullString, 10, 1250);
  r.Source.FailRead = true;
  EXPECT_EQ(r.Run(dlaBestFit, Val(r.Source.Put("x")), t), 11896u);
}
