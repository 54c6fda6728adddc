#!/usr/bin/env bash
# "CorvSharedMemory" of the running program driven by another program (CorvCtl.exe) over the
# three emulated cards (two similar NVIDIA-like cards, one AMD-like card):
#  - bit 31 marks only the GPUs similar to the master GPU, also after the master changed;
#  - a master GPU written by the other program, also the other vendor's card, is selected before
#    a load;
#  - a load without applying leaves every card alone and republishes the block;
#  - re-reading the clocks is handled and the command cleared;
#  - saving a slot republishes; an unknown command stays in the header;
#  - the message area shows "External profile loaded" / "External profile applied".
# Cards are seen through publication (0x00AB0000 fills the block from the hardware).
#   controlmem.sh <dist> <qv_window.exe> <qv_hotkey_helper.exe> <CorvCtl.exe>
set -uo pipefail
DIST=$1
QVW=$2
HELPER=$3
CTL=$4
source "$(dirname "$0")/../../scripts/wine-env.sh"

WORK=$(mktemp -d /tmp/qv_e2e_ctlmem.XXXXXX)
FIRST=
cleanup() {
    [ -n "$FIRST" ] && { wine "$QVW" post 273 1001 0; sleep 1; kill "$FIRST" 2>/dev/null; }
    rm -rf "$WORK"
}
fail() {
    echo "FAIL: $*"
    echo "--- header: $(ctl ?h0 ?h12 ?h20 ?h24 ?h32 | paste -sd' ')"
    echo "--- flags: $(ctl ?e0.0 ?e1.0 ?e2.0 | paste -sd' ')  power: $(ctl ?e0.172 ?e1.172 ?e2.172 | paste -sd' ')"
    echo "--- message area: $(wine "$QVW" message 2>/dev/null)"
    cleanup
    exit 1
}
wait_for() {  # wait_for <seconds> <command...>
    local limit=$(( $1 * 10 )); shift
    for _ in $(seq "$limit"); do "$@" && return 0; sleep 0.1; done
    return 1
}
ctl() { wine "$CTL" "$@" 2>/dev/null | tr -d '\r'; }
# ctl_is "<ops>" "<expected lines joined by blanks>"
ctl_is() { [ "$(ctl $1 | paste -sd' ')" = "$2" ]; }
# Stores the command, notifies and waits until the program cleared it.
command() {  # command <ops> <code>
    wine "$CTL" $1 "h32=$2" notify >/dev/null 2>&1 || fail "CorvCtl could not write '$1 h32=$2'"
    wait_for 15 ctl_is "?h32" "0" || fail "command $2 was not handled"
}
message_is() { [ "$(wine "$QVW" message 2>/dev/null | tr -d '\r')" = "$1" ]; }
similar_bits() { for g in 0 1 2; do [ $(( $(ctl "?e$g.0") & 0x80000000 )) -ne 0 ] && echo -n 1 || echo -n 0; done; }

cp -r "$DIST" "$WORK/Quorvane"
rm -rf "$WORK/Quorvane/Profiles"
mkdir -p "$WORK/Quorvane/Profiles"
cd "$WORK/Quorvane" || exit 1
export QUORVANE_MESSAGE_LOG="$WORK/messages.log"
wine Quorvane.exe >/dev/null 2>&1 &
FIRST=$!
wait_for 60 wine "$QVW" visible || fail "the window did not come up"
wait_for 30 ctl_is "?h0 ?h12" "$((0x436F7276)) 3" || fail "no block for three GPUs"
case "$(ctl ?id2)" in VEN_1002*) ;; *) fail "GPU 3 is not the AMD-like card: $(ctl ?id2)" ;; esac
[ "$(ctl ?h20)" = 0 ] || fail "master GPU is not 0"
[ "$(similar_bits)" = 110 ] || fail "bit 31 should mark the two NVIDIA-like cards only, got $(similar_bits)"

# Load without applying: no card changes, the block is republished from the hardware.
command "e0.0|=0x400 e0.172=120 e1.0|=0x400 e1.172=120" 0xAB0002
wait_for 5 message_is "External profile loaded" || fail "no loaded notice"
ctl_is "?e0.172 ?e1.172" "100 100" || fail "the block was not republished after the load"
command "" 0xAB0000
ctl_is "?e0.172 ?e1.172" "100 100" || fail "a load without applying changed a card"

# Re-reading the clocks is handled and cleared (what it keeps is checked in the control tests).
command "" 0xAB0003
ctl_is "?e0.172 ?e1.172" "100 100" || fail "re-reading the clocks changed a card"

# Load and apply.
command "e0.0|=0x400 e0.172=110" 0xAB0001
wait_for 5 message_is "External profile applied" || fail "no applied notice"
ctl_is "?e0.172" "110" || fail "the applied power limit is not published"

# The other vendor's card as master: selected before the load; similarity follows the master.
command "h20=2 e2.0|=0x400 e2.172=90" 0xAB0002
ctl_is "?h20" "2" || fail "the master GPU written by the other program was not selected"
[ "$(similar_bits)" = 001 ] || fail "with the AMD-like card as master bit 31 should mark it only, got $(similar_bits)"
command "h20=0" 0xAB0002
ctl_is "?h20" "0" || fail "the master GPU did not go back to 0"

# Saving a slot republishes (a value scribbled into the block is replaced by the card's).
wine "$CTL" e1.172=77 >/dev/null 2>&1
wine "$HELPER" copydata "SaveProfile,3" || fail "the assistant message was not delivered"
wait_for 10 ctl_is "?e1.172" "100" || fail "saving a slot did not republish"

# An unknown command is left for whoever understands it.
wine "$CTL" h32=0xAB0009 notify >/dev/null 2>&1
sleep 1
ctl_is "?h32" "$((0xAB0009))" || fail "an unknown command was cleared"
wine "$CTL" h32=0 >/dev/null 2>&1

[ -s "$QUORVANE_MESSAGE_LOG" ] && fail "unexpected message boxes: $(cat "$QUORVANE_MESSAGE_LOG")"
wine "$QVW" post 273 1001 0
wait_for 30 bash -c "! kill -0 $FIRST 2>/dev/null" || fail "the window did not close"
FIRST=
ctl_is "?h0" "$((0xDEAD))" || true  # the block may already be gone with its last reader
cd / && rm -rf "$WORK"
echo "control memory end-to-end: ok"
