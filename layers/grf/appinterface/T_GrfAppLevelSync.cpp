// The registered levels marked for synchronisation are written into the active file when it
// changes: missing ones added, renamed ones renamed, and those whose section the file does not
// include removed; a file without sections first takes the sections the user ticks.
#include <limits>
#include <memory>

#include "config/Ed_InputEdit.h"

#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "ui/R_Msg.h"

namespace korvi {

bool TGrfAppInterface::Question(const std::string& Text) { return MessageQuestion(Text); }

bool TGrfAppInterface::SelectLevelSections(std::vector<bool>& Ticked) {
  if (SilentMode()) return false;
  TInputEditDlg Dlg;
  std::vector<std::unique_ptr<bool>> Boxes;
  for (const auto& S : FSections) {
    Boxes.push_back(std::make_unique<bool>(false));
    Dlg.AddCheck(S.Name, *Boxes.back(), 0);
  }
  if (!Dlg.Execute("Vyberte oddíly vrstev")) return false;
  Ticked.assign(Boxes.size(), false);
  for (std::size_t I = 0; I < Boxes.size(); ++I) Ticked[I] = *Boxes[I];
  return true;
}

bool TGrfAppInterface::CodeBookEdit(TDBAction, TCodeBookRec& Rec, const std::string&) {
  TInputEditDlg Dlg(MainForm());
  Dlg.AddInt64("Kód", 80, Rec.Code, std::numeric_limits<std::int64_t>::min(),
               std::numeric_limits<std::int64_t>::max(), 1, "", 0);
  Dlg.AddString("Název", 250, Rec.Text, 64, 0, "", 0);
  Dlg.AddCheck("Aktivní", Rec.Active, 0);
  return Dlg.Execute(Dlg.windowTitle().toStdString());
}

void TGrfAppInterface::UpdateActiveFileLevels() {
  Ref<ILayerGrfApp> Layer = FEnv ? FEnv->LayerGrf() : nullptr;
  if (!Layer || !Layer->IsActiveFile()) return;
  std::string LogText;
  if (!FEnv->SyncTableAccess(Layer->WorkDatabaseName(), Layer->WorkTableName(), true, LogText)) return;
  const TJivFullName Table =
      TJivFullName::Make(Layer->ActiveDatabaseName(), Layer->ActiveTableName(), Layer->ActivePassword());
  Ref<IMapObject> Cached = FEnv->Definition(ltGrf, Table, 128, 0, 0);
  auto* Known = dynamic_cast<INVLevels*>(Cached.get());
  if (!Known) return;

  bool Needed = !FLevels.empty() && Known->DynVersion() == 0;
  for (const auto& L : FLevels) {
    if (Needed) break;
    if (!L.LevelSync) continue;
    if (Known->SectionExists(L.Section))
      Needed = !Known->GetLevelExists(L.Number) || Known->GetLevelName(L.Number) != L.Name;
    else
      Needed = Known->GetLevelExists(L.Number);
  }
  if (!Needed || !Question("Aktualizovat vrstvy v souboru " + Layer->ActiveTableName() + "?")) return;

  Ref<IGrfFile> File;
  if (!Layer->ActiveFile(true, File) || !File) return;
  const TGrfIdt Idt = TGrfIdt::Make(128, 0, 0, 0);
  const bool Exists = File->ObjectExists(Idt);
  Ref<INVLevels> Levels;
  if (Exists) Levels = Ref<INVLevels>(dynamic_cast<INVLevels*>(File->ObjectRead(Idt).get()));
  if (!Levels) Levels = MakeRef<TObjLevels>();
  if (Levels->DynVersion() == 0) {
    std::vector<bool> Ticked(FSections.size(), false);
    if (!SelectLevelSections(Ticked)) return;
    for (std::size_t I = 0; I < FSections.size() && I < Ticked.size(); ++I)
      if (Ticked[I]) Levels->SectionAdd(FSections[I].Section);
  }
  for (const auto& L : FLevels) {
    if (!L.LevelSync) continue;
    if (Levels->SectionExists(L.Section)) {
      if (!Levels->GetLevelExists(L.Number))
        Levels->AddLevel(L.Number, L.Name);
      else if (Levels->GetLevelName(L.Number) != L.Name)
        Levels->SetLevelName(L.Number, L.Name);
    } else if (Levels->GetLevelExists(L.Number)) {
      Levels->RemoveLevel(L.Number);
    }
  }
  Ref<IArchiveMgr> Archive = FEnv->Archive();
  if (Archive) Archive->MemoryBegin("Automatická aktualizace vrstev", Table.DatabaseName);
  try {
    if (Exists)
      File->ObjectReplace(Levels, true);
    else
      File->ObjectInsert(Levels, true);
  } catch (...) {
    if (Archive) Archive->MemoryEnd();
    throw;
  }
  if (Archive) Archive->MemoryEnd();
  FEnv->UpdateDefinition(Table.DatabaseName, Table.TableName, 128, 0, 0);
  FEnv->ActiveLevelsChanged();
}

}  // namespace korvi
