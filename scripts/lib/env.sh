# Shared set-up for the project's scripts: Debian packages, the private Wine prefix and its server.
# Sourced, not run.

velmora_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

velmora_packages=(
  cmake ninja-build ccache g++ googletest libpng-dev
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix libz-mingw-w64-dev
  wine wine64 xvfb xauth xdotool imagemagick fonts-wine fonts-liberation dpkg-dev python3-cairo
  libfreetype-dev fonts-dejavu-core
)

velmora_installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

# Installs whatever of the list is missing; does nothing when all is present.
velmora_install_packages() {
  local missing=() pkg
  for pkg in "${velmora_packages[@]}" "$@"; do
    velmora_installed "$pkg" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Debian's wine32 is there: the 32-bit loader that its wrapper `wine` prefers.
velmora_wine32_present() { [ -x /usr/lib/wine/wine ]; }

# 32-bit Windows programs: Debian's wine32 runs them beside 64-bit ones, but only where the kernel
# runs 32-bit programs; on a kernel that cannot, wine32 breaks Wine for 64-bit programs too. So a
# 32-bit program that needs no Wine (libc6:i386's loader) is tried first, and wine32 installed only
# where it runs. True when 32-bit Windows programs can run here.
velmora_setup_32bit() {
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  if ! velmora_wine32_present; then
    if ! velmora_installed libc6:i386; then
      echo "trying 32-bit programs: installing libc6:i386"
      "${sudo[@]}" dpkg --add-architecture i386
      "${sudo[@]}" apt-get update -qq
      DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends libc6:i386 \
        >/dev/null || return 1
    fi
    /lib/ld-linux.so.2 --version >/dev/null 2>&1 || return 1
    echo "32-bit programs run here: installing wine32"
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends wine32:i386 \
      >/dev/null || return 1
  fi
  /lib/ld-linux.so.2 --version >/dev/null 2>&1 && velmora_wine32_present
}

# A Wine prefix of our own, outside the source tree, made on first use. A marker in it records
# whether wine32 was there when it was made: a prefix made before wine32 was installed cannot load
# 32-bit programs ("could not load kernel32.dll") and is made again.
velmora_wine_env() {
  export WINEPREFIX=${VELMORA_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/velmora/wine64}
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEARCH=win64
  case "$WINEPREFIX" in "$velmora_root"/*|/) echo "the Wine prefix must lie outside the tree" >&2; return 1 ;; esac
  local wine32=no marker=$WINEPREFIX/.velmora-wine32
  velmora_wine32_present && wine32=yes
  if [ $wine32 = yes ] && [ -f "$WINEPREFIX/system.reg" ] && [ "$(cat "$marker" 2>/dev/null)" != yes ]; then
    echo "making the Wine prefix $WINEPREFIX again: it was made before wine32 was installed" >&2
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
  fi
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    wineboot -i </dev/null >/dev/null 2>&1 || true
    wineserver -w
    echo "$wine32" >"$marker"
  fi
}

# What a script starts ends with it, on every path: a normal end, a failure, Ctrl-C, TERM or HUP
# (bash runs its EXIT trap for TERM and HUP at once, even while a program runs in the foreground).
# Ctrl-C ends the script once the program in the foreground has ended on it: a program that takes
# Ctrl-C as a request to quit and exits 0 (as Wine's programs do) must not let the script go on as
# if all went well. `velmora_at_exit COMMAND` adds a command to run at the end, the latest first;
# before them, every process this shell started that still runs is ended: a program left running
# when a signal came, or one that ignores Ctrl-C because it runs in the background.
velmora_cleanups=()
velmora_at_exit() {
  velmora_cleanups+=("$1")
  trap velmora_clean_up EXIT
  # Not in a terminal's own shell that sourced this file, which Ctrl-C must not end.
  [[ $- == *i* ]] || trap 'exit 130' INT
}

velmora_clean_up() {
  local i
  velmora_end_descendants
  for ((i = ${#velmora_cleanups[@]} - 1; i >= 0; i--)); do
    eval "${velmora_cleanups[i]}" >/dev/null 2>&1 || true
  done
  velmora_cleanups=()
}

# Ends (TERM) the processes below this shell, found from one listing of every process's parent.
velmora_end_descendants() {
  local pid ppid lister next found=() queue=($$)
  local -A children=()
  while read -r pid ppid; do children[$ppid]+=" $pid"; done < <(ps -e -o pid= -o ppid=)
  lister=$!
  while [ ${#queue[@]} -gt 0 ]; do
    next=${queue[0]}
    queue=("${queue[@]:1}")
    for pid in ${children[$next]:-}; do
      [ "$pid" = "$lister" ] && continue
      found+=("$pid")
      queue+=("$pid")
    done
  done
  [ ${#found[@]} -eq 0 ] || kill "${found[@]}" 2>/dev/null || true
}

# Starts a persistent server and lets Wine's background services start now, with their output
# detached: started later by a test, they would hold CTest's output pipe open. A server that was
# already running for the prefix belongs to someone else (a test run, another script) and is left
# running; one started here ends with the script, and with it every Wine process of the prefix.
velmora_wine_up() {
  velmora_wine_env
  velmora_display_up
  # 0: started now; 2: one was running already.
  if wineserver -p 2>/dev/null; then
    velmora_at_exit "WINEPREFIX=$(printf '%q' "$WINEPREFIX") wineserver -k"
  fi
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  # Unmanaged top-level windows: with no window manager on the display, Wine otherwise waits two
  # seconds for each shown window that hides or goes.
  grep -q '^"Managed"="N"' "$WINEPREFIX/user.reg" 2>/dev/null ||
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1 || true
}

# Windows programs that make real windows need a display: without one, an Xvfb of our own on a
# display number it finds free itself, exported as DISPLAY and ended with the script.
velmora_display_up() {
  [ -n "${DISPLAY:-}" ] && return 0
  local number_file tries=0
  number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number_file" </dev/null >/dev/null 2>&1 &
  velmora_xvfb_pid=$!
  velmora_at_exit 'kill "$velmora_xvfb_pid"; wait "$velmora_xvfb_pid"'
  until [ -s "$number_file" ] || [ $tries -ge 100 ]; do sleep 0.1; tries=$((tries + 1)); done
  if [ ! -s "$number_file" ]; then
    rm -f "$number_file"
    echo "could not start a virtual display (Xvfb)" >&2
    return 1
  fi
  export DISPLAY=":$(tr -d '[:space:]' <"$number_file")"
  rm -f "$number_file"
}

# libpng's source, which Debian ships for MinGW only as a source package: fetched once with a private
# source list (the system's apt configuration stays as it is) into a cache outside the tree. Sets
# velmora_libpng_dir to the unpacked source.
velmora_fetch_libpng() {
  local cache=${XDG_CACHE_HOME:-$HOME/.cache}/velmora/libpng
  velmora_libpng_dir=$cache/source
  [ -f "$velmora_libpng_dir/CMakeLists.txt" ] && return 0
  local apt=$cache/apt
  mkdir -p "$apt/sources" "$apt/lists/partial" "$apt/cache/archives/partial" "$cache/work"
  sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$apt/sources/debian.sources"
  local options=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt/sources"
    -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache")
  apt-get "${options[@]}" update -qq
  local version
  for version in $(apt-cache "${options[@]}" madison libpng1.6 | awk -F'|' '/Sources/ {gsub(/ /, "", $2); print $2}'); do
    rm -rf "$cache/work" && mkdir -p "$cache/work"
    if (cd "$cache/work" && apt-get "${options[@]}" source -qq --download-only "libpng1.6=$version" >/dev/null 2>&1); then
      (cd "$cache/work" && dpkg-source -x --no-check ./*.dsc unpacked >/dev/null) || continue
      rm -rf "$velmora_libpng_dir" && mv "$cache/work/unpacked" "$velmora_libpng_dir"
      echo "libpng $version in $velmora_libpng_dir"
      return 0
    fi
  done
  echo "could not fetch libpng's source" >&2
  return 1
}

# Configures and builds one preset, with libpng's source for the Windows ones; further arguments
# go to CMake's configure step.
velmora_build_preset() {
  local preset=$1
  local extra=()
  case "$preset" in win*) velmora_fetch_libpng >/dev/null && extra=(-DVELMORA_LIBPNG_SOURCE="$velmora_libpng_dir") ;; esac
  cmake --preset "$preset" "${extra[@]}" "${@:2}" >/dev/null
  cmake --build --preset "$preset"
}

# Checks a built module without loading it: its only export is ENTRYPOINT, and its property list
# names the entry under the architecture's key ('wx86' or '8664', stored byte-reversed).
velmora_inspect_module() {
  local module=$1 arch=$2 objdump key
  case "$arch" in
    x86) objdump=i686-w64-mingw32-objdump key=68xw ;;
    x64) objdump=x86_64-w64-mingw32-objdump key=4668 ;;
  esac
  local exports
  exports=$("$objdump" -p "$module" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -P '^\t\[' | sed 's/.*\] //')
  [ "$exports" = "ENTRYPOINT" ] || { echo "$module: exports '$exports', not ENTRYPOINT alone" >&2; return 1; }
  LC_ALL=C grep -qaP "MIB8${key}\\x00\\x00\\x00\\x00\\x0c\\x00\\x00\\x00ENTRYPOINT\\x00" "$module" ||
    { echo "$module: no PIPL entry for $arch" >&2; return 1; }
  echo "$module: ENTRYPOINT exported, PIPL entry '$arch' present"
}
