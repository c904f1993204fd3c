#pragma once
// The setting template a tool has chosen: its access level, its name and the setting's data. The
// tables' template store (dbaccess/tables/S_Template.h) and the map windows' saved views
// (mapview/I_MapViewMgrs.h) speak of the same record, so it is declared once, here.

#include <cstdint>
#include <string>

namespace korvi {

// The numbers are stored (the key "Access" of a tool's configuration section) and index the
// access levels' table of texts and rights: they never change.
enum TTemplateAccess : std::uint8_t { tacPrivate = 0, tacCommon = 1, tacFactory = 2 };

struct TTemplateCfg {
  TTemplateAccess Access = tacPrivate;
  std::string Name;
  std::string Data;
  void Make(TTemplateAccess aAccess, const std::string& aName, const std::string& aData) {
    Access = aAccess;
    Name = aName;
    Data = aData;
  }
  void Null() { Make(tacPrivate, "", ""); }
  // Exactly the same setting (access, name and data to the byte).
  bool IsModified(const TTemplateCfg& Other) const {
    return Access != Other.Access || Name != Other.Name || Data != Other.Data;
  }
};

}  // namespace korvi
