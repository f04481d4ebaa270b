# Shared by the scripts: installs the Debian packages the build needs when any
# is missing, and configures and builds the tree.

VT_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libqt6sql6-sqlite libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev libcpp-httplib-dev qtkeychain-qt6-dev libacl1-dev
  xvfb ccache
  poppler-utils fonts-liberation
)
# The tests run the program under these locales too (decimal comma, Turkish
# case rules, a month name the code page lacks, digits and am/pm words of
# their own, month names outside the code page, long dates with words
# between their fields).
VT_PACKAGES+=(locales)
VT_LOCALES=(de_DE tr_TR he_IL ar_EG fa_IR ko_KR ru_RU ja_JP fr_FR es_ES pt_BR ca_ES da_DK)

vt_root() { cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd; }

vt_ensure_packages() {
  local missing=()
  for p in "${VT_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

vt_ensure_locales() {
  local sudo="" have
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  have=$(locale -a 2>/dev/null || true)
  for l in "${VT_LOCALES[@]}"; do
    grep -qix "$l.utf-\?8" <<<"$have" && continue
    echo "Generating the locale $l.UTF-8"
    $sudo localedef -i "$l" -f UTF-8 "$l.UTF-8"
  done
}

# Builds the targets named, or every target when none is named.
vt_build() {
  local root build
  root=$(vt_root)
  build="${VT_BUILD_DIR:-$root/build}"
  # Warnings are errors in CI (CI=true, as CI services set it, or VT_WERROR=1).
  local werror=OFF
  if [ "${VT_WERROR:-}" = 1 ] || [ "${CI:-}" = true ]; then werror=ON; fi
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${VT_BUILD_TYPE:-RelWithDebInfo}" -DVT_WERROR="$werror" >/dev/null
  if [ $# -gt 0 ]; then
    cmake --build "$build" -j"$(nproc)" --target "$@"
  else
    cmake --build "$build" -j"$(nproc)"
  fi
}
