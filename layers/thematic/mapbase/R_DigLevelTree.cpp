#include "layers/thematic/mapbase/R_DigLevelTree.h"

#include <algorithm>
#include <functional>

#include "rtl/SysUtils.h"

namespace korvi {

namespace {

void Walk(const TDigLevelNode& N, const std::function<void(const TDigLevelNode&)>& F) {
  for (const auto& c : N.Children) {
    F(*c);
    Walk(*c, F);
  }
}

bool NumberTaken(const TDigLevelNode& Root, TDigNodeKind Kind, std::int32_t Number, const TDigLevelNode* Except) {
  bool taken = false;
  Walk(Root, [&](const TDigLevelNode& N) {
    if (&N != Except && N.Kind == Kind && N.Number == Number) taken = true;
  });
  return taken;
}

std::vector<std::string> SplitDigPath(const std::string& Name) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = Name.find('\\', start);
    out.push_back(Name.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) return out;
    start = bar + 1;
  }
}

std::unique_ptr<TDigLevelNode> Detach(TDigLevelNode* Node) {
  TDigLevelNode* p = Node->Parent;
  for (auto it = p->Children.begin(); it != p->Children.end(); ++it)
    if (it->get() == Node) {
      std::unique_ptr<TDigLevelNode> own = std::move(*it);
      p->Children.erase(it);
      own->Parent = nullptr;
      return own;
    }
  return nullptr;
}

bool IsInside(const TDigLevelNode* Node, const TDigLevelNode* Ancestor) {
  for (const TDigLevelNode* n = Node; n; n = n->Parent)
    if (n == Ancestor) return true;
  return false;
}

}  // namespace

std::string TDigLevelNode::Path() const {
  std::string p = Name;
  for (const TDigLevelNode* n = Parent; n && n->Parent; n = n->Parent) p = n->Name + "\\" + p;
  return p;
}

std::string DigNameRefusal(TDigNodeKind Kind) {
  return std::string(Kind == dnGroup ? "V názvu skupiny vrstev nesmí být znak " : "V názvu vrstvy nesmí být znak ") +
         "\"\\\"";
}

TDigLevelTree::TDigLevelTree() { FRoot.Kind = dnGroup; }

void TDigLevelTree::Build(std::vector<TDigCode> Levels, const std::vector<TDigCode>& Groups) {
  FRoot.Children.clear();
  std::stable_sort(Levels.begin(), Levels.end(), [](const TDigCode& A, const TDigCode& B) { return A.Number < B.Number; });
  for (const TDigCode& code : Levels) {
    const std::vector<std::string> parts = SplitDigPath(code.Name);
    TDigLevelNode* node = &FRoot;
    std::string path;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      path += (i ? "\\" : "") + parts[i];
      TDigLevelNode* child = nullptr;
      for (const auto& c : node->Children)
        if (c->Kind == dnGroup && AnsiSameText(c->Name, parts[i])) child = c.get();
      if (!child) {
        std::int32_t number = 0;
        for (const TDigCode& g : Groups)
          if (AnsiSameText(g.Name, path)) {
            number = g.Number;
            break;
          }
        if (number == 0) number = LastNumber(dnGroup);
        auto g = std::make_unique<TDigLevelNode>();
        g->Kind = dnGroup;
        g->Name = parts[i];
        g->Number = number;
        g->Parent = node;
        child = g.get();
        node->Children.push_back(std::move(g));
      }
      node = child;
    }
    auto l = std::make_unique<TDigLevelNode>();
    l->Kind = dnLevel;
    l->Name = parts.back();
    l->Number = code.Number;
    l->Parent = node;
    node->Children.push_back(std::move(l));
  }
}

std::int32_t TDigLevelTree::LastNumber(TDigNodeKind Kind) const {
  std::int32_t high = 0;
  Walk(FRoot, [&](const TDigLevelNode& N) {
    if (N.Kind == Kind) high = std::max(high, N.Number);
  });
  return high + 1;
}

TDigLevelNode* TDigLevelTree::Add(TDigNodeKind Kind, std::int32_t Number, const std::string& Name,
                                  TDigLevelNode* Selected, std::string& Error) {
  Error.clear();
  if (Name.find('\\') != std::string::npos) {
    Error = DigNameRefusal(Kind);
    return nullptr;
  }
  if (Number < 1 || Number > 65535 || NumberTaken(FRoot, Kind, Number, nullptr)) {
    Error = Kind == dnGroup ? "Skupina vrstev se číslem " + std::to_string(Number) + " již existuje!"
                            : "Vrstva s číslem " + std::to_string(Number) + " již existuje!";
    return nullptr;
  }
  TDigLevelNode* parent = &FRoot;
  if (Selected && Selected != &FRoot) parent = Selected->Kind == dnGroup ? Selected : Selected->Parent;
  auto n = std::make_unique<TDigLevelNode>();
  n->Kind = Kind;
  n->Name = Name;
  n->Number = Number;
  n->Parent = parent;
  TDigLevelNode* out = n.get();
  parent->Children.push_back(std::move(n));
  return out;
}

bool TDigLevelTree::Edit(TDigLevelNode* Node, std::int32_t Number, const std::string& Name, std::string& Error) {
  Error.clear();
  if (!Node || Node == &FRoot) return false;
  if (Name.find('\\') != std::string::npos) {
    Error = DigNameRefusal(Node->Kind);
    return false;
  }
  if (Node->Kind == dnGroup) {
    if (Number < 1 || Number > 65535 || NumberTaken(FRoot, dnGroup, Number, Node)) {
      Error = "Skupina vrstev se číslem " + std::to_string(Number) + " již existuje!";
      return false;
    }
    Node->Number = Number;
  }
  Node->Name = Name;
  return true;
}

void TDigLevelTree::Remove(TDigLevelNode* Node) {
  if (Node && Node != &FRoot && Node->Parent) Detach(Node);
}

bool TDigLevelTree::Move(const std::vector<TDigLevelNode*>& Nodes, TDigLevelNode* Target, bool Into) {
  if (Nodes.empty() || !Target) return false;
  const bool anyGroup = std::any_of(Nodes.begin(), Nodes.end(), [](TDigLevelNode* N) { return N->Kind == dnGroup; });
  if (Nodes.size() > 1 && anyGroup) return false;
  for (TDigLevelNode* n : Nodes)
    if (n == &FRoot || IsInside(Target, n)) return false;  // no group into itself
  TDigLevelNode* parent = Into && Target->Kind == dnGroup ? Target : Target->Parent;
  if (!parent) parent = &FRoot;
  TDigLevelNode* after = Into && Target->Kind == dnGroup ? nullptr : Target;
  for (TDigLevelNode* n : Nodes) {
    std::unique_ptr<TDigLevelNode> own = Detach(n);
    if (!own) continue;
    own->Parent = parent;
    auto it = parent->Children.end();
    if (after)
      for (auto i = parent->Children.begin(); i != parent->Children.end(); ++i)
        if (i->get() == after) {
          it = i + 1;
          break;
        }
    after = own.get();
    parent->Children.insert(it, std::move(own));
  }
  return true;
}

std::vector<std::int32_t> TDigLevelTree::Missing(const std::vector<std::uint16_t>& FileLevels) const {
  std::vector<std::int32_t> out;
  for (std::uint16_t l : FileLevels)
    if (!NumberTaken(FRoot, dnLevel, l, nullptr) && std::find(out.begin(), out.end(), l) == out.end())
      out.push_back(l);
  return out;
}

std::vector<std::int32_t> TDigLevelTree::Spare(const std::vector<std::uint16_t>& FileLevels) const {
  std::vector<std::int32_t> out;
  Walk(FRoot, [&](const TDigLevelNode& N) {
    if (N.Kind == dnLevel && std::find(FileLevels.begin(), FileLevels.end(), N.Number) == FileLevels.end())
      out.push_back(N.Number);
  });
  return out;
}

void TDigLevelTree::AddMissing(const std::vector<std::int32_t>& Numbers) {
  std::string error;
  for (std::int32_t n : Numbers) Add(dnLevel, n, "vrstva " + std::to_string(n), nullptr, error);
}

void TDigLevelTree::RemoveLevels(const std::vector<std::int32_t>& Numbers) {
  std::function<void(TDigLevelNode&)> prune = [&](TDigLevelNode& N) {
    auto& c = N.Children;
    c.erase(std::remove_if(c.begin(), c.end(),
                           [&](const std::unique_ptr<TDigLevelNode>& X) {
                             return X->Kind == dnLevel &&
                                    std::find(Numbers.begin(), Numbers.end(), X->Number) != Numbers.end();
                           }),
            c.end());
    for (auto& x : c) prune(*x);
  };
  prune(FRoot);
}

const TDigLevelNode* TDigLevelTree::RepeatedName() const {
  const TDigLevelNode* found = nullptr;
  std::function<void(const TDigLevelNode&)> check = [&](const TDigLevelNode& N) {
    for (std::size_t i = 0; i < N.Children.size() && !found; ++i) {
      for (std::size_t j = i + 1; j < N.Children.size(); ++j)
        if (AnsiSameText(N.Children[i]->Name, N.Children[j]->Name)) {
          found = N.Children[j].get();
          return;
        }
      check(*N.Children[i]);
    }
  };
  check(FRoot);
  return found;
}

void TDigLevelTree::Codes(std::vector<TDigCode>& Levels, std::vector<TDigCode>& Groups) const {
  Levels.clear();
  Groups.clear();
  Walk(FRoot, [&](const TDigLevelNode& N) { (N.Kind == dnGroup ? Groups : Levels).push_back({N.Number, N.Path()}); });
}

void TDigLevelTree::Sort(bool ByName) {
  std::function<void(TDigLevelNode&)> sort = [&](TDigLevelNode& N) {
    std::stable_sort(N.Children.begin(), N.Children.end(),
                     [ByName](const std::unique_ptr<TDigLevelNode>& A, const std::unique_ptr<TDigLevelNode>& B) {
                       if (A->Kind != B->Kind) return A->Kind < B->Kind;
                       if (ByName) return AnsiCompareText(A->Name, B->Name) < 0;
                       return A->Number < B->Number;
                     });
    for (auto& c : N.Children) sort(*c);
  };
  sort(FRoot);
}

int TDigLevelTree::LevelNodeCount() const {
  int n = 0;
  Walk(FRoot, [&](const TDigLevelNode& N) { n += N.Kind == dnLevel ? 1 : 0; });
  return n;
}

}  // namespace korvi
