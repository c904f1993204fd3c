#pragma once
// Situation drawings ("situační detail"): a picture of the map around one object, drawn at a
// fixed page of 0.19 × 0.24 m at 300 dots per inch and stored with the object as a JPEG picture
// document of the topic "Situace" in the document store of its file ("<table>_Doc"). The framing
// chosen last for an object (the picture's centre relative to the object, its scale and
// rotation) is kept in the file's cut-out table ("<table>_Cut", TCutOutFile).
//
// The command works on the vector layer's work objects as the application action dbaSituation:
// one object is framed by the user in the cut-out mode of the map window and drawn when the user
// confirms; several are drawn at once with their stored or default framing. The layer is reached
// through GrfAdminHooks(); the cut-out mode and the print settings through SituationHooks().

#include <cstdint>
#include <functional>
#include <string>

#include <QImage>

#include "base/T_Common.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "layers/grf/admin/S_CutOutFile.h"
#include "ui/R_Msg.h"

namespace korvi {

constexpr double SituationPageWidth = 0.19;   // metres
constexpr double SituationPageHeight = 0.24;  // metres
constexpr int SituationDpi = 300;
// The page at the resolution, each side to the nearest pixel: 2244 × 2835.
constexpr int SituationImageWidth = 2244;
constexpr int SituationImageHeight = 2835;
constexpr double SituationMarginFactor = 1.5;
constexpr double SituationMinScale = 1000;
constexpr int SituationJpegQuality = 50;
inline constexpr const char* SituationTopic = "Situace";
inline constexpr const char* SituationArchiveCaption = "situační detail";

// The framing of one picture: its centre on the map, the scale number and the rotation.
struct TSituationView {
  TMapCoordF Origin;
  double Scale = 0;
  float Rotation = 0;
};

// The settings the picture is drawn with (those of the print manager).
struct TSituationPaintCfg {
  TARGB BackgroundColor = 0xFFFFFFFFu;
  TARGB ErrorColor = 0xFFFF0000u;
  TARGB ConflictColor = 0xFFFF00FFu;
  bool ResolveConflict = true;
  bool Monochrome = false;
  bool Saturated = false;
  int RenderQuality = 1;  // 0 draft, 1 normal, 2 best
  double PixelZoom = 1.0;
  double PointZoom = 1.0;
};

// Called by the cut-out mode when the user confirms (Ok) or leaves the framing.
using TSituationDone = std::function<void(bool Ok, const TMapCoordF& Origin, double Scale, float Rotation)>;

struct TSituationHooks {
  // Starts the cut-out mode of the active map window over the page with the object (drawn
  // highlighted), its default view and the view to show first; the mode calls Done when it ends.
  // False when the mode could not start. Without it (the program carries no cut-out mode) the
  // view to show is confirmed at once.
  std::function<bool(const Ref<IGrfObject>& Obj, const TSituationView& Default, const TSituationView& View,
                     TSituationDone Done)>
      CutOutMode;
  // The settings of the picture; the print manager's of the registry without it (the defaults
  // without a print manager).
  std::function<TSituationPaintCfg()> PaintCfg;
  // The question before a run over several objects; the question box without it.
  std::function<bool(const std::string& Text)> Question;
  // A line of the shared progress (dtINF a message, dtWRN a warning, dtERR an error); the
  // progress's lines without it.
  std::function<void(TAniDialogType Kind, const std::string& Text)> ProgressLine;
};
TSituationHooks& SituationHooks();

// The default scale of a rectangle taken at the picture's rotation: the larger of 1000 and 1.5 ×
// the larger of its extent along Y / 0.19 and along X / 0.24.
double SituationDefaultScale(const TMapRectF& Rect);
// The default view of an object: centred on its origin, turned against the active map window's
// rotation, at the default scale of its rectangle at that rotation.
TSituationView SituationDefaultView(const Ref<IGrfObject>& Obj, float WindowRotation);

// Draws the map of the map window WinID (its layers in its draw order, then Obj in the selection
// style, then the window's overlays) into a new 2244 × 2835 image at the view.
QImage SituationPicture(const Ref<IGrfObject>& Obj, const TSituationView& View, int WinID);
// The picture as JPEG of quality 50 from its RGB pixels; false when the encoder fails.
bool SituationJpeg(const QImage& Picture, std::string& Jpeg);

// What storing a picture did.
struct TSituationStored {
  TReadResult Result = lrOK;
  bool Found = false;  // an identical picture of the caption was there already; nothing stored
  int Deleted = 0;     // older pictures of the topic removed
};

// Stores the picture Jpeg with the object of the file (database, table, password) under the
// caption, in the topic "Situace". An identical picture (same caption without regard to case, same
// checksum and size) is kept and nothing is stored; otherwise the new one is stored first and only
// then are the object's other pictures of the topic removed, so a failed store loses nothing.
TSituationStored StoreSituation(const std::string& DatabaseName, const std::string& TableName,
                                const std::string& Password, const Ref<IGrfObject>& Obj, const std::string& Caption,
                                const std::string& Jpeg);

// Draws and stores the picture of one object of the layer's work file at the view (the work
// file's document store); the progress lines tell a failed or interrupted store. False when
// nothing could be drawn or stored.
bool MakeSituation(ILayerGrfApp& Layer, const Ref<IGrfObject>& Obj, const std::string& Caption,
                   const TSituationView& View);

// The command on the layer's work objects (application action dbaSituation).
void Situation(ILayerGrfApp& Layer);

}  // namespace korvi
