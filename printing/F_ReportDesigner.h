#pragma once
// The report designer: the template's bands stacked down the page's width, text objects drawn into
// a band with the mouse and moved by dragging, their text, place, font, alignment and frame edited
// beside, bands added and their height set. "Uložit" writes the template into the template store
// (a factory or unnamed template under a name the user gives, as a private one); "Zobrazit
// sestavu" ends the designer asking for the report of what is designed. "Otevřít" and "Uložit jako"
// open and save the templates of the list's group in the template store.

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "dbaccess/tables/I_ReportHost.h"
#include "printing/R_ReportTemplate.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;

namespace korvi {

class TReportDesigner;

// The drawing surface of the designer.
class TReportCanvas : public QWidget {
public:
  explicit TReportCanvas(TReportDesigner& Owner);
  static constexpr double Scale = 3.0;  // pixels per millimetre
  static constexpr int CaptionHeight = 16;
  // A band's drawing area (below its caption) and an object's rectangle, in the canvas's pixels.
  QRect BandArea(int Band) const;
  QRect ObjectRect(int Band, int Object) const;
  void Relayout();

protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;

private:
  int BandAt(QPoint P) const;
  TReportDesigner& FOwner;
  bool FDragging = false;
  QPoint FStart, FNow;
  double FStartLeft = 0, FStartTop = 0;
};

class TReportDesigner : public QDialog {
public:
  static constexpr int ResultReport = 2;
  enum TTool { dtSelect, dtText };

  // Template is the setting the designer saves into (its access and name say where).
  TReportDesigner(const TReportTemplate& Report, const TReportArgs& Args, TTemplateCfg& Template,
                  QWidget* Parent = nullptr);
  // A new template: title, page header, a data band, page footer with the page numbers.
  static TReportTemplate NewTemplate();

  const TReportTemplate& Report() const { return FReport; }
  TReportCanvas* Canvas() const { return FCanvas; }
  TTool Tool() const { return FTool; }
  void SetTool(TTool Tool);
  int SelectedBand() const { return FBand; }
  int SelectedObject() const { return FObject; }
  void Select(int Band, int Object);
  void AddBand(TReportBandKind Kind);
  void DeleteSelected();
  // The selected text object to the clipboard (format "Qeld report components"), and the objects
  // of the clipboard into the selected band.
  void CopySelected();
  bool Paste();
  // Checks and writes the template; false (shown) when it is refused, not written or there is no
  // template store.
  bool Save();
  // Saves under a name the user gives, as a private template.
  bool SaveAs();
  // Reads a template of the list's group from the store and shows it in place of the designed
  // one; false (shown) without a store, for a template that is not there or does not read.
  bool Open(TTemplateAccess Access, const std::string& Name);
  // The templates of the list's group in the store (factory, common, private), one of them
  // chosen and opened.
  bool OpenChosen();
  struct TStoredTemplate {
    TTemplateAccess Access;
    std::string Name;
  };
  std::vector<TStoredTemplate> StoredTemplates() const;
  // The choice among the stored templates; tests answer instead of the list box (false cancels).
  std::function<bool(const std::vector<TStoredTemplate>& Templates, int& Index)> OnChooseTemplate;
  static constexpr const char* NoStore = "Šablony tiskových sestav nelze otevřít ani uložit: úložiště šablon není k dispozici.";
  void ShowReport();

  // The property editors of the selected object and band.
  QLineEdit* TextEdit() const { return FText; }
  QDoubleSpinBox* LeftEdit() const { return FLeft; }
  QDoubleSpinBox* TopEdit() const { return FTop; }
  QDoubleSpinBox* WidthEdit() const { return FWidth; }
  QDoubleSpinBox* HeightEdit() const { return FHeight; }
  QDoubleSpinBox* FontSizeEdit() const { return FFontSize; }
  QCheckBox* BoldBox() const { return FBold; }
  QCheckBox* ItalicBox() const { return FItalic; }
  QComboBox* AlignBox() const { return FAlign; }
  QCheckBox* FrameBox() const { return FFrame; }
  QDoubleSpinBox* BandHeightEdit() const { return FBandHeight; }
  QComboBox* BandKindBox() const { return FBandKind; }
  QPushButton* TextToolButton() const { return FTextTool; }
  // What a text may name: the data sources' fields, the variables and the functions (the caller's
  // and the report's own), each inserted into the selected object's text when chosen.
  QComboBox* InsertBox() const { return FInsert; }
  void InsertChosen(int Index);
  QPushButton* SaveButton() const { return FSave; }
  QPushButton* SaveAsButton() const { return FSaveAs; }
  QPushButton* OpenButton() const { return FOpen; }
  QPushButton* ReportButton() const { return FReportBtn; }
  // The name of a template saved for the first time; tests answer instead of the input box.
  std::function<bool(std::string& Name)> OnAskName;
  // Shows the report of what is designed (saved or not) over the designer, which stays open with
  // its work; without it "Zobrazit sestavu" ends the designer with ResultReport and the template's
  // data set to what is designed.
  std::function<void(TTemplateCfg& Designed)> OnShowReport;

protected:
  void keyPressEvent(QKeyEvent* Event) override;

private:
  friend class TReportCanvas;
  TReportText* SelectedText();
  void LoadProperties();
  void StoreProperties();
  void Changed();

  TReportTemplate FReport;
  const TReportArgs& FArgs;
  TTemplateCfg& FTemplate;
  TTool FTool = dtSelect;
  int FBand = -1, FObject = -1;
  bool FLoading = false;
  int FCounter = 0;
  TReportCanvas* FCanvas = nullptr;
  QLineEdit* FText = nullptr;
  QDoubleSpinBox *FLeft = nullptr, *FTop = nullptr, *FWidth = nullptr, *FHeight = nullptr, *FFontSize = nullptr;
  QCheckBox *FBold = nullptr, *FItalic = nullptr, *FFrame = nullptr;
  QComboBox* FAlign = nullptr;
  QDoubleSpinBox* FBandHeight = nullptr;
  QComboBox* FBandKind = nullptr;
  QComboBox* FInsert = nullptr;
  QPushButton *FTextTool = nullptr, *FSave = nullptr, *FReportBtn = nullptr, *FSaveAs = nullptr, *FOpen = nullptr;
  bool Write(TTemplateCfg Target, bool AskName);
};

}  // namespace korvi
