# Shared by the set-up scripts: checks (and, as root, installs) the Debian packages listed
# in scripts/debian-packages.txt or another list of the same form.

kv_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# kv_missing_packages [LIST]: the packages of LIST (default scripts/debian-packages.txt)
# that are not installed.
kv_missing_packages() {
  local list=${1:-$kv_root/scripts/debian-packages.txt} package
  while read -r package; do
    package=${package%%#*}
    package=${package//[[:space:]]/}
    [ -n "$package" ] || continue
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || printf '%s ' "$package"
  done < "$list"
}

# kv_step_done WHAT: says how long WHAT took, counted from the previous step (or from
# kv_step_start, which a script may reset).
kv_step_start=$SECONDS
kv_step_done() {
  echo "${0##*/}: $1 after $((SECONDS - kv_step_start)) s"
  kv_step_start=$SECONDS
}

# kv_run_logged LOG COMMAND...: runs COMMAND with its output in LOG; on failure shows the
# end of LOG and exits.
kv_run_logged() {
  local log=$1
  shift
  "$@" > "$log" 2>&1 || { tail -n 40 "$log" >&2; echo "${0##*/}: failed: $*" >&2; exit 1; }
}

# Several builds may share one machine: apt-get runs under one lock.
kv_apt() {
  DEBIAN_FRONTEND=noninteractive flock /tmp/apt.lock apt-get "$@"
}

kv_require_root() {
  [ "$(id -u)" -eq 0 ] && return 0
  echo "$1. As root, run:" >&2
  echo "  $2" >&2
  exit 1
}

# kv_require_packages [LIST]: installs what LIST is missing, or tells how.
kv_require_packages() {
  local missing
  missing=$(kv_missing_packages "${1:-}")
  [ -n "$missing" ] || return 0
  kv_require_root "Missing Debian packages" "apt-get install -y --no-install-recommends $missing"
  echo "Installing Debian packages: $missing"
  kv_apt update -qq
  kv_apt install -y -qq --no-install-recommends $missing
}

# kv_fetch_cgltf: the glTF parser every build compiles, cgltf.h, taken once from Debian's
# meshoptimizer source package (which keeps it in extern/) into build-cgltf/.
kv_fetch_cgltf() {
  local into=$kv_root/build-cgltf folder
  [ -f "$into/cgltf.h" ] && return 0
  kv_ensure_deb_src meshoptimizer "scripts/test"
  rm -rf "$into/src"
  mkdir -p "$into/src"
  folder=$(cd "$into/src" && kv_fetch_source meshoptimizer)
  cp "$into/src/$folder/extern/cgltf.h" "$into/cgltf.h"
  rm -rf "$into/src"
}

# kv_configure BUILD FLAGS...: configures BUILD quietly, showing the log only when it fails.
kv_configure() {
  local build=$1
  shift
  kv_fetch_cgltf
  cmake -S "$kv_root" -B "$kv_root/$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" \
    > "$kv_root/$build.configure.log" 2>&1 || { cat "$kv_root/$build.configure.log"; exit 1; }
}

# Prepares build-win32/: the toolchain, sysroot and Wine prefix (scripts/windows-setup),
# the native build's generator tools that the cross build runs, and the configuration.
kv_configure_windows() {
  "$kv_root/scripts/windows-setup" "$kv_root/build-win32"
  [ -f "$kv_root/build/CMakeCache.txt" ] || kv_configure build
  cmake --build "$kv_root/build" -j "$(kv_jobs)" --target kv_host_tools
  kv_configure build-win32 -DCMAKE_TOOLCHAIN_FILE="$kv_root/cmake/mingw-i686.cmake" \
    -DKV_HOST_TOOLS_DIR="$kv_root/build/tools" -DKV_BUILD_BENCH=OFF
}

# kv_ensure_deb_src PACKAGE SCRIPT: adds source entries mirroring the binary ones, for
# apt-get source, unless apt already knows PACKAGE's source. SCRIPT is what to run as root.
kv_ensure_deb_src() {
  [ -n "$(apt-cache showsrc "$1" 2>/dev/null)" ] && return 0
  kv_require_root "apt has no source entries (deb-src) for $1" "$2"
  local list=/etc/apt/sources.list.d/kv-deb-src
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > "$list.sources"
  fi
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list > "$list.list"
  fi
  kv_apt update -qq
  [ -n "$(apt-cache showsrc "$1" 2>/dev/null)" ] || { echo "no source package $1 after adding deb-src entries" >&2; exit 1; }
}

# kv_fetch_source PACKAGE: downloads and unpacks, in the current folder, the newest version
# that the mirror still has (the newest security release can be missing on the source
# side), and prints the unpacked folder.
kv_fetch_source() {
  local package=$1 version
  for version in $(apt-cache showsrc "$package" | awk '/^Version:/ { print $2 }' | sort -Vru); do
    rm -f ./*.dsc
    if apt-get source -qq --download-only "$package=$version" > "fetch-$package.log" 2>&1; then
      dpkg-source -x ./*.dsc > "unpack-$package.log" 2>&1 || { tail -n 20 "unpack-$package.log" >&2; exit 1; }
      find . -maxdepth 1 -mindepth 1 -type d -name "${package%1.6}*" | head -n 1
      return 0
    fi
  done
  echo "could not download the source of $package" >&2
  exit 1
}

# Prepares build-web/: Emscripten, Chromium, the web sysroot and the browser tests' node
# modules (scripts/web-setup), the native build's generator tools, and the configuration.
kv_configure_web() {
  "$kv_root/scripts/web-setup" "$kv_root/build-web"
  kv_fetch_cgltf
  kv_web_env
  [ -f "$kv_root/build/CMakeCache.txt" ] || kv_configure build
  cmake --build "$kv_root/build" -j "$(kv_jobs)" --target kv_host_tools
  emcmake cmake -S "$kv_root" -B "$kv_root/build-web" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKV_HOST_TOOLS_DIR="$kv_root/build/tools" "-DCMAKE_CROSSCOMPILING_EMULATOR=$kv_web_node" \
    > "$kv_root/build-web.configure.log" 2>&1 || { cat "$kv_root/build-web.configure.log"; exit 1; }
}

kv_jobs() {
  local jobs
  jobs=$(nproc 2>/dev/null || echo 2)
  echo $((jobs < 6 ? jobs : 6))
}

# kv_wine_env ROOT: points Wine (and the Mesa and font caches under it) at the private
# prefix and home folder inside ROOT, so that nothing is written to the user's home.
kv_wine_env() {
  export WINEPREFIX=$1/prefix WINEARCH=win32 HOME=$1/home
  export XDG_CACHE_HOME=$1/home/.cache XDG_CONFIG_HOME=$1/home/.config XDG_DATA_HOME=$1/home/.local/share
  export MESA_SHADER_CACHE_DISABLE=true WINEDEBUG=${KV_WINEDEBUG:--all}
  export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="
}

# kv_web_env: what Debian's Emscripten needs from the environment. Its JavaScript
# optimiser imports acorn from Debian's node folder, which a node from elsewhere does not
# search; node 20's fetch makes Emscripten's loader fetch the .wasm as a URL, so programs
# run under node without it.
kv_web_env() {
  export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
  kv_web_node="$(command -v node);--no-experimental-fetch"
}
