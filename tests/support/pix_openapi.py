#!/usr/bin/env python3
"""Checks dumped PIX API bodies against the Central Bank's OpenAPI schemas, or prints one of its examples as JSON.

  pix_openapi.py check <openapi.yaml> <folder>   every "<n>-<Schema>.json" of the folder against that schema
  pix_openapi.py example <openapi.yaml> <name>   the value of components/examples/<name>, compact JSON
"""
import json
import pathlib
import sys

import jsonschema
import yaml


def load(spec):
    with open(spec, encoding="utf-8") as f:
        return yaml.safe_load(f)


def check(doc, folder):
    failures = 0
    files = sorted(pathlib.Path(folder).glob("*.json"))
    for file in files:
        schema_name = file.stem.split("-", 1)[1]
        schema = {"$ref": "#/components/schemas/" + schema_name, "components": doc["components"]}
        body = json.loads(file.read_text(encoding="utf-8"))
        validator = jsonschema.Draft4Validator(schema, resolver=jsonschema.RefResolver.from_schema(schema))
        for error in validator.iter_errors(body):
            failures += 1
            print(f"{file.name}: {'/'.join(str(p) for p in error.absolute_path)}: {error.message}")
    print(f"{len(files)} corpos conferidos, {failures} falhas")
    return 1 if failures or not files else 0


def main():
    mode, spec, arg = sys.argv[1], sys.argv[2], sys.argv[3]
    doc = load(spec)
    if mode == "check":
        return check(doc, arg)
    print(json.dumps(doc["components"]["examples"][arg]["value"], ensure_ascii=False, separators=(",", ":")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
