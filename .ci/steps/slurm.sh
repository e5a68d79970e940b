# The guide's commands under a real single-node Slurm, whose daemons this
# step starts with a munge key and a slurm.conf of its own, listening on
# 127.0.0.1 only, and stops by their pid files.
need_native
local d=$scratch/slurm tries pid addr listening
mkdir -p "$d/state" "$d/spool" "$d/munge"
chmod 700 "$d/munge"
head -c 1024 /dev/urandom >"$d/munge/key" && chmod 400 "$d/munge/key"
daemons+=("$d/munge/pid" "$d/slurmd.pid" "$d/slurmctld.pid")
munged --force --key-file="$d/munge/key" --socket="$d/munge/socket" --pid-file="$d/munge/pid" \
    --log-file="$d/munge/log" --seed-file="$d/munge/seed"
# config_overrides: the node has the cores and memory the guide asks for.
cat >"$d/slurm.conf" <<EOF
ClusterName=dalk-ci
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=16817
SlurmdPort=16818
CommunicationParameters=NoInAddrAny,NoCtldInAddrAny
SlurmUser=$(id -un)
AuthType=auth/munge
AuthInfo=socket=$d/munge/socket
CredType=cred/munge
StateSaveLocation=$d/state
SlurmdSpoolDir=$d/spool
SlurmctldPidFile=$d/slurmctld.pid
SlurmdPidFile=$d/slurmd.pid
SlurmctldLogFile=$d/slurmctld.log
SlurmdLogFile=$d/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
JobAcctGatherType=jobacct_gather/none
MpiDefault=none
SlurmdParameters=config_overrides
NodeName=localhost NodeAddr=127.0.0.1 CPUs=8 RealMemory=65536
PartitionName=ci Nodes=localhost Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF=$d/slurm.conf
slurmctld -f "$SLURM_CONF"
slurmd -f "$SLURM_CONF" -N localhost
for ((tries = 0; tries < 60; tries++)); do
    [ "$(sinfo -h -o %T 2>/dev/null)" = idle ] && break
    sleep 1
done
[ "$(sinfo -h -o %T)" = idle ] || { tail -n 20 "$d"/*.log; exit 1; }
# Every socket the daemons listen on is on 127.0.0.1 (the two daemons' ports at least).
listening=0
for pid in $(cat "${daemons[@]}"); do
    for addr in $(ss -Hltunp | awk -v p="pid=$pid," 'index($0, p) {print $5}'); do
        echo "pid $pid listens on $addr"
        [[ $addr == 127.0.0.1:* ]] && listening=$((listening + 1)) || exit 1
    done
done
[ "$listening" -ge 2 ]
DOCTEST_SBATCH=real bash tests/doctest.sh "$native" . doc/running.md
stop_daemons
