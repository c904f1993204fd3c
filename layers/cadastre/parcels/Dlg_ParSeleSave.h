#pragma once
// The selected parcels saved as a graphic file: the dialog that asks where (a local file, or a
// table of the reference files' database when that layer exists), and the run that writes the
// drawing's palette, the parcels' level and every selected parcel's area in the selected parcels'
// style into a new file of that name (a file of that name is replaced).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "layers/cadastre/parcels/S_LayerPar.h"
#include "ui/R_Progress.h"
#include "ui/T_xForm.h"

class QComboBox;
class QRadioButton;
class QToolButton;

namespace korvi {

// The connection kinds of the target: a table of the reference files' database, or a local file.
constexpr std::uint8_t SeleSaveNetwork = 0;
constexpr std::uint8_t SeleSaveLocal = 3;

class TfrmSeleSave : public TxForm {
public:
  explicit TfrmSeleSave(QWidget* Owner);
  // True on Ok: ConnType SeleSaveLocal with the file's full name, or SeleSaveNetwork with
  // "<database>-><table>".
  static bool Execute(std::uint8_t& ConnType, std::string& TableName);

  // The edit's button: the file dialog, or the table dialog of the reference files' database.
  void SourceFileButtonClick();
  // Ok refuses an empty name and, for a local file, a name the engine takes as no table name.
  void OkBtnClick();
  // The chosen name when it is acceptable as a local file's table name.
  static bool LocalNameAccepted(const std::string& FileName);

  QRadioButton* LokalRad() const { return FLokalRad; }
  QRadioButton* SitRad() const { return FSitRad; }
  QComboBox* SourceFileName() const { return FSourceFileName; }

private:
  QRadioButton* FLokalRad = nullptr;
  QRadioButton* FSitRad = nullptr;
  QComboBox* FSourceFileName = nullptr;
  QToolButton* FBrowseBtn = nullptr;
};

// Where a connection kind and its text lead: the session, the database and the table; false when
// the text names no table.
bool SeleGrfTargetNames(std::uint8_t ConnType, const std::string& Text, std::string& Session, std::string& Database,
                        std::string& Table);

struct TSeleGrfResult {
  bool Opened = false;          // false: the file could not be made (OpenError says why)
  std::string OpenError;
  bool PaletteWritten = false;
  bool LevelsWritten = false;
  int Saved = 0;                // parcel areas written
  std::vector<std::string> Failed;  // names of the parcels that could not be written
  bool Read = true;             // false when reading the selection failed
};

// Writes the layer's selected parcels into a new graphic file (one of that name is deleted
// first), each area with the selected parcels' display.
TSeleGrfResult SaveSelePlotsToGrf(TLayerPar& Layer, const std::string& Session, const std::string& Database,
                                  const std::string& Table, TProgressMode Mode);

// Whether the target may be written: it does not exist, or Ask (the user) agrees to replace it.
// A table of the name that cannot be looked up is not taken as free.
bool SeleGrfTargetFree(const std::string& Session, const std::string& Database, const std::string& Table,
                       const std::function<bool()>& Ask);

// The command: asks for the target (and before replacing an existing one), writes, and reports
// what could not be written.
void SaveSelePlotGrf(const Ref<TLayerPar>& Layer);

}  // namespace korvi
