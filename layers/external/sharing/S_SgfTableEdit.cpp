#include "layers/external/sharing/S_SgfTableEdit.h"

#include <algorithm>

#include "appserver/client/M_Asc.h"
#include "base/R_Log.h"
#include "dbaccess/R_JIV.h"
#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"
#include "shell/startup/MapInterface.h"

namespace korvi {

namespace {

constexpr std::uint8_t SgfTableMessageKind = 7;

}  // namespace

std::function<void(std::uint8_t)>& SgfMessagePoster() {
  static std::function<void(std::uint8_t)> poster;
  return poster;
}

std::function<void()>& SgfTableWrittenHook() {
  static std::function<void()> hook;
  return hook;
}

bool SgfNameAcceptable(const std::string& Name) {
  return !Name.empty() && static_cast<int>(Utf8ToCp1250(Name).size()) <= SgfNameMaxLength;
}

TSgfTableEdit::~TSgfTableEdit() { Close(); }

TSgfTableEdit::TOpenResult TSgfTableEdit::Open(const std::string& DatabaseName, std::string& Error) {
  Close();
  TJivError e;
  FTable = TSfgInfoFile::Open(DatabaseName, false, e);
  if (!FTable) {
    Error = JivErrorText(e);
    return orOpenError;
  }
  if (!FTable->LockTable()) {
    FTable->Close();
    FTable = nullptr;
    Error = "Tabulku sdílených souborů právě edituje jiný uživatel!";
    return orLocked;
  }
  FLocked = true;
  TSgfInfoArray rows;
  if (!FTable->ReadAll(rows)) {
    Error = FTable->FetchLastErrorStr();
    Close();
    return orOpenError;
  }
  for (const TSgfInfo& r : rows) {
    Ref<TMapCfgStorage> cfg = MakeRef<TMapCfgStorage>();
    try {
      if (!r.Cfg.empty()) cfg->LoadFromBytes(r.Cfg);
    } catch (const std::exception& ex) {
      WriteLog(mtErr, "Definice sdílení " + r.SharingName + " je poškozena: " + ex.what());
      cfg->Clear();
    }
    FRows.push_back({r.SharingName, r.Use, cfg});
  }
  Sort();
  return orOk;
}

void TSgfTableEdit::Close() {
  if (FTable) {
    if (FLocked) FTable->UnlockTable();
    FTable->Close();
  }
  FLocked = false;
  FTable = nullptr;
  FRows.clear();
}

int TSgfTableEdit::Find(const std::string& Name) const {
  for (std::size_t i = 0; i < FRows.size(); ++i)
    if (AnsiSameText(FRows[i].Name, Name)) return static_cast<int>(i);
  return -1;
}

void TSgfTableEdit::Sort() {
  std::stable_sort(FRows.begin(), FRows.end(),
                   [](const TSgfTableRow& A, const TSgfTableRow& B) { return AnsiCompareText(A.Name, B.Name) < 0; });
}

int TSgfTableEdit::TakeImport(const std::string& Name, const TSgfImport& Import,
                              const std::function<bool()>& ConfirmReplace) {
  if (!SgfNameAcceptable(Name)) return -1;
  Ref<TMapCfgStorage> cfg = MakeRef<TMapCfgStorage>();
  cfg->SetStoredLines(Import.DefinitionLines);
  int at = Find(Name);
  if (at >= 0) {
    if (!ConfirmReplace || !ConfirmReplace()) return -1;
    FRows[static_cast<std::size_t>(at)].Name = Name;
    FRows[static_cast<std::size_t>(at)].Cfg = cfg;
    return at;
  }
  FRows.push_back({Name, true, cfg});
  return static_cast<int>(FRows.size()) - 1;
}

bool TSgfTableEdit::Confirm() {
  if (!FTable || !FLocked) return false;
  TSgfInfoArray rows;
  for (const TSgfTableRow& r : FRows) rows.push_back({r.Name, r.Use, r.Cfg ? SgfInfoCfgOf(*r.Cfg) : std::string()});
  if (!FTable->RewriteAll(rows)) return false;
  if (SgfMessagePoster()) {
    SgfMessagePoster()(SgfTableMessageKind);
  } else if (TAsc* asc = MapAsc()) {
    asc->PostMessage(0, SgfTableMessageKind, "");
  }
  if (SgfTableWrittenHook()) SgfTableWrittenHook()();
  return true;
}

}  // namespace korvi
