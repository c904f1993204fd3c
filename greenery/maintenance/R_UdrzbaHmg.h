#pragma once
// The maintenance schedule carried out of the work file and back: the chosen areas and all their
// operations written into a pair of tables B + "_UDR" and B + "_UDR_OP" in a folder of the
// embedded engine (emptied first), and such a pair read back into the operations the work file
// already has, each keeping the work file's price. The way back creates no area, no operation and
// changes no price: it moves the years, frequencies, terms, notes and stamps.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "greenery/maintenance/T_UdrzbaHmgName.h"

namespace korvi {

// Where the pair of tables lies: a session of the embedded engine, its database (a folder) and
// the base name B.
struct THmgPlace {
  std::string Session;
  std::string Folder;
  std::string Base;
};

// What a run tells and asks on its way: every message of its log, the start of the meter with its
// maximum and caption, one step of it per area record read, and whether the user broke it off.
// Unset members do nothing and never break off.
struct THmgRunIo {
  std::function<void(const std::string&)> Log;
  std::function<void(int Max, const std::string& Caption)> Start;
  std::function<void()> Step;
  std::function<bool()> Interrupted;
};

class TUdrzbaHmg {
public:
  // The number of areas the run will go through: the chosen ones, or with All every area of the
  // work file (the way out) or of the pair (the way back).
  static int ExportCount(bool All, const std::set<std::int32_t>& Sele);
  static int ImportCount(const THmgPlace& Source, bool All, const std::set<std::int32_t>& Sele);
  // The runs; each returns the number of areas processed and ends its log with that count and
  // "Zpracování ukončeno", also when it stops early.
  static int Export(const THmgPlace& Dest, bool All, const std::set<std::int32_t>& Sele, THmgRunIo& Io);
  static int Import(const THmgPlace& Source, bool All, const std::set<std::int32_t>& Sele, THmgRunIo& Io);
};

}  // namespace korvi
