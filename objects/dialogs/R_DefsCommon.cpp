#include "objects/dialogs/R_DefsCommon.h"

#include <algorithm>

#include <QEvent>
#include <QPainter>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include "base/R_Conv.h"
#include "base/R_Log.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "objects/I_ObjServices.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_ObjFactory.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "ui/R_Progress.h"

namespace korvi {

Ref<IGrfObjectCache> DefsCache() {
  Ref<IMapObjServices> services = ObjServices();
  return services ? QueryInterface<IGrfObjectCache>(services->GRFCache()) : nullptr;
}

TDefArchiveStep::TDefArchiveStep(const std::string& Caption, const std::string& DatabaseName) {
  if (Ref<IArchiveMgr> archive = TablesArchive()) {
    archive->MemoryBegin(Caption, DatabaseName);
    FBegun = true;
  }
}

TDefArchiveStep::~TDefArchiveStep() {
  if (!FBegun) return;
  try {
    if (Ref<IArchiveMgr> archive = TablesArchive()) archive->MemoryEnd();
  } catch (...) {
    // The step's end must not leave the destructor: the archive logs its own failures.
  }
}

TDefProgress::TDefProgress(int Count, const std::string& Caption) {
  ProgressStart(pmProgress, Count, Caption, "Chcete skutečně přerušit průběh?");
}

TDefProgress::~TDefProgress() { ProgressDone(); }

void RestoreSplit(TFormStorage& Storage, QSplitter* Splitter, QTabWidget* Pages) {
  const int tree = Storage.StoredValue("TreeHeight", -1);
  const QList<int> sizes = Splitter->sizes();
  if (tree > 0 && sizes.size() == 2) {
    const int total = sizes[0] + sizes[1];
    if (total > tree) Splitter->setSizes({tree, total - tree});
  }
  if (Pages) {
    const int page = Storage.StoredValue("ActivePage", 0);
    if (page >= 0 && page < Pages->count()) Pages->setCurrentIndex(page);
  }
}

void SaveSplit(TFormStorage& Storage, QSplitter* Splitter, QTabWidget* Pages) {
  const QList<int> sizes = Splitter->sizes();
  if (!sizes.isEmpty() && sizes[0] > 0) Storage.SetStoredValue("TreeHeight", sizes[0]);
  if (Pages) Storage.SetStoredValue("ActivePage", Pages->currentIndex());
}

std::string DefExtentText(double Width, double Height) {
  return Format("%.2f x %.2f %s", Width, Height, std::string("m"));
}

Ref<IGrfObject> DefSampleObject(std::uint8_t Kind, std::int32_t Number, const TJivFullName& Table) {
  const TGrfKind kind = Kind == 134 ? 1 : Kind == 135 ? 2 : Kind == 136 ? 3 : 0;
  Ref<IGrfObject> obj = kind ? QueryInterface<IGrfObject>(CreateMapObjectByKind(kind)) : nullptr;
  if (!obj) return nullptr;
  obj->SetLayerType(ltGrf);
  obj->SetTable(Table);
  switch (kind) {
    case 1:
      obj->SetAttributeByKind(akPointDefLink, TVariant(""));
      obj->SetAttributeByKind(akPointDefNumber, TVariant(Number));
      break;
    case 2:
      obj->SetAttributeByKind(akLineMode, TVariant(int(dmCustom)));
      obj->SetAttributeByKind(akLineCustomDefLink, TVariant(""));
      obj->SetAttributeByKind(akLineCustomDefNumber, TVariant(Number));
      obj->SetAttributeByKind(akLineCustomLayout, TVariant(2));  // stretched along the line
      break;
    default:
      obj->SetAttributeByKind(akLineMode, TVariant(int(dmNone)));
      obj->SetAttributeByKind(akFillingMode, TVariant(int(dmCustom)));
      obj->SetAttributeByKind(akFillingCustomDefLink, TVariant(""));
      obj->SetAttributeByKind(akFillingCustomDefNumber, TVariant(Number));
      break;
  }
  return obj;
}

TDefRow TDefRow::Of(const Ref<IObjDef>& Def, bool Keep) {
  TDefRow r;
  if (!Def) return r;
  r.Number = Def->Number();
  r.Name = Def->FetchName();
  r.ObjectCount = Def->FetchObjectCount();
  r.Width = Def->GetDefWidth();
  r.Height = Def->GetDefHeight();
  if (Keep) r.Def = Def;
  return r;
}

// --- the list ----------------------------------------------------------------------------------

TDefListTree::TDefListTree(QWidget* Parent) : TcrTreeView(Parent) {
  setObjectName("Tree");
  SetName("Tree");
  TcrTreeViewColumn* number = Header().AddColumn("Číslo", 60);
  number->SetAlignment(taRightJustify);
  Header().AddColumn("Název", 172);
  TcrTreeViewColumn* count = Header().AddColumn("Počet prvků", 80);
  count->SetAlignment(taRightJustify);
  Header().AddColumn("Rozměry", 99);
  Header().SetOptions(Header().Options() | hoVisible | hoShowSortGlyphs);
  TcrTreeViewOptions o = TreeOptions();
  o.AnimationOptions &= ~toAnimatedToggle;
  o.SelectionOptions |= toMultiSelect | toRightClickSelect | toFullRowSelect;
  o.MiscOptions |= toReadOnly;
  o.MiscOptions &= ~toEditOnClick;
  o.PaintOptions &= ~(toShowTreeLines | toShowButtons | toShowRoot);
  SetTreeOptions(o);
  OnGetText = [this](TcrCustomTreeView*, PVirtualNode Node, int Column, TVSTTextType, std::string& Text) {
    Text = CellText(Node, Column);
  };
  OnCompareNodes = [this](TcrCustomTreeView*, PVirtualNode A, PVirtualNode B, int Column, int& Result) {
    const TDefRow* a = Row(A);
    const TDefRow* b = Row(B);
    Result = 0;
    if (!a || !b) return;
    if (Column == 0)
      Result = a->Number < b->Number ? -1 : a->Number > b->Number ? 1 : 0;
    else if (Column == 1)
      Result = AnsiCompareText(a->Name, b->Name);
  };
  OnHeaderClick = [this](TcrCustomTreeView*, int Column) {
    if (Column == NoColumn) return;
    Header().SetMainColumn(Column);
    SetFocusedColumn(Column);
    if (Column != Header().SortColumn()) {
      Header().SetSortColumn(Column);
      Resort();
    }
  };
}

std::string TDefListTree::CellText(PVirtualNode Node, int Column) const {
  const TDefRow* r = Row(Node);
  if (!r) return {};
  switch (Column) {
    case 0: return std::to_string(r->Number);
    case 1: return r->Name;
    case 2: return std::to_string(r->ObjectCount);
    case 3: return DefExtentText(r->Width, r->Height);
    default: return {};
  }
}

std::vector<PVirtualNode> TDefListTree::SelectedRows() const {
  std::vector<PVirtualNode> rows;
  for (PVirtualNode n = GetFirst(); n; n = GetNext(n))
    if (Selected(n)) rows.push_back(n);
  return rows;
}

void TDefListTree::Resort() {
  const int column = Header().SortColumn();
  // Only number and name sort; another column keeps the order.
  if (column == 0 || column == 1) SortTree(column, Header().SortDirection());
}

void TDefListTree::SelectAll() {
  for (PVirtualNode n = GetFirst(); n; n = GetNext(n)) SetSelected(n, true);
}

void TDefListTree::InvertSelection() {
  for (PVirtualNode n = GetFirst(); n; n = GetNext(n)) SetSelected(n, !Selected(n));
}

// --- the preview -------------------------------------------------------------------------------

TDefPreview::TDefPreview(QWidget* Parent) : QWidget(Parent) {
  setObjectName("Preview");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FFrame = TxFrame::Create<TGrfPreviewFrame>(this);
  layout->addWidget(FFrame);
  FFrame->Paint->installEventFilter(this);
}

void TDefPreview::ShowSample(const Ref<IGrfObject>& Sample) { FFrame->Preview(Sample); }

Ref<IGrfObject> TDefPreview::Sample() const { return FFrame->Obj(); }

bool TDefPreview::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched != FFrame->Paint || Event->type() != QEvent::Paint) return QWidget::eventFilter(Watched, Event);
  // The frame's own painting, bracketed by the scope.
  QPainter painter(FFrame->Paint);
  if (PaintScope) PaintScope(true);
  try {
    FFrame->PaintPreview(painter, FFrame->Paint->width(), FFrame->Paint->height());
    ++FPaintCount;
  } catch (const std::exception& e) {
    // A sample that cannot be drawn leaves the box as it is; painting never raises.
    WriteLog(mtErr, std::string("TDefPreview: ") + e.what());
  }
  if (PaintScope) PaintScope(false);
  return true;
}

}  // namespace korvi
