// Filled documents of the main sale cases, shared by the writer's and the reader's tests.
#pragma once

#include <string>

#include "nfe/model/nfe_document.h"

// NFC-e (65) of a Simples Nacional shop in the test environment: two CSOSN 102 items,
// paid 50.00 in cash and 30.00 by an integrated credit card, change 7.50, with its
// QR-code text and consult address.
TNFe AmostraNFCeSimplesNacional();

// NF-e (55) of a normal-regime shop: items with CST 00 (with FCP), 10 (ST and FCP ST),
// 20, 60 (retained ST) and 90, IPI, PIS and COFINS, a carrier with two volumes and
// seals, an invoice with two duplicates, a payment on term and the technical responsible.
TNFe AmostraNFeRegimeNormal();

// NFC-e (65) of a normal-regime shop sold to a foreign tourist (idEstrangeiro and an
// address abroad), one CST 00 item paid by debit card.
TNFe AmostraNFCeEstrangeiro();

// Well-formed stand-in values of a signature (Base64 of the right sizes) so the
// writer emits the Signature block that the schema requires.
void AssinaturaFicticia(TNFe &nfe);

// The access key the writer will compose for a sample (its cNF is fixed).
std::string ChaveDaAmostra(const TNFe &nfe);
