#pragma once
// The two tool windows of the definition editor: TTwDefPreview ("Ukázka definice") draws a
// sample that uses the edited definition (a point, a line along a corner and a quarter circle, or
// a hatched area) at an automatic or a fixed scale; TTwDefList ("Seznam objektů") lists the
// definition's elements (of the shown zone in a line definition) with check boxes that mirror
// and change the editor's selection. Both refresh through their class function Update, which
// finds the window in the GUI manager of the moment.

#include <QImage>

#include <cstdint>
#include <string>

#include "mapview/MapGUIToolWindow.h"

class QAction;
class QActionGroup;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvi {

class TTwDefPreview : public TMapToolWindow {
public:
  static constexpr const char* StaticClassName = "TTwDefPreview";
  explicit TTwDefPreview(QMainWindow* Owner);
  ~TTwDefPreview() override;
  const char* ClassName() const override { return StaticClassName; }

  void SetProperties() override;
  void UpdateControls() override;
  void Activate() override { Render(); }
  // Keys under the section and the edited kind's name.
  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;

  // The window of the GUI manager of the moment renders again, when there is one.
  static void Update();
  // Draws the sample into the picture; nothing without a definition or with a zoom of 0.
  void Render();
  const QImage& Picture() const { return FPicture; }
  bool Rendered() const { return FRendered; }

  double Scale() const { return FScale; }
  void SetScale(double Value);
  double XZoom() const { return FXZoom; }
  double YZoom() const { return FYZoom; }
  void SetZooms(double X, double Y);
  QMenu* Menu() const { return FMenu; }
  QAction* ScaleItem(int Denominator) const;
  QAction* ShowScaleMnu() const { return FShowScale; }
  QAction* ShowVerticesMnu() const { return FShowVertices; }
  QAction* LineAttribsMnu() const { return FLineAttribs; }
  QAction* AreaAttribsMnu() const { return FAreaAttribs; }

protected:
  void DoOnCreate() override;
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;

private:
  double FScale = 0;
  double FYZoom = 1, FXZoom = 1;
  std::uint8_t FLineLayout = 0;
  double FAreaAngle = 0;
  QImage FPicture;
  bool FRendered = false;
  QMenu* FMenu = nullptr;
  QActionGroup* FScaleGroup = nullptr;
  QAction* FShowScale = nullptr;
  QAction* FShowVertices = nullptr;
  QAction* FLineAttribs = nullptr;
  QAction* FAreaAttribs = nullptr;
};

class TTwDefList : public TMapToolWindow {
public:
  static constexpr const char* StaticClassName = "TTwDefList";
  explicit TTwDefList(QMainWindow* Owner);
  ~TTwDefList() override;
  const char* ClassName() const override { return StaticClassName; }

  void SetProperties() override;
  void Activate() override { Fill(); }
  static void Update();
  // The rows again from the editor's definition and selection.
  void Fill();
  QTreeWidget* Tree() const { return FTree; }
  // The element index of a row.
  int RowIndex(int Row) const;
  // Space: every selected row takes the opposite of the focused row's check.
  void SpacePressed();

protected:
  void DoOnCreate() override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void ItemChanged(QTreeWidgetItem* Item);
  QTreeWidget* FTree = nullptr;
  bool FFilling = false;
};

}  // namespace korvi
