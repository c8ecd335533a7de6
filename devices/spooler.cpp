// CUPS back end of the spooler: IPP queries for the printers, one raw job per send, every status checked.
#include "devices/spooler.h"

#include <cups/cups.h>

// Talks to CUPS over its default connection: two IPP queries list the printers and find the
// default one, and a raw print runs create job, start document, write data and finish document in
// that order. The queries report trouble through an empty list or -1, while printing throws
// ESpoolerError. Once a job exists, a later failure cancels it before the throw, so that a
// half-sent job is not left in the queue.
std::vector<std::string> SpoolerPrinters() {
  std::vector<std::string> nomes;
  ipp_t *pedido = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  ippAddString(pedido, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
  ipp_t *resposta = cupsDoRequest(CUPS_HTTP_DEFAULT, pedido, "/");
  // cupsDoRequest frees the request itself, even on failure; only the response has to be deleted
  // here.
  if (!resposta) return nomes;
  for (ipp_attribute_t *a = ippFirstAttribute(resposta); a; a = ippNextAttribute(resposta)) {
    // Separators between printer groups are attributes without a name, hence the null test.
    if (ippGetGroupTag(a) == IPP_TAG_PRINTER && ippGetName(a) && std::string(ippGetName(a)) == "printer-name")
      nomes.emplace_back(ippGetString(a, 0, nullptr));
  }
  ippDelete(resposta);
  return nomes;
}

int SpoolerDefaultPrinterIndex(const std::vector<std::string> &printers) {
  ipp_t *pedido = ippNewRequest(IPP_OP_CUPS_GET_DEFAULT);
  ippAddString(pedido, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
  ipp_t *resposta = cupsDoRequest(CUPS_HTTP_DEFAULT, pedido, "/");
  if (!resposta) return -1;
  int indice = -1;
  if (ipp_attribute_t *a = ippFindAttribute(resposta, "printer-name", IPP_TAG_NAME)) {
    std::string nome = ippGetString(a, 0, nullptr);
    for (size_t i = 0; i < printers.size(); ++i)
      if (printers[i] == nome) indice = static_cast<int>(i);
  }
  ippDelete(resposta);
  return indice;
}

void SpoolerPrintRaw(const std::string &printer, const std::string &documentName, const std::string &bytes) {
  auto falha = [&printer](const std::string &etapa) {
    return ESpoolerError("Erro ao imprimir em [" + printer + "] (" + etapa + "): " + cupsLastErrorString());
  };
  int job = cupsCreateJob(CUPS_HTTP_DEFAULT, printer.c_str(), documentName.c_str(), 0, nullptr);
  if (job <= 0 && cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)
    throw ESpoolerError("Impressora não encontrada [" + printer + "]");
  if (job <= 0) throw falha("criar o trabalho");
  if (cupsStartDocument(CUPS_HTTP_DEFAULT, printer.c_str(), job, documentName.c_str(), CUPS_FORMAT_RAW, 1) !=
      HTTP_STATUS_CONTINUE) {
    // The error text is built before the cancel, because that call replaces the last error CUPS
    // keeps.
    ESpoolerError erro = falha("iniciar o documento");
    cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.c_str(), job, 0);
    throw erro;
  }
  if (!bytes.empty() &&
      cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE) {
    ESpoolerError erro = falha("enviar os dados");
    cupsFinishDocument(CUPS_HTTP_DEFAULT, printer.c_str());
    cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.c_str(), job, 0);
    throw erro;
  }
  // IPP success codes run up to this one; a higher status is a refusal.
  if (cupsFinishDocument(CUPS_HTTP_DEFAULT, printer.c_str()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
    ESpoolerError erro = falha("concluir o documento");
    cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.c_str(), job, 0);
    throw erro;
  }
}
