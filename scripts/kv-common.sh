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
