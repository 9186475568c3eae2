#!/usr/bin/env bash
# Checks the layout of the C++ files, then builds everything (plug-in, tests, benchmarks,
# tools) and runs every test through CTest: the release build in full, then the sanitizer
# builds on the tests labelled for them.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

"$root/scripts/install-dependencies.sh"

echo "== Format check"
"$root/scripts/check-format.sh"

configure_and_build() {
    local build="$1"; shift
    cmake -S "$root" -B "$build" -G Ninja "$@" > /dev/null
    cmake --build "$build" --parallel "$jobs"
}

run_ctest() {
    local build="$1"; shift
    # GUI tests need a display; each test process gets a virtual one of its own.
    xvfb-run -a -s "-screen 0 1280x1024x24" \
        ctest --test-dir "$build" --output-on-failure --parallel "$jobs" "$@"
}

echo "== Release build: every test"
configure_and_build "$root/build" -DCMAKE_BUILD_TYPE=Release
run_ctest "$root/build"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
configure_and_build "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCALMOR_SANITIZE=address -DCALMOR_BUILD_BENCHMARKS=OFF
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0:suppressions=$root/tests/asan.supp" \
LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    run_ctest "$root/build-asan" -L sanitized

echo "== ThreadSanitizer build"
configure_and_build "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCALMOR_SANITIZE=thread -DCALMOR_BUILD_BENCHMARKS=OFF
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/tsan.supp" \
    run_ctest "$root/build-tsan" -L threads
