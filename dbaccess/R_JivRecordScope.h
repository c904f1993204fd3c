#pragma once

#include <cstdint>

namespace korvi {

// The values of one record asked together, as one line of an export asks them. A calculated-field
// handler that looks up other tables for several fields of the same record (a lap's street and
// tails for the street, each tail and the lap's name) may answer them from one look-up while the
// same scope lasts: the line is made at one moment. Outside a scope (a browser's cells, asked one
// by one whenever they are painted) every value is looked up anew.
class TjivRecordScope {
public:
  explicit TjivRecordScope(const void* Rec) : FPrevious(Inner()) {
    static thread_local std::uint64_t made = 0;
    Inner() = {Rec, ++made};
  }
  ~TjivRecordScope() { Inner() = FPrevious; }
  TjivRecordScope(const TjivRecordScope&) = delete;
  TjivRecordScope& operator=(const TjivRecordScope&) = delete;

  // The scope the values of Rec are asked in on this thread: never 0, and another one for every
  // scope made; 0 outside a scope of that record.
  static std::uint64_t Of(const void* Rec) {
    const TState& s = Inner();
    return Rec && s.Rec == Rec ? s.Serial : 0;
  }

private:
  struct TState {
    const void* Rec = nullptr;
    std::uint64_t Serial = 0;
  };
  static TState& Inner() {
    static thread_local TState state;
    return state;
  }
  TState FPrevious;
};

}  // namespace korvi
