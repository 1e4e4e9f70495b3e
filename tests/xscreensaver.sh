#!/usr/bin/env bash
# The screensaver under the real xscreensaver, in a virtual X server of 1280 x 800:
# xscreensaver runs no hack as root, so an ordinary user (a system account without a login,
# made for the run and removed after it, also when the run fails, if it was not there
# before) runs it with a settings file whose one hack is a copy of `wormdance --root` with
# endless trees, both in a folder under /tmp the user can reach wherever the build lies;
# once activated, the worms must cover the screen's whole width, not a 553-pixel square:
# strips across it all show their green. Then xscreensaver is told to exit, which ends the
# hack.
#
#   tests/xscreensaver.sh WORMDANCE WORK-DIR
#
# It needs root (to make the user and run as it); it exits 77 (skipped), saying why, when
# not root or (but under CI=true) a tool is missing.
set -euo pipefail
source "$(dirname "$0")/x_session.sh"

if [[ "${1:-}" != --inside ]]; then
    if [[ $(id -u) != 0 ]]; then
        echo "SKIPPED: xscreensaver runs no hack as root, and only root can run it as another user; run this as root."
        exit 77
    fi
    require_tools xscreensaver xscreensaver-command xvfb-run xauth import convert setpriv useradd
    exec xvfb-run -a -s "-screen 0 1280x800x24 -ac" "$0" --inside "$@"
fi
shift
program=$(readlink -f "$1")
work=$2
user=wormdance-saver-test

# One run at a time on a machine: the account is shared, and a run that made it removes it.
# The lock is on the folder of locks itself, so that no lock file is left behind.
exec 9</run/lock
flock 9
# The user reaches nothing of the build's (it may lie in root's home, drwx------): its
# home, settings and the hack are in a folder of their own under /tmp, removed after.
reach=
made_user=
daemon=
stop_all() {
    if [[ -n "$daemon" ]]; then
        as_user xscreensaver-command -exit >/dev/null 2>&1 || true
        kill "$daemon" 2>/dev/null || true
    fi
    if [[ -n "$made_user" ]]; then
        pkill -KILL -u "$user" 2>/dev/null || true
        for _ in $(seq 1 50); do
            pgrep -u "$user" >/dev/null || break
            sleep 0.1
        done
        userdel "$user" 2>/dev/null || echo "note: could not remove the account $user" >&2
    fi
    if [[ -n "$reach" ]]; then
        rm -rf "$reach"
    fi
}
trap stop_all EXIT
if ! id "$user" >/dev/null 2>&1; then
    made_user=yes
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user"
fi
rm -rf "$work"
mkdir -p "$work"
reach=$(mktemp -d /tmp/wormdance-saver-test.XXXXXX)
chmod 755 "$reach"
mkdir "$reach/home"
install -m 755 "$program" "$reach/wormdance"
cat >"$reach/home/.xscreensaver" <<SETTINGS
mode:		one
selected:	0
timeout:	1:00:00
lock:		False
fade:		False
unfade:		False
splash:		False
dpmsEnabled:	False
programs:	$reach/wormdance --root --last-val 1 --worms 2 --interval 20 \\n
SETTINGS
chown -R "$user" "$reach/home"

as_user() {
    env -i DISPLAY="$DISPLAY" HOME="$reach/home" PATH=/usr/bin:/bin \
        setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups -- "$@"
}

as_user xscreensaver -no-splash >"$work/xscreensaver.log" 2>&1 &
daemon=$!
for _ in $(seq 1 100); do
    as_user xscreensaver-command -time >/dev/null 2>&1 && break
    sleep 0.1
done
as_user xscreensaver-command -time >/dev/null 2>&1 || fail "xscreensaver did not start ($work/xscreensaver.log)"
as_user xscreensaver-command -activate >/dev/null || fail "xscreensaver-command -activate failed"

covered=
for _ in $(seq 1 100); do
    sleep 0.2
    pgrep -u "$user" -f "$reach/wormdance" >/dev/null || continue
    import -window root "$work/screen.png"
    covered=yes
    for x in 0 300 640 980 1270; do
        # The pale green of the trees' 1.0, which nothing else on the screen shows.
        green=$(convert "$work/screen.png" -crop 10x800+$x+0 +repage -fill black +opaque "rgb(178,255,102)" \
                    -format "%[max]" info:)
        [[ "$green" != 0 ]] || covered=
    done
    [[ -n "$covered" ]] && break
done
[[ -n "$covered" ]] || fail "the worms do not cover the screen's width ($work/screen.png; $work/xscreensaver.log)"

as_user xscreensaver-command -exit >/dev/null || fail "xscreensaver-command -exit failed"
for _ in $(seq 1 100); do
    pgrep -u "$user" -f "$reach/wormdance" >/dev/null || break
    sleep 0.1
done
pgrep -u "$user" -f "$reach/wormdance" >/dev/null && fail "the hack outlived xscreensaver"
echo "under xscreensaver, wormdance --root covers the 1280 x 800 screen and ends with it"
