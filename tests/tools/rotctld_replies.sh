#!/bin/bash
# Records how a real rotor server (rotctld -m 1, the Hamlib dummy rotor, from libhamlib-utils) answers
# the commands the rotor-server client sends in extended form. Writes rotctld_replies.txt next to this
# script: the raw reply stream, which the client tests group into reports.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
port="$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
rotctld -m 1 -T 127.0.0.1 -t "$port" &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  if /usr/bin/python3 -c "import socket; socket.create_connection(('127.0.0.1',$port),0.2)" 2>/dev/null; then break; fi
  sleep 0.1
done
# get_pos before any move: the dummy rotor still rests at 0, so the recording does not depend on timing.
printf '+\\get_info\n+\\get_pos\n+\\set_pos 90.0 45.0\n+\\set_level BOGUS 1\n+\\stop\n' |
  timeout 5 socat -t 1 - "TCP:127.0.0.1:$port" > "$here/rotctld_replies.txt"
echo "wrote $here/rotctld_replies.txt"
