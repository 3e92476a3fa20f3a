# Sourced by ./run, ./test and .ci/run: installs the Debian packages the build and the tests
# need. w16_install_packages takes further packages as arguments (CI's compilers and tools).
W16_PACKAGES=(cmake g++ ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev
              libsdl2-dev libfreetype-dev fonts-dejavu-core zlib1g-dev libpng-dev
              libx11-dev libxtst-dev xvfb xauth xclip poppler-utils imagemagick
              libcups2-dev cups-daemon cups-ipp-utils)

# What CI needs beyond the tests: clang with libFuzzer's runtime, and clang-format.
W16_CI_PACKAGES=(clang libclang-rt-14-dev clang-format ccache)

# The programs the benchmark table sets beside ours (./bench).
W16_BENCH_PACKAGES=(imagemagick enscript ghostscript libwmf-bin)

w16_install_packages() {
    local missing=() p
    for p in "${W16_PACKAGES[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "These Debian packages are missing: ${missing[*]}" >&2
        echo "Install them as root (apt-get install ${missing[*]}) and run this again." >&2
        exit 1
    fi
    echo "Installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
