# Sourced by the other scripts: installs, with apt-get, what the build needs and the machine lacks.
kelbor_packages="build-essential cmake ninja-build lld clang libclang-rt-dev pkg-config zlib1g-dev libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev libsdl2-dev libfreetype-dev libfontconfig-dev
  fonts-dejavu-core fonts-liberation xdg-utils ffmpeg python3"

kelbor_install_deps() {
    local missing=""
    for p in $kelbor_packages "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    echo "Installing:$missing"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
}
