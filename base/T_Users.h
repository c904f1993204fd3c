#pragma once
// A person's name in four parts, turned into one display text and back; used wherever the user,
// company and firm dialogs edit or show a person's name. With the captions of the users and
// rights subsystem.

#include <array>
#include <cstdint>
#include <string>

namespace korvi {

struct TUserName {
  std::string Prefix;  // titles before the name
  std::string First;   // given names, blank-separated
  std::string Last;    // surname
  std::string Suffix;  // titles after the name

  // "Ing. Jan Novák, Ph.D."
  std::string FullName() const;
  // Fills the four parts from a display text (see the rules in T_Users.cpp).
  void Decompose(const std::string& aFullName);
  void Clear();
};

// The two kinds of lock of a user account.
extern const std::array<const char*, 2> UserLockKindNames;  // "Dočasná blokace", "Stálá blokace"

enum TUserInfoKind : std::uint8_t { uikUser, uikGroup, uikServer, uikOwner, uikOperator };
extern const std::array<const char*, 5> UserInfoKindNames;          // "Uživatel" ...
extern const std::array<const char*, 5> UserInfoKindGenitiveNames;  // "uživatele" ...

}  // namespace korvi
