#!/usr/bin/env bash
# Input latency in the window, measured: a real X server (Xvfb) and real key presses (xdotool)
# while a song plays; the window's trace ends with the `input_latency` event (from each press's
# SDL event time to the judgement it made: median, p99).
#
#   bash bench/window_input_latency.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
tapline="$build/cli/tapline"
work=$(mktemp -d)
trap 'kill ${game:-} ${xvfb:-} 2>/dev/null || true; rm -rf "$work"' EXIT

# A player past the first run, so the song starts without its note tutorials.
"$tapline" headless --demo --data-dir "$work/data" > /dev/null
cat > "$work/script.txt" <<'SCRIPT'
until scene Lobby
play 0 2
autoplay on
until popup PopupGameResult 20000
SCRIPT

display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 720x1280x24 > /dev/null 2>&1 &
xvfb=$!
sleep 1
DISPLAY=$display SDL_AUDIODRIVER=dummy "$tapline" window --data-dir "$work/data" \
  --script "$work/script.txt" --trace "$work/trace.jsonl" 2> "$work/err" &
game=$!
window=""
for _ in $(seq 50); do
  window=$(DISPLAY=$display xdotool search --name '^Tapline$' 2> /dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "no window" >&2; cat "$work/err" >&2; exit 1; }
# Presses at uneven moments, so they fall anywhere in a game step; the autoplayer keeps the
# song going, and a press that reaches a note first is judged from the press.
while kill -0 "$game" 2> /dev/null; do
  DISPLAY=$display xdotool key --window "$window" space 2> /dev/null || true
  sleep "0.$((90 + RANDOM % 80))"
done
wait "$game" || true
grep -E '"input_latency"|"frame_stats"' "$work/trace.jsonl"
