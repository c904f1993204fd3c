#include "ui/R_MapMsg.h"

#include "base/R_Log.h"
#include "ui/I_MapInterface.h"
#include "ui/R_Cursor.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

const char* const Section = "MapMessages";

// The default cursor for the length of a call.
struct TDefaultCursor {
  TCursor Old = ScreenCursor();
  TDefaultCursor() { SetScreenCursorValue(crDefault); }
  ~TDefaultCursor() { SetScreenCursorValue(Old); }
};

// The index of Key among the silenced messages, -1 when it is not silenced.
int FindKey(const Ref<IMapCfgStorage>& cfg, const std::string& Key) {
  if (!cfg) return -1;
  const int count = cfg->ReadInteger(Section, "Count", 0);
  for (int n = 0; n < count; ++n)
    if (cfg->ReadString(Section, "MSG" + std::to_string(n), "") == Key) return n;
  return -1;
}

// Adds Key to the silenced messages; its index.
int AddKey(const Ref<IMapCfgStorage>& cfg, const std::string& Key) {
  const int count = cfg->ReadInteger(Section, "Count", 0);
  cfg->WriteInteger(Section, "Count", count + 1);
  cfg->WriteString(Section, "MSG" + std::to_string(count), Key);
  return count;
}

void MapMessage(TAniDialogType Typ, const char* CaptionSuffix, TMsgType Level, const std::string& Key,
                const std::string& Text) {
  {
    TDefaultCursor cursor;
    Ref<IMapCfgStorage> cfg = MapCfgDyn();
    if (FindKey(cfg, Key) < 0 && !SilentMode()) {
      bool checked = false;
      ShowAniDialog(Typ, maLeft, ApplicationTitle() + CaptionSuffix, Text, 0, true, false, checked);
      if (checked && cfg) AddKey(cfg, Key);
    }
  }
  WriteLog(Level, Text);
}

}  // namespace

void MapMsgWarning(const std::string& Key, const std::string& Text) {
  MapMessage(dtWRN, " - varování", mtWrn, Key, Text);
}

void MapMsgNotice(const std::string& Key, const std::string& Text) {
  MapMessage(dtATT, " - upozornění", mtInf, Key, Text);
}

void MapMsgNotification(const std::string& Key, const std::string& Text) {
  MapMessage(dtINF, " - oznámení", mtInf, Key, Text);
}

bool MapMsgConfirm(const std::string& Key, const std::string& Text, bool DisableNoWhenChecked) {
  TDefaultCursor cursor;
  Ref<IMapCfgStorage> cfg = MapCfgDyn();
  const int n = FindKey(cfg, Key);
  if (n >= 0) return cfg->ReadBool(Section, "MSG" + std::to_string(n) + "-value", true);
  if (SilentMode()) {
    WriteLog(mtErr, "Použití dotazu v tichém režimu. Dotaz:\"" + Text + "\"");
    return false;
  }
  bool checked = false;
  const bool answer =
      ShowAniDialog(dtQST, maLeft, ApplicationTitle() + " - potvrzení", Text, 0, true, DisableNoWhenChecked, checked);
  // The box counts as ticked only with "Ano": a "Ne" silences nothing.
  if (checked && cfg) {
    const int index = AddKey(cfg, Key);
    cfg->WriteBool(Section, "MSG" + std::to_string(index) + "-value", answer);
  }
  return answer;
}

void MapMsgClear() {
  if (Ref<IMapCfgStorage> cfg = MapCfgDyn()) cfg->WriteInteger(Section, "Count", 0);
}

}  // namespace korvi
