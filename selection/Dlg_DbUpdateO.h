#pragma once
// TDbUpdateDlgO: the bulk update of the internal-database records of the active file
// ("Nastavení databázových položek" of the file's tools). It works on the records of the selected
// objects when the selection is not empty, otherwise on every record of each level's database.
// The records may be read first, on the user's yes, for the editors' starting values and the
// marks of fields whose values differ. Each record is written only when the application accepts
// its object and its change and nobody else holds the object's lock; the record and the object
// go together in one transaction, and the whole update is one step of the change archive.

#include "selection/Dlg_DbUpdate.h"

namespace korvi {

class TDbUpdateDlgO : public TDbUpdateForm {
  Q_OBJECT
public:
  TDbUpdateDlgO(QWidget* Owner, TDbUpdateSite Site, const Ref<IGrfFile>& File);

  // True when the user started the update and every record of the changed levels was written.
  static bool Execute(const TDbUpdateSite& Site);

  // The selection when it holds objects of the file, else none (the whole file).
  const Ref<ISelectFile>& Selection() const { return FSelection; }
  // The nodes of the selection's levels, or of the file's levels without a selection.
  void CreateLevelNodes();
  // Reads the records into the nodes (their first values and difference marks).
  void LoadNodes();
  void SaveNodes() override;

  void AfterShow() override;
  bool ModalResultOk(int ModalResult) override;

private:
  // The identities of the node's records: the selected objects' or all of them.
  std::vector<TGrfIdt> NodeRecords(TDbUpdateNode& Node, const std::string& Caption, TReadResult& Reading);
  void WriteRecord(TDbUpdateNode& Node, const TGrfIdt& Idt);

  Ref<ISelectFile> FSelection;
};

}  // namespace korvi
