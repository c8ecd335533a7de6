#!/usr/bin/env python3
"""Builds the C++ source of the tables compiled into the program from the reference data of this folder.

Run by the build: generate_tables.py <data folder> <output .cpp>. Only the standard library is used.
Outputs: the built-in services table "VUDiNFeServicos" (INI text) and the GS1 prefix ranges.
"""
import csv
import os
import sys

UFS = ["AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA", "PB",
       "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"]
MODELS = {"55": "NFe", "65": "NFCe"}
ENVS = [("producao", "P"), ("homologacao", "H")]
# The authorities of the data and the names the table's sections use for them.
SECTION_NAMES = {"SVCAN": "SVC-AN", "SVCRS": "SVC-RS"}
NAMESPACE = "http://www.portalfiscal.inf.br/nfe/wsdl/"

# Data service name -> (table key name, version of the key). The key's version is the one the lookup asks
# (the layout's 4.00 for the event service, whose message version 1.00 comes from the schema folder);
# the others keep the version of the data.
SERVICE_KEYS = {
    "NfeStatusServico": ("NfeStatusServico", None),
    "NfeAutorizacao": ("NfeAutorizacao", None),
    "NfeRetAutorizacao": ("NFeRetAutorizacao", None),
    "NfeConsultaProtocolo": ("NfeConsultaProtocolo", None),
    "NfeInutilizacao": ("NfeInutilizacao", None),
    "NfeConsultaCadastro": ("NfeConsultaCadastro", None),
    "RecepcaoEvento": ("RecepcaoEvento", "4.00"),
    "NfeDistribuicaoDFe": ("NFeDistribuicaoDFe", None),
    "CscNFCe": ("AdministrarCSCNFCe", None),
}
# EPEC: the national environment's layout-3.10 event service answers the NF-e EPEC (kept as the 1.00 event key);
# the NFC-e EPEC of SP has its own key.
EPEC_KEYS = {"55": ("RecepcaoEvento", "1.00"), "65": ("EventoEPEC", "1.00")}
# Services of the data that no lookup of the program asks for.
SKIPPED = {"EPECStatusServico"}


def read_rows(folder, name):
    with open(os.path.join(folder, name), encoding="utf-8", newline="") as f:
        lines = [line for line in f if not line.startswith("#")]
    return list(csv.DictReader(lines, delimiter=";"))


def fail(message):
    sys.exit("generate_tables.py: " + message)


def key_of(service, model, version):
    if service in SKIPPED:
        return None
    if service == "RecepcaoEPEC":
        name, v = EPEC_KEYS[model]
    elif service in SERVICE_KEYS:
        name, v = SERVICE_KEYS[service]
    else:
        fail("unknown service " + service)
    return "%s_%s" % (name, v or version)


def services_table(folder):
    services = read_rows(folder, "sefaz-services.csv")
    soap = {(r["uf_or_authority"], r["model"], r["environment"], r["service"]): r
            for r in read_rows(folder, "sefaz-soap-operations.csv")}
    authorities = {r["uf"]: r for r in read_rows(folder, "sefaz-authorities.csv")}
    qrcodes = {(r["uf"], r["environment"]): r for r in read_rows(folder, "nfce-qrcode-urls.csv")}
    if sorted(authorities) != sorted(UFS):
        fail("sefaz-authorities.csv must list the 27 states")

    # (authority, model, env) -> {key: (url, wsdl operation, soap method)}
    sections = {}
    for r in services:
        key = key_of(r["service"], r["model"], r["version"])
        if key is None:
            continue
        op = soap.get((r["uf_or_authority"], r["model"], r["environment"], r["service"]))
        if op is None:
            fail("no SOAP operation for " + ";".join(r.values()))
        entries = sections.setdefault((r["uf_or_authority"], r["model"], r["environment"]), {})
        if key in entries:
            fail("two addresses for %s in %s" % (key, r["uf_or_authority"]))
        entries[key] = (r["url"], op["wsdl_operation"], op["soap_method"])

    def authority_of(uf, model):
        return authorities[uf]["nfe55_authority" if model == "55" else "nfce65_authority"]

    def register_key(entries):
        return next((k for k in entries if k.startswith("NfeConsultaCadastro_")), None)

    # The register query of an NFC-e configuration reads the model-65 section; it answers from model 55's service.
    # Here the NFC-e authorities' own sections get it; the states redirected to SVRS get it in write-out below.
    for uf in UFS + ["SVRS"]:
        if uf != "SVRS" and authority_of(uf, "65") != uf:
            continue
        for env, _ in ENVS:
            nfe = sections.get((authority_of(uf, "55") if uf in authorities else uf, "55", env), {})
            rk = register_key(nfe)
            if rk is not None:
                sections.setdefault((uf, "65", env), {}).setdefault(rk, nfe[rk])

    # Namespace and action sections: the standard ones follow SVRS; an authority that differs gets its own.
    standard = {}
    for (auth, model, env), entries in sorted(sections.items(), key=lambda i: (i[0][0] != "SVRS", i[0])):
        for key, (_, wsdl, method) in entries.items():
            standard.setdefault(key, (wsdl, method))

    def ns(wsdl):
        return NAMESPACE + wsdl

    named = {}  # section name -> {key: value}

    def place(name, values):
        """`name` when the section of that name can hold `values` (no key with another value), else None."""
        existing = named.setdefault(name, {})
        if any(existing.get(k, v) != v for k, v in values.items()):
            return None
        existing.update(values)
        return name

    links = {}  # (auth, model, env) -> (wsdl section, soap section)
    for (auth, model, env), entries in sorted(sections.items()):
        wsdl_values = {k: ns(w) for k, (_, w, _m) in entries.items()}
        soap_values = {k: ns(w) + "/" + m for k, (_, w, m) in entries.items()}
        std_wsdl = all(standard[k][0] == w for k, (_, w, _m) in entries.items())
        std_soap = all(standard[k] == (w, m) for k, (_, w, m) in entries.items())
        own = SECTION_NAMES.get(auth, auth)
        letter = dict(ENVS)[env]
        variants = ["_" + own, "_" + own + "_" + MODELS[model], "_" + own + "_" + MODELS[model] + "_" + letter]
        if auth == "SP":
            std_wsdl = std_soap = False
        if auth == "BA" and model == "55":
            std_soap = False
            variants = ["_BA", "_BA_" + letter]

        def choose(kind, values, is_std):
            for name in [kind] if is_std else [kind + v for v in variants]:
                if place(name, values):
                    return name
            fail("no section name for %s %s %s" % (kind, auth, model))

        links[(auth, model, env)] = (choose("WSDL_V4", wsdl_values, std_wsdl), choose("SOAP_V4", soap_values, std_soap))

    out = []
    out.append("; Endereços dos serviços por documento, UF (ou autorizador) e ambiente: Modelo_UF_P (produção) e "
               "Modelo_UF_H (homologação).")
    out.append("; Chaves: Servico_versão, ou Servico sem versão; Usar redireciona os serviços ausentes para outra "
               "seção;")
    out.append("; WSDL e SoapAction nomeiam as seções com o namespace e a ação de cada serviço.")
    out.append("; Um arquivo de mesmo nome e mesma forma ao lado do programa substitui esta tabela.")
    out.append("; Gerada a partir de dfe/data (sefaz-services.csv, sefaz-soap-operations.csv, sefaz-authorities.csv, "
               "nfce-qrcode-urls.csv).")

    def write_section(name, entries, auth, model, env, extra_before=(), extra_after=()):
        out.append("")
        out.append("[%s]" % name)
        out.extend(extra_before)
        for key in sorted(entries, key=key_order):
            out.append("%s=%s" % (key, entries[key][0]))
        if entries:
            wsdl, soapsec = links[(auth, model, env)]
            out.append("WSDL=" + wsdl)
            out.append("SoapAction=" + soapsec)
        out.extend(extra_after)

    order = ["NfeStatusServico", "NfeAutorizacao", "NFeRetAutorizacao", "NfeConsultaProtocolo", "NfeInutilizacao",
             "RecepcaoEvento", "EventoEPEC", "NfeConsultaCadastro", "AdministrarCSCNFCe", "NFeDistribuicaoDFe"]

    def key_order(key):
        name, _, version = key.rpartition("_")
        return (order.index(name), version)

    for model in ("55", "65"):
        prefix = MODELS[model]
        for env, letter in ENVS:
            for uf in UFS:
                auth = authority_of(uf, model)
                name = "%s_%s_%s" % (prefix, uf, letter)
                qr = []
                if model == "65":
                    q = qrcodes.get((uf, env))
                    if q is None:
                        fail("no QR-code address for %s %s" % (uf, env))
                    qr = ["URL-QRCode=" + q["qrcode_base_url"], "URL-ConsultaNFCe=" + q["url_chave"]]
                if auth == uf:
                    write_section(name, sections.get((uf, model, env), {}), uf, model, env, extra_after=qr)
                    continue
                target = SECTION_NAMES.get(auth, auth)
                own = {}
                if model == "65":
                    # The register query answers from the state's model-55 authority, not the NFC-e one.
                    nfe = sections.get((authority_of(uf, "55"), "55", env), {})
                    via = sections.get((auth, "65", env), {})
                    rk = register_key(nfe)
                    if rk and via.get(rk) != nfe[rk]:
                        own[rk] = nfe[rk]
                body = ["Usar=%s_%s_%s" % (prefix, target, letter)]
                if own:
                    a55 = authority_of(uf, "55")
                    out.append("")
                    out.append("[%s]" % name)
                    out.extend(body)
                    for key in sorted(own, key=key_order):
                        out.append("%s=%s" % (key, own[key][0]))
                    wsdl, soapsec = links[(a55, "55", env)]
                    out.append("WSDL=" + wsdl)
                    out.append("SoapAction=" + soapsec)
                    out.extend(qr)
                else:
                    out.append("")
                    out.append("[%s]" % name)
                    out.extend(body)
                    out.extend(qr)
            places = ["SVRS", "SVAN"] + (["SVCAN", "SVCRS", "AN"] if model == "55" else [])
            for auth in places:
                name = "%s_%s_%s" % (prefix, SECTION_NAMES.get(auth, auth), letter)
                write_section(name, sections.get((auth, model, env), {}), auth, model, env)

    for name in sorted(named, key=lambda n: (n.count("_"), not n.startswith("WSDL"), n)):
        out.append("")
        out.append("[%s]" % name)
        for key in sorted(named[name], key=key_order):
            out.append("%s=%s" % (key, named[name][key]))
    return "\n".join(out) + "\n"


def gs1_ranges(folder):
    accepted = {"member_organisation", "gtin8_allocation", "gs1_global_office"}
    # ISSN and ISBN numbers are real trade items; coupons, refund receipts, demonstrations and EPC are not.
    accepted_special = {"977", "978"}
    rows = []
    for r in read_rows(folder, "gs1-prefixes.csv"):
        a, b, digits = r["prefix_from"], r["prefix_to"], int(r["prefix_digits"])
        if len(a) != digits or len(b) != digits:
            fail("prefix width differs from prefix_digits: " + a)
        ok = r["category"] in accepted or (r["category"] == "special_use" and a in accepted_special)
        rows.append((digits, int(a), int(b), ok, r["assigned_to_or_use"]))
    covered = set()
    for digits, a, b, _, _ in rows:
        if digits <= 4:
            covered.update(p // 10 ** (digits - 3) for p in range(a, b + 1))
    if covered != set(range(1000)):
        fail("gs1-prefixes.csv must cover every 3-digit prefix")
    return sorted(rows, key=lambda r: (-r[0], r[1]))


def cpp_string(text):
    delimiter = "VUDI"
    if (")" + delimiter + '"') in text:
        fail("raw string delimiter inside the text")
    # Split into pieces: compilers limit one literal's length.
    pieces = []
    chunk = []
    size = 0
    for line in text.splitlines(keepends=True):
        chunk.append(line)
        size += len(line.encode("utf-8"))
        if size > 12000:
            pieces.append("".join(chunk))
            chunk, size = [], 0
    if chunk:
        pieces.append("".join(chunk))
    return "\n".join('R"%s(%s)%s"' % (delimiter, p, delimiter) for p in pieces)


def main():
    if len(sys.argv) != 3:
        fail("usage: generate_tables.py <data folder> <output .cpp>")
    folder, output = sys.argv[1], sys.argv[2]
    ini = services_table(folder)
    gs1 = gs1_ranges(folder)
    lines = [
        "// Generated by dfe/data/generate_tables.py from the reference data of dfe/data: do not edit.",
        '#include "dfe/reference_tables.h"',
        "",
        "const char *TextoTabelaServicosEmbutida() {",
        "  static const char texto[] =",
        cpp_string(ini) + ";",
        "  return texto;",
        "}",
        "",
        "const TFaixaPrefixoGS1 *FaixasPrefixoGS1(int &quantidade) {",
        "  static const TFaixaPrefixoGS1 faixas[] = {",
    ]
    for digits, a, b, ok, what in gs1:
        lines.append("      {%d, %d, %d, %s},  // %s" % (digits, a, b, "true" if ok else "false",
                                                   what.replace("\\", "/")))
    lines += [
        "  };",
        "  quantidade = static_cast<int>(sizeof faixas / sizeof faixas[0]);",
        "  return faixas;",
        "}",
        "",
    ]
    text = "\n".join(lines)
    try:
        with open(output, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(output, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
