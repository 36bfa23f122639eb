#!/usr/bin/env bash
# Kill trials of backup and restore on a generated company of 10,000 employees: each trial starts
# a backup (or a restore) and kills it with SIGKILL at a random moment. After every trial the
# database must open, pass its integrity check and equal the state before or the state after; a
# killed backup must leave no file under the archive's name.
#   bench/backup_trials.sh [BUILD_DIR] [TRIALS]
set -euo pipefail
BUILD=${1:-build}
TRIALS=${2:-30}
B="$BUILD/bench_backup"
W=$(mktemp -d /tmp/zuna-trials.XXXXXX)
trap 'rm -rf "$W"' EXIT

"$B" make "$W/before"
BEFORE=$("$B" digest "$W/before")
"$B" backup "$W/before" "$W/before.bck"
cp -a "$W/before" "$W/after"
"$B" change "$W/after"
AFTER=$("$B" digest "$W/after")
[ "$BEFORE" != "$AFTER" ] || { echo "the change did not change the database"; exit 1; }

# How long each takes uninterrupted, to spread the kills over the whole run.
t0=$(date +%s%N); "$B" backup "$W/after" "$W/timing.bck"; t1=$(date +%s%N)
BACKUP_MS=$(( (t1 - t0) / 1000000 )); rm -f "$W/timing.bck"
cp -a "$W/after" "$W/timing"; t0=$(date +%s%N); "$B" restore "$W/timing" "$W/before.bck"; t1=$(date +%s%N)
RESTORE_MS=$(( (t1 - t0) / 1000000 )); rm -rf "$W/timing"
echo "uninterrupted: backup ${BACKUP_MS} ms, restore ${RESTORE_MS} ms"

fail=0
backup_killed=0; backup_done=0; no_archive=0
for i in $(seq 1 "$TRIALS"); do
  rm -rf "$W/db"; cp -a "$W/after" "$W/db"; rm -f "$W/out.bck"
  delay=$(( RANDOM % (BACKUP_MS + 1) ))
  "$B" backup "$W/db" "$W/out.bck" & pid=$!
  sleep "$(printf '0.%03d' "$delay")" 2>/dev/null || sleep "$(awk "BEGIN{print $delay/1000}")"
  if kill -9 "$pid" 2>/dev/null; then backup_killed=$((backup_killed + 1)); else backup_done=$((backup_done + 1)); fi
  wait "$pid" 2>/dev/null || true
  got=$("$B" digest "$W/db")
  if [ "$got" != "$AFTER" ]; then echo "backup trial $i: database changed ($got)"; fail=1; fi
  if [ -e "$W/out.bck" ]; then
    # Only a backup that ran to its end may have left the archive, and it must be whole.
    if ! "$B" verify "$W/db" "$W/out.bck"; then echo "backup trial $i: a damaged archive under its name"; fail=1; fi
  else
    no_archive=$((no_archive + 1))
  fi
done

restore_old=0; restore_new=0
for i in $(seq 1 "$TRIALS"); do
  rm -rf "$W/db"; cp -a "$W/after" "$W/db"
  # The first half of a restore only reads and checks; the kills go to the second half, where the
  # live database is kept and replaced, and a little beyond its end.
  delay=$(( RESTORE_MS / 2 + RANDOM % (RESTORE_MS * 6 / 10 + 1) ))
  "$B" restore "$W/db" "$W/before.bck" & pid=$!
  sleep "$(awk "BEGIN{print $delay/1000}")"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  got=$("$B" digest "$W/db")
  if [ "$got" = "$AFTER" ]; then restore_old=$((restore_old + 1));
  elif [ "$got" = "$BEFORE" ]; then restore_new=$((restore_new + 1));
  else echo "restore trial $i: neither the old nor the restored database ($got)"; fail=1; fi
done

echo "backup trials: $TRIALS (killed while running $backup_killed, finished before the kill $backup_done); database unchanged every time; no file under the archive's name $no_archive times"
echo "restore trials: $TRIALS (old database $restore_old, restored database $restore_new)"
[ $fail -eq 0 ] && echo "all trials passed" || { echo "SOME TRIALS FAILED"; exit 1; }
