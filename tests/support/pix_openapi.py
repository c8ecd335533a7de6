#!/usr/bin/env python3
"""Checks dumped PIX API bodies against the Central Bank's OpenAPI schemas, or prints one of its examples as JSON.

  pix_openapi.py check <openapi.yaml> <folder>   every "<n>-<Schema>.json" of the folder against that schema
  pix_openapi.py example <openapi.yaml> <name>...  {"<name>": value, ...} of components/examples, references resolved
"""
import json
import pathlib
import sys
import warnings

import jsonschema
import yaml


def unslash(node):
    """A few patterns are written as JavaScript literals ("/^\\d{11}$/"); the slashes are not part of the regex."""
    if isinstance(node, dict):
        for key, value in node.items():
            if key == "pattern" and isinstance(value, str) and len(value) > 2 and value[0] == "/" and value[-1] == "/":
                node[key] = value[1:-1]
            else:
                unslash(value)
    elif isinstance(node, list):
        for value in node:
            unslash(value)


def load(api_file):
    with open(api_file, encoding="utf-8") as f:
        doc = yaml.safe_load(f)
    unslash(doc)
    # DadosRecebedor also lists the address fields as required on the charge itself; the same list, where it
    # belongs, sits inside "recebedor", so the outer one is dropped.
    doc["components"]["schemas"]["DadosRecebedor"].pop("required", None)
    return doc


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


def resolve(doc, value):
    """Examples that point at other examples ({"allOf": [{"$ref": ...}]}) become those examples."""
    if isinstance(value, dict):
        if "allOf" in value and len(value) == 1:
            merged = {}
            for part in value["allOf"]:
                merged.update(resolve(doc, part))
            return merged
        if "$ref" in value and len(value) == 1:
            node = doc
            for step in value["$ref"].lstrip("#/").split("/"):
                node = node[step]
            return resolve(doc, node)
        return {k: resolve(doc, v) for k, v in value.items()}
    if isinstance(value, list):
        return [resolve(doc, v) for v in value]
    return value


def main():
    warnings.simplefilter("ignore", DeprecationWarning)
    mode, api_file = sys.argv[1], sys.argv[2]
    doc = load(api_file)
    if mode == "check":
        return check(doc, sys.argv[3])
    examples = {name: resolve(doc, doc["components"]["examples"][name]["value"]) for name in sys.argv[3:]}
    print(json.dumps(examples, ensure_ascii=False, separators=(",", ":")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
