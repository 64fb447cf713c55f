#!/bin/sh
# Character voices: every "@voice FILE" directive of the scripts is spoken
# from the text of the line it belongs to (the next story line), with
# espeak-ng's Mandarin voice, then encoded to MP3.
# Usage: make_voices.sh FILESCACHE_DIR SCRIPT…
set -eu
out="$1"; shift
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# Pairs "file<TAB>text": the speaker prefix, labels and markup are dropped.
awk '
  /^[ \t]*@voice[ \t]/ { n = split($0, w, /[ \t]+/); for (i = 1; i <= n; i++) if (w[i] != "" && w[i] != "@voice") pending[++np] = w[i]; next }
  /^[ \t]*(#|\/\/|@|==|$)/ { next }
  np > 0 {
    line = $0
    sub(/^[ \t]+/, "", line)
    sub(/[ \t]+#[A-Za-z0-9_.-]+$/, "", line)
    if (match(line, /：/)) line = substr(line, RSTART + RLENGTH)
    gsub(/\{[^}]*\}/, "", line)
    for (i = 1; i <= np; i++) print pending[i] "\t" line
    np = 0
  }
' "$@" > "$tmp/list"
i=0
while IFS="$(printf '\t')" read -r file text; do
  # The compiler refuses such names already; the generator stays inside its folder regardless.
  case "$file" in
    /*|*..*) echo "make_voices: skipping $file: not inside the files cache" >&2; continue ;;
  esac
  i=$((i + 1))
  mkdir -p "$out/$(dirname "$file")"
  # Each speaker keeps a voice of their own: pitch from the file name.
  case "$file" in
    *qinghe*) pitch=75 ;; *azhu*) pitch=65 ;; *laowei*) pitch=25 ;; *guming*) pitch=35 ;; *) pitch=45 ;;
  esac
  espeak-ng -v cmn -s 165 -p "$pitch" -w "$tmp/v$i.wav" "$text"
  lame --quiet -m m -b 32 "$tmp/v$i.wav" "$out/$file"
done < "$tmp/list"
