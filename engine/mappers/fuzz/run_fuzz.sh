#!/usr/bin/env bash
# Builds the engine mappers' libFuzzer targets with clang and runs each for KORVI_FUZZ_SECONDS
# (default 20). Exits 77 (skipped) when clang++ or its fuzzing runtime is not installed.
set -u
root="$1"
build="$2"
seconds="${KORVI_FUZZ_SECONDS:-20}"
here="$root/engine/mappers/fuzz"

clangxx="$(command -v clang++ || true)"
if [ -z "$clangxx" ]; then
  echo "clang++ not found: fuzz targets skipped"
  exit 77
fi
# The fuzzing runtime comes with clang's compiler-rt.
probe="$(mktemp -d)"
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' > "$probe/p.cpp"
if ! "$clangxx" -fsanitize=fuzzer "$probe/p.cpp" -o "$probe/p" >/dev/null 2>&1; then
  rm -rf "$probe"
  echo "clang's libFuzzer runtime not found: fuzz targets skipped"
  exit 77
fi
rm -rf "$probe"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$clangxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVI_ROOT="$root" >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j3 || exit 1

status=0
for src in "$here"/*.cpp; do
  name="$(basename "$src" .cpp)"
  corpus="$build/corpus-$name"
  mkdir -p "$corpus"
  echo "== $name for $seconds s"
  (cd "$build" && ASAN_OPTIONS=detect_leaks=1 "./$name" "$corpus" -max_total_time="$seconds" \
     -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1 >"$build/$name.log" 2>&1)
  rc=$?
  tail -n 12 "$build/$name.log"
  if [ $rc -ne 0 ]; then
    echo "$name FAILED (exit $rc)"
    status=1
  fi
done
exit $status
