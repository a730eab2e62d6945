#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Signing: builds the Windows program and installer into an absolute build folder with a
# throw-away self-signed code-signing certificate, then has osslsigncode verify the shipped
# program and the installer against that certificate, checks that both uninstaller files were signed on
# its way into the installer, and that the password appears in nothing the build printed. The
# build folder is the test's own, inside the checkout so that ccache's relative paths reuse the
# objects of build-win, and goes when the test ends.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/debs.bash
need_debs openssl osslsigncode
work=$(mktemp -d "$PWD/build-win-signed.XXXXXX")
trap 'rm -rf "$work"' EXIT
export VELMORA_TEST_PASS="throw-away $(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 7 \
  -subj "/CN=Velmora 3D test signing" -addext "keyUsage=critical,digitalSignature" \
  -addext "extendedKeyUsage=codeSigning" 2>/dev/null
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/sign.p12" \
  -passout env:VELMORA_TEST_PASS
build=$work/build
status=0
if ! VELMORA_WIN_BUILD_DIR=$build VELMORA_SIGN_PKCS12=$work/sign.p12 VELMORA_SIGN_PASS=$VELMORA_TEST_PASS \
    scripts/build-windows --target velmora3d >"$work/build.log" 2>&1; then
  echo "signed-build: the signed build failed:" >&2
  tail -20 "$work/build.log" | grep -vF "$VELMORA_TEST_PASS" >&2
  exit 1
fi
if grep -qF "$VELMORA_TEST_PASS" "$work/build.log"; then
  echo "signed-build: the signing password appears in the build's output" >&2
  status=1
fi
# The program, Uninstall.exe, the uninstaller proper (signed while the installer is made) and the
# installer.
signed=$(grep -c "^sign-windows: signed " "$work/build.log" || true)
if [ "$signed" != 4 ]; then
  echo "signed-build: $signed files signed, not 4 (program, the uninstaller's two files, installer)" >&2
  status=1
fi
setups=("$build"/Velmora3D-Setup-*.exe)
for f in "$build/installer/Velmora3D.scr" "${setups[0]}"; do
  if out=$(osslsigncode verify -CAfile "$work/cert.pem" -in "$f" 2>&1) && grep -q "Signature verification: ok" <<<"$out"; then
    echo "signed and verified: $(basename "$f")"
  else
    echo "signed-build: osslsigncode does not verify $f:" >&2
    echo "$out" | tail -5 >&2
    status=1
  fi
done
# Signing must leave the program's own build output as it was: the unsigned file that two
# builds give byte for byte.
if osslsigncode verify -CAfile "$work/cert.pem" -in "$build/Velmora3D.scr" >/dev/null 2>&1; then
  echo "signed-build: $build/Velmora3D.scr, the unsigned build output, carries a signature" >&2
  status=1
fi
exit $status
