#pragma once
// The map configuration storage: the base library's store of sections and typed keys, extended by
// the map's own value kinds. Every such value is one or more ordinary keys, so a map store is
// saved, loaded, merged and intersected like any other store:
//   map coordinate   Ident\Y, Ident\X                         float keys
//   map rectangle    Ident\Y1, Ident\X1, Ident\Y2, Ident\X2, Ident\Angle
//   scale range      Ident = "<min>—<max>" (U+2014)
//   map size         Ident = "<size> <unit sign>", size rounded to 3 decimals, shortest form
//   angle format     Ident = ordinal
//   window switches  Ident = the digits "0".."3" of the windows switched on, ascending
//   palette colour   Ident.Color (32-bit unsigned), Ident.Name
// Numbers are written with "." whatever the locale; readers also take "," (older stores wrote
// the regional form). Readers never raise: a malformed value gives a sound result as described
// at each routine.
//
// The store also speaks the user-interface library's small store contract, so form placements
// and silenced messages go into the same store as everything else of the session.

#include <array>
#include <cstdint>
#include <string>

#include "base/T_CfgStorage.h"
#include "base/T_Coord.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapTypes.h"
#include "ui/I_MapCfg.h"

namespace korvi {

// One switch per map window 0 to 3.
using TWindowCheck = std::array<bool, 4>;

class IMapCfgStore : public virtual ICfgStorage, public virtual IMapCfgStorage {
public:
  // Both contracts name these; one implementation serves both.
  bool KeyExists(const std::string& Section, const std::string& Ident) override = 0;
  std::string ReadString(const std::string& Section, const std::string& Ident,
                         const std::string& Default) override = 0;
  int ReadInteger(const std::string& Section, const std::string& Ident, int Default) override = 0;
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) override = 0;
  void WriteInteger(const std::string& Section, const std::string& Ident, int Value) override = 0;

  virtual TMapCoordF ReadMapCoord(const std::string& Section, const std::string& Ident, const TMapCoordF& Default) = 0;
  virtual TMapRectF ReadMapRect(const std::string& Section, const std::string& Ident, const TMapRectF& Default) = 0;
  virtual TMapScaleRange ReadMapScaleRange(const std::string& Section, const std::string& Ident,
                                           const TMapScaleRange& Default) = 0;
  virtual TMapSize ReadMapSize(const std::string& Section, const std::string& Ident, const TMapSize& Default) = 0;
  virtual TMapAngleFormat ReadMapAngleFormat(const std::string& Section, const std::string& Ident,
                                             TMapAngleFormat Default) = 0;
  virtual TSettingMapAngleFormat ReadMapAngleFormat(const std::string& Section, const std::string& Ident,
                                                    TSettingMapAngleFormat Default) = 0;
  virtual TWindowCheck ReadMapWindowCheck(const std::string& Section, const std::string& Ident, bool Default) = 0;
  virtual TPaletteRec ReadPaletteColor(const std::string& Section, const std::string& Ident,
                                       const TPaletteRec& Default) = 0;
  virtual void WriteMapCoord(const std::string& Section, const std::string& Ident, const TMapCoordF& Value) = 0;
  virtual void WriteMapRect(const std::string& Section, const std::string& Ident, const TMapRectF& Value) = 0;
  virtual void WriteMapScaleRange(const std::string& Section, const std::string& Ident,
                                  const TMapScaleRange& Value) = 0;
  virtual void WriteMapSize(const std::string& Section, const std::string& Ident, const TMapSize& Value) = 0;
  virtual void WriteMapAngleFormat(const std::string& Section, const std::string& Ident, TMapAngleFormat Value) = 0;
  virtual void WriteMapAngleFormat(const std::string& Section, const std::string& Ident,
                                   TSettingMapAngleFormat Value) = 0;
  virtual void WriteMapWindowCheck(const std::string& Section, const std::string& Ident,
                                   const TWindowCheck& Value) = 0;
  virtual void WritePaletteColor(const std::string& Section, const std::string& Ident, const TPaletteRec& Value) = 0;
};

class TMapCfgStorage : public TCfgStorage, public virtual IMapCfgStore {
public:
  bool KeyExists(const std::string& Section, const std::string& Ident) override {
    return TCfgStorage::KeyExists(Section, Ident);
  }
  std::string ReadString(const std::string& Section, const std::string& Ident,
                         const std::string& Default) override {
    return TCfgStorage::ReadString(Section, Ident, Default);
  }
  int ReadInteger(const std::string& Section, const std::string& Ident, int Default) override {
    return TCfgStorage::ReadInteger(Section, Ident, Default);
  }
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) override {
    TCfgStorage::WriteString(Section, Ident, Value);
  }
  void WriteInteger(const std::string& Section, const std::string& Ident, int Value) override {
    TCfgStorage::WriteInteger(Section, Ident, Value);
  }
  bool ReadBool(const std::string& Section, const std::string& Ident, bool Default) override {
    return ReadBoolean(Section, Ident, Default);
  }
  void WriteBool(const std::string& Section, const std::string& Ident, bool Value) override {
    WriteBoolean(Section, Ident, Value);
  }

  TMapCoordF ReadMapCoord(const std::string& Section, const std::string& Ident, const TMapCoordF& Default) override;
  TMapRectF ReadMapRect(const std::string& Section, const std::string& Ident, const TMapRectF& Default) override;
  TMapScaleRange ReadMapScaleRange(const std::string& Section, const std::string& Ident,
                                   const TMapScaleRange& Default) override;
  TMapSize ReadMapSize(const std::string& Section, const std::string& Ident, const TMapSize& Default) override;
  TMapAngleFormat ReadMapAngleFormat(const std::string& Section, const std::string& Ident,
                                     TMapAngleFormat Default) override;
  TSettingMapAngleFormat ReadMapAngleFormat(const std::string& Section, const std::string& Ident,
                                            TSettingMapAngleFormat Default) override;
  TWindowCheck ReadMapWindowCheck(const std::string& Section, const std::string& Ident, bool Default) override;
  TPaletteRec ReadPaletteColor(const std::string& Section, const std::string& Ident,
                               const TPaletteRec& Default) override;
  void WriteMapCoord(const std::string& Section, const std::string& Ident, const TMapCoordF& Value) override;
  void WriteMapRect(const std::string& Section, const std::string& Ident, const TMapRectF& Value) override;
  void WriteMapScaleRange(const std::string& Section, const std::string& Ident, const TMapScaleRange& Value) override;
  void WriteMapSize(const std::string& Section, const std::string& Ident, const TMapSize& Value) override;
  void WriteMapAngleFormat(const std::string& Section, const std::string& Ident, TMapAngleFormat Value) override;
  void WriteMapAngleFormat(const std::string& Section, const std::string& Ident, TSettingMapAngleFormat Value) override;
  void WriteMapWindowCheck(const std::string& Section, const std::string& Ident, const TWindowCheck& Value) override;
  void WritePaletteColor(const std::string& Section, const std::string& Ident, const TPaletteRec& Value) override;

protected:
  std::string ClassName() const override { return "TMapCfgStorage"; }
};

// A new empty map store.
Ref<IMapCfgStore> NewMapCfgStorage();

// The text forms of the values that are one key.
std::string MapScaleRangeToCfgText(const TMapScaleRange& Value);
// Without "—" the empty range; a bound that is no number gives 0.
TMapScaleRange CfgTextToMapScaleRange(const std::string& Text);
std::string MapSizeToCfgText(const TMapSize& Value);
// Without a blank 0 metres; a size that is no number gives 0; an unknown sign gives metres.
TMapSize CfgTextToMapSize(const std::string& Text);
std::string WindowCheckToCfgText(const TWindowCheck& Value);
TWindowCheck CfgTextToWindowCheck(const std::string& Text);

}  // namespace korvi
