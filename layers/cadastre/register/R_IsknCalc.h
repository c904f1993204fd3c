#pragma once
// The calculated columns of the register's lists: names from the code books, the owners and the
// number of a parcel's title deed, the subject's kind, and the names of the legal-relation rows.
// One handler serves every register table a list opens; it reads only the code books it was given.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "base/T_ISKN.h"
#include "dbaccess/I_JIV.h"
#include "dbaccess/T_JIV.h"

namespace korvi {

// The register tables a list reads its calculated columns from, by kind.
class TIsknCodeBooks {
public:
  // Opens the kinds not open yet; a kind whose table is missing stays closed.
  void Open(std::initializer_list<tBlockType> Kinds);
  void CloseAll();
  Ref<IjivTable> Get(tBlockType Kind) const;
  bool IsOpen(tBlockType Kind) const { return static_cast<bool>(Get(Kind)); }

private:
  std::array<Ref<IjivTable>, BlockTypeCount> FTables{};
};

// The code books of each kind of list.
inline constexpr std::initializer_list<tBlockType> ParCodeBooks = {btKATUZE, btDRUPOZ, btMAPLIS, btTEL,
                                                                   btZPVYPO, btVLA,    btOPSUB};
inline constexpr std::initializer_list<tBlockType> SubCodeBooks = {btCHAROS};
inline constexpr std::initializer_list<tBlockType> TelCodeBooks = {btKATUZE};
void OpenJpvCodeBooks(TIsknCodeBooks& Books, std::uint8_t ObjectKind);

struct TIsknCalcOptions {
  std::uint16_t OwnerLen = 500;  // the owners' text is cut before the piece that passes it
  bool BirthNumbers = false;     // owners with their birth numbers (the right "Tools\Par\Info\RC")
};

// Sets Value of the calculated field FieldName (any letter case) of Rec, a record of Source; a
// field it does not know, or whose code book is closed, keeps the value it came with.
void IsknCalcFieldValue(const TIsknCodeBooks& Books, const TIsknCalcOptions& Options, IjivDataSource& Source,
                        const void* Rec, TjivValue& Value, const std::string& FieldName);

}  // namespace korvi
