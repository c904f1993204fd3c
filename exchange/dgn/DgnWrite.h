#pragma once
// The writer of two-dimensional design files: the seed, the application header, the colour
// table and the level names, then the elements of the exported objects, each written through
// the buffered file with the writer's settings, level and colour mapping. Destroying (or
// closing) the writer ends the file with the end-of-design word.

#include <cstdint>
#include <memory>
#include <string>

#include "exchange/dgn/DgnElements.h"
#include "exchange/dgn/DgnElements2d.h"
#include "exchange/dgn/DgnSetters.h"
#include "exchange/dgn/S_DGNFile.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapProjection.h"
#include "objects/T_GrfTypes.h"
#include "rtl/Interfaces.h"

namespace korvi {

class IObjPointDef;

// The definition of a point object as the export finds it (in the graphic-object cache by the
// point's definition table and number): the definition, its name and its table.
struct tDgnPointDefSource {
  Ref<IObjPointDef> Def;
  std::string Name;
  std::string DatabaseName;
  std::string TableName;
};
using tDgnGetPointDef = std::function<bool(const Ref<IGrfObject>& Point, const TGrfDrawCfg& Cfg, tDgnPointDefSource& Source)>;

class tDgnWriter : public tDGNFile {
public:
  // Creates the file; raises EMsg when it cannot be created.
  explicit tDgnWriter(const std::string& FileName);
  ~tDgnWriter() override;

  // Options, set before WriteFileHdr.
  TLevelLinks LevelLinks;
  TCoordKind CoordKind = ckPositive;
  std::string SubDirDb;
  bool ExportLabel = false;
  bool ObjToCell = false;
  bool PointToCell = false;
  bool DashToCell = false;
  bool HatchToCell = false;
  bool WireFrame = false;
  double HeightKoefTxt = 0.75;
  double WidthKoefTxt = 0.5;
  double MoveYKoefTxt = 0.1;
  double MoveXKoefTxt = 0.1;
  tDgnFont FontTxt = dfSTANDARD;
  // The name of the cell written for an object of several elements (none: the cell is unnamed).
  std::function<std::string(const Ref<IGrfObject>& GrfObj)> GetNameCell;
  // Finds a point's definition; without it (or when it finds none) a point is written as a
  // marked square.
  tDgnGetPointDef GetPointDef;
  // The database linkage of an object, asked once its element is made and before it is written:
  // true puts that linkage on the element (the header of a complex element; a cell and each of
  // its components).
  std::function<bool(const Ref<IGrfObject>& GrfObj, tDbLinkParam& Link)> GetDbLink;
  // The progress log's error line of a skipped object (the shared progress by default).
  std::function<void(const std::string&)> OnProgressError;

  bool WriteFileHdr(std::string& Error);
  // Works on a copy of the palette: a palette of 256 colours or more is cut to 255 there.
  bool WritePalette(const TPalette& Palette, std::uint32_t BackgroundColor, std::string& Error);
  bool WriteLevels(std::string& Error);
  // Writes one ready element with the writer's settings and callbacks.
  bool WriteElement(tDgnElement& Element, std::string& Error);

  bool SaveData(const tDgnData& Data, std::int32_t Position);
  std::int32_t GetDgnPos() const;
  void SetDgnPos(std::int32_t Position);
  std::uint8_t DgnLevel(std::uint16_t GrfLevel) const;
  // The colour index of the written colour table nearest to the colour of a palette index of
  // the drawing (opaque black for an index the drawing's palette does not hold).
  std::uint8_t DgnColor(int PaletteIndex, const TPalette& DrawPalette) const;

  // The scale of the writer's projection, through which widths become pixels.
  void SetScale(double Value);

  // One object: converted directly, or (ObjToCell, except plain points unless PointToCell) as
  // what it draws on the recording canvas; a plain point has no parameters, no cross-out and no
  // attributes of its own, so that its definition alone draws it. With ExportLabel its drawn
  // labels join it in a cell (with the linkage GetDbLink gives). An object that gives no element
  // is skipped with a line of the progress log and reports true; a failed write reports false
  // with the element's text. The recording canvas makes its objects by the registered factory.
  bool WriteObject(const Ref<IGrfObject>& Object, const TGrfDrawCfg& Cfg, std::string& Error);
  // The element of an object: lines, areas, ellipses, arcs, groups, dimensions (a cell of what they
  // draw), texts (a cell of their lines) and points
  // without a definition; none for other kinds and for objects that cannot be written.
  std::unique_ptr<tDgnDisplayElement> GetElement(const Ref<IGrfObject>& Object, const TGrfDrawCfg& Cfg);
  std::unique_ptr<tDgnCellHdr2d> GetCellHdr(const Ref<IGrfObject>& Object);

  tDgnSettings& DgnSettings() { return *FDgnSettings; }
  const TPalette& DgnPalette() const { return FDgnPalette; }
  tCellNames& CellNames() { return FCellNames; }
  std::int32_t IdEntity() const { return FIdEntity; }

private:
  template <class T>
  std::unique_ptr<T> NewElement(std::uint16_t GrfLevel);
  // Contour I of a line or an area: the simple element up to the vertex limit, else the complex
  // one that chains several; null when the contour does not convert.
  template <class TSimple, class TComplex, class TSource>
  std::unique_ptr<tDgnDisplayElement> ContourElement(TSource& Source, int I, std::uint16_t GrfLevel);
  std::unique_ptr<tDgnDisplayElement> GetLine(const Ref<IGrfObject>& Object, const TGrfDrawCfg& Cfg);
  std::unique_ptr<tDgnDisplayElement> GetArea(const Ref<IGrfObject>& Object, const TGrfDrawCfg& Cfg);
  std::unique_ptr<tDgnDisplayElement> GetEllipse(const Ref<IGrfObject>& Object, const TGrfDrawCfg& Cfg);
  std::unique_ptr<tDgnDisplayElement> GetArc(const Ref<IGrfObject>& Object, const TGrfDrawCfg& Cfg);
  std::unique_ptr<tDgnDisplayElement> GetGroup(const Ref<IGrfObject>& Object, const TGrfDrawCfg& Cfg);
  std::unique_ptr<tDgnDisplayElement> GetPoint(const Ref<IGrfObject>& Object, const TGrfDrawCfg& Cfg);
  std::unique_ptr<tDgnDisplayElement> GetText(const Ref<IGrfObject>& Object, const TGrfDrawCfg& Cfg);
  // Writes the definition as a shared cell the first time it is used; its cell name, empty when
  // the definition could not be written (now or before).
  std::string WriteCellDef(const Ref<IGrfObject>& Point, const tDgnPointDefSource& Source, const TGrfDrawCfg& Cfg);
  std::unique_ptr<tDgnDisplayElement> GetCell(const Ref<IGrfObject>& Point, const tDgnPointDefSource& Source,
                                              const std::string& CellName);
  void ReportProgressError(const std::string& Line);
  // What the object (or only its labels) draws, recorded as plain objects in the colours of the
  // written table.
  TGrfObjects Record(const Ref<IGrfObject>& Object, const TGrfDrawCfg& Cfg, bool LabelsOnly);
  // The elements of recorded objects: one alone, several in a cell of the object.
  std::unique_ptr<tDgnDisplayElement> FromRecorded(const TGrfObjects& Recorded, const Ref<IGrfObject>& Object);
  std::unique_ptr<tDgnDisplayElement> GetLabel(const Ref<IGrfObject>& Object, const TGrfDrawCfg& Cfg);
  std::unique_ptr<tDgnDisplayElement> GetDimension(const Ref<IGrfObject>& Object, const TGrfDrawCfg& Cfg);

  Ref<TMapProjection> FProjection;
  std::unique_ptr<tDgnSettings> FDgnSettings;
  TPalette FDgnPalette;
  tCellNames FCellNames;
  // Definitions whose shared cell could not be written: their points are not written either.
  tCellNames FFailedCells;
  std::int32_t FIdEntity = 0;
};

// The index of the colour nearest to Color (least squared RGB distance, the first of equals).
int NearestPaletteIndex(const TPalette& Palette, std::uint32_t Color);

}  // namespace korvi
