#pragma once
// Set-like and list-like operations on dynamic arrays of simple element types, and the text form
// of such arrays (the configuration storage writes array values with it). One generic
// implementation serves every element type; the typed overloads below give each its entry point.
//
// Elements move through TVariant where the value's meaning matters: the text form is the
// variant's text (so doubles are written and read in the Czech format, "1,5"), and reading a
// text raises the variant conversion error for a piece that is not a value of the element type
// (or lies outside its range).
//
// Equality: strings compare case-insensitively over the ASCII letters; the other kinds by value.
// Order (sorting, sorted search): the variant order - numbers by value, strings by the Czech
// collation (case-sensitive), Booleans as -1 / 0 (so True sorts before False).

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/R_HeapSort.h"
#include "rtl/Variant.h"

namespace korvi {

enum TDynArrayKind {
  dakSmallInt, dakInteger, dakInt64, dakByte, dakWord, dakCardinal, dakDouble, dakString,
  dakBoolean
};

using TSmallIntDynArray = std::vector<std::int16_t>;
using TIntegerDynArray = std::vector<std::int32_t>;
using TInt64DynArray = std::vector<std::int64_t>;
using TByteDynArray = std::vector<std::uint8_t>;
using TWordDynArray = std::vector<std::uint16_t>;
using TCardinalDynArray = std::vector<std::uint32_t>;
using TDoubleDynArray = std::vector<double>;
using TStringDynArray = std::vector<std::string>;
using TBooleanDynArray = std::vector<bool>;

namespace dynarray_detail {

template <class T> struct Kind;
template <> struct Kind<std::int16_t> { static constexpr TDynArrayKind value = dakSmallInt; };
template <> struct Kind<std::int32_t> { static constexpr TDynArrayKind value = dakInteger; };
template <> struct Kind<std::int64_t> { static constexpr TDynArrayKind value = dakInt64; };
template <> struct Kind<std::uint8_t> { static constexpr TDynArrayKind value = dakByte; };
template <> struct Kind<std::uint16_t> { static constexpr TDynArrayKind value = dakWord; };
template <> struct Kind<std::uint32_t> { static constexpr TDynArrayKind value = dakCardinal; };
template <> struct Kind<double> { static constexpr TDynArrayKind value = dakDouble; };
template <> struct Kind<std::string> { static constexpr TDynArrayKind value = dakString; };
template <> struct Kind<bool> { static constexpr TDynArrayKind value = dakBoolean; };

// Conversions of one element from a variant; raise EVariantError when it does not fit.
void FromVariant(const TVariant& v, std::int16_t& out);
void FromVariant(const TVariant& v, std::int32_t& out);
void FromVariant(const TVariant& v, std::int64_t& out);
void FromVariant(const TVariant& v, std::uint8_t& out);
void FromVariant(const TVariant& v, std::uint16_t& out);
void FromVariant(const TVariant& v, std::uint32_t& out);
void FromVariant(const TVariant& v, double& out);
void FromVariant(const TVariant& v, std::string& out);
void FromVariant(const TVariant& v, bool& out);

bool SameElement(const std::string& a, const std::string& b);
int CompareElement(const std::string& a, const std::string& b);
inline bool SameElement(bool a, bool b) { return a == b; }
inline int CompareElement(bool a, bool b) {
  const int x = a ? -1 : 0, y = b ? -1 : 0;
  return x < y ? -1 : (x > y ? 1 : 0);
}
template <class T>
std::enable_if_t<std::is_arithmetic_v<T>, bool> SameElement(T a, T b) { return a == b; }
template <class T>
std::enable_if_t<std::is_arithmetic_v<T>, int> CompareElement(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

std::vector<std::string> SplitPieces(std::string_view text, std::string_view separator);

}  // namespace dynarray_detail

template <class T>
constexpr TDynArrayKind DynArrayKind() { return dynarray_detail::Kind<T>::value; }

template <class T>
TVariant DynArrayGetItem(const std::vector<T>& A, int I) { return TVariant(static_cast<T>(A[static_cast<std::size_t>(I)])); }

template <class T>
void DynArraySetItem(std::vector<T>& A, int I, const TVariant& Value) {
  T v{};
  dynarray_detail::FromVariant(Value, v);
  A[static_cast<std::size_t>(I)] = v;
}

template <class T>
int DynArrayCount(const std::vector<T>& A) { return static_cast<int>(A.size()); }

template <class T>
void DynArraySetCount(std::vector<T>& A, int Count) { A.resize(static_cast<std::size_t>(Count < 0 ? 0 : Count)); }

template <class T>
int DynArrayIndexOf(const std::vector<T>& A, const T& Value) {
  for (std::size_t i = 0; i < A.size(); ++i)
    if (dynarray_detail::SameElement(static_cast<T>(A[i]), Value)) return static_cast<int>(i);
  return -1;
}

template <class T>
bool DynArrayExists(const std::vector<T>& A, const T& Value) { return DynArrayIndexOf(A, Value) >= 0; }

template <class T>
int DynArrayInclude(std::vector<T>& A, const T& Value) {
  const int i = DynArrayIndexOf(A, Value);
  if (i >= 0) return i;
  A.push_back(Value);
  return static_cast<int>(A.size()) - 1;
}

template <class T>
void DynArrayExclude(std::vector<T>& A, const T& Value) {
  const int i = DynArrayIndexOf(A, Value);
  if (i >= 0) A.erase(A.begin() + i);
}

template <class T>
void DynArrayToggle(std::vector<T>& A, const T& Value) {
  const int i = DynArrayIndexOf(A, Value);
  if (i >= 0)
    A.erase(A.begin() + i);
  else
    A.push_back(Value);
}

template <class T>
void DynArrayIntersection(const std::vector<T>& A, const std::vector<T>& B, std::vector<T>& Result) {
  std::vector<T> r;
  for (const auto& x : A)
    if (DynArrayExists(B, static_cast<T>(x))) r.push_back(x);
  Result = std::move(r);
}

template <class T>
void DynArrayUnion(const std::vector<T>& A, const std::vector<T>& B, std::vector<T>& Result) {
  std::vector<T> r(A);
  for (const auto& x : B)
    if (!DynArrayExists(A, static_cast<T>(x))) r.push_back(x);
  Result = std::move(r);
}

template <class T>
void DynArrayDifference(const std::vector<T>& A, const std::vector<T>& B, std::vector<T>& Result) {
  std::vector<T> r;
  for (const auto& x : A)
    if (!DynArrayExists(B, static_cast<T>(x))) r.push_back(x);
  Result = std::move(r);
}

template <class T>
void DynArraySort(std::vector<T>& A, bool Descending = false) {
  HeapSort(
      static_cast<int>(A.size()),
      [&](int i, int j) {
        const int c = dynarray_detail::CompareElement(static_cast<T>(A[static_cast<std::size_t>(i)]),
                                                      static_cast<T>(A[static_cast<std::size_t>(j)]));
        return Descending ? -c : c;
      },
      [&](int i, int j) {
        T t = A[static_cast<std::size_t>(i)];
        A[static_cast<std::size_t>(i)] = A[static_cast<std::size_t>(j)];
        A[static_cast<std::size_t>(j)] = t;
      });
}

// Binary search of a sorted (ascending) array; -1 when absent.
template <class T>
int DynArraySortedIndexOf(const std::vector<T>& A, const T& Value) {
  return SortedIndexOf(static_cast<int>(A.size()), [&](int i) {
    return dynarray_detail::CompareElement(static_cast<T>(A[static_cast<std::size_t>(i)]), Value);
  });
}

template <class T>
std::string DynArrayToText(const std::vector<T>& A, std::string_view Separator) {
  std::string out;
  out.reserve(16);
  for (std::size_t i = 0; i < A.size(); ++i) {
    if (i > 0) out += Separator;
    out += VarToStr(TVariant(static_cast<T>(A[i])));
  }
  return out;
}

// Empty text gives an empty array; otherwise every piece between separators (the one after the
// last separator too) is trimmed and converted, so "1;2;" raises for its empty last piece.
template <class T>
void TextToDynArray(std::string_view Text, std::vector<T>& A, std::string_view Separator) {
  std::vector<T> r;
  for (const auto& piece : dynarray_detail::SplitPieces(Text, Separator)) {
    T v{};
    dynarray_detail::FromVariant(TVariant(piece), v);
    r.push_back(v);
  }
  A = std::move(r);
}

template <class T>
void DynArrayReverse(std::vector<T>& A) {
  for (std::size_t i = 0, j = A.size(); i + 1 < j; ++i, --j) {
    T t = A[i];
    A[i] = A[j - 1];
    A[j - 1] = t;
  }
}

TStringDynArray MakeStringArray(std::initializer_list<std::string> Items);

// Typed entry points.
inline int ArrayIndexOf(const TIntegerDynArray& A, std::int32_t V) { return DynArrayIndexOf(A, V); }
inline int ArrayIndexOf(const TCardinalDynArray& A, std::uint32_t V) { return DynArrayIndexOf(A, V); }
inline int ArrayIndexOf(const TStringDynArray& A, const std::string& V) { return DynArrayIndexOf(A, V); }

inline int ArraySortedIndexOf(const TIntegerDynArray& A, std::int32_t V) { return DynArraySortedIndexOf(A, V); }
inline int ArraySortedIndexOf(const TWordDynArray& A, std::uint16_t V) { return DynArraySortedIndexOf(A, V); }

inline bool ArrayExists(const TIntegerDynArray& A, std::int32_t V) { return DynArrayExists(A, V); }
inline bool ArrayExists(const TInt64DynArray& A, std::int64_t V) { return DynArrayExists(A, V); }
inline bool ArrayExists(const TByteDynArray& A, std::uint8_t V) { return DynArrayExists(A, V); }
inline bool ArrayExists(const TWordDynArray& A, std::uint16_t V) { return DynArrayExists(A, V); }
inline bool ArrayExists(const TCardinalDynArray& A, std::uint32_t V) { return DynArrayExists(A, V); }
inline bool ArrayExists(const TStringDynArray& A, const std::string& V) { return DynArrayExists(A, V); }

inline int ArrayInclude(TIntegerDynArray& A, std::int32_t V) { return DynArrayInclude(A, V); }
inline int ArrayInclude(TInt64DynArray& A, std::int64_t V) { return DynArrayInclude(A, V); }
inline int ArrayInclude(TByteDynArray& A, std::uint8_t V) { return DynArrayInclude(A, V); }
inline int ArrayInclude(TWordDynArray& A, std::uint16_t V) { return DynArrayInclude(A, V); }
inline int ArrayInclude(TCardinalDynArray& A, std::uint32_t V) { return DynArrayInclude(A, V); }
inline int ArrayInclude(TStringDynArray& A, const std::string& V) { return DynArrayInclude(A, V); }

inline void ArrayIntersection(const TByteDynArray& A, const TByteDynArray& B, TByteDynArray& R) { DynArrayIntersection(A, B, R); }
inline void ArrayIntersection(const TWordDynArray& A, const TWordDynArray& B, TWordDynArray& R) { DynArrayIntersection(A, B, R); }

inline void ArrayUnion(const TByteDynArray& A, const TByteDynArray& B, TByteDynArray& R) { DynArrayUnion(A, B, R); }
inline void ArrayUnion(const TWordDynArray& A, const TWordDynArray& B, TWordDynArray& R) { DynArrayUnion(A, B, R); }
inline void ArrayUnion(const TCardinalDynArray& A, const TCardinalDynArray& B, TCardinalDynArray& R) { DynArrayUnion(A, B, R); }

inline void ArrayDifference(const TIntegerDynArray& A, const TIntegerDynArray& B, TIntegerDynArray& R) { DynArrayDifference(A, B, R); }
inline void ArrayDifference(const TCardinalDynArray& A, const TCardinalDynArray& B, TCardinalDynArray& R) { DynArrayDifference(A, B, R); }

inline void ArrayExclude(TIntegerDynArray& A, std::int32_t V) { DynArrayExclude(A, V); }
inline void ArrayExclude(TInt64DynArray& A, std::int64_t V) { DynArrayExclude(A, V); }
inline void ArrayExclude(TWordDynArray& A, std::uint16_t V) { DynArrayExclude(A, V); }
inline void ArrayExclude(TCardinalDynArray& A, std::uint32_t V) { DynArrayExclude(A, V); }
inline void ArrayExclude(TStringDynArray& A, const std::string& V) { DynArrayExclude(A, V); }

inline void ArrayToggle(TIntegerDynArray& A, std::int32_t V) { DynArrayToggle(A, V); }

inline void ArraySort(TIntegerDynArray& A, bool Descending = false) { DynArraySort(A, Descending); }
inline void ArraySort(TByteDynArray& A, bool Descending = false) { DynArraySort(A, Descending); }
inline void ArraySort(TWordDynArray& A, bool Descending = false) { DynArraySort(A, Descending); }
inline void ArraySort(TStringDynArray& A, bool Descending = false) { DynArraySort(A, Descending); }

inline std::string ArrayToText(const TSmallIntDynArray& A, std::string_view S) { return DynArrayToText(A, S); }
inline std::string ArrayToText(const TIntegerDynArray& A, std::string_view S) { return DynArrayToText(A, S); }
inline std::string ArrayToText(const TInt64DynArray& A, std::string_view S) { return DynArrayToText(A, S); }
inline std::string ArrayToText(const TByteDynArray& A, std::string_view S) { return DynArrayToText(A, S); }
inline std::string ArrayToText(const TWordDynArray& A, std::string_view S) { return DynArrayToText(A, S); }
inline std::string ArrayToText(const TCardinalDynArray& A, std::string_view S) { return DynArrayToText(A, S); }
inline std::string ArrayToText(const TDoubleDynArray& A, std::string_view S) { return DynArrayToText(A, S); }
inline std::string ArrayToText(const TStringDynArray& A, std::string_view S) { return DynArrayToText(A, S); }

inline void TextToArray(std::string_view T, TSmallIntDynArray& A, std::string_view S) { TextToDynArray(T, A, S); }
inline void TextToArray(std::string_view T, TIntegerDynArray& A, std::string_view S) { TextToDynArray(T, A, S); }
inline void TextToArray(std::string_view T, TByteDynArray& A, std::string_view S) { TextToDynArray(T, A, S); }
inline void TextToArray(std::string_view T, TWordDynArray& A, std::string_view S) { TextToDynArray(T, A, S); }
inline void TextToArray(std::string_view T, TCardinalDynArray& A, std::string_view S) { TextToDynArray(T, A, S); }
inline void TextToArray(std::string_view T, TDoubleDynArray& A, std::string_view S) { TextToDynArray(T, A, S); }
inline void TextToArray(std::string_view T, TStringDynArray& A, std::string_view S) { TextToDynArray(T, A, S); }

inline void ArrayReverse(TByteDynArray& A) { DynArrayReverse(A); }
inline void ArrayReverse(TWordDynArray& A) { DynArrayReverse(A); }

}  // namespace korvi
