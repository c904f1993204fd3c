#pragma once
// TTemplateDlg: the base dialog of every tool whose setting can be saved as a template. It owns
// the template side (which template is edited, the "Šablona" menu with new, open, load from,
// save, save as, delete, import and export, the question about unsaved changes and the rights
// checks); a subclass owns the editor and converts between it and the template's data text.

#include <string>

#include "dbaccess/tables/R_TemplateData.h"
#include "dbaccess/tables/S_Template.h"
#include "ui/T_xForm.h"

class QMenu;
class QMenuBar;
class QAction;
class QPushButton;
class QVBoxLayout;

namespace korvi {

class TTemplateDlg : public TxForm {
  Q_OBJECT
public:
  explicit TTemplateDlg(QWidget* Owner = nullptr);
  ~TTemplateDlg() override;

  // Runs a dialog of class T (owned by the main form) on Template: true when confirmed, Template
  // then holding the access, name and data.
  template <class T>
  static bool Execute(TTemplateMode Mode, const std::string& Group, TTemplateCfg& Template) {
    T dlg(MainForm());
    return dlg.ExecuteTemplate(Mode, Group, Template);
  }
  bool ExecuteTemplate(TTemplateMode Mode, const std::string& Group, TTemplateCfg& Template);
  bool ExecuteTemplateStrings(TTemplateMode Mode, const std::string& Group, TTemplateAccess& Access,
                              std::string& Name, std::string& Data);
  // The chosen template of a tool in its configuration section.
  static TTemplateCfg LoadCfg(IMapCfgStorage& Cfg, const std::string& Section, TTemplateMode Mode,
                              const std::string& Group) {
    return TemplateLoadCfg(Cfg, Section, Mode, Group);
  }
  static void SaveCfg(IMapCfgStorage& Cfg, const std::string& Section, const TTemplateCfg& Template) {
    TemplateSaveCfg(Cfg, Section, Template);
  }

  // The editor: the data text put in (empty resets to a new setting) and taken out.
  virtual void SetTemplateData(const std::string& Data) = 0;
  virtual std::string GetTemplateData() = 0;
  // The editor's data differ from the data as last loaded, opened or saved (letter case aside).
  virtual bool IsModified();
  virtual void SetModified(bool Value) {}
  virtual void UpdateCaption();
  // Visibility and enabling of the template menu; run after every change of the edited template.
  virtual void LoadTemplates();

  // The menu's commands.
  void NewTemplateMnuClick();
  void OpenClick(TTemplateAccess Access, const std::string& Name);
  void LoadClick(TTemplateAccess Access, const std::string& Name);
  void SaveTemplateMnuClick();
  void SaveTemplateAsCommonMnuClick();
  void SaveTemplateAsPrivateMnuClick();
  void DeleteClick(TTemplateAccess Access, const std::string& Name);
  void ImportBtnClick();
  void ExportBtnClick();
  void ExitMnuClick();
  virtual void OkBtnClick();
  // Saves the editor as (Access, Name); an empty name asks for one. False when refused or failed.
  bool SaveTemplate(TTemplateAccess Access, const std::string& Name);
  // Before an action that drops the editor's content: false stops the action.
  bool AskSaveChanges();

  TTemplateMode TemplateMode() const { return FTemplateMode; }
  const std::string& TemplateGroup() const { return FTemplateGroup; }
  TTemplateAccess TemplateAccess() const { return FTemplateAccess; }
  const std::string& TemplateName() const { return FTemplateName; }
  const std::string& TemplateData() const { return FTemplateData; }
  const std::string& OldData() const { return FOldData; }

  QMenuBar* MainMnu() const { return FMainMnu; }
  QMenu* TemplateMnu() const { return FTemplateMnu; }
  QMenu* OpenTemplateMnu() const { return FOpenTemplateMnu; }
  QMenu* LoadTemplateFromMnu() const { return FLoadTemplateFromMnu; }
  QMenu* SaveTemplateAsMnu() const { return FSaveTemplateAsMnu; }
  QMenu* DeleteTemplateMnu() const { return FDeleteTemplateMnu; }
  QAction* NewTemplateAct() const { return FNewTemplateAct; }
  QAction* OpenTemplateAct() const { return FOpenTemplateAct; }
  QAction* LoadTemplateFromAct() const { return FLoadTemplateFromAct; }
  QAction* SaveTemplateAct() const { return FSaveTemplateAct; }
  QAction* SaveTemplateAsAct() const { return FSaveTemplateAsAct; }
  QAction* SaveTemplateAsCommonAct() const { return FSaveTemplateAsCommonAct; }
  QAction* SaveTemplateAsPrivateAct() const { return FSaveTemplateAsPrivateAct; }
  QAction* DeleteTemplateAct() const { return FDeleteTemplateAct; }
  QAction* ImportTemplateAct() const { return FImportTemplateAct; }
  QAction* ExportTemplateAct() const { return FExportTemplateAct; }
  QPushButton* OKBtn() const { return FOKBtn; }
  QPushButton* CancelBtn() const { return FCancelBtn; }

  // Fills the three submenus as their popups do.
  void OpenTemplateMnuPopup();
  void LoadTemplateFromMnuPopup();
  void DeleteTemplateMnuPopup();

protected:
  // The editor's place between the menu bar and the buttons.
  QVBoxLayout* ClientLayout() const { return FClient; }
  // The show of the dialog: the template side first; subclasses add their own.
  virtual void FormShow();
  // The name of a new template (with the default mark for a common one); false when cancelled.
  virtual bool AskTemplateName(TTemplateAccess Access, std::string& Name, bool& Default);
  // The file of an import and of an export; false when cancelled.
  virtual bool AskImportFile(const std::string& Filter, std::string& FileName);
  virtual bool AskExportFile(const std::string& Filter, std::string& FileName);

  void showEvent(QShowEvent* Event) override;
  void reject() override;

  Ref<ITemplateMgr> Store() const;
  // Common templates may be written now (the client's synchronisation of table "Template").
  bool CanWriteCommon() const;

  TTemplateMode FTemplateMode = tmFilter;
  std::string FTemplateGroup;
  TTemplateAccess FTemplateAccess = tacPrivate;
  std::string FTemplateName;
  std::string FTemplateData;
  std::string FOldData;

private:
  void FillTemplateMenu(QMenu* Menu, const std::vector<TTemplateAccess>& Levels, bool CheckRights,
                        void (TTemplateDlg::*Click)(TTemplateAccess, const std::string&));
  bool FShown = false;
  QMenuBar* FMainMnu = nullptr;
  QMenu* FTemplateMnu = nullptr;
  QMenu* FOpenTemplateMnu = nullptr;
  QMenu* FLoadTemplateFromMnu = nullptr;
  QMenu* FSaveTemplateAsMnu = nullptr;
  QMenu* FDeleteTemplateMnu = nullptr;
  QAction* FNewTemplateAct = nullptr;
  QAction* FOpenTemplateAct = nullptr;
  QAction* FLoadTemplateFromAct = nullptr;
  QAction* FSaveTemplateAct = nullptr;
  QAction* FSaveTemplateAsAct = nullptr;
  QAction* FSaveTemplateAsCommonAct = nullptr;
  QAction* FSaveTemplateAsPrivateAct = nullptr;
  QAction* FDeleteTemplateAct = nullptr;
  QAction* FImportTemplateAct = nullptr;
  QAction* FExportTemplateAct = nullptr;
  QAction* FExitAct = nullptr;
  QPushButton* FOKBtn = nullptr;
  QPushButton* FCancelBtn = nullptr;
  QVBoxLayout* FClient = nullptr;
};

}  // namespace korvi
