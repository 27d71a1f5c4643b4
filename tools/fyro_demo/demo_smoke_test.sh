#!/usr/bin/env bash
# Runs fyro_demo on the host platform through the launcher, as the main job
# does, and checks that every flow wrote an image for each of the frames
# --images asks for, and that refused inputs say what is wrong with them.
#   demo_smoke_test.sh LAUNCHER DEMO VENDOR_LIBRARY WORK_DIR
set -euo pipefail
launcher=$1 demo=$2 vendor=$3 work=$4
frames=4
images=3
rm -rf "$work"
root=$(mktemp -d /tmp/uvo-demo-test.XXXXXX)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/vendor/lib64"
ln -s "$vendor" "$root/vendor/lib64/libvornfyro.so"
"$launcher" --root "$root" -- "$demo" --frames "$frames" --images "$images" --out "$work" >"$root/demo.out" 2>&1 || {
    cat "$root/demo.out"
    exit 1
}
status=0
for flow in mt fe fet fm gr; do
    count=$(find "$work/$flow" -type f | wc -l)
    if ((count != images)); then
        echo "flow $flow wrote $count images, expected $images" >&2
        status=1
    fi
done
grep -Eq "^gr +2,8 +$frames " "$root/demo.out" || { echo "no table row for gr:" >&2; cat "$root/demo.out" >&2; status=1; }
# Inputs the demo refuses: each message names the file and the problem.
expect_refusal() { # input, expected text
    local said
    if said=$("$demo" --check --input "$1" 2>&1); then
        echo "--input $1 was accepted" >&2
        status=1
    elif [[ $said != *"$1"*"$2"* ]]; then
        echo "--input $1 said: $said (expected '$2')" >&2
        status=1
    fi
}
expect_refusal "$root" "is a directory"
image=$(find "$work/fe" -type f | head -n 1)
if [[ $image == *.png ]]; then
    head -c 200 "$image" >"$root/truncated.png"
    expect_refusal "$root/truncated.png" "truncated (it ends inside the image data"
    head -c 20 "$image" >"$root/header_only.png"
    expect_refusal "$root/header_only.png" "truncated (it ends inside its header"
fi
exit "$status"
