#!/usr/bin/env bash
# tests/desktop/torrent_default_check.sh DESKTOP_ENTRY PROGRAM_DIR
# What installing the menu entry does to .torrent files, as GLib's gio (GNOME, and the desktops
# that ask GIO) sees it, beside a BitTorrent client's entry, in a desktop of its own (temporary
# XDG folders, the mimeinfo.cache that update-desktop-database writes, as package installs do):
# - the entry is offered for .torrent files (open-with), beside the client;
# - a user makes it the default (xdg-mime default, as the README says, does what gio mime does
#   here: it writes the choice into mimeapps.list), and it is then the default;
# - KDE, which ranks entries by InitialPreference where the user chose nothing (1 when unset),
#   ranks it below a client that does not set one.
# Which of the two GIO takes when the user chose nothing is not the entry's to say (see the README).
set -euo pipefail
entry=$1 program_dir=$2
type=application/x-bittorrent
id=$(basename "$entry")

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/data" "$home/config" "$home/system/applications"
cp "$entry" "$home/system/applications/"
# A stand-in for Debian's GNOME BitTorrent client.
cat >"$home/system/applications/transmission-gtk.desktop" <<'ENTRY'
[Desktop Entry]
Type=Application
Name=Transmission
Exec=sh -c true %U
MimeType=application/x-bittorrent;x-scheme-handler/magnet;
ENTRY
update-desktop-database "$home/system/applications"

mime() {
  env -i PATH="$program_dir:/usr/bin:/bin" HOME="$home" XDG_DATA_HOME="$home/data" \
    XDG_DATA_DIRS="$home/system" XDG_CONFIG_HOME="$home/config" XDG_CONFIG_DIRS="$home/config" \
    gio mime "$@"
}
fail() { echo "FAIL: $*"; exit 1; }

echo "mimeinfo.cache: $(grep "^$type=" "$home/system/applications/mimeinfo.cache")"
offered=$(mime "$type")
echo "$offered"
# Registered applications are tab-indented lines.
grep -qx "	$id" <<<"$offered" || fail "$id is not offered for $type"
grep -qx "	transmission-gtk.desktop" <<<"$offered" || fail "the client is not offered for $type"

default() {
  local answer
  answer=$(mime "$type")
  echo "${answer%%$'\n'*}"
}
# A user who had chosen the client switches to this program.
mime "$type" transmission-gtk.desktop >/dev/null
[[ $(default) == *": transmission-gtk.desktop" ]] || fail "the user's choice of the client did not hold"
mime "$type" "$id" >/dev/null
chosen=$(default)
echo "after the user's choice: $chosen"
[[ $chosen == *": $id" ]] || fail "the user's choice of $id did not hold"

preference=$(sed -n 's/^InitialPreference=//p' "$entry")
[ -n "$preference" ] && [ "$preference" -lt 1 ] || fail "InitialPreference '$preference' does not rank below KDE's default of 1"
echo PASS
