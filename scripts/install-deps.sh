#!/usr/bin/env bash
# Installs every Debian package the project builds and tests with.
# Idempotent: asks dpkg first and touches apt only when something is missing.
#   --fuzz (or TOVRA_FUZZ_DEPS=1): also clang-14, its runtime libraries and llvm-14 (whose
#   llvm-symbolizer scripts/run-fuzz.sh needs), for -DTOVRA_FUZZ=ON (libFuzzer targets); the
#   default build does not need them.
#   --bench-peers: also the two desktop messengers the start-up benchmark measures beside ours
#   (make bench-startup).
set -euo pipefail

fuzz=${TOVRA_FUZZ_DEPS:-0}
bench_peers=0
for arg in "$@"; do
    case "$arg" in
        --fuzz) fuzz=1 ;;
        --bench-peers) bench_peers=1 ;;
        *) echo "install-deps: unknown option $arg" >&2; exit 2 ;;
    esac
done

packages=(
    cmake ninja-build g++ ccache pkg-config
    qtbase5-dev qtbase5-private-dev qtdeclarative5-dev qtquickcontrols2-5-dev
    qtmultimedia5-dev libqt5websockets5-dev libqt5networkauth5-dev qtwebengine5-dev
    libqt5svg5-dev qttools5-dev qttools5-dev-tools qtdeclarative5-dev-tools
    qml-module-qtquick2 qml-module-qtquick-window2 qml-module-qtquick-controls2
    qml-module-qtquick-layouts qml-module-qtquick-templates2 qml-module-qtgraphicaleffects
    qml-module-qtquick-dialogs qml-module-qtquick-controls qml-module-qtmultimedia qml-module-qttest
    qml-module-qtqml-models2 qml-module-qtquick-shapes qml-module-qt-labs-platform
    libsqlcipher-dev sqlcipher libssl-dev openssl libbenchmark-dev
    libprotobuf-dev protobuf-compiler libprotobuf-c-dev protobuf-c-compiler
    libscrypt-dev libcrypt-dev libhunspell-dev hunspell-en-us
    libmd4c-dev libmd4c-html0-dev libyuv-dev libconcurrentqueue-dev libqrencode-dev
    libqzxing-dev libcjson-dev libvpx-dev libopus-dev
    fonts-open-sans fonts-lato fonts-noto-color-emoji famfamfam-flag-png
    ffmpeg xvfb xauth imagemagick xdotool wamerican wbritish
    libqt5multimedia5-plugins gstreamer1.0-plugins-base gstreamer1.0-plugins-good
    # verification videos: H.264 needs -libav, the recorder's ASF review -ugly, a real camera -bad
    gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly gstreamer1.0-libav
    clang-format python3
)
if [ "$fuzz" = 1 ]; then
    packages+=(clang-14 libclang-rt-14-dev llvm-14)
fi
if [ "$bench_peers" = 1 ]; then
    packages+=(nheko quaternion)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
