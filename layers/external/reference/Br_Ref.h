#pragma once
// TRefBrw: "Grafické objekty", the list of the objects of one reference file (or of an external
// table linked to one) on the system's list browser. The check column shows and changes the
// reference file's selection kept by the layer; the list can be narrowed to the selected objects
// (a temporary table filled by one statement), and the focused object's description is shown as
// a report. Objects are read from the file the layer is browsing at the time.

#include <string>

#include "layers/grf/browser/Br_GrfTick.h"

class QAction;
class QMenu;

namespace korvi {

class IGrfFile;
class TLayerRef;

class TRefBrw : public TGrfTickBrw {
public:
  explicit TRefBrw(QWidget* Owner = nullptr);
  ~TRefBrw() override;

  // The modal choice of one row: true with its record in Rec when confirmed. The list's settings
  // are stored under the browser's name and the graphic table's name.
  static bool Select(TLayerRef* Layer, const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards, void* Rec,
                     const std::string& GrfTableName, const std::string& GrfPassword,
                     const std::string& BrowserCaption, const std::string& BrowserName);

  // Binds the browser to the layer and the reference file whose selection it shows (the modal
  // Select does it itself).
  void Prepare(TLayerRef* Layer, const std::string& GrfTableName, const std::string& GrfPassword);

  // The toolbar's "Jen vybrané".
  void SeleRecClick();
  // The focused object's description as report lines (empty without a readable object); the
  // button shows them.
  std::vector<std::string> InfoLines(std::string& Title);
  void InfoBtnClick();
  // The picture of a cell: the object's kind and whether documents are linked; -1 for none.
  int CellImage(PVirtualNode Node, int Column) override;

  const Ref<ISelectFile>& SelectFile() const { return FSelectFile; }
  QAction* SeleRecBtn() const { return OnlySelectedBtn(); }
  QAction* InfoBtn() const { return FInfoBtn; }

  void UpdateActions() override;

protected:
  Ref<ISelectFile> Selection() const override { return FSelectFile; }
  // The choice of a row still ticks objects; "Vyprázdnit výběr" empties the listed members also
  // while only the selected are listed.
  bool TicksWhenChoosing() const override { return true; }
  bool DeselectOnlyWidens() const override { return false; }
  // The kind and documents columns.
  void ColumnsSetUp() override;
  void showEvent(QShowEvent* Event) override;

private:
  Ref<IGrfFile> BrowsedFile() const;
  void RefFormShow();

  TLayerRef* FLayer = nullptr;
  std::string FGrfTableName;
  std::string FGrfPassword;
  Ref<ISelectFile> FSelectFile;
  int FKindColumn = -1;
  int FDocumentsColumn = -1;
  QAction* FInfoBtn = nullptr;
};

}  // namespace korvi
