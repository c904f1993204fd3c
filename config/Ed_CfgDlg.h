#pragma once
// The settings dialogs. TCfgDlg is "Nastavení uživatele": the settings of one user or of several
// users at once, as a tree of chapters built from the pages every manager registers, with the
// page of the chosen chapter beside it. It can load standard values (the row of user 0) or
// factory values into a chapter, a chapter with its sub-chapters or the whole configuration, and
// write the changed items into the standard row too. Only items marked changed are written,
// merged into each user's stored row.
//
// TUniCfgDlg is "Nastavení" for the settings of one object (an attached file): the caller's
// store in, the changed items merged back into it on OK; it never touches the table.

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/M_Cfg.h"
#include "config/T_CfgReg.h"
#include "ui/T_xForm.h"

class QCheckBox;
class QMenu;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvi {

class TCfgFrame;

// The tree of chapters and their pages, shared by both dialogs.
class TCfgTreeDlg : public TxForm {
public:
  explicit TCfgTreeDlg(QWidget* Owner);
  ~TCfgTreeDlg() override;

  struct TChapter {
    std::string SectionPath, SectionPart, DescriptionPart, Caption;
    bool HasRegistration = false;
    TCfgFrameType FrameType = cftUni;
    TOnActivateCfgFrame OnActivate;
    TCfgFrame* Page = nullptr;
  };

  QTreeWidget* Tree() const { return FTree; }
  QPushButton* OKBtn() const { return FOKBtn; }
  QPushButton* CancelBtn() const { return FCancelBtn; }
  // The chapter of a tree node, its page (made on first use) and the node of a section path.
  TChapter* ChapterOf(QTreeWidgetItem* Node) const;
  TCfgFrame* PageOf(QTreeWidgetItem* Node);
  QTreeWidgetItem* NodeOfSection(const std::string& SectionPath) const;
  // The chapters in tree order (parent before children).
  std::vector<QTreeWidgetItem*> NodesInOrder() const;

  // Sorts by the tree path, case-insensitively in the locale's order.
  static void SortRegistrations(TRegisterFrames& Reg);

protected:
  void BuildTree(const TRegisterFrames& Reg);
  void ShowChapter(QTreeWidgetItem* Node);
  // The shown page reaches across the room beside the tree (its heading with it), never narrower
  // than its items need.
  void FitPage(TCfgFrame* Page);
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // Validates and saves every page into Changes; false (the page shown, its control focused and
  // its message shown) at the first page that refuses its input.
  bool CollectChanges(const Ref<IMapCfgStore>& Changes);
  virtual Ref<IMapCfgStore> PageSource() = 0;
  virtual QWidget* PageHost() = 0;
  void RestoreTreeState();
  void SaveTreeState();

  QTreeWidget* FTree = nullptr;
  QPushButton* FOKBtn = nullptr;
  QPushButton* FCancelBtn = nullptr;
  std::vector<std::unique_ptr<TChapter>> FChapters;
  // Widens the tree to its open chapters' names.
  std::function<void()> FFitTree;
};

class TCfgDlg : public TCfgTreeDlg {
public:
  TCfgDlg(QWidget* Owner, Ref<IMapCfgMgr> Mgr, Ref<IMapCfgFile> CfgFile);
  ~TCfgDlg() override;

  // Runs the dialog for the users (the table opened by the manager's opener); true after OK.
  static bool Execute(const Ref<IMapCfgMgr>& Mgr, const std::vector<std::uint32_t>& Users,
                      const std::string& StartFrame);

  // What FormShow does: settings in effect saved, the values shown built, the tree built.
  void Prepare(const std::vector<std::uint32_t>& Users, const std::string& StartFrame);
  // The commands; Scope 0 the focused chapter, 1 with its sub-chapters, 2 everything.
  void SelectMnuClick(int Scope);
  void LoadDefaultMnuClick(int Scope);
  void ClearMnuClick(int Scope);
  void OKBtnClick();

  Ref<IMapCfgStore> SumCfg() const { return FSumCfg; }
  QPushButton* LoadDefaultBtn() const { return FLoadDefaultBtn; }
  QPushButton* LoadDefaultEnh() const { return FLoadDefaultEnh; }
  QCheckBox* SaveDefaultChk() const { return FSaveDefaultChk; }
  QMenu* TreePopup() const { return FTreePopup; }

protected:
  Ref<IMapCfgStore> PageSource() override { return FSumCfg; }
  QWidget* PageHost() override;
  void done(int Result) override;

private:
  std::vector<QTreeWidgetItem*> Scope(int Tag);
  Ref<IMapCfgStore> ReadRow(std::uint32_t UserID, bool& Unreadable);

  Ref<IMapCfgMgr> FMgr;
  Ref<IMapCfgFile> FCfgFile;
  std::vector<std::uint32_t> FUsers;
  std::string FStartFrame;
  Ref<IMapCfgStore> FSumCfg;
  QScrollArea* FScrollBox = nullptr;
  QPushButton* FLoadDefaultBtn = nullptr;
  QPushButton* FLoadDefaultEnh = nullptr;
  QCheckBox* FSaveDefaultChk = nullptr;
  QMenu* FStandardPopup = nullptr;
  QMenu* FTreePopup = nullptr;
  bool FFinished = false;
};

class TUniCfgDlg : public TCfgTreeDlg {
public:
  TUniCfgDlg(QWidget* Owner, TRegisterFrames Registration, Ref<IMapCfgStore> Cfg);
  // Runs the dialog over the caller's store; true after OK (the changes are then in Cfg).
  static bool Execute(const std::string& ProjectName, const TRegisterFrames& Registration,
                      const Ref<IMapCfgStore>& Cfg);
  void Prepare();
  void OKBtnClick();

protected:
  Ref<IMapCfgStore> PageSource() override { return FCfg; }
  QWidget* PageHost() override { return FMainPnl; }
  void done(int Result) override;

private:
  TRegisterFrames FReg;
  Ref<IMapCfgStore> FCfg;
  QWidget* FMainPnl = nullptr;
};

}  // namespace korvi
