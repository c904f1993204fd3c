// Look-ups of the application interface's registered styles: one million look-ups by name
// (without regard to ASCII case) and kind among the 3 000 styles a generator over three code books
// registers, the vector layer's question for every object it draws with a registered style.
//
// BM_RegStyleLookup is ours alone (no peer of the pairs' list does this work).
// BM_RegStyleLookupStdUnorderedMap is a variant kept for comparison: the same names and kinds
// in a std::unordered_map with a case-insensitive hash and equality, asked the same queries.
#include <benchmark/benchmark.h>

#include <cctype>
#include <string>
#include <unordered_map>
#include <vector>

#include "layers/grf/appinterface/T_GrfAppInterface.h"

namespace {

using namespace korvi;

constexpr int LookupsPerIteration = 1000000;

// Names as the generator writes them: level, then the full codes of three code books.
std::vector<TGrfAppStyleRec> Styles() {
  std::vector<TGrfAppStyleRec> R;
  for (int A = 1; A <= 20; ++A)
    for (int B = 1; B <= 10; ++B)
      for (int C = 1; C <= 5; ++C)
        for (TGrfKind K : {TGrfKind(1), TGrfKind(2), TGrfKind(3)})
          R.push_back({"5\\Druh" + std::to_string(A) + "\\Stav" + std::to_string(B) + "\\Vek" + std::to_string(C),
                       "popis", K});
  return R;
}

// The queries: every registered style in a shuffled order, half of them in upper case, and one
// in eight a miss.
std::vector<std::pair<std::string, TGrfKind>> Queries(const std::vector<TGrfAppStyleRec>& S) {
  std::vector<std::pair<std::string, TGrfKind>> Q;
  std::uint32_t Seed = 12345;
  for (std::size_t I = 0; I < S.size(); ++I) {
    Seed = Seed * 1103515245u + 12345u;
    const auto& Rec = S[(Seed >> 8) % S.size()];
    std::string Name = Rec.Name;
    if (I % 2) for (char& Ch : Name) Ch = static_cast<char>(std::toupper(static_cast<unsigned char>(Ch)));
    Q.emplace_back(Name, I % 8 == 0 ? TGrfKind(7) : Rec.Kind);
  }
  return Q;
}

void BM_RegStyleLookup(benchmark::State& State) {
  const auto S = Styles();
  const auto Q = Queries(S);
  auto App = MakeRef<TGrfAppInterface>(nullptr);
  App->RegisterStyleTheme(1, "Stromy");
  App->RegisterStyles(1, S);
  App->GetRegStyleIndex(1, "", 0);  // the one sort after the last registration
  for (auto _ : State) {
    long Found = 0;
    for (int I = 0; I < LookupsPerIteration; ++I) {
      const auto& [Name, Kind] = Q[static_cast<std::size_t>(I) % Q.size()];
      Found += App->GetRegStyleIndex(1, Name, Kind) >= 0;
    }
    benchmark::DoNotOptimize(Found);
  }
  State.SetItemsProcessed(State.iterations() * LookupsPerIteration);
}
BENCHMARK(BM_RegStyleLookup)->Unit(benchmark::kMillisecond);

struct TKey {
  std::string Name;
  TGrfKind Kind;
};
struct TKeyHash {
  std::size_t operator()(const TKey& K) const {
    std::size_t H = 1469598103934665603ull ^ K.Kind;
    for (char C : K.Name) H = (H ^ static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(C)))) * 1099511628211ull;
    return H;
  }
};
struct TKeyEq {
  bool operator()(const TKey& A, const TKey& B) const {
    if (A.Kind != B.Kind || A.Name.size() != B.Name.size()) return false;
    for (std::size_t I = 0; I < A.Name.size(); ++I)
      if (std::tolower(static_cast<unsigned char>(A.Name[I])) != std::tolower(static_cast<unsigned char>(B.Name[I])))
        return false;
    return true;
  }
};

void BM_RegStyleLookupStdUnorderedMap(benchmark::State& State) {
  const auto S = Styles();
  std::vector<TKey> Q;
  for (const auto& [Name, Kind] : Queries(S)) Q.push_back({Name, Kind});
  std::unordered_map<TKey, int, TKeyHash, TKeyEq> Map;
  for (std::size_t I = 0; I < S.size(); ++I) Map.emplace(TKey{S[I].Name, S[I].Kind}, static_cast<int>(I));
  for (auto _ : State) {
    long Found = 0;
    for (int I = 0; I < LookupsPerIteration; ++I) Found += Map.count(Q[static_cast<std::size_t>(I) % Q.size()]);
    benchmark::DoNotOptimize(Found);
  }
  State.SetItemsProcessed(State.iterations() * LookupsPerIteration);
}
BENCHMARK(BM_RegStyleLookupStdUnorderedMap)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
