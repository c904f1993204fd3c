// Takes rights away from a group of an application's account store, as the administration's
// rights page does when the administrator unticks them for the group: the group's stored set gets
// each key path "False" (its other keys kept), written in one transaction of the store. The
// program (or korvi-server) that owns the store must not be running.
//
//   korvi_seed_rights <account store folder> <group name> <key path>...
//
// Prints the group's set as stored afterwards; fails when the group is not in the store.

#include <cstdio>
#include <exception>
#include <set>
#include <string>

#include "appserver/accounts/T_JivAccounts.h"
#include "appserver/rights/T_Rights.h"

int main(int argc, char** argv) {
  using namespace korvi;
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <account store folder> <group name> <key path>...\n", argv[0]);
    return 2;
  }
  try {
    std::unique_ptr<TJivAccountStore> store = TJivAccountStore::OpenFolder(argv[1]);
    const std::string name = argv[2];
    std::uint32_t id = 0;
    for (const TGroupAccount& g : store->Groups())
      if (g.Name == name) id = g.GroupID;
    if (id == 0) {
      std::fprintf(stderr, "the group \"%s\" is not in the store\n", name.c_str());
      return 1;
    }
    TRightsObject old;
    std::string text;
    if (store->ReadRights(id, text)) old.SetText(text);
    // The set is built anew and sorted, as the rights manager searches it.
    std::set<std::string> taken(argv + 3, argv + argc);
    TRightsObject set;
    set.Kind = rkGroup;
    set.ID = id;
    set.BeginWrite();
    for (int i = 0; i < old.Count(); ++i)
      if (!taken.count(old.GetActionIdx(i))) set.AddRight(old.GetActionIdx(i), old.GetRightIdx(i));
    for (const std::string& key : taken) set.AddRight(key, false);
    set.EndWrite(false);
    store->InTransaction([&] { store->WriteRights(id, set.Text()); });
    std::string stored;
    if (!store->ReadRights(id, stored)) {
      std::fprintf(stderr, "the group's set was not stored\n");
      return 1;
    }
    std::printf("%s\n", stored.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "the account store was not written: %s\n", e.what());
    return 1;
  }
  return 0;
}
