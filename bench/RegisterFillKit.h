#pragma once
// The register of the running program for a measured redraw: the program's own start-up on the
// data folder its environment names (XDG_DATA_HOME, XDG_CONFIG_HOME, as tools/run's program finds
// them), answering its first start's questions as a new user does (the application file made, its
// levels written), and the redraw benchmark's scene written into the active file on the
// register's own levels with their styles.
//
// The scene is bench_layer_grf's (four lines, three areas, two trees and a label in every ten):
// fences and avenues, lawns, hedges and paths, solitary trees, a label on the auxiliary drawing.
// It lies inside 1 600 x 800 pixels about its centre at 96 dpi, the sizes scaled with the scale so
// that the picture in pixels is the benchmark's at 1:5 000 whatever the scale.
//
// Used by korvi_register_fill (tools/program-redraw's data) and bench_register_redraw (the
// register drawn by its layers into a bitmap), so that both draw the same objects.

#include <cstdint>
#include <string>

#include "base/T_Coord.h"

namespace korvi {

class TMapMainForm;

namespace registerfill {

// The benchmark's centre of the scene and the resolution its pixels are reckoned in.
inline constexpr double SceneDpi = 96;
inline TMapCoordF SceneCentre() { return TMapCoordF{740000, 1045000}; }

// Installs the modules the program installs and starts it up to its log-in, on Connection (the
// default connection file when empty); nullptr and Error set when it did not log in.
TMapMainForm* StartProgram(const std::string& Connection, std::string& Error);
// Writes Objects objects of the scene about Centre, sized for 1:Scale, into the vector layer's
// active file, numbered from FirstNumber on (each object's identity is its level, kind and
// number, so a second scene in the same file starts past the first's); false and Error set when
// it could not.
bool FillScene(int Objects, double Scale, const TMapCoordF& Centre, std::int32_t FirstNumber, std::string& Error);
// Sets the first map window's view on Centre at 1:Scale (the log-out stores it); false when
// the program has no map window.
bool SetWindowView(const TMapCoordF& Centre, double Scale);
// Logs out and ends the program's session (the view and the data stored).
void StopProgram(TMapMainForm* Main);

}  // namespace registerfill
}  // namespace korvi
