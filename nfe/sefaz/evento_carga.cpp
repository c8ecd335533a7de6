// TEventoNFe's loaders: an event from a stored document, the batch from an INI text or file.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "dfe/dfe_text.h"
#include "nfe/formats/nfe_ini_valores.h"
#include "nfe/model/nfe_exception.h"
#include "nfe/sefaz/evento_writer.h"
#include "platform/code_page.h"
#include "platform/ini_file.h"

namespace {

// Fills a TEventoNFe from outside data: one event out of an XML document, or a whole batch
// described in INI form. LerXML loads a file and passes it to LerXMLFromString, which has
// TRetEventoNFe parse it and appends a copy to Evento. LerFromIni empties Evento first and then
// walks through numbered sections, using small helpers that turn absent or unreadable values into
// neutral defaults. Repeated XML loads therefore accumulate, while an INI load replaces the batch.
IniFile CarregarIni(const std::string &arg) {
  // An argument holding all three characters is taken as the INI text itself, anything else as a
  // file path. Text that is not valid UTF-8 is converted from ANSI.
  if (arg.find('[') != std::string::npos && arg.find(']') != std::string::npos && arg.find('=') != std::string::npos)
    return IniFile::FromText(IsValidUtf8(arg) ? arg : AnsiToUtf8(arg));
  if (arg.empty() || arg.size() > 254) throw EVUDiNFeException("String INI informada não é válida.");
  std::error_code ec;
  // With the error code overload an inaccessible path ends in the same exception as a missing
  // file, not in a filesystem error.
  if (!std::filesystem::is_regular_file(arg, ec)) throw EVUDiNFeException("Arquivo: " + arg + " não encontrado.");
  std::ifstream in(arg, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return IniFile::FromText(TextFileToUtf8(bytes));
}

std::string Secao(const char *nome, int n, int digitos) {
  char buf[40];
  // Pads with zeros to at least the given width: EVENTO, 1 and 3 give EVENTO001, while autXML, 2
  // and 2 give autXML02. A number wider than that is not cut.
  std::snprintf(buf, sizeof buf, "%s%0*d", nome, digitos, n);
  return buf;
}

// An unreadable date becomes the zero date, so one bad value does not abort the whole load.
DfeDateTime Data(const IniFile &ini, const std::string &s, const char *k) {
  try {
    return LerDataHoraIni(ini.ReadString(s, k, ""));
  } catch (...) {
    return DfeDateTime{};
  }
}

double Decimal(const IniFile &ini, const std::string &s, const char *k) {
  return LerDecimalIni(ini.ReadString(s, k, "")).value_or(0);
}

Currency Valor(const IniFile &ini, const std::string &s, const char *k) {
  return Currency::FromDouble(Decimal(ini, s, k), RoundingMode::RoundHalfEven);
}

long long Inteiro64(const std::string &t) {
  const std::string d = TrimDFe(t);
  // Eighteen digits always fit in a long long, so std::stoll below cannot overflow. Longer texts,
  // signs and letters all give 0.
  if (d.empty() || d.size() > 18) return 0;
  for (char c : d)
    if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
  return std::stoll(d);
}

}  // namespace

// A file that cannot be opened raises an exception, whereas content that cannot be parsed is
// reported by the false of LerXMLFromString.
bool TEventoNFe::LerXML(const std::string &CaminhoArquivo) {
  std::ifstream in(CaminhoArquivo, std::ios::binary);
  if (!in) throw EVUDiNFeException("Arquivo: " + CaminhoArquivo + " não encontrado.");
  return LerXMLFromString(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

bool TEventoNFe::LerXMLFromString(const std::string &AXML) {
  TRetEventoNFe r;
  r.XmlRetorno = AXML;
  const bool ok = r.LerXml();
  // The item is added whatever LerXml returned, so after a false result Evento has still grown by
  // one, with the source text in XML.
  TInfEventoCollectionItem &item = *Evento.New();
  item.XML = AXML;
  TInfEvento &e = item.InfEvento;
  const TInfEvento &o = r.InfEvento;
  e.id = o.id;
  e.SetcOrgao(o.cOrgao());
  e.tpAmb = o.tpAmb;
  e.CNPJ = o.CNPJ;
  e.chNFe = o.chNFe;
  e.dhEvento = o.dhEvento;
  e.tpEvento = o.tpEvento;
  e.nSeqEvento = o.nSeqEvento;
  e.versaoEvento = o.versaoEvento;
  e.detEvento = o.detEvento;
  // Passing through the setter replaces an empty text with the standard condition of use.
  e.detEvento.SetxCondUso(o.detEvento.xCondUso());
  item.signature.Assign(r.signature);
  // Only the first reply in the document is taken over.
  if (r.retEvento.Count() > 0) item.RetInfEvento = r.retEvento[0].RetInfEvento;
  return ok;
}

// Reads sections EVENTO001, EVENTO002 and so on. With CCe set, each event becomes a correction
// letter and the tpEvento key is not consulted.
bool TEventoNFe::LerFromIni(const std::string &AIniString, bool CCe) {
  // Done before the source is read, so the old batch is gone even if CarregarIni raises.
  Evento.Clear();
  const IniFile ini = CarregarIni(AIniString);
  // Looks in EVENTO, then in CCE, and ends at 0 when neither has the key.
  idLote = Inteiro64(ini.ReadString("EVENTO", "idLote", ini.ReadString("CCE", "idLote", "0")));
  for (int n = 1;; ++n) {
    const std::string s = Secao("EVENTO", n, 3);
    const std::string chave = ini.ReadString(s, "chNFe", "FIM");
    // The first section without a key ends the batch: if EVENTO002 is missing, EVENTO003 is not
    // read.
    if (chave == "FIM" || chave.empty()) break;
    TInfEvento &e = Evento.New()->InfEvento;
    TDetEvento &d = e.detEvento;
    bool ok = false;
    e.chNFe = chave;
    e.SetcOrgao(ini.ReadInteger(s, "cOrgao", 0));
    e.CNPJ = ini.ReadString(s, "CNPJ", "");
    e.dhEvento = Data(ini, s, "dhEvento");
    e.tpEvento = CCe ? TpcnTpEvento::teCCe : TextoParaTipoEventoNFe(ok, ini.ReadString(s, "tpEvento", ""));
    e.nSeqEvento = ini.ReadInteger(s, "nSeqEvento", 1);
    e.versaoEvento = ini.ReadString(s, "versaoEvento", "1.00");
    d.cOrgaoAutor = ini.ReadInteger(s, "cOrgaoAutor", 0);
    d.verAplic = ini.ReadString(s, "verAplic", "1.0");
    using T = TpcnTpEvento;
    if (e.tpEvento == T::teEPECNFe) {
      d.tpAutor = TextoParaTipoAutor(ok, ini.ReadString(s, "tpAutor", "1"));
      d.dhEmi = Data(ini, s, "dhEmi");
      d.tpNF = TextoParaTipoNFe(ok, ini.ReadString(s, "tpNF", "1"));
      d.IE = ini.ReadString(s, "IE", "");
      d.vNF = Valor(ini, s, "vNF");
      d.vICMS = Valor(ini, s, "vICMS");
      d.vST = Valor(ini, s, "vST");
      // The DEST section has no number, so all EPEC events of one INI share the same recipient.
      d.dest.UF = ini.ReadString("DEST", "DestUF", "");
      d.dest.CNPJCPF = ini.ReadString("DEST", "DestCNPJCPF", "");
      d.dest.IE = ini.ReadString("DEST", "DestIE", "");
    } else {
      d.xCorrecao = ini.ReadString(s, "xCorrecao", "");
      d.SetxCondUso(ini.ReadString(s, "xCondUso", ""));
      d.nProt = ini.ReadString(s, "nProt", "");
      d.xJust = ini.ReadString(s, "xJust", "");
      d.chNFeRef = ini.ReadString(s, "chNFeRef", "");
      d.nProtEvento = ini.ReadString(s, "nProtEvento", "");
    }
    switch (e.tpEvento) {
      case T::tePedProrrog1:
      case T::tePedProrrog2:
        for (int i = 1;; ++i) {
          // Item sections are numbered for the whole INI and not per event, so two extension
          // requests in it receive the same items. The autXML and detPag sections work the same
          // way.
          const std::string si = Secao("itemPedido", i, 3);
          const std::string q = ini.ReadString(si, "qtdeItem", "FIM");
          // The default FIM holds no digits, so a missing section ends the list, as does a blank
          // quantity.
          if (SomenteDigitosDFe(q).empty()) break;
          TitemPedidoCollectionItem &it = *d.itemPedido.New();
          it.numItem = ini.ReadInteger(si, "numItem", 0);
          it.qtdeItem = Currency::FromDouble(LerDecimalIni(q).value_or(0), RoundingMode::RoundHalfEven);
        }
        break;
      case T::teCanPedProrrog1:
      case T::teCanPedProrrog2: d.idPedidoCancelado = ini.ReadString(s, "idPedidoCancelado", ""); break;
      case T::teComprEntregaNFe:
        d.tpAutor = TextoParaTipoAutor(ok, ini.ReadString(s, "tpAutor", "1"));
        d.dhEntrega = Data(ini, s, "dhEntrega");
        d.nDoc = ini.ReadString(s, "nDoc", "");
        d.xNome = ini.ReadString(s, "xNome", "");
        d.latGPS = Decimal(ini, s, "latGPS");
        d.longGPS = Decimal(ini, s, "longGPS");
        d.hashComprovante = ini.ReadString(s, "hashComprovante", "");
        d.dhHashComprovante = Data(ini, s, "dhHashComprovante");
        break;
      case T::teCancComprEntregaNFe:
        d.tpAutor = TextoParaTipoAutor(ok, ini.ReadString(s, "tpAutor", "1"));
        d.nProtEvento = ini.ReadString(s, "nProtEvento", "");
        break;
      case T::teAtorInteressadoNFe: {
        d.tpAutor = TextoParaTipoAutor(ok, ini.ReadString(s, "tpAutor", "1"));
        const std::string aut = ini.ReadString(s, "tpAutorizacao", "");
        // An absent value is kept apart as taNaoInformar instead of going through the converter.
        d.tpAutorizacao = aut.empty() ? TAutorizacao::taNaoInformar : TextoParaAutorizacao(ok, aut);
        for (int i = 1;; ++i) {
          const std::string doc = SomenteDigitosDFe(ini.ReadString(Secao("autXML", i, 2), "CNPJCPF", "FIM"));
          if (doc.empty()) break;
          d.autXML.New()->CNPJCPF = doc;
        }
        break;
      }
      case T::teInsucessoEntregaNFe:
        // Read again because the general default above is 0, while this event type falls back to
        // 92.
        d.cOrgaoAutor = ini.ReadInteger(s, "cOrgaoAutor", 92);
        d.dhTentativaEntrega = Data(ini, s, "dhTentativaEntrega");
        d.nTentativa = ini.ReadInteger(s, "nTentativa", 1);
        d.tpMotivo = TextoParaTpMotivo(ok, ini.ReadString(s, "tpMotivo", "1"));
        d.xJustMotivo = ini.ReadString(s, "xJustMotivo", "");
        d.latGPS = Decimal(ini, s, "latGPS");
        d.longGPS = Decimal(ini, s, "longGPS");
        d.hashTentativaEntrega = ini.ReadString(s, "hashTentativaEntrega", "");
        d.dhHashTentativaEntrega = Data(ini, s, "dhHashTentativaEntrega");
        d.UF = ini.ReadString(s, "UF", "");
        break;
      case T::teCancInsucessoEntregaNFe:
        d.cOrgaoAutor = ini.ReadInteger(s, "cOrgaoAutor", 92);
        d.nProtEvento = ini.ReadString(s, "nProtEvento", "");
        break;
      case T::teConcFinanceira:
        for (int i = 1;; ++i) {
          const std::string sp = Secao("detPag", i, 3);
          const std::string v = ini.ReadString(sp, "vPag", "FIM");
          // The test is for digits, not for the amount: a payment of 0,00 is kept and the list
          // goes on.
          if (SomenteDigitosDFe(v).empty()) break;
          TdetPagCollectionItem &p = *d.detPag.New();
          const std::string ind = ini.ReadString(sp, "indPag", "");
          p.indPag = ind.empty() ? TpcnIndicadorPagamento::ipNenhum : TextoParaIndicadorPagamento(ok, ind);
          p.tPag = TextoParaFormaPagamento(ok, ini.ReadString(sp, "tPag", "01"));
          p.xPag = ini.ReadString(sp, "xPag", "");
          p.vPag = Currency::FromDouble(LerDecimalIni(v).value_or(0), RoundingMode::RoundHalfEven);
          p.dPag = Data(ini, sp, "dPag");
          p.CNPJPag = ini.ReadString(sp, "CNPJPag", "");
          p.UFPag = ini.ReadString(sp, "UFPag", "");
          p.CNPJIF = ini.ReadString(sp, "CNPJIF", "");
          p.tBand = TextoParaBandeiraCartao(ok, ini.ReadString(sp, "tBand", ""));
          p.cAut = ini.ReadString(sp, "cAut", "");
          p.CNPJReceb = ini.ReadString(sp, "CNPJReceb", "");
          p.UFReceb = ini.ReadString(sp, "UFReceb", "");
        }
        break;
      case T::teCancConcFinanceira: d.nProtEvento = ini.ReadString(s, "nProtEvento", ""); break;
      default: break;
    }
  }
  // Failures arrive as exceptions, so the result is true even when no event section was found and
  // the batch is empty.
  return true;
}
