// The NFC-e documents the tills built, kept in the shop database ("DocumentoNFCe") so that any till can read them.
#pragma once

#include <QString>
#include <QStringList>

class TADOConnection;

// Keeps the XML of the document built under `chave` for NFC-e `numero` of sale `venda`. A key built again keeps
// both: which of them the authority holds is told by its protocol's digest.
void GuardarDocumentoNFCe(TADOConnection &db, const QString &chave, int numero, int venda, const QString &xml);
// The documents kept under `chave`, the last built first.
QStringList DocumentosNFCe(TADOConnection &db, const QString &chave);
// The last document built for NFC-e `numero` of sale `venda`; empty when none is kept.
QString UltimoDocumentoNFCe(TADOConnection &db, int numero, int venda);
// The keys of the documents of NFC-e `numero` of sale `venda` that were sent (the authority may hold them), the last
// built first.
QStringList ChavesEnviadasNFCe(TADOConnection &db, int numero, int venda);
// Once sale `venda` records the authorised document of `numero`, no late answer needs the others.
void EsquecerDocumentosNFCe(TADOConnection &db, int numero, int venda);
