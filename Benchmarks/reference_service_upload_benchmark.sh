#!/usr/bin/env bash
# Upload throughput into marlowind-service over loopback HTTPS with the curl command (the
# recorder's 8 MiB chunked PUTs with Content-Range, one connection), and the service's peak
# resident memory while it receives the file. Beside it: a plain copy of the same file on the
# same disk, the ceiling any upload path can reach here.
#
#   Benchmarks/reference_service_upload_benchmark.sh PATH/TO/marlowind-service [SIZE_MIB]
#
# SIZE_MIB defaults to 1024 (a 1 GiB file). Everything lives in a fresh folder under /tmp that
# is deleted at the end; the service is started on 127.0.0.1 and a free port and ended by its
# process id.
set -euo pipefail

service_binary="${1:?usage: $0 PATH/TO/marlowind-service [SIZE_MIB]}"
size_mib="${2:-1024}"
chunk_bytes=$((8 * 1024 * 1024))
size_bytes=$((size_mib * 1024 * 1024))

work="$(mktemp -d /tmp/mws-upload-benchmark-XXXXXX)"
service_pid=""
cleanup() {
    if [ -n "$service_pid" ] && kill -0 "$service_pid" 2>/dev/null; then
        kill "$service_pid"
        wait "$service_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

now() { date +%s.%N; }
mib_per_second() { awk -v bytes="$1" -v start="$2" -v end="$3" \
    'BEGIN { printf "%.1f", bytes / 1048576 / (end - start) }'; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$service_pid/stat"; }
kib_of() { awk -v field="$1" '$1 == field ":" { print $2 }' "/proc/$service_pid/status"; }

echo "==> generating a ${size_mib} MiB file in $work"
head -c "$size_bytes" /dev/urandom >"$work/upload.bin"
source_sha="$(sha256sum "$work/upload.bin" | cut -d' ' -f1)"
(cd "$work" && split -b "$chunk_bytes" -d -a 5 upload.bin chunk.)
chunk_count=$(ls "$work"/chunk.* | wc -l)

echo "==> starting the service"
"$service_binary" --data "$work/data" --port 0 --dev >"$work/service.out" 2>"$work/service.err" &
service_pid=$!
for _ in $(seq 1 200); do
    grep -q '^listening on ' "$work/service.out" 2>/dev/null && break
    sleep 0.05
done
base_url="https://localhost:$(sed -n 's/^listening on https:\/\/.*:\([0-9]*\)$/\1/p' "$work/service.out")"
ca_file="$work/data/tls/ca.pem"
curl_tls=(--silent --show-error --cacert "$ca_file")

# The form first, as a browser: its token comes as a cookie and a hidden field.
form_token="$(curl "${curl_tls[@]}" -c "$work/cookies" "$base_url/auth/login" |
    sed -n 's/.*name="csrf" value="\([^"]*\)".*/\1/p')"
session="$(curl "${curl_tls[@]}" -b "$work/cookies" -o /dev/null -w '%{redirect_url}' \
    "$base_url/auth/login" \
    --data "email=demo%40marlowind.local&password=marlowind-demo&action=recorder&csrf=$form_token" |
    sed 's/.*session_id=//')"
workspace="$(curl "${curl_tls[@]}" -H "Cookie: mw.sid=$session" "$base_url/api/workspace/recorder" |
    jq -r '.[0].uid')"
upload_url="$(curl "${curl_tls[@]}" -H "Cookie: mw.sid=$session" -H 'Content-Type: application/json' \
    "$base_url/api/workspace/$workspace/recorder/create-recording" \
    --data "{\"type\":\"benchmark\",\"title\":\"upload benchmark\",\"osVersion\":\"12.0.0\",\"appVersion\":\"0.1.0\",\"files\":[{\"filename\":\"capture.mp4\",\"filesize\":$size_bytes,\"type\":\"video\"}]}" |
    jq -r '.uploads[0].uploadUrl')"
recording="$(echo "$upload_url" | sed 's/.*\/api\/upload\/\([0-9a-f]*\)\/.*/\1/')"

# One curl process, one kept-alive connection, the chunks strictly one after another. Every
# block names the CA again: "next" resets the options of the previous transfer.
config="$work/curl.config"
: >"$config"
first=0
for chunk in "$work"/chunk.*; do
    bytes=$(stat -c %s "$chunk")
    last=$((first + bytes - 1))
    {
        [ "$first" -gt 0 ] && echo "next"
        echo "cacert = \"$ca_file\""
        echo "silent"
        echo "show-error"
        echo "url = \"$upload_url\""
        echo "upload-file = \"$chunk\""
        echo "header = \"Content-Range: bytes $first-$last/$size_bytes\""
        echo "output = \"/dev/null\""
        echo "write-out = \"%{http_code}\\n\""
    } >>"$config"
    first=$((last + 1))
done

rss_before_kib="$(kib_of VmRSS)"
ticks_before="$(cpu_ticks)"
echo "==> uploading $chunk_count chunks of at most 8 MiB"
start="$(now)"
statuses="$(curl --config "$config")"
end="$(now)"
peak_kib="$(kib_of VmHWM)"
service_cpu_seconds="$(awk -v ticks=$(($(cpu_ticks) - ticks_before)) -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "%.1f", ticks / hz }')"

stored="$work/data/recordings/$recording/capture.mp4"
stored_sha="$(sha256sum "$stored" | cut -d' ' -f1)"
last_status="$(echo "$statuses" | tail -n 1)"
refused="$(echo "$statuses" | grep -cv '^\(308\|200\)$' || true)"
if [ "$stored_sha" != "$source_sha" ] || [ "$last_status" != "200" ] || [ "$refused" != "0" ]; then
    echo "upload FAILED: last status $last_status, $refused refused chunks, sha256 $stored_sha" >&2
    exit 1
fi

copy_start="$(now)"
cp "$work/upload.bin" "$work/copy.bin"
sync "$work/copy.bin"
copy_end="$(now)"

echo
echo "marlowind-service upload over loopback HTTPS, ${size_mib} MiB in $chunk_count PUTs (sha256 verified)"
printf '  %-40s %10s MiB/s\n' "marlowind-service (curl, 8 MiB chunks)" "$(mib_per_second "$size_bytes" "$start" "$end")"
printf '  %-40s %10s MiB/s\n' "peer: cp of the same file, same disk" "$(mib_per_second "$size_bytes" "$copy_start" "$copy_end")"
printf '  %-40s %10s s (wall %.1f s)\n' "service CPU time while receiving" "$service_cpu_seconds" \
    "$(awk -v start="$start" -v end="$end" 'BEGIN { print end - start }')"
printf '  %-40s %10s MiB\n' "service RSS before the upload" "$((rss_before_kib / 1024))"
printf '  %-40s %10s MiB\n' "service peak RSS (VmHWM)" "$((peak_kib / 1024))"
