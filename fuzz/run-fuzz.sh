#!/usr/bin/env bash
# run-fuzz.sh TARGET SEEDS WORK: fuzz TARGET for $ZANTO_FUZZ_SECONDS seconds (default 20),
# starting from the seed corpus SEEDS; new inputs go to WORK, findings into WORK/../findings.
set -eu
target=$1 seeds=$2 work=$3
seconds=${ZANTO_FUZZ_SECONDS:-20}
findings=$(dirname "$work")/findings
mkdir -p "$work" "$findings"
dirs=("$work")
[ -d "$seeds" ] && dirs+=("$seeds")
exec "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$findings/$(basename "$target")-" -print_final_stats=1 "${dirs[@]}"
