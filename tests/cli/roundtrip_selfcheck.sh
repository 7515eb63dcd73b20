#!/usr/bin/env bash
# The round-trip checker checked: ogr2ogr copies of every polygon layer pass it,
# and copies with a vertex moved, a value changed, a ring reversed or dropped fail it.
set -euo pipefail
exec /usr/bin/python3 "$(dirname "$0")/roundtrip.py" --self-check
