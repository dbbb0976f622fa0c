#!/usr/bin/env bash
# The Standalone with JACK, as a user runs it: its settings select JACK; it is
# started once with no JACK server (it must still start and quit) and once
# beside a JACK server on the dummy driver, where its ports must appear and carry
# a signal through the plug-in. Each time its window is asked to close, and the
# program must be gone soon after: it takes some tens of milliseconds here, and
# the fault this guards against was a program that never ended. The limit is
# five seconds, since a machine running the whole test suite at once has been
# seen to take over two.
#
#   StandaloneJackSession.sh <Standalone program> <JACK signal probe> <close request> <work folder>
#
# Needs an X display (scripts/with-display), jackd2's programs and xdotool.
set -euo pipefail

standalone=$1
probe=$2
close_request=$3
work=$4

rm -rf "$work"
mkdir -p "$work/home/.config" "$work/home/Documents" "$work/home/.local/share" "$work/settings"
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_DOCUMENTS_DIR="$HOME/Documents"
export VELMORA_SETTINGS_FOLDER="$work/settings"
# A server of its own, so that tests running at the same time do not meet, and
# no reservation of a sound card through the session bus.
export JACK_DEFAULT_SERVER="velmora-test-$$-$RANDOM"
export JACK_NO_AUDIO_RESERVATION=1

jackd_pid=""
app_pid=""
cleanup() {
    if [ -n "$app_pid" ]; then kill -9 "$app_pid" 2>/dev/null || true; fi
    if [ -n "$jackd_pid" ]; then
        kill "$jackd_pid" 2>/dev/null || true
        wait "$jackd_pid" 2>/dev/null || true
    fi
}
trap cleanup EXIT

fail() {
    echo "FAILED: $*" >&2
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $(basename "$log")" >&2; tail -n 20 "$log" >&2; }
    done
    exit 1
}

# The Standalone keeps its audio set-up in ~/.config/Velmora.settings; this one
# selects JACK's "system" ports and lets the input through (the framework mutes
# it by default against feedback).
write_settings() {
    cat >"$HOME/.config/Velmora.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
XML
}

# Waits for the Standalone's main window (its title is the plug-in's name). The
# framework may map and drop windows of its own while it starts, so a window
# that vanishes while being looked at is looked for again.
start_standalone() {
    "$standalone" >"$work/standalone-$1.log" 2>&1 &
    app_pid=$!
    window=""
    for _ in $(seq 1 300); do
        kill -0 "$app_pid" 2>/dev/null || fail "$1: the Standalone ended while starting"
        window=$(xdotool search --all --onlyvisible --pid "$app_pid" --name '^Velmora$' 2>/dev/null |
            head -n 1 || true)
        [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || fail "$1: the Standalone showed no window"
}

# Asks the window to close and measures how long the program takes to end.
close_and_time_exit() {
    "$close_request" "$window" || fail "$1: cannot ask the window to close"
    local start end status
    start=$(date +%s%N)
    local limit_ms=5000
    while kill -0 "$app_pid" 2>/dev/null; do
        [ $((($(date +%s%N) - start) / 1000000)) -lt "$limit_ms" ] || break
        sleep 0.01
    done
    end=$(date +%s%N)
    if kill -0 "$app_pid" 2>/dev/null; then
        fail "$1: the Standalone still runs $(((end - start) / 1000000)) ms after its window was closed"
    fi
    status=0
    wait "$app_pid" || status=$?
    app_pid=""
    local ms=$(((end - start) / 1000000))
    echo "$1: the Standalone quit ${ms} ms after its window was closed (status $status)"
    [ "$status" -eq 0 ] || fail "$1: the Standalone exited with status $status"
    [ "$ms" -le "$limit_ms" ] || fail "$1: the Standalone took ${ms} ms to quit"
}

# 1. No JACK server: the framework finds no JACK and the program still runs.
write_settings
start_standalone without-server
sleep 1
kill -0 "$app_pid" 2>/dev/null || fail "without-server: the Standalone ended on its own"
close_and_time_exit without-server

# 2. A JACK server on the dummy driver, not real-time (containers and CI have
# no real-time scheduling).
write_settings
jackd --no-realtime -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
jack_wait --wait --timeout 10 >/dev/null 2>&1 || fail "the JACK server did not start"

start_standalone with-server
ports=""
for _ in $(seq 1 100); do
    ports=$(jack_lsp 2>/dev/null | grep '^Velmora:' | sort | tr '\n' ' ' || true)
    [ "$ports" = "Velmora:in_1 Velmora:in_2 Velmora:out_1 Velmora:out_2 " ] && break
    sleep 0.1
done
echo "with-server: the Standalone's JACK ports: $ports"
[ "$ports" = "Velmora:in_1 Velmora:in_2 Velmora:out_1 Velmora:out_2 " ] ||
    fail "with-server: the Standalone did not open two JACK inputs and outputs"

"$probe" --to Velmora:in_1,Velmora:in_2 --from Velmora:out_1,Velmora:out_2 --seconds 1 ||
    fail "with-server: no signal came through the Standalone"

close_and_time_exit with-server
kill -0 "$jackd_pid" 2>/dev/null || fail "the JACK server ended with the Standalone"
