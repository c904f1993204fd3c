#pragma once
// A sharing library of another application built by the tests: it answers every entry point from
// what the test sets and notes each call, and is entered in the program's registry of libraries
// under "<name>Share.dll" for as long as it lives.

#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "layers/external/sapfiles/R_ShareLibs.h"

namespace korvi::saptest {

// What the library answers and what it was asked.
struct TStubShareState {
  bool InitAnswer = true;
  std::string VersionText = "Zeleň 3.2";
  // Level 0 stands for the file as a whole.
  std::set<std::uint16_t> Allowed{0};
  std::string LevelZeroFailure;
  std::string Searches;
  TGrfIdt Chosen{};
  bool ChooseAnswer = true;
  Ref<IMapObject> Found;
  std::vector<std::string> Calls;
};

// A library made while the stub lives may outlive it in a cache: its entry points then answer
// as an empty library would.
class TStubShareLibrary {
public:
  explicit TStubShareLibrary(std::string AppName)
      : FState(std::make_shared<TStubShareState>()), FFile(AppName + "Share.dll") {
    std::weak_ptr<TStubShareState> weak = FState;
    RegisterShareLibrary(FFile, [weak] {
      auto lib = std::make_shared<TShareLibrary>();
      lib->ShareVersion = [] { return ShareInterfaceVersion; };
      lib->ShareInit = [weak](const std::string&, const std::string&, std::uint16_t, const std::string&, std::uint32_t) {
        auto s = weak.lock();
        if (s) s->Calls.push_back("Init");
        return s && s->InitAnswer;
      };
      lib->ShareDone = [weak] {
        if (auto s = weak.lock()) s->Calls.push_back("Done");
      };
      lib->ShareAppVersion = [weak](std::string& V) {
        if (auto s = weak.lock()) V = s->VersionText;
      };
      lib->ShareAllowLevel = [weak](const std::string& Table, const std::string&, std::uint16_t Level) {
        auto s = weak.lock();
        if (!s) return false;
        s->Calls.push_back("AllowLevel " + Table + " " + std::to_string(Level));
        if (Level == 0 && !s->LevelZeroFailure.empty()) throw std::runtime_error(s->LevelZeroFailure);
        return s->Allowed.count(Level) > 0;
      };
      lib->ShareDbShow = [weak](const std::string& Table, const std::string& Password, const TGrfIdt& Idt) {
        if (auto s = weak.lock())
          s->Calls.push_back("DbShow " + Table + " " + Password + " " + std::to_string(Idt.Number));
      };
      lib->ShareDbSelect = [weak](const std::string&, const std::string&, std::uint16_t Level, TGrfIdt& Idt) {
        auto s = weak.lock();
        if (!s) return false;
        s->Calls.push_back("DbSelect " + std::to_string(Level));
        Idt = s->Chosen;
        return s->ChooseAnswer;
      };
      lib->ShareGrfSelect = [weak](const std::string&, const std::string&, TGrfIdt& Idt) {
        auto s = weak.lock();
        if (!s) return false;
        s->Calls.push_back("GrfSelect");
        Idt = s->Chosen;
        return s->ChooseAnswer;
      };
      lib->ShareAllowLocalize = [weak](std::string& List, const std::string&, const std::string&) {
        if (auto s = weak.lock()) List = s->Searches;
      };
      lib->ShareLocalize = [weak](Ref<IMapObject>& Found, const std::string&, const std::string&, int Index) {
        auto s = weak.lock();
        if (!s) return;
        s->Calls.push_back("Localize " + std::to_string(Index));
        Found = s->Found;
      };
      return lib;
    });
  }
  ~TStubShareLibrary() { RegisterShareLibrary(FFile, nullptr); }
  TStubShareLibrary(const TStubShareLibrary&) = delete;
  TStubShareLibrary& operator=(const TStubShareLibrary&) = delete;

  TStubShareState* operator->() const { return FState.get(); }
  TStubShareState& State() const { return *FState; }

private:
  std::shared_ptr<TStubShareState> FState;
  std::string FFile;
};

}  // namespace korvi::saptest
