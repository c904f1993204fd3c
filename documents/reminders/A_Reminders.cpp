#include "documents/reminders/A_Reminders.h"

#include "dbaccess/tables/I_TableMgrs.h"
#include "documents/reminders/D_Reminder.h"
#include "documents/reminders/F_ReminderBrw.h"
#include "documents/reminders/S_Reminders.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "ui/R_Msg.h"

namespace korvi {

std::function<void(const TGrfIdt& Idt, bool Editable)>& TReminderActions::ObjectList() {
  static std::function<void(const TGrfIdt&, bool)> list = [](const TGrfIdt& Idt, bool Editable) {
    TReminderBrw::Execute(Idt, Editable);
  };
  return list;
}

void TReminderActions::ActionExecute(TDBAction Action) {
  Ref<IAsc> asc = TablesASC();
  if (!asc || !asc->GetEnabledModule(AppModuleReminders)) return;
  if (Action == dbaShowREM) ShowReminderExecute();
  if (Action == dbaEditREM) EditReminderExecute();
}

namespace {

void ObjectReminders(TDBAction Action, bool Edit) {
  Ref<ILayerGrfApp> layer = QueryInterface<ILayerGrfApp>(ObjLayerGrf());
  Ref<IGrfAppInterfaceEx> app = layer ? QueryInterface<IGrfAppInterfaceEx>(layer->App()) : nullptr;
  std::string why;
  if (app && !app->AcceptAction(Action, why)) {
    MessageWarning(why);
    return;
  }
  if (!HasReminderRight(RightRemView)) {
    MessageWarning("Nemáte právo prohlížet historii připomínek");
    return;
  }
  const TGrfIdt idt = layer ? layer->WorkFirstIdt() : TGrfIdt{};
  if (TReminderActions::ObjectList()) TReminderActions::ObjectList()(idt, Edit && HasReminderRight(RightRemEdit));
}

}  // namespace

void TReminderActions::ShowReminderExecute() { ObjectReminders(dbaShowREM, false); }
void TReminderActions::EditReminderExecute() { ObjectReminders(dbaEditREM, true); }

}  // namespace korvi
