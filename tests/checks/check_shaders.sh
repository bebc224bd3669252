#!/usr/bin/env bash
# Validates every shader file with the reference compiler as GLSL 3.30 core and as GLSL ES 3.00,
# with the same prefixes the renderer puts in front of them. A file whose first line says
# "desktop GLSL only" is checked as 3.30 alone.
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
  for t in "${targets[@]}"; do
    label=${t%%:*}
    out="$work/$label-$name"
    printf '%s\n' "${t#*:}" > "$out"
    cat "$file" >> "$out"
    checked=$((checked + 1))
    if ! log=$("$validator" -S "$stage" "$out" 2>&1); then
      failed=$((failed + 1))
      echo "FAILED $name as GLSL $label:"
      sed 's/^/    /' <<<"$log"
    fi
  done
done
[ "$checked" -gt 0 ] || { echo "no shaders found in $dir" >&2; exit 1; }
echo "$((checked - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
