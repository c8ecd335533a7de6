// The ESC/POS cancellation and event receipt and the number-voiding receipt.
#include "danfe/danfe_escpos.h"

#include "devices/pos_printer.h"
#include "dfe/dfe_text.h"
#include "dfe/dfe_util.h"
#include "nfe/model/nfe_document.h"
#include "nfe/sefaz/evento_nfe.h"
#include "nfe/sefaz/evento_writer.h"
#include "nfe/sefaz/inut_nfe.h"
#include "nfe/sefaz/nfe_component.h"
#include "nfe/sefaz/notas_fiscais.h"
#include "platform/exception.h"
#include "platform/text_format.h"

using namespace escpos_texto;

namespace {
// Escapes document text before it goes into a line, because the lines are printer tag text and an
// unescaped value could be read as a tag. Fixed labels and numbers skip it.
std::string E(const std::string &t) { return TVUDiPosPrinter::EscaparTags(t); }
// In this pattern "nn" stands for the minutes, since "mm" is already the month.
std::string DataHoraBR(const DfeDateTime &d) { return FormatDateTime("dd/mm/yyyy hh:nn:ss", d.ToDateTime()); }
}  // namespace

// Every event type shares the cancellation receipt. What differs is the text BlocoEvento takes
// from the event and the reason or correction that BlocoJustificativaEvento picks.
void ZIZUzIVeDANFeESCPOS::ImprimirEVENTO(TNFe *NFE) { ImprimirDANFECancelado(NFE); }

// Sets pNFe and pEvento first, because the blocks read the document and the event through these
// members. Without an argument the first loaded document is used, and an empty list raises.
void ZIZUzIVeDANFeESCPOS::ImprimirDANFECancelado(TNFe *NFE) {
  if (!NFE) {
    if (!VUDiNFe()) throw Exception("Componente VUDiNFe não atribuído");
    if (VUDiNFe()->NotasFiscais().Count() == 0)
      throw Exception("XML da NFe não informado, obrigatório para o modelo ESCPOS");
    pNFe = &VUDiNFe()->NotasFiscais().Items(0).NFe();
  } else {
    pNFe = NFE;
  }
  // Needed again for a document passed by the caller: that path skips the check above, yet the
  // event is still read from the component.
  if (!VUDiNFe()) throw Exception("Componente VUDiNFe não atribuído");
  pEvento = &VUDiNFe()->EventoNFe();
  // Comes before the protected part, so a missing printer raises before any line is added to the
  // buffer.
  AtivarImpressora();
  ImprimirProtegido([&](bool &enviando) {
    BlocoCabecalho();
    BlocoEvento();
    Add(BlocoConsumidor(false));
    BlocoJustificativaEvento();
    Add(BlocoQRCode(TextoQRCode(), true));
    BlocoRodape();
    // Set just before sending. A failure in the blocks above cuts the buffer back to its earlier
    // lines, while a failure inside Imprimir leaves it as it is.
    enviando = true;
    Printer().Imprimir("", false, true, true, NumCopias());
  });
}

void ZIZUzIVeDANFeESCPOS::BlocoEvento() {
  // Without an event the block is left out and the rest of the receipt still prints. The test also
  // protects the access to item 0.
  if (pEvento->Evento.Count() == 0) return;
  const TInfEventoCollectionItem &item = pEvento->Evento[0];
  const TInfEvento &ev = item.InfEvento;
  const TRetInfEvento &ret = item.RetInfEvento;
  Add("</fn></ce><n>Nota Fiscal para Consumidor Final</n>");
  Add("Número: " + NumeroDocumento() + " Série: " + Zero(NFe().Ide.serie, 3));
  Add("Emissão: " + DataHora(NFe().Ide.dEmi.Serial) + "</n>");
  if (NFe().Total.ICMSTot.vNF.ToDouble() > 0)
    Add("Valor Documento: R$ " + FormatFloat(",0.00", NFe().Total.ICMSTot.vNF) + "</n>");
  Add(" ");
  Add(TagCondensado() + "CHAVE ACESSO");
  Add(AgruparChaveAcesso(NFe().infNFe.ID));
  Add("</linha_simples>");
  Add("</fn><n>EVENTO</n>");
  // Labels are padded to 11 characters so the values line up. PadR counts characters, not bytes:
  // "Descrição:" has 10 characters and gets one space, although it takes 12 bytes in UTF-8.
  Add("</fn></ae>" + PadR("Evento:", 11) + ev.TipoEvento());
  Add(PadR("Descrição:", 11) + E(ev.DescEvento()));
  Add(PadR("Orgão:", 11) + std::to_string(ev.cOrgao()));
  // The environment comes from the event's return, not from the request, and any value other than
  // taProducao prints as homologation.
  Add(PadR("Ambiente:", 11) +
      (ret.tpAmb == TpcnTipoAmbiente::taProducao ? "PRODUCAO" : "HOMOLOGAÇÃO - SEM VALOR FISCAL"));
  Add(PadR("Emissão:", 11) + DataHoraBR(ev.dhEvento));
  Add(PadR("Sequencia:", 11) + std::to_string(ev.nSeqEvento));
  Add(PadR("Versão:", 11) + E(ev.versaoEvento));
  Add(PadR("Status:", 11) + E(ret.xMotivo));
  Add(PadR("Protocolo:", 11) + E(ret.nProt));
  Add(PadR("Registro:", 11) + DataHoraBR(ret.dhRegEvento));
  Add("</linha_simples>");
}

// The justification wins: the correction text prints only when xJust is empty, and with both empty
// nothing is added.
void ZIZUzIVeDANFeESCPOS::BlocoJustificativaEvento() {
  if (pEvento->Evento.Count() == 0) return;
  const TDetEvento &det = pEvento->Evento[0].InfEvento.detEvento;
  if (!det.xJust.empty()) {
    Add("</linha_simples>");
    Add("</fn></ce><n>JUSTIFICATIVA</n>");
    Add("</fn></ae>" + E(det.xJust));
  } else if (!det.xCorrecao.empty()) {
    Add("</linha_simples>");
    Add("</fn></ce><n>CORREÇÃO</n>");
    Add("</fn></ae>" + E(det.xCorrecao));
  }
}

// Unlike the event receipt, this one works without a document. pNFe may stay null, and NFe()
// dereferences it unchecked, so a block that needs the document has to be guarded as
// BlocoCabecalho is.
void ZIZUzIVeDANFeESCPOS::ImprimirINUTILIZACAO(TNFe *ANFe) {
  Printer();
  pNFe = ANFe;
  if (!pNFe) {
    if (!VUDiNFe()) throw Exception("Componente VUDiNFe não atribuído");
    if (VUDiNFe()->NotasFiscais().Count() > 0) pNFe = &VUDiNFe()->NotasFiscais().Items(0).NFe();
  }
  if (!VUDiNFe()) throw Exception("Componente VUDiNFe não atribuído");
  const TRetInutNFe &ret = VUDiNFe()->InutNFe().RetInutNFe;
  ImprimirProtegido([&](bool &enviando) {
    TituloInutilizacao();
    if (pNFe) {
      BlocoCabecalho();
      Add("</linha_simples>");
    }
    BlocoInutilizacao(ret);
    if (!ret.xJust.empty()) {
      Add("</fn></ce><n>JUSTIFICATIVA</n>");
      Add("</fn></ae>" + E(ret.xJust));
      Add("</linha_simples>");
    }
    BlocoRodape();
    enviando = true;
    Printer().Imprimir("", false, true, true, NumCopias());
  });
}

void ZIZUzIVeDANFeESCPOS::TituloInutilizacao() {
  Add("</ce>" + TagCondensado() + "<n>" + Wrap("INUTILIZAÇÃO DE NUMERAÇÃO DA NF-E", ColunasUteis()) + "</n>");
  Add("</ae> Não possui valor fiscal, simples representação do fato indicado abaixo.");
  Add("CONSULTE A AUTENTICIDADE NO SITE DA SEFAZ AUTORIZADORA");
  Add("</linha_simples>");
}

// Labels are padded to 18 characters, one more than the longest, "NUM. INUTILIZADA:". The range
// prints both ends even for a single number, so 10 to 10 gives "10 a 10".
void ZIZUzIVeDANFeESCPOS::BlocoInutilizacao(const TRetInutNFe &ret) {
  Add("</fn></ce><n>INUTILIZAÇÃO</n>");
  Add("</fn></ae>" + PadR("ÓRGÃO:", 18) + std::to_string(ret.cUF));
  Add(PadR("AMBIENTE:", 18) +
      (ret.tpAmb == TpcnTipoAmbiente::taProducao ? "PRODUÇÃO" : "HOMOLOGAÇÃO - SEM VALOR FISCAL"));
  Add(PadR("ANO:", 18) + std::to_string(ret.ano));
  Add(PadR("MODELO:", 18) + std::to_string(ret.Modelo));
  Add(PadR("SERIE:", 18) + std::to_string(ret.Serie));
  Add(PadR("NUM. INUTILIZADA:", 18) + std::to_string(ret.nNFIni) + " a " + std::to_string(ret.nNFFin));
  Add(PadR("STATUS:", 18) + std::to_string(ret.cStat) + " - " + E(ret.xMotivo));
  Add(PadR("NÚM. PROTOCOLO:", 18) + E(ret.nProt) + " " + DataHoraBR(ret.dhRecbto));
  Add("</linha_simples>");
}
