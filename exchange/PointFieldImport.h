#pragma once
// The run of the point-field import: every line of a point-field text file becomes a point object
// on the chosen level of the active file, labelled with its identifier; optionally all points, in
// file order, are joined into one line or one area, with or without the points themselves. The
// objects take the display attributes of the templates (0 point, 1 line, 2 area) and their
// numbers from the application. The run is one step of the change archive. Counters are 32-bit.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "base/T_Coord.h"
#include "exchange/PointFieldText.h"
#include "layers/grf/S_GRFFile.h"
#include "objects/T_GrfObject.h"
#include "objects/nonvisual/T_ObjLevels.h"

namespace korvi {

inline constexpr const char* PointFieldImportCaption = "Import bodového pole";

// What the point-field import asks of the vector layer and its application; the program's
// answers (PointFieldProgramSite) come from the layer of the registry.
struct TPointFieldSite {
  // The active file with its database, table and password; none without one.
  std::function<Ref<IGrfFile>(std::string& Database, std::string& Table, std::string& Password)> ActiveFile;
  // The levels of the work file's levels object, in its order.
  std::function<tGrfLevelRecs()> WorkLevels;
  // The object kinds the application allows on a level, and whether the level has a primary
  // database.
  std::function<TDroKinds(std::uint16_t Level)> LevelKinds;
  std::function<bool(std::uint16_t Level)> PrimaryDatabase;
  // The application numbers the objects' specif numbers (the specif box is offered).
  std::function<bool()> SpecifByNumber;
  // A new identifier of the application for an imported object; false with the reason in Log.
  std::function<bool(const Ref<IGrfObject>& Obj, std::string& Log)> MakeNewIdt;
  // Edits a template's display attributes (the program's attribute dialog of the active file).
  std::function<bool(const Ref<IGrfObject>& Obj, const std::string& Database, const std::string& Table)> EditTemplate;
};

// The program's site, set by the vector layer's module when it registers its commands.
std::function<TPointFieldSite()>& PointFieldProgramSite();

struct TPointFieldOptions {
  std::string FileName;
  TPointFieldFormat Format;
  std::uint16_t Level = 0;
  // The objects' specif number when the application numbers them (else 0).
  bool UseSpecif = false;
  std::int32_t Specif = 0;
  // Label only the identifier's last characters (0: the whole identifier).
  int IdChars = 0;
  bool Join = false;
  bool JoinArea = false;  // an area rather than a line
  bool NoPoints = false;  // with Join: the line or area only
};

class TPointFieldImport {
public:
  explicit TPointFieldImport(TPointFieldSite Site);

  // The templates: 0 point, 1 line, 2 area; empty positions give no attributes.
  std::array<Ref<IGrfObject>, 3> Templates;

  // Reads the file into the active file; false when there was no active file or the file did not
  // open (nothing written). Errors of single lines and objects are lines of the progress log.
  bool Run(const TPointFieldOptions& Options);

  std::uint32_t Processed() const { return FProcessed; }
  std::uint32_t Created() const { return FCreated; }
  // The joined object was stored.
  bool Joined() const { return FJoined; }
  // The reason a run did not start (a warning or an error for the user).
  const std::string& Refusal() const { return FRefusal; }

private:
  bool CreatePointObject(const std::string& Id, const TMapCoordF& Coord);
  bool CreateJoinedObject();
  Ref<IGrfObject> NewObject(TGrfKind Kind);

  TPointFieldSite FSite;
  TPointFieldOptions FOptions;
  Ref<IGrfFile> F;
  std::string FDatabase, FTable, FPassword;
  TDynCoordFArray FCara;
  std::uint32_t FProcessed = 0;
  std::uint32_t FCreated = 0;
  bool FJoined = false;
  std::string FRefusal;
};

}  // namespace korvi
