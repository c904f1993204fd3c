#include "engine/remote/nxrmLoginGuard.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/base/nxllSync.h"

namespace korvi {

const char* const nxHashPoolBusyText = "Server právě ověřuje příliš mnoho přihlášení; zkuste to prosím znovu.";

std::string nxThrottleAddress(const std::string& aFrom) {
  std::size_t at = aFrom.rfind(':');
  if (at == std::string::npos || at + 1 >= aFrom.size() || aFrom.find('.') > at) return aFrom;
  for (std::size_t i = at + 1; i < aFrom.size(); ++i)
    if (aFrom[i] < '0' || aFrom[i] > '9') return aFrom;
  return aFrom.substr(0, at);
}

// ---- The back-off -------------------------------------------------------------------------------

std::uint64_t TnxLoginGuard::Now() const { return lgSettings.Clock ? lgSettings.Clock() : nxTickCount64(); }

std::string TnxLoginGuard::PairKey(const std::string& aName, const std::string& aAddress) {
  // A name never holds a NUL byte (the login block's strings end at it): the pairs of one name
  // lie together in the map, behind the name and that byte.
  std::string key = aName;
  key.push_back('\0');
  key += aAddress;
  return key;
}

void TnxLoginGuard::Decay(TFailures& aEntry, std::uint64_t aNow) const {
  if (aEntry.Count == 0 || lgSettings.ForgetMs == 0 || aNow <= aEntry.Last) return;
  std::uint64_t steps = (aNow - aEntry.Last) / lgSettings.ForgetMs;
  if (steps == 0) return;
  aEntry.Count = steps >= aEntry.Count ? 0 : aEntry.Count - static_cast<std::uint32_t>(steps);
  aEntry.Last += steps * lgSettings.ForgetMs;
}

std::size_t TnxLoginGuard::FailingAddresses(const std::string& aName, std::uint64_t aNow) {
  std::string from = aName;
  from.push_back('\0');
  std::size_t n = 0;
  for (auto it = lgPairs.lower_bound(from); it != lgPairs.end() && it->first.compare(0, from.size(), from) == 0; ++it) {
    Decay(it->second, aNow);
    if (it->second.Count > 0) ++n;
  }
  return n;
}

std::uint64_t TnxLoginGuard::Begin(const std::string& aName, const std::string& aAddress) {
  std::lock_guard<std::mutex> g(lgLock);
  const std::uint64_t now = Now();
  std::uint64_t wait = 0;
  auto look = [&](TMap& aMap, const std::string& aKey, std::uint32_t aFree) {
    auto it = aMap.find(aKey);
    if (it == aMap.end()) return;
    TFailures& e = it->second;
    Decay(e, now);
    if (e.Until > now) wait = std::max(wait, e.Until - now);
    // Past the free failures only one try at a time, or a guesser with many connections would
    // get many guesses per wait. (Below them side by side tries go on: a pool of connections
    // logs in at once.)
    else if (e.InFlight > 0 && e.Count >= aFree)
      wait = std::max<std::uint64_t>(wait, std::max<std::uint32_t>(lgSettings.FirstDelayMs, 1));
  };
  const std::string pair = PairKey(aName, aAddress);
  look(lgPairs, pair, lgSettings.FreePerName);
  look(lgAddresses, aAddress, lgSettings.FreePerAddress);
  // The name as a whole only while many addresses fail it: one guesser, however busy, holds up
  // its own address alone.
  const bool nameWide =
      lgSettings.NameWideAddresses != 0 && FailingAddresses(aName, now) >= lgSettings.NameWideAddresses;
  if (nameWide) look(lgNames, aName, lgSettings.FreePerName);
  if (wait == 0) {
    ++lgPairs[pair].InFlight;
    ++lgAddresses[aAddress].InFlight;
    ++lgNames[aName].InFlight;
  }
  return wait;
}

void TnxLoginGuard::Trim(TMap& aMap, std::uint64_t aNow) {
  // Bounded memory: what is forgotten and over goes first, then the longest quiet; never an
  // entry with a try under way.
  if (aMap.size() <= lgSettings.MaxEntries) return;
  for (auto it = aMap.begin(); it != aMap.end();) {
    Decay(it->second, aNow);
    if (it->second.InFlight == 0 && it->second.Count == 0 && it->second.Until <= aNow) it = aMap.erase(it);
    else ++it;
  }
  while (aMap.size() > lgSettings.MaxEntries) {
    auto oldest = aMap.end();
    for (auto it = aMap.begin(); it != aMap.end(); ++it)
      if (it->second.InFlight == 0 && (oldest == aMap.end() || it->second.Last < oldest->second.Last)) oldest = it;
    if (oldest == aMap.end()) break;
    aMap.erase(oldest);
  }
}

void TnxLoginGuard::End(const std::string& aName, const std::string& aAddress, bool aSucceeded) {
  std::lock_guard<std::mutex> g(lgLock);
  const std::uint64_t now = Now();
  const std::string pair = PairKey(aName, aAddress);
  auto note = [&](TMap& aMap, const std::string& aKey, std::uint32_t aFree, bool aFailed, bool aDelay) {
    TFailures& e = aMap[aKey];
    if (e.InFlight > 0) --e.InFlight;
    Decay(e, now);
    if (aFailed) {
      ++e.Count;
      e.Last = now;
      if (e.Count > aFree && aDelay) {
        std::uint32_t shift = std::min<std::uint32_t>(e.Count - aFree - 1, 31);
        std::uint64_t delay = std::min<std::uint64_t>(static_cast<std::uint64_t>(lgSettings.FirstDelayMs) << shift,
                                                      lgSettings.MaxDelayMs);
        e.Until = std::max(e.Until, now + delay);
      }
    }
    Trim(aMap, now);
  };
  if (aSucceeded) {
    // The user is back: the name's failures are forgotten, from this address and as a whole.
    // Not the address's, which a guesser who knows one account could otherwise clear between
    // the guesses of others; nor the name's from other addresses, whose guessers go on waiting.
    for (TMap* m : {&lgPairs, &lgNames}) {
      TFailures& e = (*m)[m == &lgPairs ? pair : aName];
      e.Count = 0;
      e.Until = 0;
    }
  }
  note(lgPairs, pair, lgSettings.FreePerName, !aSucceeded, true);
  note(lgAddresses, aAddress, lgSettings.FreePerAddress, !aSucceeded, true);
  // The name's own wait is set only while many addresses fail it (this one counted).
  const bool nameWide =
      lgSettings.NameWideAddresses != 0 && FailingAddresses(aName, now) >= lgSettings.NameWideAddresses;
  note(lgNames, aName, lgSettings.FreePerName, !aSucceeded, nameWide);
  // An entry with nothing to remember goes at once.
  for (auto [m, key] : {std::pair<TMap*, const std::string*>{&lgPairs, &pair}, {&lgAddresses, &aAddress}, {&lgNames, &aName}}) {
    auto it = m->find(*key);
    if (it != m->end() && it->second.InFlight == 0 && it->second.Count == 0 && it->second.Until <= now) m->erase(it);
  }
}

void TnxLoginGuard::Release(const std::string& aName, const std::string& aAddress) {
  std::lock_guard<std::mutex> g(lgLock);
  const std::uint64_t now = Now();
  for (auto [m, key] : {std::pair<TMap*, std::string>{&lgPairs, PairKey(aName, aAddress)}, {&lgAddresses, aAddress}, {&lgNames, aName}}) {
    auto it = m->find(key);
    if (it == m->end()) continue;
    if (it->second.InFlight > 0) --it->second.InFlight;
    if (it->second.InFlight == 0 && it->second.Count == 0 && it->second.Until <= now) m->erase(it);
  }
}

std::string TnxLoginGuard::WaitText(std::uint64_t aWaitMs) {
  return "Příliš mnoho chybných přihlášení, další pokus je možný za " + std::to_string((aWaitMs + 999) / 1000) + " s.";
}

// ---- The pool of hashes -------------------------------------------------------------------------

TnxHashPool& TnxHashPool::Shared() {
  static TnxHashPool pool;
  return pool;
}

void TnxHashPool::SetSlots(std::size_t aSlots) {
  {
    std::lock_guard<std::mutex> g(hpLock);
    hpSlots = aSlots;
  }
  hpFree.notify_all();
}

std::size_t TnxHashPool::Slots() {
  std::lock_guard<std::mutex> g(hpLock);
  if (hpSlots != 0) return hpSlots;
  return std::max<std::size_t>(2, std::thread::hardware_concurrency() / 2);
}

std::size_t TnxHashPool::Waiting() {
  std::lock_guard<std::mutex> g(hpLock);
  return hpWaiting.size();
}

bool TnxHashPool::Enter(const std::string& aAddress, std::uint32_t aWaitMs) {
  const std::size_t slots = Slots();
  std::unique_lock<std::mutex> g(hpLock);
  auto me = hpWaiting.insert(hpWaiting.end(), TWaiter{aAddress, ++hpSeq});
  // The next place goes to the waiter whose address has the fewest hashes running, then to the
  // address served longest ago (round by round between addresses), the oldest waiter of it first.
  auto chosen = [&] {
    if (hpRunning >= (hpSlots != 0 ? hpSlots : slots)) return false;
    auto best = hpWaiting.end();
    std::size_t bestRunning = 0;
    std::uint64_t bestServed = 0;
    for (auto it = hpWaiting.begin(); it != hpWaiting.end(); ++it) {
      auto a = hpAddresses.find(it->Address);
      std::size_t running = a == hpAddresses.end() ? 0 : a->second.Running;
      std::uint64_t served = a == hpAddresses.end() ? 0 : a->second.Served;
      if (best == hpWaiting.end() || running < bestRunning || (running == bestRunning && served < bestServed) ||
          (running == bestRunning && served == bestServed && it->Seq < best->Seq)) {
        best = it;
        bestRunning = running;
        bestServed = served;
      }
    }
    return best == me;
  };
  ++hpAddresses[aAddress].Waiting;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(aWaitMs);
  while (!chosen()) {
    if (hpFree.wait_until(g, deadline) == std::cv_status::timeout && !chosen()) {
      hpWaiting.erase(me);
      auto a = hpAddresses.find(aAddress);
      if (--a->second.Waiting == 0 && a->second.Running == 0) hpAddresses.erase(a);
      g.unlock();
      // Another waiter may be the chosen one now that this one is gone.
      hpFree.notify_all();
      return false;
    }
  }
  hpWaiting.erase(me);
  ++hpRunning;
  TAddress& a = hpAddresses[aAddress];
  --a.Waiting;
  ++a.Running;
  a.Served = ++hpTurns;
  g.unlock();
  // The choice changed for the others.
  hpFree.notify_all();
  return true;
}

void TnxHashPool::Leave(const std::string& aAddress) {
  {
    std::lock_guard<std::mutex> g(hpLock);
    if (hpRunning > 0) --hpRunning;
    auto it = hpAddresses.find(aAddress);
    // An address that has nothing running or waiting is forgotten: the pool remembers no more
    // addresses than it has tries.
    if (it != hpAddresses.end() && --it->second.Running == 0 && it->second.Waiting == 0) hpAddresses.erase(it);
  }
  hpFree.notify_all();
}

}  // namespace korvi
