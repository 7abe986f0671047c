# Sourced by bench/run.sh after bench/modes/common.sh; its arguments follow the mode's name.
# bench/run.sh coding: "/product2" on 100,000 items with compression on: the bytes on the
# wire by coding, the download time of a client reading at 20 Mbit/s (curl --limit-rate),
# and the server's CPU per download: identity, gzip coded anew each time (no cache), gzip
# from the cache (the list unchanged), zstd; three downloads of each, in turns
url="http://127.0.0.1:$port/product2"
download() {  # download ENCODING [CURL_ARGS...]: "bytes seconds"
  local encoding=$1
  shift
  curl -s -o /dev/null -H "Accept-Encoding: $encoding" -w '%{size_download} %{time_total}\n' "$@" "$url"
}
echo "| coding | bytes on the wire | ratio | seconds at 20 Mbit/s (median of 3) | server CPU ms per download |"
echo "|---|---|---|---|---|"
identity_bytes=""
for side in identity gzip-anew gzip-kept zstd-kept; do
  encoding=${side%%-*}
  cache=64M
  [ "$side" = gzip-anew ] && cache=0
  printf 'compression = on\ncompress_cache = %s\n' "$cache" > "$server_dir/vantor.conf"
  start_server 100000
  download "$encoding" >/dev/null  # the attachments warm, the cache filled where it keeps
  before=$(cpu_ticks "$server_pid")
  for _ in 1 2 3; do download "$encoding" >/dev/null; done
  cpu_ms=$(awk -v t=$(( $(cpu_ticks "$server_pid") - before )) -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.0f", t * 1000 / hz / 3 }')
  read -r bytes _ <<<"$(download "$encoding")"
  [ -z "$identity_bytes" ] && identity_bytes=$bytes
  slow=$(for _ in 1 2 3; do download "$encoding" --limit-rate 2500K | cut -d' ' -f2; done | sort -n | sed -n 2p)
  echo "| $side | $bytes | $(ratio "$identity_bytes" "$bytes") | $slow | $cpu_ms |"
done
rm -f "$server_dir/vantor.conf"
