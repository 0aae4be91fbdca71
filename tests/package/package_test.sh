#!/usr/bin/env bash
# The Debian packages as a person installs them: built with CPack from this
# build tree, unpacked into a temporary root, the client started from there.
#   package_test.sh BUILD_DIR
set -euo pipefail
build=${1:?build directory}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 || {
  cat "$tmp/cpack.log"; exit 1; }
client=$(ls "$tmp"/out/vindra_*.deb)
server=$(ls "$tmp"/out/vindra-server_*.deb)

# Dependencies come from the shared libraries the programs use.
depends=$(dpkg-deb -f "$client" Depends)
for lib in libqt6widgets6 libssl3 libsqlcipher0; do
  [[ $depends == *"$lib"* ]] || { echo "Depends lacks $lib: $depends"; exit 1; }
done

dpkg -x "$client" "$tmp/root"
dpkg -x "$server" "$tmp/root"
for f in usr/bin/vindra usr/lib/vindra/vindra usr/bin/vindra-server \
         usr/share/applications/vindra.desktop usr/share/icons/hicolor/scalable/apps/vindra.svg \
         usr/share/metainfo/org.vindra.vindra.metainfo.xml usr/share/doc/vindra/copyright; do
  [[ -e $tmp/root/$f ]] || { echo "missing in the package: $f"; exit 1; }
done
grep -q '^Exec=vindra$' "$tmp/root/usr/share/applications/vindra.desktop"

# Started through the link in bin, without a display.
version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$tmp/root/usr/bin/vindra" --version)
[[ $version == "vindra "* ]] || { echo "unexpected --version output: $version"; exit 1; }
"$tmp/root/usr/bin/vindra-server" --help >/dev/null

if command -v lintian >/dev/null; then
  # Errors fail the test; warnings are shown.
  out=$(lintian --suppress-tags running-with-root-privileges "$client" "$server" 2>&1 || true)
  [[ -n $out ]] && echo "$out"
  ! grep -q '^E:' <<<"$out"
fi
echo "package test: $(basename "$client"), $(basename "$server"): $version"
