#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <unistd.h>

#include "base/T_CfgStorage.h"
#include "ui/I_MapCfg.h"
#include "ui/I_MapInterface.h"

using namespace korvi;

namespace {

// The same reads and writes through every store the user interface can be given.
template <class TStore>
void CheckStore(TStore& cfg, const std::string& name) {
  EXPECT_FALSE(cfg.KeyExists("MapMessages", "Count")) << name;
  EXPECT_EQ(cfg.ReadInteger("MapMessages", "Count", 7), 7) << name;
  cfg.WriteInteger("MapMessages", "Count", 2);
  cfg.WriteString("MapMessages", "MSG0", "klíč s = a ; znaky");
  cfg.WriteBool("MapMessages", "MSG0-value", false);
  cfg.WriteString("Dlg\\Sub", "Left", "-12");
  EXPECT_TRUE(cfg.KeyExists("MapMessages", "Count")) << name;
  EXPECT_EQ(cfg.ReadInteger("MapMessages", "Count", 0), 2) << name;
  EXPECT_EQ(cfg.ReadString("MapMessages", "MSG0", ""), "klíč s = a ; znaky") << name;
  EXPECT_FALSE(cfg.ReadBool("MapMessages", "MSG0-value", true)) << name;
  EXPECT_TRUE(cfg.ReadBool("MapMessages", "MSG1-value", true)) << name;
  EXPECT_EQ(cfg.ReadInteger("Dlg\\Sub", "Left", 0), -12) << name;
  cfg.WriteString("MapMessages", "Bad", "12x");
  EXPECT_EQ(cfg.ReadInteger("MapMessages", "Bad", 5), 5) << name << ": not a number gives the default";
  if constexpr (!std::is_same_v<TStore, TCfgStorageLink>) {
    cfg.DeleteKey("MapMessages", "Count");
    EXPECT_FALSE(cfg.KeyExists("MapMessages", "Count")) << name;
  }
}

TEST(CfgStores, MemoryIniAndBaseStorage) {
  TMemCfgStorage mem;
  CheckStore(mem, "memory");

  const auto file = std::filesystem::temp_directory_path() / ("korvi-cfg-" + std::to_string(::getpid()) + ".ini");
  {
    TIniCfgStorage ini(file.string());
    CheckStore(ini, "ini");
  }
  {
    TIniCfgStorage again(file.string());
    EXPECT_EQ(again.ReadString("MapMessages", "MSG0", ""), "klíč s = a ; znaky") << "kept in the file";
  }
  std::filesystem::remove(file);

  Ref<ICfgStorage> base(new TCfgStorage);
  TCfgStorageLink link(base);
  CheckStore(link, "base storage");
  EXPECT_EQ(base->ReadString("MapMessages", "MSG0", ""), "klíč s = a ; znaky");
}

TEST(CfgStores, IntegerTexts) {
  struct TCase {
    const char* Text;
    bool Ok;
    int Value;
  } cases[] = {{"12", true, 12},           {"-5", true, -5},        {"0x1F", true, 31},
               {"$FF", true, 255},         {"$FFFFFFFF", true, -1}, {"", false, 0},
               {"1 2", false, 0},          {"2147483648", false, 0}, {"-2147483648", true, -2147483647 - 1}};
  for (const auto& c : cases) {
    int v = 0;
    EXPECT_EQ(CfgTextToInt(c.Text, v), c.Ok) << c.Text;
    if (c.Ok) {
      EXPECT_EQ(v, c.Value) << c.Text;
    }
  }
}

// A service interface some registries carry and others do not.
class IExtraService : public virtual IInterface {
public:
  virtual int Number() = 0;
};
class TExtraRegistry : public TMapInterfaceSlots, public virtual IExtraService {
public:
  explicit TExtraRegistry(int N) : FN(N) {}
  int Number() override { return FN; }

private:
  int FN;
};

TEST(CfgStores, TheCachedServiceCastFollowsEveryChangeOfTheSlot) {
  auto first = MakeRef<TExtraRegistry>(1);
  auto second = MakeRef<TExtraRegistry>(2);
  auto plain = MakeRef<TMapInterfaceSlots>();
  struct TStep {
    Ref<IMapInterface> Registry;
    int Expected;  // 0: the registry has no such service
  } steps[] = {{first, 1}, {first, 1}, {second, 2}, {plain, 0}, {nullptr, 0}, {first, 1}};
  for (const TStep& s : steps) {
    SetMapInterface(s.Registry);
    for (int again = 0; again < 2; ++again) {
      Ref<IExtraService> e = MapInterfaceAs<IExtraService>();
      EXPECT_EQ(e ? e->Number() : 0, s.Expected);
    }
  }
  int other = -1;
  std::thread([&] {
    Ref<IExtraService> e = MapInterfaceAs<IExtraService>();
    other = e ? e->Number() : 0;
  }).join();
  EXPECT_EQ(other, 0) << "another thread's slot is empty";
  SetMapInterface(nullptr);
}

TEST(CfgStores, RegistryShortcutsGiveNothingWithoutTheRegistry) {
  SetMapInterface(nullptr);
  EXPECT_FALSE(MapCfgDyn());
  EXPECT_FALSE(MapActions());
  auto reg = MakeRef<TMapInterfaceSlots>();
  SetMapInterface(reg);
  EXPECT_FALSE(MapCfgDyn()) << "no configuration manager registered yet";
  auto store = MakeRef<TMemCfgStorage>();
  reg->SetCfg(MakeRef<TCfgMgr>(Ref<IMapCfgStorage>(store)));
  EXPECT_EQ(MapCfgDyn().get(), static_cast<IMapCfgStorage*>(store.get()));
  bool other = true;
  std::thread([&] { other = static_cast<bool>(MapInterface()); }).join();
  EXPECT_FALSE(other) << "the slot belongs to the thread";
  SetMapInterface(nullptr);
  EXPECT_FALSE(UserCfgFileName().empty());
}

}  // namespace
