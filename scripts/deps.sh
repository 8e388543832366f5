# Sourced by the other scripts: installs, with apt-get, what the build and every test need and the
# machine lacks. The checks' own tools: a virtual X display for the SDL windows (xvfb, and xauth,
# which xvfb-run needs and xvfb only recommends), ImageMagick to take and compare their pictures
# and to read files back, Ghostscript to draw the EPS files, ffmpeg (ffprobe) to read the movies
# and pictures back. A test that finds one missing is skipped, and scripts/test fails on a skip.
kelbor_packages="build-essential cmake ninja-build lld clang libclang-rt-dev pkg-config zlib1g-dev libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev libsdl2-dev libx11-dev libfreetype-dev libfontconfig-dev
  fonts-dejavu-core fonts-liberation xdg-utils ffmpeg python3
  xvfb xauth imagemagick ghostscript clang-format-14 git"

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
