#pragma once
// The system administration dialog: one page per administration frame whose maker registered
// itself when the program started, in registration order. A frame that cannot work drops its
// page; a frame that reports changes when the administrator leaves it makes every other frame
// read its data again when next shown.

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/I_MapCfg.h"
#include "ui/T_xForm.h"

namespace korvi {

// What the dialog needs of every page's frame.
class IAdminFrame {
public:
  virtual ~IAdminFrame() = default;
  virtual QWidget* Widget() = 0;
  // False: the frame cannot work and its page is dropped.
  virtual bool Activate() = 0;
  virtual std::string Caption() const = 0;
  virtual std::string StatusText() const = 0;
  virtual bool Changed() const = 0;
  virtual void SetChanged(bool aValue) = 0;
  // Set: the frame reads its data again when it is next shown.
  virtual void SetUpdating(bool aValue) = 0;
  virtual bool Updating() const = 0;
  virtual void Update() = 0;
};

// A page frame of ours as the dialog sees it: it answers Activate, Caption, StatusText and Update
// and keeps the flags Changed and Updating.
template <class TFrame>
class TAdminFrameOf : public IAdminFrame {
public:
  explicit TAdminFrameOf(TFrame* aFrame) : FFrame(aFrame) {}
  TFrame* Frame() const { return FFrame; }
  QWidget* Widget() override { return FFrame; }
  bool Activate() override { return FFrame->Activate(); }
  std::string Caption() const override { return FFrame->Caption(); }
  std::string StatusText() const override { return FFrame->StatusText(); }
  bool Changed() const override { return FFrame->Changed; }
  void SetChanged(bool aValue) override { FFrame->Changed = aValue; }
  void SetUpdating(bool aValue) override { FFrame->Updating = aValue; }
  bool Updating() const override { return FFrame->Updating; }
  void Update() override { FFrame->Update(); }

private:
  TFrame* FFrame;
};

using TAdminFrameMaker = std::function<std::unique_ptr<IAdminFrame>(QWidget* aPage)>;
void RegisterAdminFrame(TAdminFrameMaker aMaker);
int GetAdminFrameCount();
// Empties the registry (the program's end, and tests).
void ClearAdminFrames();

class TfrmSysAdmin : public TxForm {
public:
  explicit TfrmSysAdmin(QWidget* aOwner = nullptr);
  ~TfrmSysAdmin() override;
  // Creates the pages of the registered frames (see the class comment).
  void BuildPages();
  int FrameCount() const { return static_cast<int>(AdminFrames.size()); }
  IAdminFrame* Frame(int aIndex) const { return AdminFrames[static_cast<std::size_t>(aIndex)].get(); }
  // Whether any frame reported changes (the managers then read their settings again).
  bool AnyChanged() const;
  void UpdateStatusBar();
  // The page last shown ("ActivePageIndex" in the dialog's section); an index past the pages
  // changes nothing.
  void RestorePlacement(IMapCfgStorage* aCfg);
  void SavePlacement(IMapCfgStorage* aCfg);
  // Builds, shows modally and closes the dialog; a failure is told in a box. True when a page
  // reported changes (the managers should then read their settings again).
  static bool Execute();

  QTabWidget* tbcAdminFrames;
  QStatusBar* stbSysAdmin;
  QLabel* stbPanel;
  QPushButton* sbtClose;
  QTimer* tmrUpdateStausBar;
  bool FChanged = false;

private:
  void PageChanging(int aNewIndex);
  // The dialog's size for its largest page.
  void FitPages();
  std::vector<std::unique_ptr<IAdminFrame>> AdminFrames;
  int FCurrent = -1;
  bool FBuilding = false;
};

}  // namespace korvi
