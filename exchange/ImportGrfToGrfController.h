#pragma once
// The graphic import of another application file (a local file or a table of the server, of any
// application) into the vector layer's active file. Every object comes in as a new object of the
// active file: on the level chosen for its source level (the level is added to the file when it
// lacks it), with Specif 0 and a number of the active file, the active file's colours, optionally
// the look of a style theme of the source's style file, and, optionally, copies of the point, line
// and hatch definitions it refers to. The application sees each object first and may give it a
// number of its own; an identifier the active file holds already is then replaced only when the
// user answers the collision so. A source level whose level of the active file the user may not
// import on is refused. The run is one step of the change archive (undo removes it whole) inside
// the application's action 39.

#include <cstdint>
#include <string>
#include <vector>

#include "exchange/AppFileImport.h"
#include "objects/nonvisual/T_ObjStyles.h"
#include "objects/nonvisual/T_ObjThemes.h"

namespace korvi {

inline constexpr const char* ImportGrfCaption = "Import grafiky z interního formátu";

// A source level and the level of the active file (with its name) that receives its objects.
struct TGrfLevelLinkRec {
  std::uint16_t SrcLevel = 0;
  std::uint16_t DestLevel = 0;
  std::string DestName;
};
using TGrfLevelLinks = std::vector<TGrfLevelLinkRec>;

class TImportGrfToGrfController : public TAppFileImportController {
public:
  TImportGrfToGrfController(const std::string& aDatabaseName, const std::string& aTableName, const std::string& aPassword);
  ~TImportGrfToGrfController() override;

  const TGrfLevelLinks& LevelLinks() const { return FLevelLinks; }
  void SetLevelLinks(const TGrfLevelLinks& V) { FLevelLinks = V; }
  bool ApplyStyle() const { return FApplyStyle; }
  void SetApplyStyle(bool V) { FApplyStyle = V; }
  std::int32_t Theme() const { return FTheme; }
  void SetTheme(std::int32_t V) { FTheme = V; }
  // Keep a number the application gives an object (an existing object of that identifier is
  // replaced only by the answer to its collision).
  bool AcceptIdt() const { return FAcceptIdt; }
  void SetAcceptIdt(bool V) { FAcceptIdt = V; }

  // The level of the active file the objects of a source level go to (0 without a link).
  std::uint16_t DestLevelOf(std::uint16_t SrcLevel) const;
  // The source's database holds a style file ("Styles").
  bool SourceHasStyles();
  // The style themes of the source: those of its style file, where the export into an
  // application file puts them, else its own; none without any.
  Ref<IObjStyleThemes> SourceThemes();

  void Import() override;

  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;

protected:
  // A graphic file of any application.
  TjivTableOpenOptions SourceOptions() const override;

private:
  bool OpenStyles();
  void AddDestLevels();
  void ImportObject(const Ref<IGrfObject>& Obj);
  void ReleaseRun();

  TGrfLevelLinks FLevelLinks;
  bool FApplyStyle = false;
  std::int32_t FTheme = 0;
  bool FAcceptIdt = false;
  Ref<IGrfFile> FStyleFile;
  Ref<INVStyles> FSourceObjStyles;
  TPalette FSourcePalette, FDestPalette;
  TCollisionSolution FCollision = csNone;
};

}  // namespace korvi
