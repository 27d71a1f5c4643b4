# Shared by the scripts: the repository root and the check for build tools.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Build and test jobs: JOBS from the environment, else one a CPU.
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# require_packages "command:debian-package" ... ; "path:debian-package" for files.
# Missing packages are installed with apt-get when this runs as root, and
# named otherwise.
require_packages() {
    local missing=() item what pkg
    for item in "$@"; do
        what=${item%%:*}
        pkg=${item#*:}
        if [[ $what == /* ]]; then
            [[ -e $what ]] || missing+=("$pkg")
        else
            command -v "$what" >/dev/null 2>&1 || missing+=("$pkg")
        fi
    done
    if ((${#missing[@]})) && [[ $(id -u) == 0 ]] && command -v apt-get >/dev/null; then
        echo "installing ${missing[*]}" >&2
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq && apt-get install -y -qq "${missing[@]}" >/dev/null && return 0
    fi
    if ((${#missing[@]})); then
        echo "missing packages: ${missing[*]}" >&2
        echo "install them with: apt-get install ${missing[*]}" >&2
        exit 1
    fi
}

BASE_PACKAGES=(cmake:cmake ninja:ninja-build g++:g++ /usr/src/googletest/CMakeLists.txt:googletest
    /usr/include/benchmark/benchmark.h:libbenchmark-dev /usr/include/unicode/ustring.h:libicu-dev
    /usr/share/i18n/locales/de_DE:locales pkg-config:pkg-config)
