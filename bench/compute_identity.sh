#!/bin/bash
# Records or checks what `zuna compute` writes, byte for byte, on fixed starting databases: the
# demo company and the generated 10,000-employee company of bench_compute. Each run starts from a
# pristine copy of the database, computes, and exports every table.
#
#   bench/compute_identity.sh record OUT   keeps the exports under OUT
#   bench/compute_identity.sh check  OUT   computes again and compares with OUT (exit 1 on a difference)
#
# BUILD (default build/) holds zuna and bench_compute; BASE (default /tmp/zuna-identity-base) keeps
# the pristine databases between runs.
set -euo pipefail
mode=${1:?record or check}
out=${2:?folder of the exports}
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$here/build}
base=${BASE:-/tmp/zuna-identity-base}
zuna=$build/zuna
# EXPORTER (default: the same zuna) writes the exports, so that a check can compare what two
# builds compute through one and the same export code.
exporter=${EXPORTER:-$zuna}
mkdir -p "$base"

# Pristine databases, made once.
if [ ! -f "$base/demo/zuna.db" ]; then
    "$zuna" init --data "$base/demo" --country K --company "Demo Ltd" --period 2009-03 --password DEMO --demo >/dev/null
fi
if [ ! -f "$base/bench10k/zuna.db" ]; then
    gen=/tmp/zuna-bench-compute-10000
    # bench_compute generates the company on first use (and computes it, which is fine: the
    # copy taken here is the fixed starting point of every later record and check).
    [ -f "$gen/zuna.db" ] || "$build/bench_compute" --benchmark_filter='Compute/10000/' >/dev/null
    cp -a "$gen" "$base/bench10k"
fi

status=0
run_one() {
    local name=$1 user=$2 pw=$3
    local work
    work=$(mktemp -d)
    cp -a "$base/$name/." "$work/"
    "$zuna" --data "$work" --user "$user" --password "$pw" compute >/dev/null
    local dest=$out/$name
    [ "$mode" = check ] && dest=$(mktemp -d)
    mkdir -p "$dest"
    # paylog, the audit log of logins, carries the time of each command and is left out.
    for t in $("$exporter" --data "$work" --user "$user" --password "$pw" tables | awk '{print $1}' | grep -vx paylog); do
        "$exporter" --data "$work" --user "$user" --password "$pw" export "$t" --out "$dest/$t.csv" >/dev/null 2>&1 || true
    done
    if [ "$mode" = check ]; then
        if diff -r -q "$out/$name" "$dest" >/dev/null; then
            echo "$name: identical ($(ls "$dest" | wc -l) tables)"
        else
            echo "$name: DIFFERENT"; diff -r -q "$out/$name" "$dest" || true
            status=1
        fi
        rm -rf "$dest"
    else
        echo "$name: recorded $(ls "$dest" | wc -l) tables"
    fi
    rm -rf "$work"
}
run_one demo ADMIN DEMO
run_one bench10k ADMIN BENCH
exit $status
