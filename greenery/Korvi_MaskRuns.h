#pragma once
// The runners of the record masks: for one level they register the rights of the record's items
// and derive an object's style key and label text from its record. They live for one call, made
// by MaskRunForLevel; the application interface uses them at the rights registration and
// whenever a greenery object's display follows its record.

#include <cstdint>
#include <memory>
#include <string>

#include "rtl/Interfaces.h"

namespace korvi {

class IRightsReg;
class IGrfAppInterfaceEx;

class TMaskRun {
public:
  explicit TMaskRun(std::uint16_t Level) : FLevel(Level) {}
  virtual ~TMaskRun() = default;

  // The registry the caller hands over before RegisterRights, and the application whose level
  // short names the captions carry (none: the level number alone).
  Ref<IRightsReg> Rights;
  IGrfAppInterfaceEx* App = nullptr;

  std::uint16_t Level() const { return FLevel; }
  virtual void RegisterRights();
  // The style key (label text) of a theme from a packed record of the level's table; a theme
  // the runner does not know leaves Text as the caller passed it.
  virtual void StyleFromDb(std::int32_t Theme, const void* Rec, std::string& Text);
  virtual void LabelFromDb(std::int32_t Theme, const void* Rec, std::string& Text);

protected:
  // One item's right: "AppDb\<level>\<item>" under "Položky aplikační databáze\<level> <short
  // name>\<caption>".
  void RegisterField(const std::string& Item, const std::string& Caption);
  std::uint16_t FLevel;
};

class TOblMaskRun : public TMaskRun {
public:
  using TMaskRun::TMaskRun;
  void RegisterRights() override;
};

class TUscMaskRun : public TOblMaskRun {
public:
  using TOblMaskRun::TOblMaskRun;
};

class TObjMaskRun : public TUscMaskRun {
public:
  using TUscMaskRun::TUscMaskRun;
  void RegisterRights() override;
};

class TBioMaskRun : public TObjMaskRun {
public:
  using TObjMaskRun::TObjMaskRun;
  void RegisterRights() override;
};

// The solitary tree (level 30): its style key is the level, maintainer, shaping and type; its
// label the inventory number.
class TStromRun : public TBioMaskRun {
public:
  TStromRun() : TBioMaskRun(30) {}
  void RegisterRights() override;
  void StyleFromDb(std::int32_t Theme, const void* Rec, std::string& Text) override;
  void LabelFromDb(std::int32_t Theme, const void* Rec, std::string& Text) override;
};

// The greenery area (level 10): its style key is the level and the maintainer; its label the name.
class TOblastRun : public TMaskRun {
public:
  TOblastRun() : TMaskRun(10) {}
  void RegisterRights() override;
  void StyleFromDb(std::int32_t Theme, const void* Rec, std::string& Text) override;
  void LabelFromDb(std::int32_t Theme, const void* Rec, std::string& Text) override;
};

// The slope (level 20): its style key is the level and the slope class; it carries no label.
class TSvazitostRun : public TMaskRun {
public:
  TSvazitostRun() : TMaskRun(20) {}
  void RegisterRights() override;
  void StyleFromDb(std::int32_t Theme, const void* Rec, std::string& Text) override;
  void LabelFromDb(std::int32_t Theme, const void* Rec, std::string& Text) override;
};

// The runner of a level; none for a level whose mask is not in the program.
std::unique_ptr<TMaskRun> MaskRunForLevel(std::uint16_t Level);

}  // namespace korvi
