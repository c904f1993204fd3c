#!/bin/sh
# Builds the libFuzzer targets with clang in a build tree of their own and runs each for
# KORVI_FUZZ_SECONDS seconds (default 20), starting from the seed corpus beside this script.
# Exit code 77 (the test's skip code) when clang or its libFuzzer runtime is missing.
# Usage: run_fuzz.sh <source dir> <fuzz build dir> <target>...
set -eu

src=$1
build=$2
shift 2
seconds=${KORVI_FUZZ_SECONDS:-20}
here=$(cd "$(dirname "$0")" && pwd)

CXX=${KORVI_FUZZ_CXX:-clang++}
CC=${KORVI_FUZZ_CC:-clang}
if ! command -v "$CXX" >/dev/null 2>&1 || ! command -v "$CC" >/dev/null 2>&1; then
  echo "SKIP: $CXX is not installed"
  exit 77
fi
mkdir -p "$build"
probe="$build/probe.cpp"
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' > "$probe"
if ! "$CXX" -fsanitize=fuzzer "$probe" -o "$build/probe" >/dev/null 2>&1; then
  echo "SKIP: $CXX has no libFuzzer runtime"
  exit 77
fi

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -O1 -g"
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER="$CC" -DCMAKE_CXX_COMPILER="$CXX" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DKORVI_FUZZ=ON -DKORVI_BENCH=OFF -DKORVI_WERROR=OFF >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j 3 --target "$@" >"$build/build.log" 2>&1 ||
  { tail -n 50 "$build/build.log"; exit 1; }

status=0
for target in "$@"; do
  exe=$(find "$build" -name "$target" -type f -perm -u+x | head -n 1)
  seeds="$here/corpus/${target#fuzz_}"
  corpus="$build/corpus/$target"
  mkdir -p "$corpus" "$build/artifacts"
  echo "== $target for $seconds s"
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "$exe" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=20 \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
        "$corpus" "$seeds" >"$build/$target.log" 2>&1; then
    echo "FAILED: $target (log $build/$target.log, inputs in $build/artifacts)"
    tail -n 60 "$build/$target.log"
    status=1
  else
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ +DONE)' "$build/$target.log" || true
  fi
done
exit $status
