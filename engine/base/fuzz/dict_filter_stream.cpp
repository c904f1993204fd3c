// Feeds bytes to the filter descriptor stream and to the simple-expression evaluator: a filter
// from a client is checked before use, and evaluating it on records either answers or reports an
// error; it never reads outside the expression or the record and never runs without end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/nxllMemoryStream.h"
#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/base/nxsdKeyEngine.h"
#include "engine/base/nxsdSimpleExpressionFilter.h"

using namespace korvi;

namespace {

struct TLayout {
  TnxDataDictionary Dict;
  std::unique_ptr<TnxBaseKeyEngine> Key;
  TLayout() {
    TnxFieldsDescriptor& f = *Dict.FieldsDescriptor();
    f.AddField("Name", "", nxtNullString, 20, 0, false);
    f.AddField("Code", "", nxtWideString, 10, 0, false);
    f.AddField("N", "", nxtInt32, 0, 0, false);
    f.AddField("Price", "", nxtCurrency, 0, 0, false);
    f.AddField("When", "", nxtDateTime, 0, 0, false);
    f.AddField("Flag", "", nxtBoolean, 0, 0, false);
    f.AddField("Short", "", nxtShortString, 10, 0, false);
    f.AddField("Amount", "", nxtFmtBCD, 12, 2, false);
    f.AddField("Bytes", "", nxtByteArray, 4, 0, false);
    f.AddField("Guid", "", nxtGuid, 0, 0, false);
    auto* k = dynamic_cast<TnxCompKeyDescriptor*>(Dict.IndicesDescriptor()->AddIndex("K", 0, idAll, "")->KeyDescriptor());
    k->Add(0);
    k->Add(6);
    k->Add(2);
    Key = TnxBaseKeyEngine::CreateFor(k);
  }
};

TLayout& Layout() {
  static TLayout l;
  return l;
}

// A seed expression for the patch mode.
const TnxCANExpr& SeedExpr() {
  static const TnxCANExpr e = [] {
    TnxCANExprBuilder b;
    std::uint16_t a = b.Compare(nxcoLike, true, 0, b.Field(1, "Name"), b.ConstAnsi("ab"));
    std::uint16_t c = b.Compare(nxcoLt, false, 0, b.Field(3, "N"), b.ConstInt32(5));
    std::uint16_t d = b.Unary(nxcoNot, b.Unary(nxcoIsBlank, b.Field(5, "When")));
    std::uint16_t e2 = b.Compare(nxcoGe, false, 2, b.Field(2, "Code"), b.ConstWide("xy"));
    return b.Build(b.Binary(nxcoOr, b.Binary(nxcoAnd, a, c), b.Binary(nxcoAnd, d, e2)));
  }();
  return e;
}

void Evaluate(TnxBaseFilterDescriptor* aDesc, const std::uint8_t* aRecordBytes, std::size_t aRecordSize) {
  TLayout& l = Layout();
  TnxFieldsDescriptor& f = *l.Dict.FieldsDescriptor();
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(f.RecordLength()), 0);
  f.InitRecord(rec.data());
  // The record's bytes come from the input too: any record the storage could hand over.
  std::memcpy(rec.data(), aRecordBytes, std::min(rec.size(), aRecordSize));
  for (InxFieldsSource* source : {static_cast<InxFieldsSource*>(&f), static_cast<InxFieldsSource*>(l.Key.get())}) {
    try {
      auto engine = TnxBaseFilterEngine::CreateFor(aDesc, source);
      engine->ActivateFilter(0);
      if (source == &f) {
        (void)engine->MatchesBuffer(rec.data());
      } else {
        std::vector<std::uint8_t> key(l.Key->KeyLength());
        std::memcpy(key.data(), rec.data(), std::min(key.size(), rec.size()));
        (void)engine->MatchesBuffer(key.data());
      }
      (void)engine->MatchesBuffer(nullptr);
    } catch (const Exception&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::uint8_t mode = data[0];
  const std::uint8_t* rest = data + 1;
  std::size_t n = size - 1;
  if (mode % 3 == 0) {
    // The filter stream as a client sends it.
    std::vector<std::uint8_t> bytes;
    std::string name = "TnxSimpleExpressionFilterDescriptor";
    if (mode & 8) {
      bytes.push_back(static_cast<std::uint8_t>(name.size()));
      bytes.insert(bytes.end(), name.begin(), name.end());
    }
    bytes.insert(bytes.end(), rest, rest + n);
    TnxStaticMemoryStream s(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    std::unique_ptr<TnxBaseFilterDescriptor> d;
    if (TnxBaseFilterDescriptor::CreateFromStream(s, d) == 0 && d) Evaluate(d.get(), rest, n);
    return 0;
  }
  TnxCANExpr expr;
  if (mode % 3 == 1) {
    expr.assign(rest, rest + std::min<std::size_t>(n, 0xFFFF));
  } else {
    expr = SeedExpr();
    for (std::size_t i = 0; i + 1 < n; i += 2) expr[rest[i] % expr.size()] = rest[i + 1];
  }
  try {
    TnxSimpleExpressionFilterDescriptor d(expr, (mode & 16) ? 1250 : -1);
    Evaluate(&d, rest, n);
  } catch (const Exception&) {
  }
  return 0;
}
