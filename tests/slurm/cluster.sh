#!/usr/bin/env bash
# A private single-node Slurm cluster for the tests, in a folder of its own:
#   cluster.sh start DIR   starts munged, slurmctld and slurmd; prints SLURM_CONF=DIR/slurm.conf
#   cluster.sh stop DIR    cancels what is left and stops every daemon by its pid file
# start ends with status 77 (and a message) when Slurm is not installed, 1 when the cluster
# does not come up, having stopped whatever it started. The daemons run as root (no systemd).
# Two clusters on one machine share nothing: each has its own key, socket and random ports.
set -u
cmd=${1:-}
dir=${2:-}
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi
dir=$(mkdir -p "$dir" && cd "$dir" && pwd)
conf=$dir/slurm.conf
export SLURM_CONF=$conf

stop_pidfile() { # stop_pidfile FILE: TERM, then KILL after 5 s, the process the file names
  local f=$1 pid
  [ -f "$f" ] || return 0
  pid=$(cat "$f" 2>/dev/null)
  rm -f "$f"
  case "$pid" in ''|*[!0-9]*) return 0 ;; esac
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null
}

stop_cluster() {
  if [ -f "$conf" ] && command -v scancel >/dev/null; then
    timeout 5 scancel --full --quiet --user=root >/dev/null 2>&1
  fi
  stop_pidfile "$dir/run/slurmd.pid"
  stop_pidfile "$dir/run/slurmctld.pid"
  # A slurmstepd outlives a killed slurmd: end those of this cluster (their command line or
  # environment names its spool folder).
  local p
  for p in /proc/[0-9]*; do
    [ -r "$p/cmdline" ] || continue
    if tr '\0' ' ' <"$p/cmdline" 2>/dev/null | grep -q '^slurmstepd'; then
      if tr '\0' '\n' <"$p/environ" 2>/dev/null | grep -qx "SLURM_CONF=$conf"; then
        kill -KILL "${p#/proc/}" 2>/dev/null
      fi
    fi
  done
  stop_pidfile "$dir/munge/munged.pid"
  if [ -f "$dir/munge/socket-folder" ]; then
    local sockdir
    sockdir=$(cat "$dir/munge/socket-folder")
    case "$sockdir" in /tmp/sorbentine-munge.*) rm -rf "$sockdir" ;; esac
    rm -f "$dir/munge/socket-folder"
  fi
}

if [ "$cmd" = stop ]; then
  stop_cluster
  exit 0
fi
if [ "$cmd" != start ]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi

for tool in slurmctld slurmd munged mungekey sbatch sinfo sdiag; do
  if ! command -v "$tool" >/dev/null && [ ! -x "/usr/sbin/$tool" ]; then
    echo "Slurm is not installed ($tool missing): apt-get install slurmctld slurmd slurm-client munge"
    exit 77
  fi
done
if [ "$(id -u)" -ne 0 ]; then
  echo "the private Slurm cluster needs root (SlurmUser=root)"
  exit 77
fi
PATH=$PATH:/usr/sbin


# A failed start leaves nothing running.
stop_cluster
trap 'stop_cluster' ERR

# The state of an earlier start is wiped: a kept state names another cluster.
rm -rf "$dir/state" "$dir/spool" "$dir/log" "$dir/run" "$dir/munge" "$conf"
mkdir -p "$dir/state" "$dir/spool" "$dir/log" "$dir/run" "$dir/munge"
chmod 0755 "$dir" "$dir/munge"

mungekey --create --keyfile="$dir/munge/munge.key" >/dev/null 2>&1 || { echo "mungekey failed"; stop_cluster; exit 1; }
chmod 0600 "$dir/munge/munge.key"
# munged refuses a socket in a folder that not everyone may pass through (a build under a home
# folder of mode 0700): the socket gets a folder of its own under /tmp, named in DIR.
sockdir=$(mktemp -d /tmp/sorbentine-munge.XXXXXX) || { echo "cannot make the socket's folder"; stop_cluster; exit 1; }
chmod 0755 "$sockdir"
echo "$sockdir" >"$dir/munge/socket-folder"
socket=$sockdir/munge.socket
munged --socket="$socket" --key-file="$dir/munge/munge.key" --pid-file="$dir/munge/munged.pid" \
       --log-file="$dir/munge/munged.log" --seed-file="$dir/munge/munged.seed" \
       >"$dir/log/munged.out" 2>&1
if [ $? -ne 0 ]; then
  echo "munged did not start:"; cat "$dir/log/munged.out" "$dir/munge/munged.log" 2>/dev/null
  stop_cluster; exit 1
fi

host=$(hostname -s)
node=$(slurmd -C | head -n 1 | sed -e "s/^NodeName=[^ ]*/NodeName=$host/")

write_conf() { # write_conf CTLD_PORT SLURMD_PORT
  cat >"$conf" <<CONF
ClusterName=private$1
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$1
SlurmdPort=$2
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$socket
CredType=cred/munge
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/filetxt
JobCompLoc=$dir/log/jobcomp.txt
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerParameters=batch_sched_delay=0
MinJobAge=5
# Small, so that the tests split a longer list into several arrays.
MaxArraySize=8
SlurmdParameters=config_overrides
ReturnToService=2
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/run/slurmctld.pid
SlurmdPidFile=$dir/run/slurmd.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
MailProg=/bin/true
$node NodeAddr=127.0.0.1 State=UNKNOWN
PartitionName=main Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
}

alive() { [ -f "$1" ] && kill -0 "$(cat "$1" 2>/dev/null)" 2>/dev/null; }

started=0
for attempt in 1 2 3 4 5; do
  ctld=$((20000 + RANDOM % 20000))
  slurmdport=$((ctld + 1))
  write_conf "$ctld" "$slurmdport"
  rm -rf "$dir/state"/* "$dir/spool"/*
  slurmctld -f "$conf" >"$dir/log/slurmctld.out" 2>&1
  sleep 0.5
  alive "$dir/run/slurmctld.pid" || { stop_pidfile "$dir/run/slurmctld.pid"; continue; }
  slurmd -f "$conf" -N "$host" >"$dir/log/slurmd.out" 2>&1
  sleep 0.5
  if ! alive "$dir/run/slurmd.pid"; then
    stop_pidfile "$dir/run/slurmd.pid"; stop_pidfile "$dir/run/slurmctld.pid"; continue
  fi
  started=1
  break
done
if [ "$started" -ne 1 ]; then
  echo "slurmctld or slurmd did not start (ports in use?):"
  tail -n 20 "$dir/log/slurmctld.log" "$dir/log/slurmd.log" 2>/dev/null
  stop_cluster; exit 1
fi

# Ready when the node is idle and the scheduler has made its first pass.
ready=0
for _ in $(seq 300); do
  if [ "$(sinfo -h -N -o '%t' 2>/dev/null | head -n 1)" = idle ] \
     && [ "$(sdiag 2>/dev/null | sed -n 's/^[[:space:]]*Total cycles:[[:space:]]*//p' | head -n 1)" -ge 1 ] 2>/dev/null; then
    ready=1
    break
  fi
  sleep 0.1
done
if [ "$ready" -ne 1 ]; then
  echo "the node did not become idle:"
  sinfo -N 2>&1; tail -n 20 "$dir/log/slurmctld.log" "$dir/log/slurmd.log" 2>/dev/null
  stop_cluster; exit 1
fi
trap - ERR
echo "SLURM_CONF=$conf"
