#!/usr/bin/env bash
# Builds the fuzz targets and runs each one for a while.
#
#   fuzz/run_fuzzers.sh [BUILD_DIR] [SECONDS]
#
# Without BUILD_DIR the "fuzz" preset is configured and built (build/fuzz);
# a given BUILD_DIR is configured the same way when it has no cache yet.
# Each target first runs once over every input kept in
# fuzz/regressions/<target>/ (inputs that once made it fail), then fuzzes
# for SECONDS (default 30) on a copy of fuzz/corpus/<target>/ in a scratch
# folder, so the repository stays as it is.  Prints the number of
# executions of each target; exits non-zero when any target failed.  The
# input of a failure is left in the scratch folder that is named: put it
# into fuzz/regressions/<target>/ so it is tried on every later run.
set -u

repo=$(cd "$(dirname "$0")/.." && pwd)
fuzz_dir=$repo/fuzz
build_dir=${1:-}
seconds=${2:-30}
targets=(fuzz_line_reader fuzz_parse_number fuzz_configuration fuzz_entry_stamp fuzz_console)

# Longer inputs where the target needs them: lines and configuration files
# of more than 1006 bytes, buffers of up to 4096.
max_len_for() {
  case $1 in
    fuzz_line_reader) echo 20000 ;;
    fuzz_configuration) echo 12000 ;;
    *) echo 4096 ;;
  esac
}

if [[ -z $build_dir ]]; then
  build_dir=$repo/build/fuzz
  (cd "$repo" && cmake --preset fuzz && cmake --build --preset fuzz --target "${targets[@]}") || exit 2
else
  if [[ ! -f $build_dir/CMakeCache.txt ]]; then
    cmake -S "$repo" -B "$build_dir" -DCMAKE_CXX_COMPILER=clang++ -DQUARVELD_TESTS=OFF \
      -DQUARVELD_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo || exit 2
  fi
  cmake --build "$build_dir" -j"$(nproc)" --target "${targets[@]}" || exit 2
fi

failed=0
summary=()
for target in "${targets[@]}"; do
  binary=$build_dir/fuzz/$target
  if [[ ! -x $binary ]]; then
    echo "$target: not built ($binary)" >&2
    failed=1
    summary+=("$target: NOT BUILT")
    continue
  fi

  # Inputs that once made the target fail: each is run once.
  mapfile -t kept < <(find "$fuzz_dir/regressions/$target" -type f 2>/dev/null | sort)
  if ((${#kept[@]} > 0)); then
    if "$binary" "${kept[@]}" >"/tmp/$target-regressions.$$.log" 2>&1; then
      echo "$target: ${#kept[@]} kept input(s) pass"
      rm -f "/tmp/$target-regressions.$$.log"
    else
      echo "$target: a kept input FAILS; log in /tmp/$target-regressions.$$.log" >&2
      failed=1
      summary+=("$target: REGRESSION FAILS")
    fi
  fi

  scratch=$(mktemp -d "/tmp/quarveld-$target-XXXXXX")
  mkdir -p "$scratch/corpus" "$scratch/artifacts"
  cp -r "$fuzz_dir/corpus/$target/." "$scratch/corpus/" 2>/dev/null
  echo "$target: fuzzing for $seconds s"
  "$binary" -max_total_time="$seconds" -max_len="$(max_len_for "$target")" -timeout=20 \
    -artifact_prefix="$scratch/artifacts/" "$scratch/corpus" >"$scratch/log" 2>&1
  status=$?
  # libFuzzer ends with "Done N runs"; a target that failed stops before it,
  # and then its last status line ("#N ...") tells how far it got.
  runs=$(grep -o 'Done [0-9]* runs' "$scratch/log" | tail -n 1 | awk '{print $2}')
  if [[ -z $runs ]]; then
    runs=$(grep -o '^#[0-9]*' "$scratch/log" | tail -n 1 | tr -d '#')
  fi
  if ((status != 0)); then
    failed=1
    echo "$target: FAILED (status $status); input and log in $scratch" >&2
    grep -E 'check failed|ERROR: |SUMMARY: |runtime error' "$scratch/log" | head -n 5 >&2
    ls "$scratch/artifacts" >&2
    summary+=("$target: FAILED after ${runs:-?} runs, see $scratch")
  else
    summary+=("$target: ${runs:-?} runs")
    rm -rf "$scratch"
  fi
done

echo
echo "Executions per target:"
printf '  %s\n' "${summary[@]}"
exit $failed
