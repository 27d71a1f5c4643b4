# Shared by the scripts: the repository root and the check for build tools.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=$(nproc 2>/dev/null || echo 2)

# require_packages "command:debian-package" ... ; "path:debian-package" for files.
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
    if ((${#missing[@]})); then
        echo "missing packages: ${missing[*]}" >&2
        echo "install them with: apt-get install ${missing[*]}" >&2
        exit 1
    fi
}

BASE_PACKAGES=(cmake:cmake ninja:ninja-build g++:g++ /usr/src/googletest/CMakeLists.txt:googletest
    /usr/include/benchmark/benchmark.h:libbenchmark-dev)
