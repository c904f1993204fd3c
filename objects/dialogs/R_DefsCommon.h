#pragma once
// What the definitions table and its import have in common: the list of definitions (number,
// name, element count and extent per row, sorted by number or by name), the preview of a
// definition drawn through a sample object that uses it, the change-archive step of a command
// and the graphic-object cache of the registry.

#include <cstdint>
#include <functional>
#include <string>

#include <QWidget>

#include "ui/T_xForm.h"

class QSplitter;
class QTabWidget;

#include "layers/grf/S_GRFCache.h"
#include "objects/dialogs/Fr_GrfPreview.h"
#include "objects/nonvisual/T_ObjDef.h"
#include "ui/crTreeView.h"

namespace korvi {

// A text of ours for Qt.
inline QString DefsQ(const std::string& Text) { return QString::fromUtf8(Text.data(), static_cast<int>(Text.size())); }

// The list's height above the splitter ("TreeHeight") and, when given, the active page of the
// pages below ("ActivePage"), kept with a dialog's placement.
void RestoreSplit(TFormStorage& Storage, QSplitter* Splitter, QTabWidget* Pages);
void SaveSplit(TFormStorage& Storage, QSplitter* Splitter, QTabWidget* Pages);

// The registry's graphic-object cache; none without a registry or cache.
Ref<IGrfObjectCache> DefsCache();

// One step of the change archive for the life of the object (none without an archive manager).
class TDefArchiveStep {
public:
  TDefArchiveStep(const std::string& Caption, const std::string& DatabaseName);
  ~TDefArchiveStep();
  TDefArchiveStep(const TDefArchiveStep&) = delete;
  TDefArchiveStep& operator=(const TDefArchiveStep&) = delete;

private:
  bool FBegun = false;
};

// The progress of a command over rows, ended on every way out.
class TDefProgress {
public:
  TDefProgress(int Count, const std::string& Caption);
  ~TDefProgress();
  TDefProgress(const TDefProgress&) = delete;
  TDefProgress& operator=(const TDefProgress&) = delete;
};

// "1,50 x 2,00 m": a definition's width and height.
std::string DefExtentText(double Width, double Height);

// The map object that shows a definition: for 134 a point using the symbol, for 135 a custom
// line stretched along its length, for 136 an area with no outline and the custom hatch.
Ref<IGrfObject> DefSampleObject(std::uint8_t Kind, std::int32_t Number, const TJivFullName& Table);

// The summary of a definition that a list row keeps (and, in the import, the definition).
struct TDefRow {
  std::int32_t Number = 0;
  std::string Name;
  std::int32_t ObjectCount = 0;
  double Width = 0;
  double Height = 0;
  Ref<IObjDef> Def;
  static TDefRow Of(const Ref<IObjDef>& Def, bool Keep);
};

// The list of definitions: columns "Číslo", "Název", "Počet prvků", "Rozměry"; multi-select,
// full-row select, right click selects. Number and name sort; a left click on another column's
// header makes it the sort, main and focused column.
class TDefListTree : public TcrTreeView {
public:
  explicit TDefListTree(QWidget* Parent = nullptr);
  TDefRow* Row(PVirtualNode Node) const { return GetNodeData<TDefRow>(Node); }
  PVirtualNode AddRow(TDefRow Row) { return AddChild(nullptr, std::any(std::move(Row))); }
  // The selected rows in list order.
  std::vector<PVirtualNode> SelectedRows() const;
  void Resort();
  void SelectAll();
  void InvertSelection();
  // The rows' text as the list shows it, for reports and tests.
  std::string CellText(PVirtualNode Node, int Column) const;
};

// The sample of a definition in the preview frame. PaintScope runs around each painting of the
// frame (true before, false after), so that a caller can make the cache answer with another
// definition for just that painting.
class TDefPreview : public QWidget {
public:
  explicit TDefPreview(QWidget* Parent = nullptr);
  void ShowSample(const Ref<IGrfObject>& Sample);
  Ref<IGrfObject> Sample() const;
  TGrfPreviewFrame* Frame() const { return FFrame; }
  std::function<void(bool Begin)> PaintScope;
  // How many times the frame painted (the tests ask whether it did).
  int PaintCount() const { return FPaintCount; }

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  TGrfPreviewFrame* FFrame = nullptr;
  int FPaintCount = 0;
};

}  // namespace korvi
