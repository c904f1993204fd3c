#pragma once
// Filter expressions of dBase tables: a condition over the fields of a record in the dBase
// language (comparisons, AND, OR, NOT, arithmetic and a few functions), read once and then
// tested against raw records.
//
// The text comes from the user or from saved filters, so reading it is bounded: parentheses,
// NOT, signs and function arguments may nest at most DbfFilterMaxDepth deep (a deeper text is
// refused with a clear error), and long chains of AND, OR, + and the like are kept flat, so
// neither reading, testing nor freeing an expression goes deeper than that bound.
//
// The unit needs only the run-time layer; the table file gives it its fields.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "rtl/Exceptions.h"
#include "rtl/Variant.h"

namespace korvi {

// Why a dBase table or its memo file was refused: the access layer answers each with an error
// number of its own.
enum TDbfErrorKind : std::uint8_t {
  dekOther,          // anything else: a value that does not fit, a filter, a write
  dekCannotOpen,     // the table's file does not open
  dekInUse,          // another holds the table exclusively (or, for an exclusive open, at all)
  dekNotDbase,       // the file is no dBase table
  dekDamagedHeader,  // the table's header or field list is damaged
  dekMemoMissing,    // the memo file the table's memo fields need is not there
  dekMemoForeign,    // the memo file does not open or is of a form we do not read
  dekMemoDamaged     // a memo's block lies outside the memo file or is not whole
};

// Errors of dBase tables, their files and their filters.
class EDbfError : public Exception {
public:
  using Exception::Exception;
  EDbfError(TDbfErrorKind aKind, std::string aMessage) : Exception(std::move(aMessage)), FKind(aKind) {}
  TDbfErrorKind Kind() const noexcept { return FKind; }

private:
  TDbfErrorKind FKind = dekOther;
};

// How deep the parts of a filter may nest.
constexpr int DbfFilterMaxDepth = 256;

// What a filter reads: field numbers by name and the values of a raw record's fields.
class IDbfFilterFields {
public:
  virtual ~IDbfFilterFields() = default;
  // Without regard to case; -1 when there is no such field.
  virtual int FilterFieldIndex(std::string_view Name) const = 0;
  // Null for an empty field; texts, Booleans, numbers and dates as the table gives them.
  virtual TVariant FilterFieldValue(int Field, const std::uint8_t* Record) = 0;
};

struct TDbfFilterNode;
struct TDbfFilterNodeFree {
  void operator()(TDbfFilterNode* Node) const;  // frees a whole tree without recursion
};
using PDbfFilterNode = std::unique_ptr<TDbfFilterNode, TDbfFilterNodeFree>;

class TDbfExpression {
public:
  // Reads the text; raises EDbfError (in Czech, with the place) for a text it cannot read.
  TDbfExpression(const std::string& Text, IDbfFilterFields& Fields, bool CaseInsensitive);
  ~TDbfExpression();
  TDbfExpression(const TDbfExpression&) = delete;
  TDbfExpression& operator=(const TDbfExpression&) = delete;

  const std::string& Text() const { return FText; }
  // Whether the record passes. What reading a field raises passes through.
  bool Matches(const std::uint8_t* Record);

private:
  std::string FText;
  IDbfFilterFields& FFields;
  PDbfFilterNode FRoot;
};

}  // namespace korvi
