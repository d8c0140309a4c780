#!/usr/bin/env bash
# Shows that a fresh Debian 12 machine needs nothing but this repository:
# makes a clean Debian 12 (bookworm) root in a folder, copies a clean clone of
# this repository's HEAD into it and runs .ci/run there as CI does (as root,
# without standard input, in a bare environment). Nothing the host has
# installed is seen inside: .ci/run installs every package itself.
#
#   sudo bash tools/clean-root-check.sh [work folder]
#
# The work folder (default /var/tmp/papercraft-clean-root) holds
#   root/        the Debian root, made anew on every run and deleted when the
#                run ends (it holds a whole build, some 30 GB), unless
#                CLEAN_ROOT_KEEP=1 asks to keep it for a look inside;
#   cache/debs/  the downloaded .deb packages, kept between runs;
#   cache/ccache the compiler cache of the build inside, kept between runs;
#   run.log      the output of the last run.
# A first run downloads about 300 MB of packages and builds everything from
# scratch; later runs take their packages from the cache and need no network
# for them. CMAKE_BUILD_PARALLEL_LEVEL, when set, limits the build's jobs.
# Uncommitted changes are not part of the check (it takes HEAD).
#
# The root is bound onto itself so that its / is a mount point, as on a real
# machine; /proc, /sys, /dev and a fresh tmpfs /tmp are mounted into it, and
# all of it is unmounted when the script ends, however it ends. Needs root,
# mmdebstrap (installed with apt when missing) and the host's apt sources,
# which the root gets a copy of.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
  echo "clean-root-check: run as root (it mounts file systems and uses chroot)" >&2
  exit 1
fi

repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(realpath -m "${1:-/var/tmp/papercraft-clean-root}")
root=$work/root
debs=$work/cache/debs
compiler_cache=$work/cache/ccache
log=$work/run.log
inside=/root/papercraft

# The work folder's root/ is deleted on every run: only a folder this script
# made (it leaves a mark in it), or a new or empty one, is taken.
case $work in
  *[[:space:]]*)
    echo "clean-root-check: the work folder's path must hold no white space: $work" >&2
    exit 1 ;;
esac
mark=$work/.clean-root-check
if [ -e "$work" ] && [ ! -e "$mark" ] && [ -n "$(ls -A "$work" 2>/dev/null)" ]; then
  echo "clean-root-check: $work is not empty and was not made by this script; name another work folder" >&2
  exit 1
fi
mkdir -p "$work"
touch "$mark"

# Everything mounted under the root, deepest first.
unmount_root() {
  if mountpoint -q "$root" 2>/dev/null; then
    umount -R "$root" 2>/dev/null || umount -R -l "$root"
  fi
}
# The root's files go with it: a kept root and the next CI run's build would
# not both fit on a small disk.
finish() {
  unmount_root
  if [ "${CLEAN_ROOT_KEEP:-0}" != 1 ] && ! mountpoint -q "$root" 2>/dev/null; then
    rm -rf --one-file-system "$root"
  fi
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

if ! command -v mmdebstrap >/dev/null; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mmdebstrap
fi

# The host's apt sources: every file apt itself reads.
sources=()
[ -s /etc/apt/sources.list ] && sources+=(/etc/apt/sources.list)
for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -s "$f" ] && sources+=("$f")
done
if [ ${#sources[@]} -eq 0 ]; then
  echo "clean-root-check: this machine has no apt sources in /etc/apt to copy" >&2
  exit 1
fi
# And the proxies this machine's apt goes through, if any: the root's apt
# keeps them (mmdebstrap writes them into its apt configuration).
apt_options=()
while IFS= read -r line; do
  apt_options+=("--aptopt=$line")
done < <(apt-config dump | grep -Ei '^Acquire::[a-z]+::Proxy(::[^ ]+)? ' || true)

head=$(git -C "$repo" rev-parse HEAD)
if [ -n "$(git -C "$repo" status --porcelain --untracked-files=no)" ]; then
  echo "clean-root-check: note: uncommitted changes are not checked; checking $head" >&2
fi

# A left-over root from a run that was killed: its mounts first, then its
# files (never crossing into a file system still mounted there).
unmount_root
rm -rf --one-file-system "$root"
mkdir -p "$root" "$debs" "$compiler_cache"

start=$(date +%s)
echo "clean-root-check: making a Debian 12 root in $root" >&2
mmdebstrap --variant=minbase --mode=root --quiet "${apt_options[@]}" \
  --skip=download/empty --skip=essential/unlink \
  --setup-hook='mkdir -p "$1"/var/cache/apt/archives' \
  --setup-hook="sync-in $debs /var/cache/apt/archives/" \
  --customize-hook="sync-out /var/cache/apt/archives $debs" \
  bookworm "$root" "${sources[@]}"

cp -L /etc/resolv.conf "$root/etc/resolv.conf"
# The certificate authorities this machine adds to Debian's (a network that
# inspects TLS needs its own): ca-certificates takes them in when set-up
# installs it, and node is told of the resulting bundle, as here.
local_cas=()
for f in /usr/local/share/ca-certificates/*.crt; do
  [ -s "$f" ] && local_cas+=("$f")
done
if [ ${#local_cas[@]} -gt 0 ]; then
  mkdir -p "$root/usr/local/share/ca-certificates"
  cp "${local_cas[@]}" "$root/usr/local/share/ca-certificates/"
fi
mkdir -p "$root$inside"
git clone --quiet --no-hardlinks "$repo" "$root$inside"
git -C "$root$inside" checkout --quiet --detach "$head"

mount --bind "$root" "$root"
mount -t proc proc "$root/proc"
mount --rbind /sys "$root/sys"
mount --make-rslave "$root/sys"
mount --rbind /dev "$root/dev"
mount --make-rslave "$root/dev"
mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
mount --bind "$debs" "$root/var/cache/apt/archives"
mkdir -p "$root/var/cache/ccache"
mount --bind "$compiler_cache" "$root/var/cache/ccache"

echo "clean-root-check: running .ci/run in the root (output in $log)" >&2
environment=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root TERM=dumb
             CCACHE_DIR=/var/cache/ccache)
[ ${#local_cas[@]} -gt 0 ] && environment+=(NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt)
[ -n "${CMAKE_BUILD_PARALLEL_LEVEL:-}" ] && environment+=(CMAKE_BUILD_PARALLEL_LEVEL="$CMAKE_BUILD_PARALLEL_LEVEL")
status=0
chroot "$root" /usr/bin/env -i "${environment[@]}" /bin/bash -c "cd $inside && bash .ci/run" \
  </dev/null >"$log" 2>&1 || status=$?

minutes=$(( ($(date +%s) - start + 59) / 60 ))
grep -E '^[0-9]+% tests passed|tests failed out of|\*\*\*(Failed|Skipped|Timeout|Exception)|Not Run' "$log" >&2 || true
# Every test must run: one skipped for something the root lacks fails the check.
if [ "$status" -eq 0 ] && grep -qE '\*\*\*Skipped|Not Run' "$log"; then
  echo "clean-root-check: tests were skipped or not run" >&2
  status=1
fi
if [ "$status" -eq 0 ]; then
  echo "clean-root-check: passed in about $minutes minutes ($head)" >&2
else
  tail -n 40 "$log" >&2
  echo "clean-root-check: FAILED (exit $status) after about $minutes minutes; see $log" >&2
fi
exit "$status"
