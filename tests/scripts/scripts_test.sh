#!/usr/bin/env bash
# The scripts as a user meets them, on a machine without a display, after scripts/build:
# - the modules in dist/ carry no debugging data, and a .gnu_debuglink to the build's file of it;
# - those stripped modules still filter: scripts/demo gives the reference bytes on dist/x64, and the
#   32-bit test host on dist/x86 where this machine runs 32-bit programs;
# - scripts/demo ends the virtual display and the Wine server it started, after a normal run and
#   when it is stopped with TERM or Ctrl-C, and leaves a server it did not start running;
# - scripts/demo --dialog without a display is refused at once;
# - a Windows build without libpng's source stops at configure time, saying what to give.
#   tests/scripts/scripts_test.sh
# What a demo run started is told from every other process on the machine (other users run Xvfb
# and Wine too) by a mark in its environment, which its children inherit; only marked processes
# are counted, and only those are ended when a check fails. The demo runs use a Wine prefix of
# their own, made from the usual one, so that no server of the usual prefix is running for them.
# Ends with "scripts: N checks, N passed, N failed, N skipped"; exits non-zero when one failed.
set -uo pipefail
source "$(dirname "$0")/../../scripts/lib/env.sh"
cd "$velmora_root"

passed=0 failed=0 skipped=0
pass() { echo "ok: $*"; passed=$((passed + 1)); }
fail() { echo "FAILED: $*"; failed=$((failed + 1)); }
skip() { echo "skipped: $*"; skipped=$((skipped + 1)); }

work=$(mktemp -d)
velmora_at_exit "rm -rf $(printf '%q' "$work")"
mark=velmora-scripts-test-$$-$RANDOM$RANDOM

# The processes that carry this run's mark (zombies are already ended), one "PID NAME" a line.
marked_processes() {
  local file pid state
  for file in $(grep -lzxF "VELMORA_SCRIPTS_TEST_MARK=$mark" /proc/[0-9]*/environ 2>/dev/null); do
    pid=${file#/proc/}
    pid=${pid%/environ}
    state=$(awk '/^State:/ {print $2}' "/proc/$pid/status" 2>/dev/null)
    [ -n "$state" ] && [ "$state" != Z ] && echo "$pid $(cat "/proc/$pid/comm" 2>/dev/null)"
  done
}

# Waits up to SECONDS for no marked process to be left; prints those still there after it.
wait_unmarked() {
  local seconds=$1 tries=0 left
  while left=$(marked_processes) && [ -n "$left" ] && [ $tries -lt $((seconds * 10)) ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
  echo "$left"
}

# Ends what a failed check left behind: marked processes only, by their PIDs.
end_marked() {
  local pids
  pids=$(marked_processes | awk '{print $1}')
  [ -z "$pids" ] || kill -KILL $pids 2>/dev/null || true
}
velmora_at_exit end_marked

# Waits up to SECONDS for a marked process whose name matches PATTERN.
wait_marked() {
  local pattern=$1 seconds=$2 tries=0
  until marked_processes | grep -qE " ($pattern)\$"; do
    [ $tries -lt $((seconds * 10)) ] || return 1
    sleep 0.1
    tries=$((tries + 1))
  done
}

# --- A Windows build without libpng's source: a configure error that says what to give. ---
# The controls' image buttons need libpng there; without it the build used to fail only at link time.
for source in "" "$work"; do
  out=$(cmake -S . -B "$work/no-libpng" -G Ninja --toolchain cmake/mingw-w64-x86_64.cmake \
          -DVELMORA_LIBPNG_SOURCE="$source" 2>&1)
  status=$?
  rm -rf "$work/no-libpng"
  if [ $status -ne 0 ] && grep -q 'VELMORA_LIBPNG_SOURCE' <<<"$out" && grep -q 'libpng1.6' <<<"$out"; then
    pass "a Windows configure with VELMORA_LIBPNG_SOURCE='$source' stops with a message naming it"
  else
    fail "a Windows configure with VELMORA_LIBPNG_SOURCE='$source' stops with a message naming it (exit $status):" \
         "$(grep -A4 'CMake Error' <<<"$out" | tr '\n' ' ')"
  fi
done

# --- The modules in dist/: stripped, linked to their debugging data, still the module. ---
debuglink_crc_matches() {  # module debug-file objcopy-prefix
  "$3-objcopy" --dump-section .gnu_debuglink="$work/debuglink" "$1" "$work/dumped.8bf" || return 1
  python3 - "$work/debuglink" "$2" <<'EOF'
import sys, zlib
link, debug = sys.argv[1:]
data = open(link, "rb").read()
end = data.index(b"\0")
name = data[:end].decode()
crc_at = (end + 1 + 3) // 4 * 4
crc = int.from_bytes(data[crc_at:crc_at + 4], "little")
actual = zlib.crc32(open(debug, "rb").read())
if name != "Velmora.8bf.debug" or crc != actual:
    sys.exit(f"the link names {name!r} with CRC {crc:08x}; {debug} has CRC {actual:08x}")
EOF
}
for arch in x64 x86; do
  case $arch in
    x64) preset=win64 prefix=x86_64-w64-mingw32 ;;
    x86) preset=win32 prefix=i686-w64-mingw32 ;;
  esac
  module=dist/$arch/Velmora.8bf debug=build/$preset/plugin/Velmora.8bf.debug
  if [ ! -f "$module" ] || [ ! -f "$debug" ]; then
    fail "$module and $debug: missing (scripts/build makes them)"
    continue
  fi
  sections=$("$prefix-objdump" -h "$module" | awk '$1 ~ /^[0-9]+$/ {print $2}')
  symbols=$("$prefix-objdump" -t "$module" | grep -c '^\[' || true)
  if grep -q '^\.debug' <<<"$sections" || [ "$symbols" -ne 0 ]; then
    fail "$module is stripped (sections: $(tr '\n' ' ' <<<"$sections"); $symbols symbols)"
  elif ! grep -qx '\.gnu_debuglink' <<<"$sections"; then
    fail "$module links its debugging data (no .gnu_debuglink)"
  elif ! out=$(debuglink_crc_matches "$module" "$debug" "$prefix" 2>&1); then
    fail "$module links its debugging data: $out"
  elif ! out=$(velmora_inspect_module "$module" "$arch" 2>&1); then
    fail "$module is still the module: $out"
  elif ! "$prefix-objdump" -h "$debug" | grep -q ' \.debug_info '; then
    fail "$debug holds the debugging data"
  else
    pass "$module stripped ($(stat -c %s "$module") bytes), linked to $debug"
  fi
done

# --- scripts/demo without a display, in a prefix with no server running. ---
velmora_wine_env
shared_prefix=$WINEPREFIX
private_prefix=$(mktemp -d "$(dirname "$shared_prefix")/scripts-test.XXXXXX")
velmora_at_exit "WINEPREFIX=$(printf '%q' "$private_prefix") wineserver -k; end_marked; wait_unmarked 10; rm -rf $(printf '%q' "$private_prefix")"
# Wine's own programs and libraries (1.2 GB) are hard links, as Wine only reads them once the
# prefix is made; the rest is copied, as Wine writes the registry's files in place.
cp -al "$shared_prefix/." "$private_prefix/"
while IFS= read -r -d '' file; do
  cp -p "$file" "$file.copy" && mv -f "$file.copy" "$file"
done < <(find "$private_prefix" -type f ! -path "$private_prefix/drive_c/windows/system32/*" \
           ! -path "$private_prefix/drive_c/windows/syswow64/*" ! -path "$private_prefix/drive_c/windows/winsxs/*" -print0)

demo() {  # runs scripts/demo without a display, marked, in the private prefix
  env -u DISPLAY VELMORA_SCRIPTS_TEST_MARK="$mark" VELMORA_WINEPREFIX="$private_prefix" scripts/demo "$@"
}

# A normal run: the reference bytes through the stripped module, and nothing of the run left afterwards. The Xvfb and the server must have been there to count.
seen=$work/seen
: >"$seen"
( while :; do marked_processes >>"$seen"; sleep 0.05; done ) &
watcher=$!
out=$(demo tests/data/odd.ppm "$work/odd3.ppm" --strength 60 --blending 70 --soften --speckles 3 \
        --expect tests/data/odd-result3.ppm 2>&1)
status=$?
kill $watcher 2>/dev/null
wait $watcher 2>/dev/null
if [ $status -eq 0 ] && grep -q 'result: 0' <<<"$out"; then
  pass "scripts/demo on dist/x64 gives the reference bytes"
else
  fail "scripts/demo on dist/x64 gives the reference bytes (exit $status): $out"
fi
left=$(wait_unmarked 10)
if ! grep -q ' Xvfb$' "$seen" || ! grep -q ' wineserver' "$seen"; then
  fail "scripts/demo started a display and a Wine server to end (seen: $(awk '{print $2}' "$seen" | sort -u | tr '\n' ' '))"
elif [ -n "$left" ]; then
  fail "scripts/demo leaves nothing running after a normal end; left: $(tr '\n' ' ' <<<"$left")"
  end_marked
else
  pass "scripts/demo ended its Xvfb and Wine server after a normal run"
fi

# Stopped in the middle, with TERM to the script and with Ctrl-C (INT to its process group): a run
# of many load and unload cycles is under way when the signal comes.
for signal in TERM INT; do
  python3 -c 'import os, signal, sys
signal.signal(signal.SIGINT, signal.SIG_DFL)
os.setpgid(0, 0)
os.execvp(sys.argv[1], sys.argv[1:])' env -u DISPLAY VELMORA_SCRIPTS_TEST_MARK="$mark" \
    VELMORA_WINEPREFIX="$private_prefix" scripts/demo tests/data/tiny.ppm "$work/tiny-cycles.ppm" --cycles 100000 \
    </dev/null >"$work/stopped.log" 2>&1 &
  demo_pid=$!
  if ! wait_marked 'testhost.exe' 60; then
    fail "scripts/demo stopped with $signal: the run never started ($(cat "$work/stopped.log"))"
    kill -KILL -- -$demo_pid 2>/dev/null
    end_marked
    continue
  fi
  running=$(marked_processes | awk '{print $2}' | sort -u | tr '\n' ' ')
  case $signal in
    TERM) kill -TERM $demo_pid ;;
    INT) kill -INT -- -$demo_pid ;;
  esac
  wait $demo_pid
  status=$?
  left=$(wait_unmarked 15)
  if [ -n "$left" ]; then
    fail "scripts/demo stopped with $signal leaves nothing running (running before: $running); left: $(tr '\n' ' ' <<<"$left")"
    end_marked
  elif [ $status -eq 0 ]; then
    fail "scripts/demo stopped with $signal exits non-zero (exit 0)"
  else
    pass "scripts/demo stopped with $signal (exit $status) ended all it started: $running"
  fi
done

# --dialog without a display: refused at once, with a message, before anything starts.
started=$SECONDS
out=$(timeout 60 env -u DISPLAY VELMORA_SCRIPTS_TEST_MARK="$mark" VELMORA_WINEPREFIX="$private_prefix" \
        scripts/demo --dialog tests/data/tiny.ppm "$work/tiny-dialog.ppm" 2>&1)
status=$?
if [ $status -eq 1 ] && grep -q 'needs a display' <<<"$out" && [ ! -e "$work/tiny-dialog.ppm" ] &&
   [ $((SECONDS - started)) -lt 10 ] && [ -z "$(marked_processes)" ]; then
  pass "scripts/demo --dialog without a display: exit 1 at once: $out"
else
  fail "scripts/demo --dialog without a display exits 1 at once with a message (exit $status after" \
       "$((SECONDS - started)) s): $out"
  end_marked
fi

# A server already running for the prefix is someone else's: demo uses it and leaves it running.
velmora_wine_up >/dev/null
out=$(env -u DISPLAY VELMORA_SCRIPTS_TEST_MARK="$mark" VELMORA_WINEPREFIX="$shared_prefix" \
        scripts/demo tests/data/even.ppm "$work/even1.ppm" --expect tests/data/even-result1.ppm 2>&1)
status=$?
left=$(wait_unmarked 10)
if [ $status -ne 0 ]; then
  fail "scripts/demo beside a running server gives the reference bytes (exit $status): $out"
elif WINEPREFIX=$shared_prefix wineserver -p 2>/dev/null; then
  fail "scripts/demo leaves a Wine server it did not start running"
elif [ -n "$left" ]; then
  fail "scripts/demo beside a running server leaves nothing of its own running; left: $(tr '\n' ' ' <<<"$left")"
  end_marked
else
  pass "scripts/demo beside a running server: the reference bytes, the server left running, its own Xvfb ended"
fi

# --- The 32-bit module of dist/ through the 32-bit test host. ---
if /lib/ld-linux.so.2 --version >/dev/null 2>&1 && velmora_wine32_present && [ -f build/win32/plugin/testhost.exe ]; then
  out=$(wine build/win32/plugin/testhost.exe tests/data/even.ppm "$work/even2-x86.ppm" --module dist/x86/Velmora.8bf \
          --strength 80 --blending 100 --sharpen --expect tests/data/even-result2.ppm 2>&1 | tr -d '\r')
  status=$?
  if [ $status -eq 0 ] && grep -q 'result: 0' <<<"$out"; then
    pass "dist/x86/Velmora.8bf through the 32-bit test host gives the reference bytes"
  else
    fail "dist/x86/Velmora.8bf through the 32-bit test host gives the reference bytes (exit $status): $out"
  fi
else
  skip "dist/x86/Velmora.8bf through the 32-bit test host: this machine does not run 32-bit programs"
fi

echo "scripts: $((passed + failed + skipped)) checks, $passed passed, $failed failed, $skipped skipped"
[ $failed -eq 0 ]
