// The literal converters: the first byte chooses the literal class, the rest is its text as
// written. Every text converts to a value or is refused with an SQL or conversion error; a
// converted literal prints, stores and reads back equal.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/base/nxllMemoryStream.h"
#include "engine/sqleval/nxsqlCondExp.h"
#include "rtl/CodePage.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  if (aSize < 1) return 0;
  nxSqlRegisterCondExpNodes();
  std::string text(reinterpret_cast<const char*>(aData + 1), aSize - 1);
  if (!IsValidUtf8(text)) return 0;
  std::unique_ptr<TnxSqlLiteral> lit;
  switch (aData[0] % 9) {
    case 0: { auto* l = new TnxSqlFloatLiteral(nullptr); l->SetValueStr(text); lit.reset(l); break; }
    case 1: { auto* l = new TnxSQLStringLiteral(nullptr); l->AddValue("'" + text + "'"); lit.reset(l); break; }
    case 2: {
      auto* l = new TnxSqlUnicodeLiteral(nullptr);
      std::size_t z = text.find('\0');
      l->FRawStr = text.substr(0, z);
      if (z != std::string::npos) l->FEscapeStr = text.substr(z + 1);
      lit.reset(l);
      break;
    }
    case 3: { auto* l = new TnxSqlDateLiteral(nullptr); l->SetValueStr(text); lit.reset(l); break; }
    case 4: { auto* l = new TnxSqlTimeLiteral(nullptr); l->SetValueStr(text); lit.reset(l); break; }
    case 5: { auto* l = new TnxSqlTimestampLiteral(nullptr); l->SetValueStr(text); lit.reset(l); break; }
    case 6: { auto* l = new TnxSqlGuidLiteral(nullptr); l->SetValueStr(text); lit.reset(l); break; }
    case 7: { auto* l = new TnxSqlBlobLiteral(nullptr); l->AddValueNewFormat(text); lit.reset(l); break; }
    default: {
      auto* l = new TnxSqlIntervalLiteral(nullptr);
      l->SetValueStr(text);
      l->FStartDef = static_cast<TnxSqlIntervalDef>(aSize % 7);
      l->FEndDef = static_cast<TnxSqlIntervalDef>((aSize / 7) % 7);
      lit.reset(l);
      break;
    }
  }
  TnxSqlContext c(nullptr, 45000, nullptr);
  try {
    lit->GetValue(&c);
    lit->GetType(&c);
    lit->GetSize(&c);
    if (auto* iv = dynamic_cast<TnxSqlIntervalLiteral*>(lit.get())) iv->AddIntervalTo(&c, 45000.25);
  } catch (const Exception&) {
    return 0;
  }
  lit->ToString();
  TnxMemoryStream out;
  TnxSqlPSMWriter w(out);
  w.WriteNode(lit.get());
  out.SetPosition(0);
  TnxSqlPSMReader r(out);
  std::unique_ptr<TnxSqlNode> back(r.ReadNode(nullptr));
  if (!back || !back->Equals(lit.get())) __builtin_trap();
  return 0;
}
