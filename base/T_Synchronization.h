#pragma once
// Synchronisation permission of a table: which servers may synchronise it.

#include <cstdint>
#include <string>

namespace korvi {

enum TSyncTablePermitionKind : std::uint8_t {
  stpkCommon,   // every server may synchronise the table
  stpkGranted,  // only the listed servers
  stpkDenied,   // every server but the listed ones
};

struct TSyncTablePermition {
  TSyncTablePermitionKind Kind = stpkCommon;
  std::string Servers;  // server numbers in decimal separated by ";", no blanks

  // A server number matches only as a whole entry of the list.
  bool Permited(std::uint32_t Server) const;
  // Granted to exactly this one server.
  bool ExclusivePermited(std::uint32_t Server) const;

  // Kind equal and Servers equal as texts (letter case counts).
  friend bool operator==(const TSyncTablePermition& a, const TSyncTablePermition& b) {
    return a.Kind == b.Kind && a.Servers == b.Servers;
  }
};

}  // namespace korvi
