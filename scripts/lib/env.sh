# Shared set-up for the project's scripts: Debian packages, the private Wine prefix and its server.
# Sourced, not run.

velmora_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

velmora_packages=(
  cmake ninja-build ccache g++ googletest
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix libz-mingw-w64-dev
  wine wine64 xvfb xauth xdotool imagemagick fonts-wine fonts-liberation dpkg-dev python3-cairo
  libfreetype-dev fonts-dejavu-core
)

# Installs whatever of the list is missing; does nothing when all is present.
velmora_install_packages() {
  local missing=() pkg
  for pkg in "${velmora_packages[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# A Wine prefix of our own, outside the source tree, made on first use.
velmora_wine_env() {
  export WINEPREFIX=${VELMORA_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/velmora/wine64}
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEARCH=win64
  case "$WINEPREFIX" in "$velmora_root"/*) echo "the Wine prefix must lie outside the tree" >&2; return 1 ;; esac
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    wineboot -i </dev/null >/dev/null 2>&1 || true
    wineserver -w
  fi
}

# Starts a persistent server and lets Wine's background services start now, with their output
# detached: started later by a test, they would hold CTest's output pipe open.
velmora_wine_up() {
  velmora_wine_env
  wineserver -p 2>/dev/null || true  # already running is fine
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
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

# Configures and builds one preset, with libpng's source for the Windows ones.
velmora_build_preset() {
  local preset=$1
  local extra=()
  case "$preset" in win*) velmora_fetch_libpng >/dev/null && extra=(-DVELMORA_LIBPNG_SOURCE="$velmora_libpng_dir") ;; esac
  cmake --preset "$preset" "${extra[@]}" >/dev/null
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
