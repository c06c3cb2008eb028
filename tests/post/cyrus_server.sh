#!/usr/bin/env bash
# A throw-away Cyrus news server on 127.0.0.1 for the posting tests.
#   cyrus_server.sh start DIR USER PASSWORD GROUP...
#     makes DIR (which must not exist) with its configuration, a certificate
#     made on the spot (DIR/ca.pem for --cacert, DIR/other-ca.pem from
#     another CA), USER with PASSWORD, starts the server's master (as root; it
#     runs its services as cyrus) and creates the control mailboxes and the
#     GROUPs over the IMAP port. Writes the ports to DIR/ports: "NNTP NNTPS".
#   cyrus_server.sh stop DIR
#     ends the master by its process id and removes DIR.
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

start() {
    local dir=$1 user=$2 password=$3; shift 3
    mkdir -m 700 "$dir"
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
                echo "$((base + 1)) $((base + 2))" >"$dir/ports"
                return 0
            fi
            sleep 0.1
        done
        stop_master "$dir"
    done
    echo "cyrus_server.sh: the server did not start" >&2
    return 1
}

stop_master() {
    local dir=$1
    [[ -f $dir/master.pid ]] || return 0
    local pid
    pid=$(cat "$dir/master.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    rm -f "$dir/master.pid"
}

case ${1:-} in
    start) shift; start "$@" ;;
    stop) stop_master "$2"; rm -rf "$2" ;;
    *) echo "usage: cyrus_server.sh start DIR USER PASSWORD GROUP... | stop DIR" >&2; exit 2 ;;
esac
