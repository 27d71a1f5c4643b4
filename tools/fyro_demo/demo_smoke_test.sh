#!/usr/bin/env bash
# Runs fyro_demo on the host platform through the launcher, as the main job
# does, and checks that every flow wrote an image for every frame.
#   demo_smoke_test.sh LAUNCHER DEMO VENDOR_LIBRARY WORK_DIR
set -euo pipefail
launcher=$1 demo=$2 vendor=$3 work=$4
frames=3
rm -rf "$work"
root=$(mktemp -d /tmp/uvo-demo-test.XXXXXX)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/vendor/lib64"
ln -s "$vendor" "$root/vendor/lib64/libvornfyro.so"
"$launcher" --root "$root" -- "$demo" --frames "$frames" --out "$work" >"$root/demo.out" 2>&1 || {
    cat "$root/demo.out"
    exit 1
}
status=0
for flow in mt fe fet fm gr; do
    count=$(find "$work/$flow" -type f | wc -l)
    if ((count != frames)); then
        echo "flow $flow wrote $count images, expected $frames" >&2
        status=1
    fi
done
grep -Eq '^gr +2,8 +3 ' "$root/demo.out" || { echo "no table row for gr:" >&2; cat "$root/demo.out" >&2; status=1; }
exit "$status"
