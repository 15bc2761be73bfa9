#!/usr/bin/env bash
# fresh-root.sh SUITE COMMAND...
# Runs COMMAND as root on a clean clone of this repository's HEAD inside a
# brand-new minimal Debian root (debootstrap minbase) with only make, git
# and ca-certificates added: what someone who has just installed Debian
# and cloned the project has. SUITE is bookworm (Debian 12), trixie
# (Debian 13) or sid (unstable). Exits with COMMAND's status.
#
# The root has a network namespace and mounts of its own: its X servers'
# and D-Bus buses' abstract sockets never meet the host's or another
# root's, so several can run beside the host's tests. It reaches the
# Debian archive through slirp4netns. Everything is removed on exit, also
# on failure; KEEP=1 keeps the root folder (its path is printed); FILES
# names files to copy into the root's /root first (packages built
# elsewhere, to be checked there).
# Needs root.
set -euo pipefail
usage() { echo "usage: fresh-root.sh bookworm|trixie|sid COMMAND..." >&2; exit 2; }
[ $# -ge 2 ] || usage
suite=$1
shift
case $suite in bookworm | trixie | sid) ;; *) usage ;; esac
[ "$(id -u)" -eq 0 ] || { echo "fresh-root.sh: needs root" >&2; exit 2; }
repo=$(cd "$(dirname "$0")/.." && pwd)
head=$(git -C "$repo" rev-parse HEAD)

need=()
command -v debootstrap >/dev/null || need+=(debootstrap)
command -v slirp4netns >/dev/null || need+=(slirp4netns)
if [ ${#need[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o DPkg::Lock::Timeout=900 \
    --no-install-recommends "${need[@]}" >/dev/null ||
    { echo "fresh-root.sh: cannot install ${need[*]}" >&2; exit 2; }
fi
# The Debian archive apt already uses here.
mirror=$(awk '/^URIs:/ && $2 !~ /security/ {print $2; exit}' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" && $0 !~ /security/ {print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)
[ -n "$mirror" ] || { echo "fresh-root.sh: no Debian archive in apt's sources" >&2; exit 2; }

work=$(mktemp -d /tmp/glimmet-root.XXXXXX)
root=$work/root
inner=""
slirp=""
netns=""
cleanup() {
  local rc=$? p
  [ -n "$inner" ] && kill "$inner" 2>/dev/null
  # What COMMAND left running (daemons, servers) ends with it: every
  # process in the root's network namespace.
  if [ -n "$netns" ]; then
    for p in /proc/[0-9]*; do
      [ "$(readlink "$p/ns/net" 2>/dev/null)" = "$netns" ] && kill -9 "${p#/proc/}" 2>/dev/null
    done
  fi
  [ -n "$slirp" ] && kill "$slirp" 2>/dev/null
  wait 2>/dev/null
  # The mounts lived in the root's own mount namespace, gone with it: here
  # the folder holds plain files only.
  if [ "${KEEP:-0}" = 1 ]; then
    echo "fresh-root.sh: root kept in $root" >&2
  else
    rm -rf --one-file-system "$work"
  fi
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

echo "fresh-root.sh: a minimal Debian root ($suite) in $root"
debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
  { tail -n 5 "$work/debootstrap.log" >&2; echo "fresh-root.sh: debootstrap failed" >&2; exit 2; }
# The archive may be a snapshot whose Release files are past Valid-Until.
echo 'Acquire::Check-Valid-Until "false";' >"$root/etc/apt/apt.conf.d/99no-valid-until"
if [ "$suite" != sid ]; then
  printf 'deb %s %s main\ndeb %s %s-updates main\n' "$mirror" "$suite" "$mirror" "$suite" >"$root/etc/apt/sources.list"
fi
# slirp4netns's resolver.
echo 'nameserver 10.0.2.3' >"$root/etc/resolv.conf"
for f in ${FILES:-}; do cp "$f" "$root/root/"; done
git clone -q --no-checkout "$repo" "$root/src"
git -C "$root/src" checkout -q --detach "$head"

# In new network and mount namespaces: loopback up, wait for slirp4netns's
# route out, mount what a booted system has (/ a mount point too), then
# COMMAND in a clean environment.
echo "fresh-root.sh: running '$*' at ${head:0:12}"
start=$(date +%s)
unshare --net --mount --propagation private bash -c '
  set -e
  root=$1
  shift
  ip link set lo up
  for _ in $(seq 300); do ip route show default | grep -q . && break; sleep 0.1; done
  ip route show default | grep -q . || { echo "fresh-root.sh: no network in the root" >&2; exit 2; }
  mount --bind "$root" "$root"
  mount --bind /dev "$root/dev"
  mount -t devpts devpts "$root/dev/pts" -o newinstance,ptmxmode=0666
  mount -t tmpfs tmpfs "$root/dev/shm"
  mount -t proc proc "$root/proc"
  mount -t sysfs sysfs "$root/sys"
  exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    TERM=dumb DEBIAN_FRONTEND=noninteractive ${CI:+CI=$CI} bash -c "
      apt-get update -qq && apt-get install -y -qq --no-install-recommends make git ca-certificates >/dev/null ||
        { echo \"fresh-root.sh: cannot install make and git\" >&2; exit 2; }
      cd /src && exec \"\$@\"" bash "$@"
' bash "$root" "$@" </dev/null &
inner=$!
# slirp4netns joins the namespace once unshare has made it.
host_netns=$(readlink /proc/self/ns/net)
for _ in $(seq 300); do
  netns=$(readlink "/proc/$inner/ns/net" 2>/dev/null) || { netns=""; break; }
  [ "$netns" != "$host_netns" ] && break
  sleep 0.1
done
[ -n "$netns" ] && [ "$netns" != "$host_netns" ] || { netns=""; echo "fresh-root.sh: no namespace for the root" >&2; exit 2; }
slirp4netns --configure --mtu=65520 --disable-host-loopback "$inner" tap0 >"$work/slirp.log" 2>&1 &
slirp=$!
set +e
wait "$inner"
rc=$?
set -e
inner=""
echo "fresh-root.sh: '$*' exited with $rc after $(($(date +%s) - start)) s"
exit "$rc"
