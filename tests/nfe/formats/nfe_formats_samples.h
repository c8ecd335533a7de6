// A document that fills every group the INI and TXT forms carry, for the formats' tests and benchmarks.
#pragma once

#include "nfe/model/nfe_document.h"

// NF-e 4.00 with `itens` items, each with its product sub-groups, every tax group
// and the tax-reform groups, and every header and closing group of the document.
// infNFe.ID holds the access key the XML writer composes for it.
TNFe DocumentoCompleto(int itens = 2);
