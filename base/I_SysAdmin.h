#pragma once
// The system administration's contract as the libraries below the application server see it:
// the active user, user names and rights, and the three system groups. One declaration for every
// library, so that a program linking several of them has one type of each name.

#include <cstdint>
#include <string>

#include "rtl/Interfaces.h"

namespace korvi {

// The system groups every account store has; the numbers are stored.
enum TSystemGroup : std::uint8_t { sgGuests = 0, sgUsers = 1, sgAdministrators = 2 };

class IRightsMgr : public virtual IInterface {
public:
  // Whether the active user has the right of the key path (parts joined with "\").
  virtual bool HasRight(const std::string& KeyPath) = 0;
};

class ISysAdminMgr : public virtual IInterface {
public:
  // The logged-in user's number.
  virtual std::uint32_t ActiveUser() = 0;
  // The name of a user number; empty when unknown.
  virtual std::string GetUserName(std::uint32_t User) = 0;
  // The rights manager, or none where rights are not kept.
  virtual Ref<IRightsMgr> Rights() { return nullptr; }
};

}  // namespace korvi
