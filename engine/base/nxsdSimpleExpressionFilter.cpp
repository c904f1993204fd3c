#include "engine/base/nxsdSimpleExpressionFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <typeinfo>
#include <vector>

#include "engine/base/nxllExceptionData.h"
#include "engine/base/nxllWideString.h"
#include "engine/base/nxsdDictionaryItem.h"
#include "engine/base/nxsdFmtBcd.h"
#include "rtl/CodePage.h"
#include "rtl/DateTime.h"
#include "rtl/Format.h"

namespace korvi {

namespace {

template <class T>
T GetSimpleExpressionFilter(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

template <class T>
void PutSimpleExpressionFilter(TnxBytes& b, std::size_t aPos, T v) {
  std::memcpy(b.data() + aPos, &v, sizeof(T));
}

int OperandCount(std::uint32_t aClass) {
  switch (aClass) {
    case nxcnUnary: return 1;
    case nxcnBinary: return 2;
    case nxcnCompare: return 4;
    case nxcnField: return 2;
    case nxcnConst: return 3;
    case nxcnContinue: return 1;
    default: return -1;
  }
}

bool KnownOperator(std::uint32_t aClass, std::uint32_t aOp) {
  switch (aClass) {
    case nxcnUnary: return aOp == nxcoIsBlank || aOp == nxcoNotBlank || aOp == nxcoNot;
    case nxcnBinary: return (aOp >= nxcoEq && aOp <= nxcoLe) || aOp == nxcoAnd || aOp == nxcoOr || aOp == nxcoLike;
    case nxcnCompare: return (aOp >= nxcoEq && aOp <= nxcoLe) || aOp == nxcoLike;
    default: return true;
  }
}

// The smallest size of a constant of a type; -1 for types kept as raw bytes of any size.
int MinConstSize(std::uint16_t aType) {
  switch (aType) {
    case nxccAnsiText: return 1;
    case nxccDate: case nxccInt32: case nxccTime: case nxccWord32: case nxccSingle: return 4;
    case nxccBoolean: case nxccInt16: case nxccWord16: return 2;
    case nxccDouble: case nxccDateTime: case nxccInt64: return 8;
    case nxccExtended: return 10;
    case nxccBcd: return static_cast<int>(sizeof(TnxFmtBcd));
    case nxccWideText: return 2;
    default: return 0;
  }
}

struct TCheck {
  const TnxCANExpr& e;
  InxFieldsSource* fs;
  TnxErrorCode code;
  std::int32_t size, nodeStart, literalStart;
  std::vector<bool> seen;
  std::int32_t nodes = 0;

  [[noreturn]] void Fail(const std::string& aWhy) const {
    throw EnxSimpleExpressionFilterDescriptorException(code, "Invalid filter expression: " + aWhy);
  }

  void Node(std::uint16_t aOffset, std::int32_t aDepth) {
    if (aDepth > nxMaxCANDepth) Fail("nested too deep");
    if (++nodes > nxMaxCANNodes) Fail("too many nodes");
    std::int32_t at = nodeStart + aOffset;
    if (at + 8 > size) Fail(Format("node %d lies outside the expression", aOffset));
    std::uint32_t cls = GetSimpleExpressionFilter<std::uint32_t>(e.data() + at), op = GetSimpleExpressionFilter<std::uint32_t>(e.data() + at + 4);
    int operands = OperandCount(cls);
    if (operands < 0) Fail(Format("node %d has the unknown class %d", aOffset, cls));
    if (!KnownOperator(cls, op)) Fail(Format("node %d has the unknown operator %d", aOffset, op));
    if (at + 8 + 2 * operands > size) Fail(Format("node %d lies outside the expression", aOffset));
    // A node reached twice would make evaluation repeat work without bound; an expression is a tree.
    if (seen[static_cast<std::size_t>(at)]) Fail(Format("node %d is used twice", aOffset));
    seen[static_cast<std::size_t>(at)] = true;
    auto operand = [&](int i) { return GetSimpleExpressionFilter<std::uint16_t>(e.data() + at + 8 + 2 * i); };
    switch (cls) {
      case nxcnUnary: Node(operand(0), aDepth + 1); break;
      case nxcnBinary:
        Node(operand(0), aDepth + 1);
        Node(operand(1), aDepth + 1);
        break;
      case nxcnCompare:
        Node(operand(2), aDepth + 1);
        Node(operand(3), aDepth + 1);
        break;
      case nxcnField: {
        std::uint16_t number = operand(0);
        std::int32_t name = literalStart + operand(1);
        if (number < 1) Fail(Format("node %d names field number 0", aOffset));
        if (name >= size) Fail(Format("the name of field %d lies outside the expression", number));
        const std::uint8_t* p = e.data() + name;
        const void* zero = std::memchr(p, 0, static_cast<std::size_t>(size - name));
        if (!zero) Fail(Format("the name of field %d has no end", number));
        if (fs) {
          std::string fieldName(reinterpret_cast<const char*>(p), static_cast<const std::uint8_t*>(zero) - p);
          std::uint16_t t, s, cp;
          bool isNull;
          const std::uint8_t* v;
          if (!fs->GetFieldForFilter(number - 1, Cp1250ToUtf8(fieldName), nullptr, t, s, isNull, v, cp))
            Fail(Format("field %d (%s) does not exist", number, Cp1250ToUtf8(fieldName)));
        }
        break;
      }
      case nxcnConst: {
        std::uint16_t type = operand(0), csize = operand(1);
        std::int32_t at2 = literalStart + operand(2);
        if (at2 + csize > size) Fail(Format("constant %d lies outside the expression", aOffset));
        if (csize < MinConstSize(type)) Fail(Format("constant %d is too short for its type %d", aOffset, type));
        const std::uint8_t* p = e.data() + at2;
        if (type == nxccAnsiText && !std::memchr(p, 0, csize)) Fail(Format("text constant %d has no end", aOffset));
        if (type == nxccWideText && GetSimpleExpressionFilter<std::uint16_t>(p) > csize - 2)
          Fail(Format("text constant %d is longer than its room", aOffset));
        break;
      }
      default: break;
    }
  }
};

std::uint16_t Header(const TnxCANExpr& e, int aIndex) { return GetSimpleExpressionFilter<std::uint16_t>(e.data() + 2 * aIndex); }

}  // namespace

void nxCheckCANExpr(const TnxCANExpr& aExpr, InxFieldsSource* aFieldsSource, TnxErrorCode aCode) {
  if (aExpr.empty()) return;
  TCheck c{aExpr, aFieldsSource, aCode, static_cast<std::int32_t>(aExpr.size()), 0, 0, {}};
  if (c.size < nxCANHeaderSize) c.Fail("shorter than its header");
  if (Header(aExpr, 1) != c.size) c.Fail(Format("its size says %d but it has %d bytes", Header(aExpr, 1), c.size));
  c.nodeStart = Header(aExpr, 3);
  c.literalStart = Header(aExpr, 4);
  if (c.nodeStart < nxCANHeaderSize || c.nodeStart >= c.size) c.Fail("the node area lies outside the expression");
  if (c.literalStart < nxCANHeaderSize || c.literalStart > c.size) c.Fail("the literal pool lies outside the expression");
  c.seen.assign(aExpr.size(), false);
  c.Node(0, 0);
}

// ==== Expression builder =============================================================================

std::uint16_t TnxCANExprBuilder::Node(std::uint32_t aClass, std::uint32_t aOp, std::initializer_list<std::uint16_t> aOperands) {
  std::size_t at = FNodes.size();
  FNodes.resize(at + 8 + 2 * aOperands.size());
  PutSimpleExpressionFilter<std::uint32_t>(FNodes, at, aClass);
  PutSimpleExpressionFilter<std::uint32_t>(FNodes, at + 4, aOp);
  std::size_t i = 0;
  for (std::uint16_t o : aOperands) PutSimpleExpressionFilter<std::uint16_t>(FNodes, at + 8 + 2 * i++, o);
  return static_cast<std::uint16_t>(at);
}

std::uint16_t TnxCANExprBuilder::Literal(const void* aData, std::size_t aSize) {
  std::size_t at = FLiterals.size();
  FLiterals.resize(at + aSize);
  if (aSize) std::memcpy(FLiterals.data() + at, aData, aSize);
  return static_cast<std::uint16_t>(at);
}

std::uint16_t TnxCANExprBuilder::Unary(TnxCANOperator aOp, std::uint16_t aOperand) { return Node(nxcnUnary, aOp, {aOperand}); }
std::uint16_t TnxCANExprBuilder::Binary(TnxCANOperator aOp, std::uint16_t aLeft, std::uint16_t aRight) {
  return Node(nxcnBinary, aOp, {aLeft, aRight});
}
std::uint16_t TnxCANExprBuilder::Compare(TnxCANOperator aOp, bool aIgnoreCase, std::uint16_t aPartialLen,
                                         std::uint16_t aLeft, std::uint16_t aRight) {
  return Node(nxcnCompare, aOp, {static_cast<std::uint16_t>(aIgnoreCase ? 1 : 0), aPartialLen, aLeft, aRight});
}
std::uint16_t TnxCANExprBuilder::Field(std::uint16_t aFieldNumber, const std::string& aName) {
  std::string n = Utf8ToCp1250(aName);
  std::uint16_t lit = Literal(n.c_str(), n.size() + 1);
  return Node(nxcnField, 0, {aFieldNumber, lit});
}
std::uint16_t TnxCANExprBuilder::Const(std::uint16_t aType, const void* aData, std::uint16_t aSize) {
  std::uint16_t lit = Literal(aData, aSize);
  return Node(nxcnConst, 0, {aType, aSize, lit});
}
std::uint16_t TnxCANExprBuilder::ConstAnsi(const std::string& aUtf8, std::uint32_t aCodePage) {
  AnsiString s;
  nxWideStringToString(aUtf8, aCodePage, s);
  s.push_back('\0');
  return Const(nxccAnsiText, s.data(), static_cast<std::uint16_t>(s.size()));
}
std::uint16_t TnxCANExprBuilder::ConstWide(const std::string& aUtf8) {
  std::u16string w = Utf8ToUtf16(aUtf8);
  TnxBytes b(2 + 2 * w.size());
  PutSimpleExpressionFilter<std::uint16_t>(b, 0, static_cast<std::uint16_t>(2 * w.size()));
  for (std::size_t i = 0; i < w.size(); ++i) PutSimpleExpressionFilter<char16_t>(b, 2 + 2 * i, w[i]);
  return Const(nxccWideText, b.data(), static_cast<std::uint16_t>(b.size()));
}

TnxCANExpr TnxCANExprBuilder::Build(std::uint16_t aRoot) const {
  // The nodes are copied in the order of the tree from the root, so that the root lies at 0.
  TnxBytes nodes;
  std::function<std::uint16_t(std::uint16_t)> copy = [&](std::uint16_t aOld) -> std::uint16_t {
    std::uint32_t cls = GetSimpleExpressionFilter<std::uint32_t>(FNodes.data() + aOld);
    int operands = OperandCount(cls);
    std::size_t at = nodes.size();
    nodes.insert(nodes.end(), FNodes.begin() + aOld, FNodes.begin() + aOld + 8 + 2 * operands);
    auto child = [&](int i) {
      std::uint16_t c = copy(GetSimpleExpressionFilter<std::uint16_t>(FNodes.data() + aOld + 8 + 2 * i));
      PutSimpleExpressionFilter<std::uint16_t>(nodes, at + 8 + 2 * static_cast<std::size_t>(i), c);
    };
    if (cls == nxcnUnary) child(0);
    if (cls == nxcnBinary) {
      child(0);
      child(1);
    }
    if (cls == nxcnCompare) {
      child(2);
      child(3);
    }
    return static_cast<std::uint16_t>(at);
  };
  copy(aRoot);
  TnxCANExpr e(nxCANHeaderSize + nodes.size() + FLiterals.size(), 0);
  std::copy(nodes.begin(), nodes.end(), e.begin() + nxCANHeaderSize);
  std::copy(FLiterals.begin(), FLiterals.end(), e.begin() + nxCANHeaderSize + static_cast<std::ptrdiff_t>(nodes.size()));
  PutSimpleExpressionFilter<std::uint16_t>(e, 0, 1);
  PutSimpleExpressionFilter<std::uint16_t>(e, 2, static_cast<std::uint16_t>(e.size()));
  PutSimpleExpressionFilter<std::uint16_t>(e, 4, 0);
  PutSimpleExpressionFilter<std::uint16_t>(e, 6, nxCANHeaderSize);
  PutSimpleExpressionFilter<std::uint16_t>(e, 8, static_cast<std::uint16_t>(nxCANHeaderSize + nodes.size()));
  return e;
}

// ==== Descriptors ==================================================================================

TnxBaseSimpleExpressionFilterDescriptor::TnxBaseSimpleExpressionFilterDescriptor(TnxCANExpr aExpression,
                                                                                 std::int32_t aCodePage,
                                                                                 std::string aFilterText)
    : bsfdExpression(std::move(aExpression)), bsfdCodePage(aCodePage), bsfdFilterText(std::move(aFilterText)) {}

TnxBaseSimpleExpressionFilterDescriptor::TnxBaseSimpleExpressionFilterDescriptor(const std::uint8_t* aExpression,
                                                                                 std::int32_t aCodePage,
                                                                                 std::string aFilterText)
    : bsfdCodePage(aCodePage), bsfdFilterText(std::move(aFilterText)) {
  if (aExpression) {
    std::uint16_t total = GetSimpleExpressionFilter<std::uint16_t>(aExpression + 2);
    if (total) bsfdExpression.assign(aExpression, aExpression + total);
  }
}

TnxSimpleExpressionFilterDescriptor::TnxSimpleExpressionFilterDescriptor(TStream& aStream) {
  std::uint8_t v = aStream.ReadUInt8();
  if (v == 0 || v > 4) throw EnxSimpleExpressionFilterDescriptorException(DBIERR_NX_INCOMPATIBLESTREAM);
  std::uint16_t size = aStream.ReadUInt16();
  bsfdExpression.resize(size);
  aStream.ReadBuffer(bsfdExpression.data(), size);
  bsfdFilterText.clear();
  if (v >= 2) {
    std::uint16_t len = aStream.ReadUInt16();
    if (v == 2) {
      std::string text(len, '\0');
      if (aStream.Read(text.data(), len) != len) throw EnxSimpleExpressionFilterDescriptorException(DBIERR_NX_INCOMPATIBLESTREAM);
      bsfdFilterText = Cp1250ToUtf8(text);
    } else {
      std::u16string text(len, u'\0');
      std::vector<std::uint8_t> raw(2 * static_cast<std::size_t>(len));
      if (aStream.Read(raw.data(), static_cast<std::int64_t>(raw.size())) != static_cast<std::int64_t>(raw.size()))
        throw EnxSimpleExpressionFilterDescriptorException(DBIERR_NX_INCOMPATIBLESTREAM);
      for (std::size_t i = 0; i < len; ++i) text[i] = GetSimpleExpressionFilter<char16_t>(raw.data() + 2 * i);
      bsfdFilterText = Utf16ToUtf8(text);
    }
  }
  bsfdCodePage = v == 4 ? aStream.ReadInt32() : -1;
  // A filter from a client is checked whole before anything uses it.
  nxCheckCANExpr(bsfdExpression, nullptr, DBIERR_NX_INCOMPATIBLESTREAM);
}

TnxErrorCode TnxSimpleExpressionFilterDescriptor::WriteToStream(TStream& aStream, std::uint32_t aVersion) {
  std::u16string text = Utf8ToUtf16(bsfdFilterText);
  if (bsfdExpression.size() > 0xFFFF || text.size() > 0xFFFF)
    return EnxBaseException::nxSetMessage(DBIERR_INVALIDPARAM, "The filter expression or its text is too long");
  std::uint8_t v = text.empty() ? 1 : 3;
  if (aVersion > 30001 && bsfdCodePage >= 0) v = 4;
  WriteHeader(aStream);
  aStream.WriteUInt8(v);
  aStream.WriteUInt16(static_cast<std::uint16_t>(bsfdExpression.size()));
  aStream.WriteBuffer(bsfdExpression.data(), static_cast<std::int64_t>(bsfdExpression.size()));
  if (v >= 2) {
    aStream.WriteUInt16(static_cast<std::uint16_t>(text.size()));
    for (char16_t c : text) aStream.WriteUInt16(c);
  }
  if (v == 4) aStream.WriteInt32(bsfdCodePage);
  return 0;
}

// ==== The engine =====================================================================================

namespace {

template <class T>
TnxBaseFilterEngine* MakeSimpleEngine(TnxBaseFilterDescriptor* d, InxFieldsSource* s) {
  return new T(d, s);
}

struct TSimpleFilterRegistration {
  TSimpleFilterRegistration() {
    TnxBaseRegisterableDescriptor::RegisterDescriptor<TnxSimpleExpressionFilterDescriptor>();
    TnxBaseFilterEngine::Registry().Register(TnxSimpleExpressionFilterEngine::StaticClass(),
                                             &MakeSimpleEngine<TnxSimpleExpressionFilterEngine>);
  }
};

}  // namespace

void nxRegisterSimpleExpressionFilterClasses() { static TSimpleFilterRegistration r; }

namespace {
const bool gSimpleFilterRegistration = (nxRegisterSimpleExpressionFilterClasses(), true);

enum TKind { kNone, kBool, kInt, kFloat, kDate, kBytes, kText };

}  // namespace

struct TnxSimpleExpressionFilterEngine::TValue {
  std::uint16_t Type = 0;
  std::uint16_t Size = 0;
  const std::uint8_t* Data = nullptr;
  std::uint16_t CodePage = 0;
  bool IsNull = false;
  bool IsConst = false;
  bool HasValue = false;
};

namespace {

template <class V>
TKind KindOf(const V& v) {
  if (!v.HasValue) return kNone;
  if (v.IsConst) {
    switch (v.Type) {
      case nxccAnsiText: case nxccWideText: return kText;
      case nxccDate: case nxccTime: case nxccDateTime: return kDate;
      case nxccBoolean: return kBool;
      case nxccInt16: case nxccInt32: case nxccWord16: case nxccWord32: case nxccInt64: return kInt;
      case nxccDouble: case nxccExtended: return kFloat;
      default: return kBytes;
    }
  }
  switch (v.Type) {
    case nxtBoolean: return kBool;
    case nxtByte: case nxtWord16: case nxtWord32: case nxtInt8: case nxtInt16: case nxtInt32: case nxtInt64:
    case nxtAutoInc: case nxtRecRev:
      return kInt;
    case nxtSingle: case nxtDouble: case nxtExtended: case nxtCurrency: case nxtBCD: case nxtFmtBCD: return kFloat;
    case nxtDate: case nxtTime: case nxtDateTime: case nxtInterval: return kDate;
    case nxtChar: case nxtWideChar: case nxtShortString: case nxtNullString: case nxtWideString: case nxtGuid: return kText;
    default: return kBytes;
  }
}

template <class V>
bool ToInt(const V& v, std::int64_t& r) {
  const std::uint8_t* p = v.Data;
  if (v.IsConst) {
    switch (v.Type) {
      case nxccInt16: r = GetSimpleExpressionFilter<std::int16_t>(p); return true;
      case nxccInt32: r = GetSimpleExpressionFilter<std::int32_t>(p); return true;
      case nxccWord16: r = GetSimpleExpressionFilter<std::uint16_t>(p); return true;
      case nxccWord32: r = GetSimpleExpressionFilter<std::uint32_t>(p); return true;
      case nxccInt64: r = GetSimpleExpressionFilter<std::int64_t>(p); return true;
      default: return false;
    }
  }
  switch (v.Type) {
    case nxtByte: r = p[0]; return true;
    case nxtWord16: r = GetSimpleExpressionFilter<std::uint16_t>(p); return true;
    case nxtWord32: case nxtAutoInc: case nxtRecRev: r = GetSimpleExpressionFilter<std::uint32_t>(p); return true;
    case nxtInt8: r = static_cast<std::int8_t>(p[0]); return true;
    case nxtInt16: r = GetSimpleExpressionFilter<std::int16_t>(p); return true;
    case nxtInt32: r = GetSimpleExpressionFilter<std::int32_t>(p); return true;
    case nxtInt64: r = GetSimpleExpressionFilter<std::int64_t>(p); return true;
    default: return false;
  }
}

double ExtendedAt(const std::uint8_t* p) {
  TExtended10 e;
  std::memcpy(e.data(), p, 10);
  return ExtendedToDouble(e);
}

TnxFmtBcd BcdAt(const std::uint8_t* p) {
  TnxFmtBcd b;
  std::memcpy(&b, p, sizeof(TnxFmtBcd));
  if (b.Precision > 64) b.Precision = 64;
  return b;
}

template <class V>
bool ToFloat(const V& v, double& r) {
  const std::uint8_t* p = v.Data;
  if (v.IsConst) {
    switch (v.Type) {
      case nxccDouble: r = GetSimpleExpressionFilter<double>(p); return true;
      case nxccExtended: r = ExtendedAt(p); return true;
      case nxccSingle: r = GetSimpleExpressionFilter<float>(p); return true;
      case nxccBcd: r = nxBcdToDouble(BcdAt(p)); return true;
      default: return false;
    }
  }
  switch (v.Type) {
    case nxtSingle: r = GetSimpleExpressionFilter<float>(p); return true;
    case nxtDouble: r = GetSimpleExpressionFilter<double>(p); return true;
    case nxtExtended: r = ExtendedAt(p); return true;
    case nxtCurrency: case nxtBCD: r = static_cast<double>(GetSimpleExpressionFilter<std::int64_t>(p)) / 10000.0; return true;
    // The size of a field value is its units: a formatted BCD's precision.
    case nxtFmtBCD: r = nxBcdToDouble(nxReadFmtBcdBuffer(p, nxFmtBcdFieldSize(v.Size))); return true;
    default: return false;
  }
}

template <class V>
bool ToMSecs(const V& v, double& r) {
  const std::uint8_t* p = v.Data;
  if (v.IsConst) {
    switch (v.Type) {
      case nxccDate: r = GetSimpleExpressionFilter<std::int32_t>(p) * nxMSecsPerDay; return true;
      case nxccTime: r = nxDateDelta * nxMSecsPerDay + GetSimpleExpressionFilter<std::int32_t>(p); return true;
      case nxccDateTime: r = GetSimpleExpressionFilter<double>(p); return true;
      default: return false;
    }
  }
  switch (v.Type) {
    case nxtDate: r = GetSimpleExpressionFilter<std::int32_t>(p) * nxMSecsPerDay; return true;
    case nxtTime: r = nxDateDelta * nxMSecsPerDay + GetSimpleExpressionFilter<std::int32_t>(p); return true;
    case nxtDateTime: case nxtInterval: r = GetSimpleExpressionFilter<double>(p); return true;
    default: return false;
  }
}

template <class V>
bool ToBool(const V& v, bool& r) {
  if (v.IsConst && v.Type == nxccBoolean) {
    r = GetSimpleExpressionFilter<std::uint16_t>(v.Data) != 0;
    return true;
  }
  if (!v.IsConst && v.Type == nxtBoolean) {
    r = v.Data[0] != 0;
    return true;
  }
  return false;
}

std::u16string DecodeSimpleExpressionFilter(const std::uint8_t* p, std::size_t n, std::uint32_t aCodePage) {
  WideString w;
  nxStringToWideString(AnsiString(reinterpret_cast<const char*>(p), n), aCodePage ? aCodePage : nxDefaultCodePage, w);
  return w;
}

std::size_t BoundedLen(const std::uint8_t* p, std::size_t aMax) {
  const void* z = std::memchr(p, 0, aMax);
  return z ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(z) - p) : aMax;
}

// The value as UTF-16 text; false for a value that has no text form.
template <class V>
bool ToText(const V& v, std::u16string& r, bool& aWideField) {
  aWideField = false;
  const std::uint8_t* p = v.Data;
  try {
    if (v.IsConst) {
      switch (v.Type) {
        case nxccAnsiText: r = DecodeSimpleExpressionFilter(p, BoundedLen(p, v.Size), v.CodePage); return true;
        case nxccWideText: {
          std::uint16_t bytes = GetSimpleExpressionFilter<std::uint16_t>(p);
          r.resize(bytes / 2);
          for (std::size_t i = 0; i < r.size(); ++i) r[i] = GetSimpleExpressionFilter<char16_t>(p + 2 + 2 * i);
          return true;
        }
        default: return false;
      }
    }
    switch (v.Type) {
      case nxtNullString: r = DecodeSimpleExpressionFilter(p, BoundedLen(p, static_cast<std::size_t>(v.Size) + 1), v.CodePage); return true;
      case nxtChar: r = DecodeSimpleExpressionFilter(p, 1, v.CodePage); return true;
      case nxtShortString: r = DecodeSimpleExpressionFilter(p, v.Size, v.CodePage); return true;
      case nxtWideChar: r.assign(1, GetSimpleExpressionFilter<char16_t>(p)); return true;
      case nxtWideString: {
        aWideField = true;
        r.clear();
        for (std::size_t i = 0; i <= v.Size; ++i) {
          char16_t c = GetSimpleExpressionFilter<char16_t>(p + 2 * i);
          if (!c) break;
          r.push_back(c);
        }
        return true;
      }
      case nxtGuid: {
        TGUID g;
        g.D1 = GetSimpleExpressionFilter<std::uint32_t>(p);
        g.D2 = GetSimpleExpressionFilter<std::uint16_t>(p + 4);
        g.D3 = GetSimpleExpressionFilter<std::uint16_t>(p + 6);
        std::memcpy(g.D4.data(), p + 8, 8);
        r = Utf8ToUtf16(nxGuidToStr(g));
        return true;
      }
      default: return false;
    }
  } catch (const EnxBaseException&) {
    throw;
  } catch (const Exception& e) {
    throw EnxSimpleExpressionFilterEngineException(DBIERR_OSUNKNOWN,
                                                   Format("Operating system error in %s: %s", "ConvertStringValue", e.Message()));
  }
}

template <class T>
int Cmp3SimpleExpressionFilter(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareTolerant(double a, double b, double aTolerance) {
  double tol = std::max(std::min(std::fabs(a), std::fabs(b)) * aTolerance, aTolerance);
  if (std::fabs(a - b) <= tol) return 0;
  return a < b ? -1 : 1;
}

}  // namespace

TnxSimpleExpressionFilterEngine::TnxSimpleExpressionFilterEngine(TnxBaseFilterDescriptor* aDescriptor,
                                                                 InxFieldsSource* aFieldsSource)
    : TnxBaseSimpleExpressionFilterEngine(aDescriptor, aFieldsSource) {
  (void)gSimpleFilterRegistration;
  auto* d = dynamic_cast<TnxSimpleExpressionFilterDescriptor*>(aDescriptor);
  if (!d) throw EConvertError("Invalid class typecast");
  sfeExpression = d->Expression();
  sfeFilterText = d->FilterText();
  sfeHasCodePage = d->CodePage() >= 0;
  sfeCodePage = static_cast<std::uint16_t>(sfeHasCodePage ? d->CodePage() : static_cast<std::int32_t>(nxDefaultCodePage));
  // The expression and the fields it names are checked against this engine's fields source.
  nxCheckCANExpr(sfeExpression, aFieldsSource, DBIERR_INVALIDPARAM);
  if (!sfeExpression.empty()) {
    FNodeStart = Header(sfeExpression, 3);
    FLiteralStart = Header(sfeExpression, 4);
    FFieldNameOf.assign(sfeExpression.size() - FNodeStart, 0);
    FIntConstOf.assign(sfeExpression.size() - FNodeStart, 0);
    FMayDiffer.assign(sfeExpression.size(), false);
    NoteFieldNames(0);
    FixedBytes(0);
  }
}

void TnxSimpleExpressionFilterEngine::FixedBytes(std::uint16_t aNode) {
  // After NoteFieldNames marked the integer constants' values: what else is read stays fixed.
  if (aNode == 0) std::fill(FMayDiffer.begin(), FMayDiffer.begin() + std::min<std::size_t>(nxCANHeaderSize, FMayDiffer.size()), false);
  const std::uint8_t* n = NodeAt(aNode);
  const std::uint32_t cls = GetSimpleExpressionFilter<std::uint32_t>(n);
  auto operand = [&](int i) { return GetSimpleExpressionFilter<std::uint16_t>(n + 8 + 2 * i); };
  const std::size_t at = static_cast<std::size_t>(FNodeStart) + aNode;
  const int operands = std::max(0, OperandCount(cls));
  for (std::size_t b = at; b < at + 8 + 2 * static_cast<std::size_t>(operands) && b < FMayDiffer.size(); ++b) FMayDiffer[b] = false;
  switch (cls) {
    case nxcnUnary: FixedBytes(operand(0)); break;
    case nxcnBinary:
      FixedBytes(operand(0));
      FixedBytes(operand(1));
      break;
    case nxcnCompare:
      FixedBytes(operand(2));
      FixedBytes(operand(3));
      break;
    case nxcnField:
      for (std::size_t b = static_cast<std::size_t>(FLiteralStart) + operand(1); b < FMayDiffer.size(); ++b) {
        FMayDiffer[b] = false;
        if (sfeExpression[b] == 0) break;
      }
      break;
    default: break;
  }
}

bool TnxSimpleExpressionFilterEngine::Rebind(TnxBaseFilterDescriptor* aDescriptor) {
  auto* d = dynamic_cast<TnxSimpleExpressionFilterDescriptor*>(aDescriptor);
  if (!d || FIntConstNodes.empty()) return false;
  const TnxBaseFilterDescriptor& kind = *d;
  if (typeid(kind) != typeid(TnxSimpleExpressionFilterDescriptor)) return false;
  const TnxCANExpr& e = d->Expression();
  if ((d->CodePage() >= 0) != sfeHasCodePage || (sfeHasCodePage && d->CodePage() != sfeCodePage)) return false;
  if (e.size() != sfeExpression.size()) return false;
  for (std::size_t i = 0; i < e.size(); ++i)
    if (e[i] != sfeExpression[i] && !FMayDiffer[i]) return false;
  std::copy(e.begin(), e.end(), sfeExpression.begin());
  sfeFilterText = d->FilterText();
  for (std::size_t i = 0; i < FIntConstNodes.size(); ++i) {
    const std::uint8_t* n = NodeAt(FIntConstNodes[i]);
    TValue c;
    c.Type = GetSimpleExpressionFilter<std::uint16_t>(n + 8);
    c.Size = GetSimpleExpressionFilter<std::uint16_t>(n + 10);
    c.Data = sfeExpression.data() + FLiteralStart + GetSimpleExpressionFilter<std::uint16_t>(n + 12);
    c.IsConst = true;
    c.HasValue = true;
    ToInt(c, FIntConsts[i]);  // of the same type as before, so an integer again
  }
  StartAnew();
  return true;
}

void TnxSimpleExpressionFilterEngine::NoteFieldNames(std::uint16_t aNode) {
  // The expression was checked whole: every node and name lies inside it, and it is a tree.
  const std::uint8_t* n = NodeAt(aNode);
  auto operand = [&](int i) { return GetSimpleExpressionFilter<std::uint16_t>(n + 8 + 2 * i); };
  switch (GetSimpleExpressionFilter<std::uint32_t>(n)) {
    case nxcnUnary: NoteFieldNames(operand(0)); break;
    case nxcnBinary:
      NoteFieldNames(operand(0));
      NoteFieldNames(operand(1));
      break;
    case nxcnCompare:
      NoteFieldNames(operand(2));
      NoteFieldNames(operand(3));
      break;
    case nxcnField:
      FFieldNames.push_back(Cp1250ToUtf8(reinterpret_cast<const char*>(sfeExpression.data() + FLiteralStart + operand(1))));
      FFieldNumbers.push_back(operand(0));
      FFieldNameOf[aNode] = static_cast<std::uint16_t>(FFieldNames.size());
      break;
    case nxcnConst: {
      TValue c;
      c.Type = operand(0);
      c.Size = operand(1);
      c.Data = sfeExpression.data() + FLiteralStart + operand(2);
      c.IsConst = true;
      c.HasValue = true;
      std::int64_t v = 0;
      if (KindOf(c) == kInt && ToInt(c, v)) {
        FIntConsts.push_back(v);
        FIntConstNodes.push_back(aNode);
        FIntConstOf[aNode] = static_cast<std::uint16_t>(FIntConsts.size());
        const std::size_t from = static_cast<std::size_t>(FLiteralStart) + operand(2);
        for (std::size_t b = from; b < from + c.Size && b < FMayDiffer.size(); ++b) FMayDiffer[b] = true;
      }
      break;
    }
    default: break;
  }
}

TnxSimpleExpressionFilterEngine::~TnxSimpleExpressionFilterEngine() = default;

std::unique_ptr<TnxBaseFilterDescriptor> TnxSimpleExpressionFilterEngine::CreateDescriptor() {
  return std::make_unique<TnxSimpleExpressionFilterDescriptor>(sfeExpression, sfeHasCodePage ? sfeCodePage : -1,
                                                               sfeFilterText);
}

bool TnxSimpleExpressionFilterEngine::MatchesBuffer(const std::uint8_t* aBuffer) {
  if (!FetchActive() || sfeExpression.empty()) return true;
  TnxFieldsDescriptor* layout = bfFieldsSource ? bfFieldsSource->FilterRecordLayout() : nullptr;
  if (layout != FLayout) PlaceFields(layout);
  if (FPlanned && aBuffer) return RunPlan(aBuffer);
  return EvalCondition(0, aBuffer);
}

void TnxSimpleExpressionFilterEngine::PlaceFields(TnxFieldsDescriptor* aLayout) {
  FLayout = aLayout;
  FPlaces.assign(FFieldNumbers.size(), TnxFilterFieldPlace());
  FPlaced.assign(FFieldNumbers.size(), false);
  if (!aLayout) return;
  // A field the layout does not have stays unplaced: the source is asked for it and refuses it.
  for (std::size_t i = 0; i < FFieldNumbers.size(); ++i)
    FPlaced[i] = aLayout->FilterFieldPlace(static_cast<std::int32_t>(FFieldNumbers[i]) - 1, FPlaces[i]);
  FPlan.clear();
  FPlanned = !sfeExpression.empty() && PlanSteps(0, FPlan);
  if (!FPlanned) FPlan.clear();
}

bool TnxSimpleExpressionFilterEngine::PlanSteps(std::uint16_t aNode, std::vector<TPlanStep>& aSteps) {
  const std::uint8_t* n = NodeAt(aNode);
  const std::uint32_t cls = GetSimpleExpressionFilter<std::uint32_t>(n);
  const auto op = static_cast<TnxCANOperator>(GetSimpleExpressionFilter<std::uint32_t>(n + 4));
  auto operand = [&](int i) { return GetSimpleExpressionFilter<std::uint16_t>(n + 8 + 2 * i); };
  // The place of a field node, when the layout has it (else the source decides, and is asked).
  auto placed = [&](std::uint16_t aField, TPlanStep& aStep) {
    if (GetSimpleExpressionFilter<std::uint32_t>(NodeAt(aField)) != nxcnField) return false;
    const std::size_t at = FFieldNameOf[aField] - 1u;
    if (!FPlaced[at] || FPlaces[at].ShortString) return false;
    const TnxFilterFieldPlace& p = FPlaces[at];
    aStep.Type = p.Type;
    aStep.Size = p.Size;
    aStep.Offset = p.Offset;
    aStep.NullByte = p.NullByte;
    aStep.NullMask = p.NullMask;
    return true;
  };
  TPlanStep step;
  if (cls == nxcnBinary && op == nxcoAnd) return PlanSteps(operand(0), aSteps) && PlanSteps(operand(1), aSteps);
  if (cls == nxcnUnary && (op == nxcoIsBlank || op == nxcoNotBlank)) {
    if (!placed(operand(0), step)) return false;
    step.Test = op == nxcoIsBlank ? TPlanStep::tIsNull : TPlanStep::tNotNull;
    aSteps.push_back(step);
    return true;
  }
  std::uint16_t left = 0, right = 0;
  if (cls == nxcnCompare) {
    left = operand(2);
    right = operand(3);
  } else if (cls == nxcnBinary && op != nxcoOr) {
    left = operand(0);
    right = operand(1);
  } else {
    return false;
  }
  switch (op) {
    case nxcoEq: case nxcoLike: case nxcoNe: case nxcoGt: case nxcoLt: case nxcoGe: case nxcoLe: break;
    default: return false;
  }
  const std::uint8_t* c = NodeAt(right);
  if (GetSimpleExpressionFilter<std::uint32_t>(c) != nxcnConst || !placed(left, step)) return false;
  TValue field, constant;
  field.Type = step.Type;
  field.Size = step.Size;
  field.HasValue = true;
  constant.Type = GetSimpleExpressionFilter<std::uint16_t>(c + 8);
  constant.Size = GetSimpleExpressionFilter<std::uint16_t>(c + 10);
  constant.Data = sfeExpression.data() + FLiteralStart + GetSimpleExpressionFilter<std::uint16_t>(c + 12);
  constant.IsConst = constant.HasValue = true;
  step.Op = op;
  // Only what the general comparison decides without text, collation or a failure; anything else
  // keeps the tree.
  switch (KindOf(field)) {
    case kInt:
      if (FIntConstOf[right] == 0) return false;
      step.Test = TPlanStep::tInt;
      step.IntConst = FIntConstOf[right];
      break;
    case kFloat:
      if ((step.Type != nxtSingle && step.Type != nxtDouble) || !ToFloat(constant, step.Const)) return false;
      step.Test = TPlanStep::tFloat;
      break;
    case kDate:
      if (!ToMSecs(constant, step.Const)) return false;
      step.Test = TPlanStep::tMSecs;
      break;
    default: return false;
  }
  aSteps.push_back(step);
  return true;
}

bool TnxSimpleExpressionFilterEngine::RunPlan(const std::uint8_t* aBuffer) const {
  for (const TPlanStep& s : FPlan) {
    const bool isNull = (aBuffer[s.NullByte] & s.NullMask) != 0;
    if (s.Test == TPlanStep::tIsNull || s.Test == TPlanStep::tNotNull) {
      if (isNull != (s.Test == TPlanStep::tIsNull)) return false;
      continue;
    }
    // As the general comparison: a null orders before the constant.
    int c = -1;
    if (!isNull) {
      TValue v;
      v.Type = s.Type;
      v.Size = s.Size;
      v.Data = aBuffer + s.Offset;
      v.HasValue = true;
      if (s.Test == TPlanStep::tInt) {
        std::int64_t x = 0;
        ToInt(v, x);
        c = Cmp3SimpleExpressionFilter(x, FIntConsts[s.IntConst - 1u]);
      } else {
        double x = 0;
        if (s.Test == TPlanStep::tFloat)
          ToFloat(v, x);
        else
          ToMSecs(v, x);
        c = CompareTolerant(x, s.Const, s.Test == TPlanStep::tFloat ? 1e-16 : 1e-12);
      }
    }
    bool holds = false;
    switch (s.Op) {
      case nxcoEq: case nxcoLike: holds = c == 0; break;
      case nxcoNe: holds = c != 0; break;
      case nxcoGt: holds = c == 1; break;
      case nxcoLt: holds = c == -1; break;
      case nxcoGe: holds = c >= 0; break;
      case nxcoLe: holds = c <= 0; break;
      default: break;
    }
    if (!holds) return false;
  }
  return true;
}

void TnxSimpleExpressionFilterEngine::WriteDebugInfo(InxExceptionDataContainer& aContainer) {
  TnxBaseSimpleExpressionFilterEngine::WriteDebugInfo(aContainer);
  if (!sfeFilterText.empty()) aContainer.AddString("FilterText", sfeFilterText);
  if (sfeHasCodePage) aContainer.AddInteger("CodePage", sfeCodePage);
}

const std::uint8_t* TnxSimpleExpressionFilterEngine::NodeAt(std::uint16_t aNode) const {
  return sfeExpression.data() + FNodeStart + aNode;
}

const TnxCollator& TnxSimpleExpressionFilterEngine::LocaleCollator(bool aIgnoreCase) {
  std::unique_ptr<TnxCollator>& c = aIgnoreCase ? FCollatorIC : FCollator;
  if (!c) c = std::make_unique<TnxCollator>(nxSystemDefaultLocale, aIgnoreCase ? 1u : 0u);
  return *c;
}

bool TnxSimpleExpressionFilterEngine::EvalValue(std::uint16_t aNode, const std::uint8_t* aBuffer, TValue& aValue) {
  aValue = TValue();
  const std::uint8_t* n = NodeAt(aNode);
  std::uint32_t cls = GetSimpleExpressionFilter<std::uint32_t>(n);
  auto operand = [&](int i) { return GetSimpleExpressionFilter<std::uint16_t>(n + 8 + 2 * i); };
  switch (cls) {
    case nxcnField: {
      const std::size_t at = FFieldNameOf[aNode] - 1u;
      if (FLayout && FPlaced[at]) {
        // As the layout's GetFieldForFilter gives it, from the place found once.
        const TnxFilterFieldPlace& p = FPlaces[at];
        const std::uint8_t* value = aBuffer ? aBuffer + p.Offset : nullptr;
        std::uint16_t size = p.Size;
        if (p.ShortString && value) {
          size = std::min<std::uint16_t>(value[0], p.ShortRoom);
          ++value;
        }
        aValue.Type = p.Type;
        aValue.Size = size;
        aValue.Data = value;
        aValue.CodePage = p.CodePage;
        aValue.IsNull = !aBuffer || (aBuffer[p.NullByte] & p.NullMask) != 0;
        aValue.HasValue = true;
        return true;
      }
      std::uint16_t number = operand(0);
      const std::string& name = FFieldNames[at];
      std::uint16_t type = 0, size = 0, cp = 0;
      bool isNull = true;
      const std::uint8_t* value = nullptr;
      if (!bfFieldsSource ||
          !bfFieldsSource->GetFieldForFilter(number - 1, name, aBuffer, type, size, isNull, value, cp))
        throw EnxSimpleExpressionFilterEngineException(DBIERR_INVALIDPARAM,
                                                       Format("The filter names field %d, which the record does not have", number));
      aValue.Type = type;
      aValue.Size = size;
      aValue.Data = value;
      aValue.CodePage = cp;
      aValue.IsNull = isNull || !value;
      aValue.HasValue = true;
      return true;
    }
    case nxcnConst:
      aValue.Type = operand(0);
      aValue.Size = operand(1);
      aValue.Data = sfeExpression.data() + FLiteralStart + operand(2);
      aValue.CodePage = sfeCodePage;
      aValue.IsConst = true;
      aValue.HasValue = true;
      return true;
    default:
      return EvalCondition(aNode, aBuffer);
  }
}

bool TnxSimpleExpressionFilterEngine::EvalCondition(std::uint16_t aNode, const std::uint8_t* aBuffer) {
  const std::uint8_t* n = NodeAt(aNode);
  std::uint32_t cls = GetSimpleExpressionFilter<std::uint32_t>(n);
  auto op = static_cast<TnxCANOperator>(GetSimpleExpressionFilter<std::uint32_t>(n + 4));
  auto operand = [&](int i) { return GetSimpleExpressionFilter<std::uint16_t>(n + 8 + 2 * i); };
  switch (cls) {
    case nxcnUnary: {
      TValue v;
      if (EvalValue(operand(0), aBuffer, v)) {
        if (op == nxcoIsBlank) return v.IsNull;
        if (op == nxcoNotBlank) return !v.IsNull;
        return false;
      }
      return op == nxcoNot;
    }
    case nxcnBinary:
      if (op == nxcoAnd) return EvalCondition(operand(0), aBuffer) && EvalCondition(operand(1), aBuffer);
      if (op == nxcoOr) return EvalCondition(operand(0), aBuffer) || EvalCondition(operand(1), aBuffer);
      return Comparison(op, operand(0), operand(1), 0, false, aBuffer);
    case nxcnCompare:
      return Comparison(op, operand(2), operand(3), operand(1), operand(0) != 0, aBuffer);
    case nxcnField: {
      std::uint16_t number = operand(0);
      return number >= 1 && bfFieldsSource && number <= bfFieldsSource->GetFieldCount();
    }
    case nxcnConst: return true;
    case nxcnContinue: return operand(0) != 0;
    default: return false;
  }
}

bool TnxSimpleExpressionFilterEngine::Comparison(TnxCANOperator aOp, std::uint16_t aLeft, std::uint16_t aRight,
                                                 std::uint16_t aPartialLen, bool aIgnoreCase, const std::uint8_t* aBuffer) {
  TValue l, r;
  if (!EvalValue(aLeft, aBuffer, l)) return false;
  int c = 0;
  std::int64_t x = 0;
  const std::uint16_t k = FIntConstOf[aRight];
  if (k != 0 && KindOf(l) == kInt && (l.IsNull || ToInt(l, x))) {
    // As CompareValues compares an integer with an integer constant: a null first.
    c = l.IsNull ? -1 : Cmp3SimpleExpressionFilter(x, FIntConsts[k - 1]);
  } else {
    if (!EvalValue(aRight, aBuffer, r)) return false;
    c = CompareValues(l, r, aOp, aPartialLen, aIgnoreCase);
  }
  switch (aOp) {
    case nxcoEq: case nxcoLike: return c == 0;
    case nxcoNe: return c != 0;
    case nxcoGt: return c == 1;
    case nxcoLt: return c == -1;
    case nxcoGe: return c >= 0;
    case nxcoLe: return c <= 0;
    default: return false;
  }
}

int TnxSimpleExpressionFilterEngine::CompareValues(const TValue& a, const TValue& b, TnxCANOperator aOp,
                                                   std::uint16_t aPartialLen, bool aIgnoreCase) {
  TKind kind = KindOf(a);
  if (kind == kNone || !b.HasValue)
    throw EnxSimpleExpressionFilterEngineException(DBIERR_NOTSUPPORTED, "A filter condition compares something that is no value");
  if (a.IsNull || b.IsNull) return a.IsNull && b.IsNull ? 0 : (a.IsNull ? -1 : 1);
  auto incomparable = [&]() -> int {
    throw EnxSimpleExpressionFilterEngineException(
        DBIERR_NOTSUPPORTED, Format("The filter cannot compare a %s of type %d with a %s of type %d",
                                    a.IsConst ? "constant" : "field", a.Type, b.IsConst ? "constant" : "field", b.Type));
  };
  switch (kind) {
    case kInt: {
      std::int64_t x, y;
      if (!ToInt(a, x) || !ToInt(b, y)) return incomparable();
      return Cmp3SimpleExpressionFilter(x, y);
    }
    case kFloat: {
      double x, y;
      if (!ToFloat(a, x) || !ToFloat(b, y)) return incomparable();
      return CompareTolerant(x, y, 1e-16);
    }
    case kDate: {
      double x, y;
      if (!ToMSecs(a, x) || !ToMSecs(b, y)) return incomparable();
      return CompareTolerant(x, y, 1e-12);
    }
    case kBool: {
      bool x, y;
      if (!ToBool(a, x) || !ToBool(b, y)) return incomparable();
      return Cmp3SimpleExpressionFilter(x, y);
    }
    case kBytes: {
      std::size_t n = std::min(a.Size, b.Size);
      int c = n ? std::memcmp(a.Data, b.Data, n) : 0;
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case kText: return CompareTexts(a, b, aOp, aPartialLen, aIgnoreCase);
    default: return incomparable();
  }
}

int TnxSimpleExpressionFilterEngine::CompareTexts(const TValue& a, const TValue& b, TnxCANOperator aOp,
                                                  std::uint16_t aPartialLen, bool aIgnoreCase) {
  std::u16string x, y;
  bool wideX = false, wideY = false;
  if (!ToText(a, x, wideX) || !ToText(b, y, wideY))
    throw EnxSimpleExpressionFilterEngineException(
        DBIERR_NOTSUPPORTED, Format("The filter cannot compare a text with a value of type %d", ToText(a, x, wideX) ? b.Type : a.Type));
  std::u16string fullX = x, fullY = y;
  if (aPartialLen > 0) {
    if (x.size() > aPartialLen) x.resize(aPartialLen);
    if (y.size() > aPartialLen) y.resize(aPartialLen);
  }
  if (aOp == nxcoLike) {
    std::u16string hay = wideX ? fullX : x, needle = wideY ? fullY : y;
    if (needle.empty()) return -1;
    if (aIgnoreCase) {
      WideString lx, ly;
      nxDelphiWideLCMapStringW(hay, static_cast<std::int32_t>(nxSystemDefaultLocale), LCMAP_LOWERCASE, lx);
      nxDelphiWideLCMapStringW(needle, static_cast<std::int32_t>(nxSystemDefaultLocale), LCMAP_LOWERCASE, ly);
      hay = lx;
      needle = ly;
    }
    return hay.find(needle) != std::u16string::npos ? 0 : -1;
  }
  if (aIgnoreCase || (aOp != nxcoEq && aOp != nxcoNe))
    return LocaleCollator(aIgnoreCase).Compare(x.data(), static_cast<std::int32_t>(x.size()), y.data(),
                                               static_cast<std::int32_t>(y.size()));
  // Equality with case respected: exact and binary.
  if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
  int c = x.empty() ? 0 : std::memcmp(x.data(), y.data(), 2 * x.size());
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace korvi
