#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Validates CycloneDX 1.6 SBOMs against the CycloneDX project's own JSON
# schema, as its JavaScript library ships it (res/schema/ of the npm package
# @cyclonedx/cyclonedx-library, pinned below, fetched into a temporary
# folder with npm's cache there too), with Debian's python3-jsonschema (by
# Debian's python, not another one first in PATH) and its format checks.
# Prints every error; exit status 1 on any.
# Usage: sbom_validate.sh FILE.cdx.json...
# Needs npm, python3-jsonschema.
set -eu

library=@cyclonedx/cyclonedx-library@10.5.1

if [ "$#" -eq 0 ]; then
  printf 'usage: %s FILE.cdx.json...\n' "$0" >&2
  exit 2
fi
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tarn-cdx.XXXXXX")
trap 'rm -rf -- "$tmp"' EXIT
trap 'exit 1' INT TERM HUP

if ! (cd "$tmp" && npm_config_cache="$tmp/cache" npm_config_update_notifier=false \
  npm pack --silent --pack-destination "$tmp" "$library" >"$tmp/npm.log" 2>&1); then
  cat "$tmp/npm.log" >&2
  printf 'sbom_validate.sh: could not fetch %s with npm\n' "$library" >&2
  exit 1
fi
tar -xzf "$tmp"/*.tgz -C "$tmp" package/res/schema

/usr/bin/python3 -W ignore::DeprecationWarning - "$tmp/package/res/schema" "$@" <<'PY'
import json
import pathlib
import sys

from jsonschema import Draft7Validator, FormatChecker, RefResolver

folder = pathlib.Path(sys.argv[1])
# The schemas name each other by file name, relative to their $id's folder.
store = {}
for path in folder.glob("*.schema.json"):
    schema = json.loads(path.read_text(encoding="utf-8"))
    store["http://cyclonedx.org/schema/" + path.name] = schema
    store[schema["$id"]] = schema
bom_schema = store["http://cyclonedx.org/schema/bom-1.6.SNAPSHOT.schema.json"]
Draft7Validator.check_schema(bom_schema)
validator = Draft7Validator(
    bom_schema,
    resolver=RefResolver.from_schema(bom_schema, store=store),
    format_checker=FormatChecker(),
)
failed = 0
for name in sys.argv[2:]:
    with open(name, encoding="utf-8") as stream:
        bom = json.load(stream)
    errors = sorted(validator.iter_errors(bom), key=lambda e: list(e.absolute_path))
    for error in errors:
        where = "/".join(str(p) for p in error.absolute_path) or "(top)"
        print(f"{name}: {where}: {error.message}", file=sys.stderr)
    if bom.get("specVersion") != "1.6":
        print(f"{name}: specVersion is {bom.get('specVersion')!r}, not '1.6'", file=sys.stderr)
        errors.append(None)
    if errors:
        failed += 1
    else:
        print(f"{name}: valid CycloneDX 1.6")
sys.exit(1 if failed else 0)
PY
