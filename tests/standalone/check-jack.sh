#!/usr/bin/env bash
# The standalone program through JACK: a JACK server of its own with the dummy driver (no sound
# card needed), the program started with JACK chosen in its settings file, Brackwater's two
# inputs and two outputs seen in jack_lsp, and a short pulse sent through it that comes back with
# its repeat the delay time later. The program is built to load libjack only when it looks for
# JACK, so it must not link it: a machine without JACK runs it on ALSA.
#   check-jack.sh PATH/Brackwater PATH/brackwater_jack_echo_probe
set -euo pipefail

program=$1
probe=$2
repo_dir=$(cd "$(dirname "$0")/../.." && pwd)
start_timeout=30
exit_timeout=20
# The program's default delay time, which the probe listens for.
delay_ms=20

source "$repo_dir/scripts/lib/require-tools.sh"
require_tools "xvfb, jackd2 and binutils" Xvfb jackd jack_lsp jack_wait readelf

source "$repo_dir/scripts/lib/throwaway-home.sh"
source "$repo_dir/scripts/lib/virtual-display.sh"
source "$repo_dir/scripts/lib/processes.sh"

jackd_pid=
program_pid=
stop_everything() {
    stop_process "$program_pid"
    stop_process "$jackd_pid"
    stop_virtual_display
    rm -rf "$THROWAWAY_HOME"
}
trap stop_everything EXIT
trap 'exit 130' INT TERM

fail() {
    echo "FAIL: $*"
    for log in program jackd; do
        if [ -s "$THROWAWAY_HOME/$log.log" ]; then
            echo "--- $log.log"
            tail -n 20 "$THROWAWAY_HOME/$log.log"
        fi
    done
    exit 1
}

if readelf -d "$program" | grep -q 'NEEDED.*libjack'; then
    fail "the program links libjack, so it would not start on a machine without JACK"
fi

start_virtual_display

# A server of our own, named so that it meets no other JACK server on this machine.
export JACK_DEFAULT_SERVER="brackwater-test-$$"
export JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime --name "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 -C 2 -P 2 \
    > "$THROWAWAY_HOME/jackd.log" 2>&1 &
jackd_pid=$!
timeout 10 jack_wait --wait > /dev/null 2>&1 || fail "the JACK server did not start"

# JACK chosen in the program's settings file, as its audio settings dialog saves it, with the
# input unmuted so that the pulse reaches the plug-in.
cat > "$HOME/.config/Brackwater.settings" << 'SETTINGS'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="256" audioDeviceInChans="11"
                 audioDeviceOutChans="11"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
SETTINGS

"$program" > "$THROWAWAY_HOME/program.log" 2>&1 &
program_pid=$!

ports=
for _ in $(seq 1 $((start_timeout * 10))); do
    ports=$(jack_lsp 2> /dev/null | grep '^Brackwater:' || true)
    [ "$(echo "$ports" | grep -c ':out_2$')" -eq 1 ] && break
    kill -0 "$program_pid" 2> /dev/null || fail "the program ended before it opened JACK"
    sleep 0.1
done

inputs=$(echo "$ports" | grep -c '^Brackwater:in_[0-9]*$' || true)
outputs=$(echo "$ports" | grep -c '^Brackwater:out_[0-9]*$' || true)
if [ "$inputs" -ne 2 ] || [ "$outputs" -ne 2 ]; then
    fail "expected Brackwater's two inputs and two outputs in jack_lsp, found $inputs and $outputs:
$(jack_lsp 2> /dev/null || true)"
fi
echo "jack_lsp: $(echo "$ports" | tr '\n' ' ')"

for channel in 1 2; do
    "$probe" "Brackwater:in_$channel" "Brackwater:out_$channel" "$delay_ms" \
        || fail "no echo through channel $channel"
done

kill -TERM "$program_pid"
wait_for_exit "$program_pid" "$exit_timeout" || fail "still running ${exit_timeout}s after SIGTERM"
status=0
wait "$program_pid" || status=$?
program_pid=
[ "$status" -eq 0 ] || fail "the program ended with status $status"
grep -q 'deviceType="JACK"' "$HOME/.config/Brackwater.settings" \
    || fail "the program did not keep JACK in its settings"

echo "standalone through JACK: two inputs and two outputs, an echo on each channel, clean exit"
