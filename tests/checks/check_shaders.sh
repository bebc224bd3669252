#!/usr/bin/env bash
# Validates every shader file with the reference compiler as GLSL 3.30 core and as GLSL ES 3.00,
# with the same prefixes the renderer puts in front of them. A file whose first line says
# "desktop GLSL only" is checked as 3.30 alone. A file with "#ifdef NAME" parts (the variants the
# renderer builds by defining them) is checked once more with every such name defined.
#   tests/checks/check_shaders.sh [shader folder]
set -u
dir=${1:-"$(dirname "$0")/../../src/platform/render/shaders"}
validator=$(command -v glslangValidator) || { echo "glslangValidator is missing (Debian: glslang-tools)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
checked=0 failed=0
for file in "$dir"/*.vert "$dir"/*.frag; do
  [ -e "$file" ] || continue
  name=$(basename "$file")
  stage=${name##*.}
  targets=("330:#version 330 core" "300es:#version 300 es
precision highp float;")
  head -n 1 "$file" | grep -qi 'desktop GLSL only' && targets=("330:#version 330 core")
  defines=$(grep -oE '^[[:space:]]*#ifdef[[:space:]]+[A-Z_]+' "$file" | awk '{print $2}' | sort -u)
  variants=("")
  [ -n "$defines" ] && variants+=("$(printf '#define %s 1\n' $defines)")
  for t in "${targets[@]}"; do
    for v in "${variants[@]}"; do
      label=${t%%:*}${v:+-variants}
      out="$work/$label-$name"
      printf '%s\n' "${t#*:}" > "$out"
      [ -n "$v" ] && printf '%s\n' "$v" >> "$out"
      cat "$file" >> "$out"
      checked=$((checked + 1))
      if ! log=$("$validator" -S "$stage" "$out" 2>&1); then
        failed=$((failed + 1))
        echo "FAILED $name as GLSL $label:"
        sed 's/^/    /' <<<"$log"
      fi
    done
  done
done
[ "$checked" -gt 0 ] || { echo "no shaders found in $dir" >&2; exit 1; }
echo "$((checked - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
