#pragma once
// The tree that the level table dialog edits: named, numbered level groups holding levels and
// sub-groups, built from the two code lists (a level's code names its full path; a group on the
// way without a code of its own gets the next free group number) and written back as codes in
// tree order. The checks the dialog makes before it changes the tree are here, with their texts.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "layers/thematic/mapbase/R_DigLevels.h"

namespace korvi {

enum TDigNodeKind : std::uint8_t { dnGroup = 0, dnLevel = 1 };

struct TDigLevelNode {
  TDigNodeKind Kind = dnLevel;
  std::string Name;  // the own name (no "\")
  std::int32_t Number = 0;
  TDigLevelNode* Parent = nullptr;
  std::vector<std::unique_ptr<TDigLevelNode>> Children;
  // The names of the enclosing groups and the own name joined with "\".
  std::string Path() const;
};

class TDigLevelTree {
public:
  TDigLevelTree();
  // Levels in ascending number, each walked down its path.
  void Build(std::vector<TDigCode> Levels, const std::vector<TDigCode>& Groups);
  TDigLevelNode& Root() { return FRoot; }
  // One more than the highest number of that kind, at least 1.
  std::int32_t LastNumber(TDigNodeKind Kind) const;
  // Adds under Selected (a group: into it; a level: beside it; none: at the top); the refusal's
  // text in Error and nothing added when the name holds "\" or the number is taken.
  TDigLevelNode* Add(TDigNodeKind Kind, std::int32_t Number, const std::string& Name, TDigLevelNode* Selected,
                     std::string& Error);
  // A level gets a new name (its number stays), a group a new number and name.
  bool Edit(TDigLevelNode* Node, std::int32_t Number, const std::string& Name, std::string& Error);
  void Remove(TDigLevelNode* Node);
  // Moves the nodes onto Target: into it when it is a group and Into, else after it.
  bool Move(const std::vector<TDigLevelNode*>& Nodes, TDigLevelNode* Target, bool Into);
  // Numbers of the files' levels without a level node, and level numbers the files lack.
  std::vector<std::int32_t> Missing(const std::vector<std::uint16_t>& FileLevels) const;
  std::vector<std::int32_t> Spare(const std::vector<std::uint16_t>& FileLevels) const;
  void AddMissing(const std::vector<std::int32_t>& Numbers);
  void RemoveLevels(const std::vector<std::int32_t>& Numbers);
  // The first later sibling that repeats a name (letter case ignored), none when names are unique.
  const TDigLevelNode* RepeatedName() const;
  // The codes in tree order.
  void Codes(std::vector<TDigCode>& Levels, std::vector<TDigCode>& Groups) const;
  // Groups before levels, then by number or by name.
  void Sort(bool ByName);
  int LevelNodeCount() const;

private:
  TDigLevelNode FRoot;
};

// The refusal texts of names and numbers.
std::string DigNameRefusal(TDigNodeKind Kind);

}  // namespace korvi
