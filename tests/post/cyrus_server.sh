#!/usr/bin/env bash
# A throw-away Cyrus news server on 127.0.0.1, for the posting tests and for
# trying quillmar-post on this machine. `cyrus_server.sh --help` says how.
set -euo pipefail
bin=/usr/lib/cyrus/bin

imap_command() { # PORT ADMIN-PASSWORD COMMAND...: runs IMAP commands as the admin
    local port=$1 pass=$2; shift 2
    exec 3<>"/dev/tcp/127.0.0.1/$port"
    local line n=0
    read -r -t 10 line <&3
    printf 'a0 LOGIN cyrus "%s"\r\n' "$pass" >&3
    for command in "$@"; do n=$((n + 1)); printf 'a%d %s\r\n' "$n" "$command" >&3; done
    printf 'z LOGOUT\r\n' >&3
    local failed=0
    while read -r -t 10 line <&3; do
        case $line in
            a[0-9]*\ OK*) ;;
            a[0-9]*) echo "IMAP: $line" >&2; failed=1 ;;
            z\ *) break ;;
        esac
    done
    exec 3<&-
    return $failed
}

in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

usage() {
    cat <<'USAGE'
usage: cyrus_server.sh start DIR USER PASSWORD GROUP...
       cyrus_server.sh stop DIR
       cyrus_server.sh --help
start: makes DIR (which must not exist), starts Cyrus nntpd on 127.0.0.1 with
a login USER and PASSWORD, the control mailboxes and each GROUP, and writes
into DIR: ports ("NNTP NNTPS", the plain and the TLS port), ca.pem (the CA of
the server's certificate, for quillmar-post --cacert) and other-ca.pem (a CA
that signed nothing, for tests). The server's own files, which its services
read as the user cyrus, are in a directory of their own in $TMPDIR (else
/tmp), so DIR may be anywhere, under a private directory too. Run as root:
the server's master wants it. When the server does not start, whatever was
started is stopped and whatever was made removed, and the exit status is 1.
stop: ends the server's master by its process id, and removes its files and
DIR.
USAGE
}

start() {
    if [[ $# -lt 3 ]]; then usage >&2; exit 2; fi
    out=$1
    local user=$2 password=$3; shift 3
    # Readable by the user who posts, when that is not root: it holds
    # nothing secret (the keys are in the server's own directory).
    mkdir -m 755 "$out"
    # From here on, a failure stops what was started and removes what was made.
    trap 'stop_server "$out"; rm -rf "$out"; exit 1' EXIT
    trap 'exit 1' HUP INT TERM
    local dir
    dir=$(mktemp -d "${TMPDIR:-/tmp}/quillmar-cyrus.XXXXXX")
    printf '%s\n' "$dir" >"$out/server"
    if ! runuser -u cyrus -- test -x "$(dirname "$dir")"; then
        echo "cyrus_server.sh: the user cyrus cannot reach ${TMPDIR:-/tmp}; set TMPDIR to a directory it can reach, such as /tmp" >&2
        return 1
    fi
    mkdir -p "$dir"/{conf,spool,proc,lock,socket,log}
    local admin_password
    admin_password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
    # The CAs' keys are RSA: an RSA signature on a certificate has one
    # length, where an ECDSA one is shorter when r or s happens to begin
    # with a zero byte (about one certificate in 128), which Wine's
    # certificate check refuses; every run is judged alike so.
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=quillmar-test-ca \
        -keyout "$dir/ca.key" -out "$dir/ca.pem" 2>/dev/null
    openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=localhost \
        -keyout "$dir/server.key" -out "$dir/server.csr" 2>/dev/null
    printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' >"$dir/ext"
    openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" -CAcreateserial \
        -days 2 -extfile "$dir/ext" -out "$dir/server.pem" 2>/dev/null
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=quillmar-other-ca \
        -keyout "$dir/other-ca.key" -out "$dir/other-ca.pem" 2>/dev/null
    printf '%s' "$password" | saslpasswd2 -p -c -f "$dir/sasldb2" "$user"
    printf '%s' "$admin_password" | saslpasswd2 -p -c -f "$dir/sasldb2" cyrus

    local base
    for attempt in 1 2 3 4 5; do
        base=$((20000 + (RANDOM % 4000) * 10))
        # Ports another server (another test run's among them) holds would
        # answer as if this one had started, and with another password.
        if in_use "$base" || in_use "$((base + 1))" || in_use "$((base + 2))"; then continue; fi
        cat >"$dir/imapd.conf" <<CONF
configdirectory: $dir/conf
defaultpartition: default
partition-default: $dir/spool
proc_path: $dir/proc
mboxname_lockpath: $dir/lock
lmtpsocket: $dir/socket/lmtp
idlesocket: $dir/socket/idle
notifysocket: $dir/socket/notify
admins: cyrus
altnamespace: no
unixhierarchysep: no
allowplaintext: yes
sasl_pwcheck_method: auxprop
sasl_auxprop_plugin: sasldb
sasl_sasldb_path: $dir/sasldb2
sasl_mech_list: PLAIN

tls_server_cert: $dir/server.pem
tls_server_key: $dir/server.key
syslog_prefix: quillmar-test
CONF
        cat >"$dir/cyrus.conf" <<CONF
START {
  recover cmd="ctl_cyrusdb -r -C $dir/imapd.conf"
}
SERVICES {
  imap  cmd="imapd -U 1 -C $dir/imapd.conf" listen="127.0.0.1:$base" prefork=0
  nntp  cmd="nntpd -U 1 -C $dir/imapd.conf" listen="127.0.0.1:$((base + 1))" prefork=0
  nntps cmd="nntpd -U 1 -s -C $dir/imapd.conf" listen="127.0.0.1:$((base + 2))" prefork=0
}
EVENTS {
}
CONF
        chown -R cyrus "$dir"
        "$bin/master" -C "$dir/imapd.conf" -M "$dir/cyrus.conf" -p "$dir/master.pid" -d
        for _ in $(seq 50); do
            if (exec 3<>"/dev/tcp/127.0.0.1/$((base + 2))") 2>/dev/null; then
                local commands=() m
                for m in control control.newgroup control.rmgroup control.checkgroups "$@"; do
                    commands+=("CREATE $m" "SETACL $m anyone lrsp")
                done
                imap_command "$base" "$admin_password" "${commands[@]}"
                cp "$dir/ca.pem" "$dir/other-ca.pem" "$out/"
                echo "$((base + 1)) $((base + 2))" >"$out/ports"
                trap - EXIT HUP INT TERM
                return 0
            fi
            sleep 0.1
        done
        stop_master "$dir"
    done
    echo "cyrus_server.sh: the server did not start" >&2
    return 1
}

# Ends the master of the server whose files $1 holds, if it runs.
stop_master() {
    local dir=$1
    [[ -f $dir/master.pid ]] || return 0
    local pid
    pid=$(cat "$dir/master.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    rm -f "$dir/master.pid"
}

# Stops the server that DIR $1 names, and removes its files.
stop_server() {
    local out=$1 dir
    [[ -f $out/server ]] || return 0
    dir=$(cat "$out/server")
    [[ -n $dir ]] || return 0
    stop_master "$dir"
    rm -rf "$dir"
}

case ${1:-} in
    start) shift; start "$@" ;;
    stop) if [[ $# -ne 2 ]]; then usage >&2; exit 2; fi; stop_server "$2"; rm -rf "$2" ;;
    -h | --help) usage ;;
    *) usage >&2; exit 2 ;;
esac
