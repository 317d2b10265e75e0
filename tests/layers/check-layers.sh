#!/bin/bash
# The layers the build keeps, checked on a built tree (argument: the build
# folder):
# - rubricora-cli needs no window system: neither it nor any library it loads
#   is Qt Widgets, Gui or Print Support, or a display server's library, and
#   it runs with no display at all;
# - an include that runs against the order of the libraries fails to compile
#   (the probes of tests/layers/CMakeLists.txt), and one that follows it compiles.
set -u
build=${1:?usage: check-layers.sh BUILD_DIR}
cli=$build/Rubricora/rubricora-cli
failed=0
fail() { echo "FAIL: $*"; failed=1; }

if [ ! -x "$cli" ]; then
  fail "$cli is not built"
else
  needed=$(readelf -d "$cli" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  echo "rubricora-cli needs: $(echo $needed)"
  for lib in $needed; do
    case $lib in
      libQt6Widgets* | libQt6Gui* | libQt6PrintSupport*) fail "rubricora-cli needs $lib" ;;
    esac
  done
  loaded=$(ldd "$cli" | awk '{print $1}')
  for lib in $loaded; do
    case $lib in
      libQt6Widgets* | libQt6Gui* | libQt6PrintSupport* | libX11* | libxcb* | libwayland* | libGL* | libEGL* | libxkbcommon*)
        fail "rubricora-cli loads $lib" ;;
    esac
  done
  scratch=$(mktemp -d)
  : >"$scratch/Clienti.rbc" # an archive without cards
  if ! env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$cli" --archive "$scratch/Clienti.rbc" count >/dev/null 2>"$scratch/err"; then
    cat "$scratch/err"
    fail "rubricora-cli count does not run without a display"
  fi
  rm -rf "$scratch"
fi

probes=$(cat "$build/tests/layers/probes.txt" 2>/dev/null)
[ -n "$probes" ] || fail "no layer probes in $build"
for probe in $probes; do
  log=$(mktemp)
  if cmake --build "$build" --target "$probe" >"$log" 2>&1; then built=yes; else built=no; fi
  case $probe in
    probe_wrong_*)
      if [ $built = yes ]; then
        fail "$probe: a wrong-way include compiled"
      elif ! grep -q "No such file or directory" "$log"; then
        cat "$log"; fail "$probe: failed, but not for the include"
      else
        echo "ok: $probe fails: $(grep -m1 'fatal error' "$log" | sed 's/.*fatal error: //')"
      fi ;;
    *)
      if [ $built = no ]; then cat "$log"; fail "$probe: a right-way include does not compile"
      else echo "ok: $probe compiles"; fi ;;
  esac
  rm -f "$log"
done
exit $failed
