#!/bin/sh
# The Debian package as a user gets it: built by CPack from this build,
# accepted by lintian, its menu entry by desktop-file-validate and its
# AppStream metadata by appstreamcli; installed with dpkg into a scratch root,
# both programs started from there with a scratch home make the user's data
# folder (with the initial password file) and show the login; --cartella and
# RUBRICORA_CARTELLA name another folder; removing the package leaves the
# user's data.
#
#   test_package.sh <build folder>
set -u
build=$(cd "$1" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/test_package-XXXXXX")
xvfb=""
program=""
cleanup() {
    [ -n "$program" ] && kill "$program" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { # what, then the command
    what=$1; shift
    if "$@"; then echo "PASS: $what"; else fail "$what"; fi
}

# ---- The package ------------------------------------------------------------
cpack -G DEB -B "$scratch/pkg" --config "$build/CPackConfig.cmake" > "$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; fail "cpack"; exit 1; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb="$scratch/pkg/rubricora_${version}_amd64.deb"
check "rubricora_${version}_amd64.deb is made" test -f "$deb"

lintian --fail-on error "$deb" > "$scratch/lintian.log" 2>&1
status=$?
grep -v 'running with root privileges' "$scratch/lintian.log"
check "lintian finds no error" test "$status" = 0

root="$scratch/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: > "$root/var/lib/dpkg/status"
: > "$root/var/lib/dpkg/available"
# The libraries it needs are the system's, outside the scratch root.
dpkg --root="$root" --log=/dev/null --force-depends --force-script-chrootless \
    -i "$deb" > "$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg -i"; }

for f in usr/bin/rubricora usr/bin/rubricora-cli usr/share/rubricora/Guida.pdf \
         usr/share/rubricora/unins000.dll usr/share/man/man1/rubricora-cli.1.gz \
         usr/share/man/man1/rubricora.1.gz usr/share/bash-completion/completions/rubricora-cli \
         usr/share/applications/it.rubricora.Rubricora.desktop \
         usr/share/metainfo/it.rubricora.Rubricora.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/rubricora.svg \
         usr/share/icons/hicolor/48x48/apps/rubricora.png \
         usr/share/icons/hicolor/256x256/apps/rubricora.png \
         usr/share/rubricora/screenshots/scheda.png usr/share/doc/rubricora/copyright; do
    check "installs /$f" test -s "$root/$f"
done
desktop="$root/usr/share/applications/it.rubricora.Rubricora.desktop"
check "desktop-file-validate accepts the menu entry" desktop-file-validate "$desktop"
check "the menu entry is in Office" grep -q '^Categories=Office;' "$desktop"
check "the menu entry has an Italian comment" grep -q '^Comment=Il registro dei clienti' "$desktop"
check "appstreamcli accepts the metadata" \
    appstreamcli validate --no-net "$root/usr/share/metainfo/it.rubricora.Rubricora.metainfo.xml"
check "the completion is for bash" grep -q 'complete .*-F _rubricora_cli rubricora-cli$' \
    "$root/usr/share/bash-completion/completions/rubricora-cli"

# ---- The user's data folder -------------------------------------------------
# rubricora-cli from the installation, for a user who never ran it.
home="$scratch/casa"
mkdir -p "$home"
cli() { env -u XDG_DATA_HOME -u RUBRICORA_CARTELLA HOME="$home" "$root/usr/bin/rubricora-cli" "$@"; }
data="$home/.local/share/Rubricora"
cli count > "$scratch/out" 2> "$scratch/err"
check "count on the new folder says there is no archive yet" grep -q 'non esiste' "$scratch/err"
check "rubricora-cli makes the data folder" test -d "$data"
check "the data folder is the user's alone" test "$(stat -c %a "$data")" = 700
check "the initial password file is laid there" \
    cmp -s "$data/unins000.dll" "$root/usr/share/rubricora/unins000.dll"
cli import /dev/null --dry-run > /dev/null 2>&1
cli copies list > /dev/null 2>&1
check "nothing is written beside the programs" test -z "$(ls "$root/usr/bin" | grep -v '^rubricora')"

# XDG_DATA_HOME moves it.
env -u RUBRICORA_CARTELLA HOME="$home" XDG_DATA_HOME="$scratch/dati" \
    "$root/usr/bin/rubricora-cli" count > /dev/null 2>&1
check "XDG_DATA_HOME/Rubricora is the data folder" test -f "$scratch/dati/Rubricora/unins000.dll"

# A folder named: --cartella before RUBRICORA_CARTELLA, and never made.
shared="$scratch/condivisa"
cli --cartella "$shared" count > /dev/null 2> "$scratch/err"
check "a named folder that is not there is refused" \
    grep -q "La cartella del programma $shared non esiste." "$scratch/err"
check "a named folder is never made" test ! -e "$shared"
mkdir -p "$shared" "$scratch/altra"
printf 'x' > "$scratch/card"
env -u XDG_DATA_HOME HOME="$home" RUBRICORA_CARTELLA="$scratch/altra" \
    "$root/usr/bin/rubricora-cli" --cartella "$shared" copies make > /dev/null 2>&1
check "--cartella gets the initial password file" test -f "$shared/unins000.dll"
check "--cartella takes precedence over RUBRICORA_CARTELLA" test ! -e "$scratch/altra/unins000.dll"
env -u XDG_DATA_HOME HOME="$home" RUBRICORA_CARTELLA="$scratch/altra" \
    "$root/usr/bin/rubricora-cli" count > /dev/null 2>&1
check "RUBRICORA_CARTELLA names the folder" test -f "$scratch/altra/unins000.dll"

# ---- The windows ------------------------------------------------------------
# rubricora on a private X display, for another new user: the login shows.
home2="$scratch/casa2"
mkdir -p "$home2"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3> "$scratch/display" 2> /dev/null &
xvfb=$!
i=0
while [ ! -s "$scratch/display" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
display=":$(head -n 1 "$scratch/display")"
env -u XDG_DATA_HOME -u RUBRICORA_CARTELLA HOME="$home2" DISPLAY="$display" QT_QPA_PLATFORM=xcb \
    "$root/usr/bin/rubricora" > "$scratch/gui.log" 2>&1 &
program=$!
shown=""
i=0
while [ $i -lt 150 ]; do
    if xwininfo -display "$display" -root -tree 2> /dev/null | grep -q 'Rubricora - Autenticazione'; then
        shown=yes
        break
    fi
    sleep 0.2
    i=$((i + 1))
done
check "rubricora shows its login window" test -n "$shown"
check "rubricora makes the data folder with the initial password file" \
    cmp -s "$home2/.local/share/Rubricora/unins000.dll" "$root/usr/share/rubricora/unins000.dll"
kill "$program" 2> /dev/null
wait "$program" 2> /dev/null
program=""

# A folder named that is not there: said in a box, and no login.
env -u XDG_DATA_HOME -u RUBRICORA_CARTELLA HOME="$home2" DISPLAY="$display" QT_QPA_PLATFORM=xcb \
    "$root/usr/bin/rubricora" --cartella "$scratch/manca" > "$scratch/gui.log" 2>&1 &
program=$!
said=""
i=0
while [ $i -lt 150 ]; do
    if xwininfo -display "$display" -root -tree 2> /dev/null | grep -q '"Rubricora": ("rubricora"'; then
        said=yes
        break
    fi
    sleep 0.2
    i=$((i + 1))
done
check "rubricora --cartella with a folder that is not there says so" test -n "$said"
check "... and shows no login" sh -c "! xwininfo -display '$display' -root -tree | grep -q 'Autenticazione'"
check "... and makes no folder" test ! -e "$scratch/manca"
kill "$program" 2> /dev/null
wait "$program" 2> /dev/null
program=""
kill "$xvfb" 2> /dev/null
wait "$xvfb" 2> /dev/null
xvfb=""

# ---- Removal ----------------------------------------------------------------
dpkg --root="$root" --log=/dev/null --force-script-chrootless -r rubricora > "$scratch/dpkg.log" 2>&1 ||
    { cat "$scratch/dpkg.log"; fail "dpkg -r"; }
check "removing takes the programs away" test ! -e "$root/usr/bin/rubricora"
check "removing leaves the user's data" test -f "$data/unins000.dll"
check "removing leaves the second user's data" test -f "$home2/.local/share/Rubricora/unins000.dll"

echo "$failures failed"
[ "$failures" = 0 ]
