#!/usr/bin/env bash
# Installs what the build needs, builds the product and runs every test under
# Wine. Usage: tools/test.sh [BUILD_FOLDER] (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
"$root/tools/bootstrap.sh"
cmake -S "$root" -B "$build" -G Ninja
cmake --build "$build"
cd "$build"
ctest --output-on-failure -j "$(nproc)"
