#!/bin/bash
# A private print server with one virtual embosser, for running Velmarin (or its tests) on a
# machine without a printer. Nothing of the machine's own CUPS setup is read or changed.
#
#   scripts/server-stampa.sh start DIR NAME OUTDIR
#       Starts cupsd under DIR with one raw queue NAME, the server's default printer, whose
#       jobs land in OUTDIR as one file each, named after the job's number (lavoro-00001.bin,
#       ...; a file appears only once its job is complete). Job numbers go on from the highest
#       file already in OUTDIR, so a new server never overwrites an earlier one's jobs. Prints
#       the CUPS_SERVER value that reaches the server:
#           export CUPS_SERVER="$(scripts/server-stampa.sh start /tmp/srv Braille /tmp/out)"
#       Clients also take a default printer from ~/.cups/lpoptions, LPDEST and PRINTER: unset
#       those (or point HOME elsewhere) when the server's default must win.
#   scripts/server-stampa.sh stop DIR
#       Stops the server started under DIR (by its PID) and leaves DIR and OUTDIR in place.
#
# Works as root (cupsd then drops to lp for its helpers) and as an ordinary user.
set -euo pipefail

uso() {
    sed -n '4,16p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

trova() {
    local p
    for p in "/usr/sbin/$1" "/usr/bin/$1" "/sbin/$1"; do
        [ -x "$p" ] && { echo "$p"; return 0; }
    done
    command -v "$1" || return 1
}

porta_libera() {
    local p
    for _ in $(seq 1 50); do
        p=$((20000 + RANDOM % 30000))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
            echo "$p"
            return 0
        fi
    done
    return 1
}

avvia() {
    local dir=$1 nome=$2 uscita=$3
    local cupsd lpadmin lpstat
    cupsd=$(trova cupsd) || { echo "server-stampa: cupsd is not installed" >&2; exit 1; }
    lpadmin=$(trova lpadmin) || { echo "server-stampa: lpadmin is not installed" >&2; exit 1; }
    lpstat=$(trova lpstat) || { echo "server-stampa: lpstat is not installed" >&2; exit 1; }
    local serverbin=/usr/lib/cups
    [ -d "$serverbin/daemon" ] || serverbin=/usr/libexec/cups

    mkdir -p "$dir" "$uscita"
    dir=$(cd "$dir" && pwd)
    uscita=$(cd "$uscita" && pwd)
    if [ -f "$dir/cupsd.pid" ] && kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null; then
        echo "server-stampa: a server already runs under $dir" >&2
        exit 1
    fi
    local sock="$dir/cups.sock"
    if [ ${#sock} -ge 100 ]; then
        echo "server-stampa: $dir is too long a path for the server's socket" >&2
        exit 1
    fi
    mkdir -p "$dir"/{conf,spool/tmp,log,state,cache,home,bin/backend}
    chmod 755 "$dir" "$dir"/{conf,log,state,cache,bin,bin/backend}

    # A private ServerBin: the system's helpers, and one backend of our own that files each job.
    local d
    for d in cgi-bin daemon driver filter monitor notifier; do
        [ -e "$serverbin/$d" ] && ln -sfn "$serverbin/$d" "$dir/bin/$d"
    done
    printf '%s\n' "$uscita" >"$dir/uscita"
    cat >"$dir/bin/backend/velmarin" <<'EOF'
#!/bin/bash
# Virtual embosser: the bytes of each job, unchanged, in one file of the output folder.
if [ $# -eq 0 ]; then
    echo 'direct velmarin "Unknown" "Velmarin virtual embosser"'
    exit 0
fi
[ $# -ge 5 ] || { echo "Usage: velmarin job user title copies options [file]" >&2; exit 1; }
qui=$(dirname "$(dirname "$(dirname "$0")")")
uscita=$(cat "$qui/uscita")
nome=$(printf 'lavoro-%05d.bin' "$1")
umask 022
if [ -n "${6:-}" ]; then
    cat -- "$6" >"$uscita/.$nome" || exit 1
else
    cat >"$uscita/.$nome" || exit 1
fi
mv -f "$uscita/.$nome" "$uscita/$nome"
echo "INFO: stored in $uscita/$nome" >&2
exit 0
EOF
    local utente gruppo
    if [ "$(id -u)" -eq 0 ]; then
        utente=lp
        gruppo=lp
        # Mode 0700 makes cupsd run the backend as root, so it can write OUTDIR.
        chmod 700 "$dir/bin/backend/velmarin"
        chown root:lp "$dir/spool" "$dir/spool/tmp"
        chmod 710 "$dir/spool"
        chmod 1770 "$dir/spool/tmp"
    else
        utente=$(id -un)
        gruppo=$(id -gn)
        chmod 755 "$dir/bin/backend/velmarin"
    fi

    # Each server numbers its jobs from 1: start past the jobs already filed in OUTDIR.
    local ultimo=0 f n
    for f in "$uscita"/lavoro-*.bin; do
        n=${f##*/lavoro-}
        n=${n%.bin}
        [[ $n =~ ^[0-9]+$ ]] && ((10#$n > ultimo)) && ultimo=$((10#$n))
    done
    if [ "$ultimo" -gt 0 ]; then
        if [ -f "$dir/cache/job.cache" ]; then
            n=$(sed -n 's/^NextJobId \([0-9]*\)$/\1/p' "$dir/cache/job.cache")
            [ "${n:-0}" -le "$ultimo" ] &&
                sed -i "s/^NextJobId .*/NextJobId $((ultimo + 1))/" "$dir/cache/job.cache"
        else
            echo "NextJobId $((ultimo + 1))" >"$dir/cache/job.cache"
        fi
    fi

    local porta
    porta=$(porta_libera) || { echo "server-stampa: no free TCP port" >&2; exit 1; }
    cat >"$dir/conf/cups-files.conf" <<EOF
User $utente
Group $gruppo
ServerRoot $dir/conf
ServerBin $dir/bin
StateDir $dir/state
CacheDir $dir/cache
RequestRoot $dir/spool
TempDir $dir/spool/tmp
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
Printcap $dir/printcap
FileDevice No
EOF
    cat >"$dir/conf/cupsd.conf" <<EOF
LogLevel info
Listen 127.0.0.1:$porta
Listen $sock
Browsing Off
BrowseLocalProtocols none
WebInterface No
DefaultAuthType None
DirtyCleanInterval 0
PreserveJobHistory Yes
PreserveJobFiles No
MaxJobs 0
ErrorPolicy abort-job
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
    rm -f "$sock"
    # Detached from this shell's output, so that $(...) around this script returns.
    setsid "$cupsd" -f -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" \
        </dev/null >>"$dir/log/cupsd.out" 2>&1 &
    echo $! >"$dir/cupsd.pid"

    export CUPS_SERVER="$sock" HOME="$dir/home"
    unset LPDEST PRINTER
    local i
    for i in $(seq 1 150); do
        "$lpstat" -r >/dev/null 2>&1 && break
        if ! kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null; then
            echo "server-stampa: cupsd stopped at start-up:" >&2
            cat "$dir/log/cupsd.out" "$dir/log/error_log" 2>/dev/null | tail -20 >&2
            exit 1
        fi
        sleep 0.1
    done
    if ! "$lpstat" -r >/dev/null 2>&1; then
        echo "server-stampa: cupsd did not answer; see $dir/log" >&2
        ferma "$dir"
        exit 1
    fi
    "$lpadmin" -p "$nome" -E -v "velmarin:/$nome" >>"$dir/log/cupsd.out" 2>&1
    "$lpadmin" -d "$nome" >>"$dir/log/cupsd.out" 2>&1
    echo "$sock"
}

ferma() {
    local dir=$1 pid i
    [ -f "$dir/cupsd.pid" ] || { echo "server-stampa: no server started under $dir" >&2; return 0; }
    pid=$(cat "$dir/cupsd.pid")
    # Only our cupsd: the PID must still belong to a cupsd of this folder.
    if kill -0 "$pid" 2>/dev/null && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF "$dir/conf/"; then
        kill -TERM "$pid"
        for i in $(seq 1 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -0 "$pid" 2>/dev/null && kill -KILL "$pid"
    fi
    rm -f "$dir/cupsd.pid"
}

case "${1:-}" in
    start)
        [ $# -eq 4 ] || uso
        avvia "$2" "$3" "$4"
        ;;
    stop)
        [ $# -eq 2 ] || uso
        ferma "$(cd "$2" 2>/dev/null && pwd || echo "$2")"
        ;;
    *) uso ;;
esac
