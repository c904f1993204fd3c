#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "engine/base/nxllComponent.h"
#include "engine/base/nxllConvertException.h"
#include "engine/base/nxllStateComponent.h"

using namespace korvi;

namespace {

class TTestComponent : public TnxComponent {
  KORVI_NX_CLASS(TTestComponent, TnxComponent)
public:
  using TnxComponent::TnxComponent;
  std::vector<std::pair<TnxNotifyOp, TnxComponent*>> Received;
  void nxcNotify(TnxComponent* aSender, TnxNotifyOp aOp, void* aData) override {
    TnxComponent::nxcNotify(aSender, aOp, aData);
    if (aOp == 42) Received.emplace_back(aOp, aSender);
  }
  void GetStatsCaptions(std::vector<std::string>& l) override { l.insert(l.end(), {"Reads", "Writes"}); }
  void GetStatsValues(std::vector<std::string>& l) override { l.insert(l.end(), {nxFormatCountText(1500), "7"}); }
};

class TOtherComponent : public TTestComponent {
  KORVI_NX_CLASS(TOtherComponent, TTestComponent)
public:
  using TTestComponent::TTestComponent;
};

// A log that keeps what it is given.
class TMemoryLog : public TnxBaseLog {
  KORVI_NX_CLASS(TMemoryLog, TnxBaseLog)
public:
  using TnxBaseLog::TnxBaseLog;
  struct Line {
    std::string Text;
    std::uint32_t Number;
    TnxLogPriority Priority;
  };
  std::vector<Line> Lines;
  void WriteBlock(const std::string& S, const void*, std::int32_t, std::uint32_t n, TnxLogPriority p,
                  const std::string&, TDateTime, std::int32_t) override {
    Lines.push_back({S, n, p});
  }
  void WriteString(const std::string& m, std::uint32_t n, TnxLogPriority p, const std::string&, TDateTime,
                   std::int32_t) override {
    Lines.push_back({m, n, p});
  }
  void WriteStrings(const std::vector<std::string>& m, std::uint32_t n, TnxLogPriority p, const std::string&,
                    TDateTime, std::int32_t) override {
    for (auto& s : m) Lines.push_back({s, n, p});
  }
};

// A state component recording its hooks.
class TEngine : public TnxStateComponent {
  KORVI_NX_CLASS(TEngine, TnxStateComponent)
public:
  using TnxStateComponent::TnxStateComponent;
  ~TEngine() override { Close(); }
  std::vector<std::string> Calls;
  bool FailStart = false;
  TnxComponent* DependsOnThis = nullptr;
  void scInitialize() override { Calls.push_back("init"); }
  void scDeactivate() override { Calls.push_back("deact"); }
  void scStart() override {
    Calls.push_back("start");
    if (FailStart) throw EnxBaseException(9217, "disk gone");
  }
  void scStop() override { Calls.push_back("stop"); }
  bool scDependsOn(TnxComponent* c) override { return c == DependsOnThis; }
  bool scHasUptimeStat() override { return true; }
  bool scHasLastStartErrorStat() override { return true; }
};

// A dependent that refuses every change announced to it.
class TRefuser : public TnxComponent {
  KORVI_NX_CLASS(TRefuser, TnxComponent)
public:
  using TnxComponent::TnxComponent;
  void nxcNotify(TnxComponent* s, TnxNotifyOp op, void* d) override {
    TnxComponent::nxcNotify(s, op, d);
    if (op == nxnStateChanging) throw EnxAbortStateChange();
  }
};

std::vector<std::string> Names(TnxIterationList& l) {
  std::vector<std::string> r;
  for (int i = 0; i < l.Count(); ++i) r.push_back(l.Items(i)->Name());
  return r;
}

}  // namespace

TEST(Components, LinksAndDestruction) {
  TTestComponent a, b;
  a.SetName("A");
  a.nxcLinkMutually(&a);
  a.nxcLinkMutually(nullptr);
  EXPECT_EQ(a.DependentCount(), 0);
  {
    TTestComponent c;
    a.nxcLinkMutually(&c);
    b.nxcLinkMutually(&c);
    EXPECT_TRUE(a.IsDependent(&c));
    EXPECT_TRUE(c.IsDependent(&a));
  }
  // The dying component unlinked itself from everyone.
  EXPECT_EQ(a.DependentCount(), 0);
  EXPECT_EQ(b.DependentCount(), 0);
}

TEST(Components, IterationVisitsEachOnceAndHonoursIgnoredClasses) {
  TTestComponent a, b, c;
  TOtherComponent o;
  TTestComponent behindOther;
  a.SetName("a");
  b.SetName("B");
  c.SetName("c");
  o.SetName("o");
  behindOther.SetName("x");
  a.nxcLinkMutually(&b);
  b.nxcLinkMutually(&c);
  c.nxcLinkMutually(&a);  // a cycle
  c.nxcLinkMutually(&o);
  o.nxcLinkMutually(&behindOther);
  auto all = a.IterateDependents();
  EXPECT_EQ(Names(*all), (std::vector<std::string>{"a", "B", "c", "o", "x"}));
  auto some = a.IterateDependentsEx({"tothercomponent"});
  EXPECT_EQ(Names(*some), (std::vector<std::string>{"a", "B", "c"}));
  // Components sharing a display name are all listed.
  TTestComponent u1, u2;
  u1.nxcLinkMutually(&u2);
  EXPECT_EQ(u1.IterateDependents()->Count(), 2);
}

TEST(Components, BroadcastReachesEachOnceAfterForwarding) {
  TTestComponent a, b, c;
  a.nxcLinkMutually(&b);
  b.nxcLinkMutually(&c);
  c.nxcLinkMutually(&a);
  a.nxcBroadcast(42, nullptr, {});
  for (auto* x : {&a, &b, &c}) {
    ASSERT_EQ(x->Received.size(), 1u);
    EXPECT_EQ(x->Received[0].second, &a);
  }
}

TEST(Components, DisplayNameAndStoredRule) {
  TTestComponent c;
  EXPECT_EQ(c.DisplayName(), "TTestComponent");
  c.SetName("Main");
  EXPECT_EQ(c.DisplayName(), "Main");
  c.SetDisplayName("MAIN");
  EXPECT_FALSE(c.DisplayNameStored());
  c.SetDisplayName("ttestcomponent");
  EXPECT_FALSE(c.DisplayNameStored());
  c.SetDisplayName("Server");
  EXPECT_TRUE(c.DisplayNameStored());
  EXPECT_EQ(c.Version().substr(0, 7), "4.5015 ");
}

TEST(Components, ExceptionMessages) {
  TTestComponent c;
  EnxComponentException unnamed(&c, 9729);
  EXPECT_STREQ(unnamed.what(), "Talvoka: <unnamed TTestComponent instance>: Key violation. [$2601/9729]");
  c.SetName("Srv");
  EnxComponentException msg(&c, "went %s", {"away"});
  EXPECT_STREQ(msg.what(), "Talvoka: Srv: went away [no error code]");
  EnxComponentException none(static_cast<const TnxComponent*>(nullptr), 9729, std::string("x"));
  EXPECT_STREQ(none.what(), "Talvoka: <nil pointer>: x [$2601/9729]");
  EnxBaseException::nxSetMessage(10024, "Orders missing");
  EnxComponentException picked(&c, 10024);
  EXPECT_STREQ(picked.what(), "Talvoka: Srv: Orders missing [$2728/10024]");
  EXPECT_NO_THROW(c.nxcCheck(0));
  EXPECT_THROW(c.nxcCheck(1), EnxComponentException);
}

TEST(Components, StatisticsInfoAndIdentifiers) {
  TTestComponent c;
  c.SetName("Stats");
  auto data = nxCreateExceptionDataContainer("ExceptionData", nullptr, {});
  c.WriteComponentInfo(*data, false);
  auto stats = data->Items(data->Count() - 1)->AsContainer();
  ASSERT_EQ(stats->Count(), 2);
  EXPECT_EQ(stats->Items(0)->Name(), "Reads");
  EXPECT_EQ(stats->Items(0)->AsString(), "1 500");
  // "SelfPtr" is the component's identifier, never its address.
  EXPECT_EQ(data->Items(0)->Name(), "SelfPtr");
  std::uint32_t id = c.GetComponentID();
  EXPECT_EQ(static_cast<std::uint32_t>(data->Items(0)->AsInteger()), id);
  EXPECT_EQ(TnxComponent::LookupByComponentID(id), &c);
  EXPECT_THROW(TnxComponent::LookupByComponentID(0xFFFFFFF0u), EConvertError);
  Ref<InxComponentInfo31000> info = c.nxcGetComponentInfo();
  EXPECT_EQ(info->GetStatsCaptions(), (TnxStringArray{"Reads", "Writes"}));
  EXPECT_EQ(info->GetStatsValues(), (TnxStringArray{"1 500", "7"}));
  EXPECT_EQ(info->GetClassName(), "TTestComponent");
  Ref<IInterface> out;
  EXPECT_EQ(c.nxcCreateInstance(nullptr, nxComponentInfoClassID, nullptr, out), nxS_OK);
  EXPECT_EQ(c.nxcCreateInstance(nullptr, TGUID{}, nullptr, out), nxE_NOTIMPL);
  EXPECT_FALSE(out);
}

TEST(Components, InfoOutlivesComponentSafely) {
  Ref<InxComponentInfo31000> info;
  std::uint32_t id;
  {
    TTestComponent c;
    c.SetName("Gone");
    info = c.nxcGetComponentInfo();
    id = c.GetComponentID();
    EXPECT_EQ(info->GetName(), "Gone");
  }
  EXPECT_EQ(info->GetName(), "");
  EXPECT_THROW(TnxComponent::LookupByComponentID(id), EConvertError);
}

TEST(Components, SettingsStreamsOfLists) {
  TEngine a, b;
  a.SetName("A");
  b.SetName("B");
  a.nxcLinkMutually(&b);
  a.SetEventLogEnabled(true);
  TnxMemoryStream s(-1);
  {
    auto list = a.IterateDependents();
    TnxWriter w(s);
    list->SaveSettingsToStream(w);
  }
  a.SetEventLogEnabled(false);
  s.SetPosition(0);
  {
    TEngine onlyA;
    onlyA.SetName("a");  // names compare without regard to case; B is gone and skipped
    TnxIterationList l;
    l.Add(&onlyA);
    TnxReader r(s);
    l.LoadSetttingsFromStream(r);
    EXPECT_TRUE(onlyA.EventLogEnabled());
  }
  TnxMemoryStream bad(-1);
  {
    TnxWriter w(bad);
    w.WriteInteger(3);
  }
  bad.SetPosition(0);
  TnxIterationList l;
  TnxReader r(bad);
  try {
    l.LoadSetttingsFromStream(r);
    FAIL();
  } catch (const EnxComponentException& e) {
    EXPECT_EQ(e.ErrorCode(), 15498u);
  }
}

TEST(Components, SettingLabelsAndAssign) {
  TnxSetting s;
  s.SetName("EventLogEnabled");
  EXPECT_EQ(s._Label(), "Event Log Enabled");
  s.SetMin(TVariant(1));
  s.SetHint("h");
  TnxSetting t;
  t.Assign(s);
  EXPECT_EQ(t.Hint(), "h");
  EXPECT_EQ(t._Label(), "Event Log Enabled");
  EXPECT_TRUE(t.Min().IsEmpty());  // Min and Max are not copied
}

TEST(Components, RegisteredComponentClasses) {
  TnxRegisterableComponent::RegisterComponentClass<TEngine>();
  TnxRegisterableComponent::RegisterComponentClass<TMemoryLog>();
  try {
    TnxRegisterableComponent::RegisterComponentClass<TEngine>();
    FAIL();
  } catch (const EnxStateComponentException& e) {
    EXPECT_STREQ(e.what(), "Talvoka: <nil pointer>: The class \"TEngine\" is already registered [no error code]");
  }
  EXPECT_EQ(TnxRegisterableComponent::FindRegisteredClass("tengine"), &TEngine::StaticClass());
  std::vector<std::pair<std::string, const TnxClass*>> list;
  TnxRegisterableComponent::GetRegisteredClasses(list, TnxStateComponent::StaticClass());
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].first, "TEngine");
  TnxRegisterableComponent::UnregisterComponentClass<TEngine>();
  TnxRegisterableComponent::UnregisterComponentClass<TMemoryLog>();
  EXPECT_FALSE(TnxRegisterableComponent::RegistryExists());
  nxRegisterClass(TEngine::StaticClass());
  TOtherComponent o;  // no "TOtherComponentEngine" class, but... its ancestors' lookup runs
  EXPECT_EQ(o.FindClassRecursive("X"), nullptr);
  nxUnregisterClass(TEngine::StaticClass());
}

TEST(StateComponents, UpAndDown) {
  TEngine e;
  std::vector<std::pair<TnxState, TnxState>> changes;
  e.OnStateChanged = [&](TnxStateComponent& c) { changes.emplace_back(c.State(), c.State()); };
  e.SetState(nxsStarted);
  EXPECT_EQ(e.Calls, (std::vector<std::string>{"init", "start"}));
  EXPECT_EQ(changes.size(), 2u);
  EXPECT_NE(e.StartTime(), 0);
  EXPECT_TRUE(e.Active());
  e.SetState(nxsInactive);
  EXPECT_EQ(e.Calls, (std::vector<std::string>{"init", "start", "stop", "deact"}));
  EXPECT_EQ(e.StartTime(), 0);
  std::vector<std::string> values;
  e.GetStatsValues(values);
  EXPECT_EQ(values[0], "");  // no uptime while stopped
  EXPECT_EQ(nxUptimeText(3 + (4 * 3600 + 5 * 60 + 6) / 86400.0), "3.04:05:06");
}

TEST(StateComponents, FailedStartIsLoggedAndLeavesInactive) {
  TEngine e;
  TMemoryLog log;
  e.SetName("Eng");
  e.SetEventLog(&log);
  e.SetEventLogEnabled(true);
  e.FailStart = true;
  EXPECT_THROW(e.SetActive(true), EnxBaseException);
  EXPECT_EQ(e.State(), nxsInactive);
  EXPECT_EQ(e.Calls, (std::vector<std::string>{"init", "start", "stop", "deact"}));
  EXPECT_EQ(e.LastStartError(), "Talvoka: disk gone [$2401/9217]");
  ASSERT_EQ(log.Lines.size(), 1u);
  EXPECT_EQ(log.Lines[0].Text,
            "Error while changing state (Stopped -> Started): EnxBaseException: Talvoka: disk gone [$2401/9217]");
  EXPECT_EQ(log.Lines[0].Number, 9217u);
  EXPECT_EQ(log.Lines[0].Priority, lpError);
}

TEST(StateComponents, RefusalDisabledAndUnsupported) {
  TEngine e;
  TRefuser r;
  e.nxcLinkMutually(&r);
  EXPECT_NO_THROW(e.SetActive(true));
  EXPECT_EQ(e.State(), nxsInactive);
  e.nxcUnlinkMutually(&r);
  e.SetActive(true);
  e.SetEnabled(false);  // stops and deactivates first
  EXPECT_EQ(e.State(), nxsInactive);
  try {
    e.SetActive(true);
    FAIL();
  } catch (const EnxStateComponentException& ex) {
    EXPECT_EQ(ex.ErrorString(), "The Component is disabled.");
  }
  EXPECT_EQ(e.State(), nxsInactive);
  TEngine u;
  u.SetState(nxsUnsupported);
  EXPECT_EQ(u.State(), nxsUnsupported);
  u.SetActive(false);
  u.SetActive(true);
  EXPECT_EQ(u.State(), nxsUnsupported);
  EXPECT_THROW(u.scCheckStarted(), EnxStateComponentException);
}

TEST(StateComponents, SavedActivityAndSettingsStream) {
  TEngine e;
  e.SetActive(true);
  TnxMemoryStream s(-1);
  {
    TnxWriter w(s);
    e.SaveSettingsToStream(w);
  }
  s.SetPosition(0);
  TEngine f;
  TnxReader r(s);
  f.LoadSettingsFromStream(r);
  EXPECT_EQ(f.State(), nxsInactive);  // not applied yet
  EXPECT_EQ(f.SavedActive(), 1);
  f.SwitchToSavedActive();
  EXPECT_EQ(f.State(), nxsStarted);
  EXPECT_EQ(f.SavedActive(), 0);
}

TEST(StateComponents, FollowingDependencies) {
  TEngine engine, monitor;
  engine.SetName("engine");
  monitor.SetName("monitor");
  monitor.DependsOnThis = &engine;  // the monitor depends on the engine
  engine.nxcLinkMutually(&monitor);
  std::vector<std::string> order;
  engine.OnStateChanged = [&](TnxStateComponent& c) { order.push_back("engine " + nxStateName(c.State())); };
  monitor.OnStateChanged = [&](TnxStateComponent& c) { order.push_back("monitor " + nxStateName(c.State())); };
  engine.SetActive(true);
  EXPECT_EQ(monitor.State(), nxsInactive);  // the engine starting does not start the monitor
  monitor.SetActive(true);
  EXPECT_EQ(monitor.State(), nxsStarted);
  order.clear();
  engine.SetActive(false);
  // The monitor stops before the engine stops.
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(order[0], "monitor Stopped");
  EXPECT_EQ(order[1], "engine Stopped");
  EXPECT_EQ(monitor.State(), nxsInactive);  // it followed the deactivation too
  EXPECT_EQ(engine.State(), nxsInactive);
}

TEST(ConvertException, KindsOfFailures) {
  EnxBaseException::SetLastConvertedException(0, "");
  EXPECT_EQ(nxConvertException(EnxBaseException("no code")), 15520u);
  TnxErrorCode code;
  std::string msg;
  EnxBaseException::GetLastConvertedException(code, msg);
  EXPECT_EQ(msg, "Talvoka: no code [no error code]");
  EXPECT_EQ(nxConvertException(EOSError("denied", 5)), 11047u);
  EnxBaseException::GetLastConvertedException(code, msg);
  EXPECT_EQ(msg.find("denied" + nxExceptionDataTag("OSError", "5")), 0u);
  EXPECT_EQ(nxConvertException(EOutOfMemory("oom")), 9473u);
  EnxBaseException::GetLastConvertedException(code, msg);
  EXPECT_EQ(msg, "");
  EXPECT_EQ(nxConvertException(EConvertError("bad")), 15521u);
  EnxBaseException::GetLastConvertedException(code, msg);
  EXPECT_EQ(msg.find("Unexpected exception object raised: [EConvertError] bad"), 0u);
  // Custom infos travel as tags of the client's form.
  EnxBaseException withInfo(9729, std::string("x") + nxTagStart + "K=V" + nxTagEnd);
  nxConvertException(withInfo, nullptr, nullptr, 41199);
  EnxBaseException::GetLastConvertedException(code, msg);
  EXPECT_EQ(msg, std::string("x") + nxTagStartOld + "K=V" + nxTagEndOld);
  nxConvertException(withInfo, nullptr, nullptr, 41200);
  EnxBaseException::GetLastConvertedException(code, msg);
  EXPECT_EQ(msg, std::string("x") + nxTagStart + "K=V" + nxTagEnd);
}

TEST(ConvertException, SourceDataAndLog) {
  TTestComponent source;
  source.SetName("Src");
  TMemoryLog log;
  EnxBaseException::SetLastConvertedException(0, "");
  TnxErrorCode code = nxConvertException(EnxBaseException(9729), &log, &source);
  EXPECT_EQ(code, 9729u);
  TnxErrorCode last;
  std::string msg;
  EnxBaseException::GetLastConvertedException(last, msg);
  EXPECT_EQ(msg.find(nxOrgMarker), 0u);
  // The message makes an exception again, with the component's data.
  EnxBaseException rebuilt(9729, msg);
  EXPECT_EQ(rebuilt.ProcessedErrorString(), "Key violation.");
  EXPECT_EQ(rebuilt.ExceptionData()->Items(1)->AsString(), "TTestComponent");
  ASSERT_EQ(log.Lines.size(), 1u);
  EXPECT_EQ(log.Lines[0].Text.find("Exception Cvt: Talvoka: Key violation. [$2601/9729]\r\nExceptionData:"), 0u);
  EXPECT_EQ(log.Lines[0].Priority, lpWarn);
  EXPECT_EQ(nxConvertedErrorPriority(10241), lpInfo);
  EXPECT_EQ(nxConvertedErrorPriority(11047), lpFatal);
  EXPECT_EQ(nxConvertedErrorPriority(15461), lpInfo);
  EXPECT_EQ(nxConvertedErrorPriority(15521), lpError);
  log.Lines.clear();
  nxConvertException(EOutOfMemory("out"), &log);
  EXPECT_EQ(log.Lines[0].Text, "Exception Cvt: out");
  EXPECT_EQ(log.Lines[0].Priority, lpWarn);
}

// Two threads walk the dependency graph from the two ends of the same links at once. With a lock
// per dependency list each walk held its own list while it took the other's: the two could wait
// for each other for ever. Run in a process of its own, which an alarm ends if it hangs.
[[noreturn]] void WalkFromBothEnds() {
  ::alarm(30);
  TTestComponent a, b, c;
  a.nxcLinkMutually(&b);
  b.nxcLinkMutually(&c);
  c.nxcLinkMutually(&a);
  std::atomic<int> ready{0};
  auto walk = [&](TTestComponent* aFrom) {
    ready.fetch_add(1);
    while (ready.load() < 2) {
    }
    for (int i = 0; i < 20000; ++i)
      if (aFrom->IterateDependents()->Count() != 3) std::_Exit(2);
  };
  std::thread t1(walk, &a), t2(walk, &c);
  t1.join();
  t2.join();
  std::_Exit(0);
}

TEST(Components, WalksFromBothEndsOfALinkDoNotWaitForEachOther) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(WalkFromBothEnds(), ::testing::ExitedWithCode(0), "");
}
