#pragma once
// Simple-expression filters: a compiled filter condition (an expression tree of nodes and a pool
// of literals, the CANExpr layout) evaluated against record buffers without any SQL machinery.
// The descriptor travels between client and server as a stream; an expression that comes from
// outside is checked whole before it is used (offsets inside it, node count, nesting depth, field
// numbers), and an evaluation that cannot be done is reported, never taken as "no match".

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdFilterEngine.h"
#include "engine/base/nxsdKeyFieldEngine.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxBaseSimpleExpressionFilterDescriptorException, EnxBaseFilterDescriptorException)
KORVI_NX_EXCEPTION(EnxSimpleExpressionFilterDescriptorException, EnxBaseSimpleExpressionFilterDescriptorException)
KORVI_NX_EXCEPTION(EnxSimpleExpressionFilterEngineException, EnxBaseFilterEngineException)

// One whole expression: header, node area and literal pool.
using TnxCANExpr = TnxBytes;

// Node classes, operators and constant types of the layout.
enum TnxCANNodeClass : std::uint32_t { nxcnUnary = 1, nxcnBinary = 2, nxcnCompare = 3, nxcnField = 4, nxcnConst = 5, nxcnContinue = 7 };
enum TnxCANOperator : std::uint32_t {
  nxcoIsBlank = 1, nxcoNotBlank = 2, nxcoEq = 3, nxcoNe = 4, nxcoGt = 5, nxcoLt = 6, nxcoGe = 7, nxcoLe = 8,
  nxcoNot = 9, nxcoAnd = 10, nxcoOr = 11, nxcoLike = 30,
};
enum TnxCANConstType : std::uint16_t {
  nxccAnsiText = 1, nxccDate = 2, nxccBoolean = 4, nxccInt16 = 5, nxccInt32 = 6, nxccDouble = 7, nxccBcd = 8,
  nxccTime = 10, nxccDateTime = 11, nxccWord16 = 12, nxccWord32 = 13, nxccExtended = 14, nxccInt64 = 18,
  nxccSingle = 27, nxccWideText = 4103,
};

constexpr std::int32_t nxCANHeaderSize = 10;
// Bounds of an expression that comes from outside.
constexpr std::int32_t nxMaxCANDepth = 256;
constexpr std::int32_t nxMaxCANNodes = 4096;

// Checks an expression before it is used: offsets inside it, operand sizes, a tree (no node
// reached twice), nesting depth and node count bounded, known node classes and operators, and,
// with a fields source, every field it names. Raises aCode with the fault.
void nxCheckCANExpr(const TnxCANExpr& aExpr, InxFieldsSource* aFieldsSource, TnxErrorCode aCode);

// Builds expressions (the caller's side of the layout): nodes and literals are appended and the
// result is laid out with the header. Offsets returned are node offsets and literal offsets.
class TnxCANExprBuilder {
public:
  std::uint16_t Unary(TnxCANOperator aOp, std::uint16_t aOperand);
  std::uint16_t Binary(TnxCANOperator aOp, std::uint16_t aLeft, std::uint16_t aRight);
  std::uint16_t Compare(TnxCANOperator aOp, bool aIgnoreCase, std::uint16_t aPartialLen, std::uint16_t aLeft,
                        std::uint16_t aRight);
  std::uint16_t Field(std::uint16_t aFieldNumber, const std::string& aName);
  std::uint16_t Const(std::uint16_t aType, const void* aData, std::uint16_t aSize);
  std::uint16_t ConstAnsi(const std::string& aUtf8, std::uint32_t aCodePage = 1250);
  std::uint16_t ConstWide(const std::string& aUtf8);
  std::uint16_t ConstInt32(std::int32_t aValue) { return Const(nxccInt32, &aValue, 4); }
  std::uint16_t ConstDouble(double aValue) { return Const(nxccDouble, &aValue, 8); }
  // The expression with aRoot as its root node (the root is moved to node offset 0).
  TnxCANExpr Build(std::uint16_t aRoot) const;

private:
  std::uint16_t Node(std::uint32_t aClass, std::uint32_t aOp, std::initializer_list<std::uint16_t> aOperands);
  std::uint16_t Literal(const void* aData, std::size_t aSize);
  TnxBytes FNodes;
  TnxBytes FLiterals;
};

// Registers the descriptor and engine classes (done at start-up; safe to call again).
void nxRegisterSimpleExpressionFilterClasses();

class TnxBaseSimpleExpressionFilterDescriptor : public TnxBaseFilterDescriptor {
  KORVI_NX_CLASS(TnxBaseSimpleExpressionFilterDescriptor, TnxBaseFilterDescriptor)
public:
  TnxBaseSimpleExpressionFilterDescriptor(TnxCANExpr aExpression, std::int32_t aCodePage, std::string aFilterText = {});
  // From the layout in the caller's memory: as many bytes as its header names.
  TnxBaseSimpleExpressionFilterDescriptor(const std::uint8_t* aExpression, std::int32_t aCodePage,
                                          std::string aFilterText = {});
  const TnxCANExpr& Expression() const { return bsfdExpression; }
  std::int32_t CodePage() const { return bsfdCodePage; }
  const std::string& FilterText() const { return bsfdFilterText; }

protected:
  TnxBaseSimpleExpressionFilterDescriptor() = default;
  TnxCANExpr bsfdExpression;
  std::int32_t bsfdCodePage = -1;
  std::string bsfdFilterText;
};

class TnxSimpleExpressionFilterDescriptor : public TnxBaseSimpleExpressionFilterDescriptor {
  KORVI_NX_CLASS(TnxSimpleExpressionFilterDescriptor, TnxBaseSimpleExpressionFilterDescriptor)
public:
  using TnxBaseSimpleExpressionFilterDescriptor::TnxBaseSimpleExpressionFilterDescriptor;
  // Reads the stream form after the class name; the expression is checked as it is read.
  explicit TnxSimpleExpressionFilterDescriptor(TStream& aStream);
  TnxErrorCode WriteToStream(TStream& aStream, std::uint32_t aVersion) override;
};

class TnxSimpleExpressionFilterEngine : public TnxBaseSimpleExpressionFilterEngine {
  KORVI_NX_CLASS(TnxSimpleExpressionFilterEngine, TnxBaseSimpleExpressionFilterEngine)
public:
  TnxSimpleExpressionFilterEngine(TnxBaseFilterDescriptor* aDescriptor, InxFieldsSource* aFieldsSource);
  ~TnxSimpleExpressionFilterEngine() override;
  std::unique_ptr<TnxBaseFilterDescriptor> CreateDescriptor() override;
  bool MatchesBuffer(const std::uint8_t* aBuffer) override;
  void WriteDebugInfo(InxExceptionDataContainer& aContainer) override;
  // Takes the filter of aDescriptor when its expression differs from this engine's only in the
  // values of integer constants (a map read's rectangle at new numbers): the checked tree, the
  // fields and their places are kept, the constants read anew, and the engine is as a new one
  // (inactive, with a new number). False, the engine unchanged, for any other filter.
  bool Rebind(TnxBaseFilterDescriptor* aDescriptor);
  // The checked expression the engine evaluates (a cursor reads the equalities it must meet).
  const TnxCANExpr& Expression() const { return sfeExpression; }
  // The code page its texts are compared in; -1: the default, none given.
  std::int32_t CodePage() const { return sfeHasCodePage ? sfeCodePage : -1; }

private:
  struct TValue;
  bool EvalCondition(std::uint16_t aNode, const std::uint8_t* aBuffer);
  bool EvalValue(std::uint16_t aNode, const std::uint8_t* aBuffer, TValue& aValue);
  bool Comparison(TnxCANOperator aOp, std::uint16_t aLeft, std::uint16_t aRight, std::uint16_t aPartialLen,
                  bool aIgnoreCase, const std::uint8_t* aBuffer);
  int CompareValues(const TValue& a, const TValue& b, TnxCANOperator aOp, std::uint16_t aPartialLen, bool aIgnoreCase);
  int CompareTexts(const TValue& a, const TValue& b, TnxCANOperator aOp, std::uint16_t aPartialLen, bool aIgnoreCase);
  const std::uint8_t* NodeAt(std::uint16_t aNode) const;
  const TnxCollator& LocaleCollator(bool aIgnoreCase);
  // Collects the names of the field nodes below aNode, in the form the fields source takes.
  void NoteFieldNames(std::uint16_t aNode);
  // Marks the bytes below aNode that feed anything but an integer constant's value as fixed.
  void FixedBytes(std::uint16_t aNode);
  // Finds the field nodes' places in aLayout (nil: the fields source is asked at every record).
  void PlaceFields(TnxFieldsDescriptor* aLayout);

  // A condition that is only an AND of null tests and comparisons of a placed field with a
  // constant (a map read's rectangle with its expiry: ten nodes a record) is decided by one walk
  // of flat steps instead of the tree, which took nearly 2 000 instructions a record in node
  // decoding and value dispatch. Each step decides as the tree's node would; the steps cannot
  // fail, so the order of the AND's operands does not matter.
  struct TPlanStep {
    enum TTest : std::uint8_t { tIsNull, tNotNull, tInt, tFloat, tMSecs };
    TTest Test = tIsNull;
    TnxCANOperator Op = nxcoEq;
    std::uint16_t Type = 0;      // the field's type
    std::uint16_t Size = 0;      // the field's size
    std::uint16_t IntConst = 0;  // an integer constant's place in FIntConsts plus one
    std::int32_t Offset = 0;
    std::int32_t NullByte = 0;
    std::uint8_t NullMask = 0;
    double Const = 0;  // a fraction's or a time's constant, decoded once
  };
  bool PlanSteps(std::uint16_t aNode, std::vector<TPlanStep>& aSteps);
  bool RunPlan(const std::uint8_t* aBuffer) const;
  // The steps for FLayout; FPlanned false while the tree must be walked.
  std::vector<TPlanStep> FPlan;
  bool FPlanned = false;

  TnxCANExpr sfeExpression;
  std::string sfeFilterText;
  bool sfeHasCodePage = false;
  std::uint16_t sfeCodePage = 0;
  std::uint16_t FNodeStart = 0;
  std::uint16_t FLiteralStart = 0;
  std::unique_ptr<TnxCollator> FCollator;
  std::unique_ptr<TnxCollator> FCollatorIC;
  // The field nodes' names, converted once: a filter is evaluated for every record a read passes,
  // and converting the name each time cost more than the comparison. FFieldNameOf maps a node's
  // offset in the node area to its name's place in FFieldNames plus one (0: no field node).
  std::vector<std::string> FFieldNames;
  std::vector<std::uint16_t> FFieldNameOf;
  // The field nodes' numbers (by the same place as their names), and, while the fields source
  // reads them straight out of records of one layout, where each stands in such a record: asking
  // the source through its interface for every field of every record cost more than the
  // comparisons. The layout is asked for once per record, so a source that changes it is followed.
  std::vector<std::uint16_t> FFieldNumbers;
  TnxFieldsDescriptor* FLayout = nullptr;
  std::vector<TnxFilterFieldPlace> FPlaces;
  std::vector<bool> FPlaced;
  // The integer constants, decoded once and mapped the same way: an integer field against one
  // (the rectangle of a map read, a key's part) is compared without decoding the constant, and
  // without the general comparison's dispatch, at every record.
  std::vector<std::int64_t> FIntConsts;
  std::vector<std::uint16_t> FIntConstOf;
  // For Rebind: each integer constant's node, and the bytes of the expression another may differ
  // in (those of the integer constants' values that feed nothing else kept here: no node, no
  // field's name, not the header).
  std::vector<std::uint16_t> FIntConstNodes;
  std::vector<bool> FMayDiffer;
};

}  // namespace korvi
