#include "layers/grf/R_PileTile.h"

#include <algorithm>
#include <tuple>

#include "base/R_HeapSort.h"
#include "base/R_Polyline.h"
#include "objects/R_GrfAttr.h"
#include "rtl/Format.h"

namespace korvi {

namespace {

constexpr std::size_t PileHeadPartSize = 11;

const char* const UnknownVersionText = "Neznámá verze dat";

int CompareInt(std::int64_t A, std::int64_t B) { return A < B ? -1 : (A > B ? 1 : 0); }

// The geometry that orders and joins elements: the points of a line, the contours of an area.
int CompareGeometry(const Ref<IPileElement>& A, const Ref<IPileElement>& B) {
  if (auto la = QueryInterface<IPileLine>(A)) {
    if (auto lb = QueryInterface<IPileLine>(B)) return ComparePolylines(la->Description(), lb->Description());
    return 0;
  }
  if (auto aa = QueryInterface<IPileArea>(A)) {
    if (auto ab = QueryInterface<IPileArea>(B)) return CompareLines(aa->Description(), ab->Description());
  }
  return 0;
}

int CompareDisplay(const TPileDrawDisplay& A, const TPileDrawDisplay& B) {
  const auto key = [](const TPileDrawDisplay& D) {
    return std::make_tuple(int(D.DashStyle), int(D.Wc), int(D.Width.Size), int(D.Width.Units), int(D.Color),
                           int(D.Opacity));
  };
  const auto a = key(A), b = key(B);
  return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareKindIdt(const Ref<IPileElement>& A, const Ref<IPileElement>& B) {
  if (int r = CompareInt(A->Kind() & 0x7F, B->Kind() & 0x7F)) return r;
  return CompareGrfIdt(A->Idt(), B->Idt());
}

// Removing moves the last element into the place of the removed one.
void RemoveAt(TPileElements& E, std::size_t I) {
  if (I + 1 != E.size()) E[I] = std::move(E.back());
  E.pop_back();
}

void SortElements(TPileElements& E, const std::function<int(const Ref<IPileElement>&, const Ref<IPileElement>&)>& Cmp) {
  HeapSort(static_cast<int>(E.size()), [&](int a, int b) { return Cmp(E[a], E[b]); },
           [&](int a, int b) { std::swap(E[a], E[b]); });
}

enum TJoinPass { jpStartStart, jpStartEnd, jpEndStart, jpEndEnd };

// Joins lines of one kind, identity and display that continue each other. The four passes, in
// their order, join A's named end to B's named end; the shared point is kept once.
std::int64_t JoinLines(TPileElements& E) {
  std::int64_t removed = 0;
  SortElements(E, [](const Ref<IPileElement>& A, const Ref<IPileElement>& B) {
    if (int r = CompareKindIdt(A, B)) return r;
    auto la = QueryInterface<IPileLine>(A);
    auto lb = QueryInterface<IPileLine>(B);
    if (la && lb) return CompareDisplay(la->Display(), lb->Display());
    return CompareInt(la ? 1 : 0, lb ? 1 : 0);
  });
  // Runs of equal kind, identity and display: only inside one may lines join.
  std::size_t start = 0;
  while (start < E.size()) {
    std::size_t end = start + 1;
    auto ls = QueryInterface<IPileLine>(E[start]);
    while (end < E.size()) {
      auto le = QueryInterface<IPileLine>(E[end]);
      if (!ls || !le || CompareKindIdt(E[start], E[end]) != 0 || CompareDisplay(ls->Display(), le->Display()) != 0)
        break;
      ++end;
    }
    if (ls && (E[start]->Kind() & 0x7F) == pkLine && end - start > 1) {
      std::vector<TDynCoordFArray> pts;
      for (std::size_t i = start; i < end; ++i) pts.push_back(QueryInterface<IPileLine>(E[i])->Description());
      std::vector<bool> gone(pts.size(), false);
      for (TJoinPass pass : {jpStartStart, jpStartEnd, jpEndStart, jpEndEnd}) {
        bool joined = true;
        while (joined) {
          joined = false;
          for (std::size_t a = 0; a < pts.size() && !joined; ++a) {
            if (gone[a] || pts[a].size() < 2) continue;
            for (std::size_t b = 0; b < pts.size() && !joined; ++b) {
              if (b == a || gone[b] || pts[b].size() < 2) continue;
              const TMapCoordF& aEnd = (pass == jpStartStart || pass == jpStartEnd) ? pts[a].front() : pts[a].back();
              const TMapCoordF& bEnd = (pass == jpStartStart || pass == jpEndStart) ? pts[b].front() : pts[b].back();
              if (CompareCoords(aEnd, bEnd) != 0) continue;
              switch (pass) {
                case jpStartStart: pts[a] = JoinCoords(ReverseCoords(pts[a]), pts[b]); break;
                case jpStartEnd: pts[a] = JoinCoords(ReverseCoords(pts[a]), ReverseCoords(pts[b])); break;
                case jpEndStart: pts[a] = JoinCoords(pts[a], pts[b]); break;
                case jpEndEnd: pts[a] = JoinCoords(pts[a], ReverseCoords(pts[b])); break;
              }
              gone[b] = true;
              joined = true;
            }
          }
        }
      }
      for (std::size_t i = 0; i < pts.size(); ++i)
        if (!gone[i]) QueryInterface<IPileLine>(E[start + i])->SetDescription(pts[i]);
      // Remove from the back of the run so that the places before stay valid.
      for (std::size_t i = pts.size(); i-- > 0;) {
        if (!gone[i]) continue;
        E.erase(E.begin() + static_cast<std::ptrdiff_t>(start + i));
        --end;
        ++removed;
      }
    }
    start = end;
  }
  return removed;
}

}  // namespace

int ComparePileElements(const Ref<IPileElement>& A, const Ref<IPileElement>& B) {
  if (int r = CompareKindIdt(A, B)) return r;
  return CompareGeometry(A, B);
}

TPileTileHead ReadPileTileHead(const std::uint8_t* Data, std::size_t Size) {
  TGrfReader r(Data, Size);
  TPileTileHead head;
  if (Size < 4) throw EPileTileError("Poškozená hlavička bloku dat");
  head.Version = r.U16();
  if (head.Version > PileTileVersion) throw EPileTileError(UnknownVersionText);
  const std::uint16_t n = r.U16();
  if (static_cast<std::size_t>(n) * PileHeadPartSize > r.Left()) throw EPileTileError("Poškozená tabulka částí bloku dat");
  head.Parts.resize(n);
  for (TPileHeadPart& p : head.Parts) {
    p.Kind = r.U8();
    p.Level = r.U16();
    p.OffSet = r.I32();
    p.Count = r.I32();
    // Each element record holds at least its end tag: a count beyond the bytes after the offset
    // cannot be right.
    if (p.OffSet < 0 || static_cast<std::size_t>(p.OffSet) > Size || p.Count < 0 ||
        static_cast<std::size_t>(p.Count) > Size - static_cast<std::size_t>(p.OffSet))
      throw EPileTileError("Poškozená tabulka částí bloku dat");
  }
  return head;
}

Ref<IPileElement> TPileTileReader::ElementOf(std::uint8_t Kind) {
  Ref<IPileElement>& e = FElements[Kind & 0x7F];
  if (!e) {
    e = CreatePileElement(Kind);
    if (!e) throw EPileTileError(Format("Neznámý druh prvku %d", int(Kind)));
  }
  return e;
}

void TPileTileReader::ReadPart(const std::uint8_t* Data, std::size_t Size, std::uint16_t Version,
                               const TPileHeadPart& Part, const TPileElementProc& Proc,
                               const std::function<bool()>& Stopped) {
  Ref<IPileElement> e = ElementOf(Part.Kind);
  if ((Part.Kind & 0x7F) == pkPoint) {
    if (auto p = QueryInterface<IPilePoint>(e)) p->SetPointDefs(FPointDefs);
  }
  TGrfReader r(Data, Size);
  r.Skip(static_cast<std::size_t>(Part.OffSet));
  for (std::int32_t i = 0; i < Part.Count; ++i) {
    e->Clear();
    e->SetLevel(Part.Level);
    e->ReadFromData(r, Version);
    if (Proc) Proc(e);
    if (Stopped && Stopped()) return;
  }
}

void TPileTileReader::ReadAll(const std::uint8_t* Data, std::size_t Size, const TPileBeforeLevelProc& Before,
                              const TPileElementProc& Proc, const TPileAfterLevelProc& After,
                              const std::function<void()>& OnStop, const std::function<bool()>& Stopped) {
  const TPileTileHead head = ReadPileTileHead(Data, Size);
  for (const TPileHeadPart& part : head.Parts) {
    bool accept = true;
    if (Before) Before(part.Level, part.Kind, accept);
    if (accept) ReadPart(Data, Size, head.Version, part, Proc, Stopped);
    bool stop = false;
    if (After) After(part.Level, part.Kind, stop);
    if (stop && OnStop) OnStop();
    if (Stopped && Stopped()) return;
  }
}

void TPileTileReader::ReadFiltered(const std::uint8_t* Data, std::size_t Size, const std::vector<std::uint16_t>& Levels,
                                   const std::vector<std::uint8_t>& Kinds, const TPileBeforeLevelProc& Before,
                                   const TPileElementProc& Proc, const TPileAfterLevelProc& After,
                                   const std::function<void()>& OnStop, const std::function<bool()>& Stopped) {
  const TPileTileHead head = ReadPileTileHead(Data, Size);
  const int n = static_cast<int>(head.Parts.size());
  for (std::uint16_t level : Levels) {
    for (std::uint8_t kind : Kinds) {
      const std::uint8_t k = kind & 0x7F;
      // The parts are in ascending order of kind and level.
      const int at = SortedIndexOf(n, [&](int i) {
        const TPileHeadPart& p = head.Parts[static_cast<std::size_t>(i)];
        if (int r = CompareInt(p.Kind & 0x7F, k)) return r;
        return CompareInt(p.Level, level);
      });
      if (at < 0) continue;
      const TPileHeadPart& part = head.Parts[static_cast<std::size_t>(at)];
      bool accept = true;
      if (Before) Before(part.Level, part.Kind, accept);
      if (accept) ReadPart(Data, Size, head.Version, part, Proc, Stopped);
      bool stop = false;
      if (After) After(part.Level, part.Kind, stop);
      if (stop && OnStop) OnStop();
      if (Stopped && Stopped()) return;
    }
  }
}

std::vector<std::uint8_t> EncodePileTile(TPileElements& Elements, std::int64_t& Removed) {
  Removed = 0;
  TPileElements& e = Elements;
  SortElements(e, ComparePileElements);
  // Repeated lines: equal kind, identity and points.
  for (std::size_t i = e.size(); i-- > 1;) {
    const Ref<IPileElement>& a = e[i - 1];
    const Ref<IPileElement>& b = e[i];
    if ((a->Kind() & 0x7F) == pkLine && (b->Kind() & 0x7F) == pkLine && ComparePileElements(a, b) == 0) {
      RemoveAt(e, i);
      ++Removed;
    }
  }
  Removed += JoinLines(e);
  SortElements(e, [](const Ref<IPileElement>& A, const Ref<IPileElement>& B) {
    if (int r = CompareInt(A->Kind() & 0x7F, B->Kind() & 0x7F)) return r;
    return CompareInt(A->Level(), B->Level());
  });
  // The parts: runs of equal kind and level.
  TPileHeadTable parts;
  for (const Ref<IPileElement>& el : e) {
    const std::uint8_t k = el->Kind() & 0x7F;
    if (parts.empty() || parts.back().Kind != k || parts.back().Level != el->Level())
      parts.push_back(TPileHeadPart{k, el->Level(), 0, 0});
    ++parts.back().Count;
  }
  if (parts.size() > 0xFFFF) throw EPileTileError("Příliš mnoho částí bloku dat");
  std::vector<std::uint8_t> out;
  TGrfWriter w(out);
  w.U16(PileTileVersion);
  w.U16(static_cast<std::uint16_t>(parts.size()));
  const std::size_t table = out.size();
  w.Append(parts.size() * PileHeadPartSize);
  std::size_t next = 0;
  for (TPileHeadPart& p : parts) {
    p.OffSet = static_cast<std::int32_t>(out.size());
    for (std::int32_t i = 0; i < p.Count; ++i) e[next++]->WriteToData(w);
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::uint8_t* q = out.data() + table + i * PileHeadPartSize;
    q[0] = parts[i].Kind;
    TGrfWriter::Put16(q + 1, parts[i].Level);
    TGrfWriter::Put32(q + 3, static_cast<std::uint32_t>(parts[i].OffSet));
    TGrfWriter::Put32(q + 7, static_cast<std::uint32_t>(parts[i].Count));
  }
  return out;
}

}  // namespace korvi
