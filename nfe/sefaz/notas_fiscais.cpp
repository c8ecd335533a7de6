// NotaFiscal and TNotasFiscais: generation, signing with the NFC-e supplement, checks, loaders, file names, saves, mail and print.
#include "nfe/sefaz/notas_fiscais.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "dfe/dfe_text.h"
#include "dfe/dfe_util.h"
#include "dfe/leitor.h"
#include "dfe/signature.h"
#include "dfe/web_service.h"
#include "nfe/formats/nfe_ini_reader.h"
#include "nfe/formats/nfe_ini_writer.h"
#include "nfe/model/nfe_exception.h"
#include "nfe/sefaz/danfe_interface.h"
#include "nfe/sefaz/nfe_component.h"
#include "nfe/sefaz/nfe_configuracoes.h"
#include "platform/code_page.h"
#include "platform/database_files.h"
#include "platform/time_zone.h"

namespace {

// Keeps each note in two forms, the data tree FNFe and its XML text, and moves between them.
// Reading goes from text to tree through the reader; generating goes from tree to text through the
// writer, after the configuration has been copied into it. SetXMLOriginal is the common entry for
// new text and decides whether a signed copy exists, so a fresh unsigned writing discards the
// former signature. Signing regenerates the XML, reads the signature values back into the tree
// and, for model 65, combines them with the QR code supplement. The list class owns the notes,
// splits loaded text into them and repeats the operations over them.
const char *const kNameSpaceNFe = "http://www.portalfiscal.inf.br/nfe";
const char *const kDeclaracaoUTF8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Writes the text in the ANSI code page of the TXT form; a file that cannot be written raises.
void GravarTextoANSI(const std::filesystem::path &arquivo, const std::string &texto) {
  // Checked before the stream is opened, because trunc would already have emptied an existing
  // file.
  RefuseDatabaseFile(arquivo, "TXT da NF-e");
  if (arquivo.has_parent_path()) std::filesystem::create_directories(arquivo.parent_path());
  // Binary mode keeps the "\r\n" line ends of the text as they are on every platform.
  std::ofstream out(arquivo, std::ios::binary | std::ios::trunc);
  out << Utf8ToAnsi(texto);
  // One test covers both a file that did not open and a failed write, as either leaves the stream
  // in a failed state.
  if (!out) throw EVUDiNFeException("Erro ao gravar o arquivo " + arquivo.string());
}

// An empty folder stays empty, so a bare file name remains relative instead of landing in the
// root. "/notas" becomes "/notas/", while a text ending in either slash is unchanged.
std::string ComSeparador(std::string pasta) {
  if (!pasta.empty() && pasta.back() != '/' && pasta.back() != '\\') pasta += '/';
  return pasta;
}

bool TemPasta(const std::string &nome) { return nome.find('/') != std::string::npos || nome.find('\\') != std::string::npos; }

// Searches just the first 50 bytes, enough for the 38-byte declaration above, and wants "utf-8"
// after "encoding", so that the words appearing later in the note's data do not count.
bool DeclaraUTF8(const std::string &texto) {
  const std::string head = MinusculasAsciiDFe(texto.substr(0, 50));
  const auto enc = head.find("encoding");
  return enc != std::string::npos && head.find("utf-8", enc) != std::string::npos;
}

// The last line also gets its "\r\n"; an empty list gives an empty text.
std::string Juntar(const std::vector<std::string> &linhas) {
  std::string out;
  for (const auto &l : linhas) out += l + "\r\n";
  return out;
}

}  // namespace

// ---- NotaFiscal ----

NotaFiscal::NotaFiscal(ZIZUzIVe &AVUDiNFe) : FVUDiNFe(AVUDiNFe), FNFeW(FNFe), FNFeR(&FNFe) {
  TConfiguracoesNFe &c = Conf();
  FNFe.Ide.tpNF = TpcnTipoNFe::tnSaida;
  FNFe.Ide.indPag = TpcnIndicadorPagamento::ipVista;
  FNFe.Ide.verProc = "VUDiNFe";
  FNFe.Emit.EnderEmit.xPais = "BRASIL";
  FNFe.Emit.EnderEmit.cPais = 1058;
  FNFe.Emit.EnderEmit.nro = "SEM NUMERO";
  FNFe.Dest.EnderDest.xPais = "BRASIL";
  FNFe.Dest.EnderDest.cPais = 1058;
  // Copied once, at construction: changing the configuration later does not alter the model,
  // version, environment or emission mode of a note that already exists.
  FNFe.Ide.modelo = c.Geral().ModeloDFCodigo();
  FNFe.infNFe.Versao = VersaoDFParaNumero(c.Geral().VersaoDF());
  FNFe.Ide.tpAmb = c.WebServices().Ambiente();
  FNFe.Ide.tpEmis = c.Geral().FormaEmissao();
  // Without a DANFE component, tpImp keeps the default of the data tree.
  if (FVUDiNFe.DANFE()) FNFe.Ide.tpImp = FVUDiNFe.DANFE()->TipoDANFE();
}

TConfiguracoesNFe &NotaFiscal::Conf() const { return FVUDiNFe.Configuracoes(); }

void NotaFiscal::SetXMLOriginal(const std::string &AValue) {
  if (DeclaraUTF8(AValue)) {
    FXMLOriginal = AValue;
  } else {
    // An 8-bit text that is not UTF-8 is taken in the Windows code page.
    // Two calls rather than one on a conditional, which would copy a valid text first.
    FXMLOriginal = IsValidUtf8(AValue) ? ConverterParaUTF8ComDeclaracao(AValue)
                                       : ConverterParaUTF8ComDeclaracao(AnsiToUtf8(AValue));
  }
  // A text that carries no signature clears the signed copy, which makes XMLAssinado sign again
  // instead of returning a signature of older content.
  FXMLAssinado = ContemAssinatura(FXMLOriginal) ? FXMLOriginal : "";
}

// Signs on first use, so this getter can rewrite the XML, save a file and throw, just as Assinar
// does.
const std::string &NotaFiscal::XMLAssinado() {
  if (FXMLAssinado.empty()) Assinar();
  return FXMLAssinado;
}

bool NotaFiscal::Confirmada() const { return ZIZUzIVe::CstatConfirmada(FNFe.procNFe.cStat); }
bool NotaFiscal::Processada() const { return ZIZUzIVe::CstatProcessado(FNFe.procNFe.cStat); }
bool NotaFiscal::Cancelada() const { return ZIZUzIVe::CstatCancelada(FNFe.procNFe.cStat); }
// Keeps the digits of the ID alone: "NFe3519" gives "3519". File names are built from it.
std::string NotaFiscal::NumID() const { return SomenteDigitosDFe(FNFe.infNFe.ID); }

// Runs before each generation, so the writer follows the current configuration rather than the one
// in force when the note was created.
void NotaFiscal::AplicarOpcoesEscritor(bool ParaTXT) {
  TConfiguracoesNFe &c = Conf();
  TGeradorOpcoes &g = FNFeW.Gerador.Opcoes;
  g.FormatoAlerta = c.Geral().FormatoAlerta();
  g.RetirarAcentos = c.Geral().RetirarAcentos();
  g.RetirarEspacos = c.Geral().RetirarEspacos();
  g.IdentarXML = c.Geral().IdentarXML();
  FNFeW.Opcoes.NormatizarMunicipios = c.Arquivos().NormatizarMunicipios();
  FNFeW.Opcoes.PathArquivoMunicipios = c.Arquivos().PathArquivoMunicipios();
  FNFeW.Opcoes.CamposFatObrigatorios = c.Geral().CamposFatObrigatorios();
  FNFeW.Opcoes.ForcarGerarTagRejeicao938 = c.Geral().ForcarGerarTagRejeicao938();
  FNFeW.Opcoes.ForcarGerarTagRejeicao906 = c.Geral().ForcarGerarTagRejeicao906();
  FNFeW.Opcoes.GerarTXTSimultaneamente = ParaTXT;
  // The options below are left as they were when the TXT form is being written.
  if (ParaTXT) return;
  g.QuebraLinha = c.WebServices().QuebradeLinha();
  // Assigns through a returned reference to a setting kept outside the note, so it remains in
  // force after this writing.
  TimeZoneDoPrograma() = c.WebServices().TimeZoneConf();
  FNFeW.IdCSRT = c.RespTec().IdCSRT();
  FNFeW.CSRT = c.RespTec().CSRT();
}

std::string NotaFiscal::GerarXML() {
  // Taken before the writer runs, since writing may change the ID and AposEscrever needs the old
  // one for its comparison.
  const std::string idAntigo = FNFe.infNFe.ID;
  AplicarOpcoesEscritor(false);
  FNFeW.GerarXml();
  AposEscrever(idAntigo);
  return FXMLOriginal;
}

void NotaFiscal::AposEscrever(const std::string &idAntigo) {
  SetXMLOriginal(FNFeW.Gerador.ArquivoFormatoXML);
  // The file name contains the ID, so a new ID means a new name in the same folder. If the ID goes
  // from 35 to 36, "/x/35-nfe.xml" becomes "/x/36-nfe.xml". A name not yet assigned stays empty.
  if (!FNomeArq.empty() && idAntigo != FNFe.infNFe.ID)
    FNomeArq = CalcularNomeArquivoCompleto("", std::filesystem::path(FNomeArq).parent_path().string());
  FAlertas = Juntar(FNFeW.Gerador.ListaDeAlertas);
}

// One pass of the writer produces both forms, so the stored XML and the alerts are renewed along
// with the returned TXT.
std::string NotaFiscal::GerarTXT() {
  const std::string idAntigo = FNFe.infNFe.ID;
  AplicarOpcoesEscritor(true);
  FNFeW.GerarXml();
  SetXMLOriginal(FNFeW.Gerador.ArquivoFormatoXML);
  if (!FNomeArq.empty() && idAntigo != FNFe.infNFe.ID)
    FNomeArq = CalcularNomeArquivoCompleto("", std::filesystem::path(FNomeArq).parent_path().string());
  FAlertas = Juntar(FNFeW.Gerador.ListaDeAlertas);
  return FNFeW.Gerador.ArquivoFormatoTXT;
}

void NotaFiscal::Assinar() {
  TDFeSSL &ssl = FVUDiNFe.SSL();
  if (!ssl.AntesDeAssinar()) ssl.ValidarCNPJCertificado(FNFe.Emit.CNPJCPF);

  // The signature covers infNFe only. A QR code without the digest is known before signing, so the one
  // writing carries it and only the signature is written again (the text signed is then most often the text
  // kept, whose tree serves its validation); otherwise the supplement follows the signature.
  const bool nfce = FNFe.Ide.modelo == 65;
  bool suplementoAntes = false;
  // Copy of the supplement as it was, used to undo the early filling if that or the signing fails.
  const TinfNFeSupl anterior = FNFe.infNFeSupl;
  if (nfce) {
    // The key is brought up to date before the QR code is built, ahead of the writing that comes
    // further down.
    FNFeW.AtualizarChave();
    if (!FVUDiNFe.QRCodeUsaDigest(FNFe)) {
      try {
        PreencherSuplemento();
        suplementoAntes = true;
      } catch (const std::exception &) {
        // Raised again, as ever, after the signature.
        FNFe.infNFeSupl = anterior;
      }
    }
  }

  try {
    GerarXML();
    // GerarXML has just replaced FXMLOriginal, so the signature is made over the current state of
    // the tree.
    FXMLAssinado = ssl.Assinar(FXMLOriginal, "NFe", "infNFe");
  } catch (...) {
    // A note that could not be signed is left as a signing after the supplement would leave it.
    if (suplementoAntes) {
      // The supplement filled early is taken out and the XML written again without it; the
      // original exception then goes on to the caller.
      FNFe.infNFeSupl = anterior;
      GerarXML();
    }
    throw;
  }
  // From here both texts are the signed one, so GravarXML and GravarStream, which use
  // FXMLOriginal, give out the signed note.
  FXMLOriginal = FXMLAssinado;

  // The values are read in the signature block, which closes the document: a text of the note
  // (an observation quoting "Reference URI=") is not taken for them.
  TLeitor leitor;
  // Searches from the end for the last signature. If none is found, the whole text is given to the
  // reader.
  const size_t assinatura = ProcurarUltimoDFe(FXMLAssinado, "<Signature xmlns");
  leitor.Arquivo = assinatura == std::string::npos ? FXMLAssinado : FXMLAssinado.substr(assinatura);
  leitor.Grupo = leitor.Arquivo;
  // These values must be in the tree before the steps below: the later writings take their content
  // from FNFe, and a QR code that uses the digest needs DigestValue.
  FNFe.signature.URI = leitor.rAtributo("Reference URI=");
  FNFe.signature.DigestValue = leitor.rCampo(TpcnTipoCampo::tcStr, "DigestValue").AsString();
  FNFe.signature.SignatureValue = leitor.rCampo(TpcnTipoCampo::tcStr, "SignatureValue").AsString();
  FNFe.signature.X509Certificate = leitor.rCampo(TpcnTipoCampo::tcStr, "X509Certificate").AsString();

  if (nfce) {
    if (suplementoAntes) {
      FNFeW.GerarXmlDaAssinatura();
    } else {
      // Reached when the QR code depends on the digest or when the early attempt failed; in the
      // second case an error now reaches the caller.
      PreencherSuplemento();
      FNFeW.GerarXmlDoSuplemento();
    }
    // Passing the current ID makes the old and new IDs equal, so the file is not renamed. The
    // signed copy is taken again from the newly written text.
    AposEscrever(FNFe.infNFe.ID);
  }

  TConfiguracoesNFe &c = Conf();
  // Comes last so that the saved file includes the supplement. A computed name is used for this
  // save but not stored in FNomeArq.
  if (c.Arquivos().Salvar() && !c.Arquivos().SalvarApenasNFeProcessadas())
    FVUDiNFe.Gravar(FNomeArq.empty() ? CalcularNomeArquivoCompleto() : FNomeArq, FXMLAssinado);
}

void NotaFiscal::PreencherSuplemento() {
  FNFe.infNFeSupl.qrCode = FVUDiNFe.GetURLQRCode(FNFe);
  // The small tolerance absorbs floating point error: a version held as 3.9999999 still counts as
  // 4.00, while 3.10 does not and gets no urlChave.
  if (FNFe.infNFe.Versao >= 4.0 - 1e-6)
    FNFe.infNFeSupl.urlChave = FVUDiNFe.GetURLConsultaNFCe(FNFe.Ide.cUF, FNFe.Ide.tpAmb, FNFe.infNFe.Versao);
}

// Prefers the signed text and falls back on the original. Validar and VerificarAssinatura both
// treat an empty result as a missing note.
std::string NotaFiscal::XMLParaConferir() const {
  const std::string &X = FXMLAssinado.empty() ? FXMLOriginal : FXMLAssinado;
  return EmbutirNameSpace(X, "NFe", kNameSpaceNFe);
}

// Checks the text against the schema and throws on failure, unlike VerificarAssinatura, which
// returns false. It does not sign: a note without a signature is checked as it stands.
void NotaFiscal::Validar() {
  bool ok = false;
  const TpcnVersaoDF versao = NumeroParaVersaoDF(ok, FNFe.infNFe.Versao);
  const TpcnModeloDF modelo = FNFe.Ide.modelo == 65 ? TpcnModeloDF::moNFCe : TpcnModeloDF::moNFe;
  // Model, version and state decide which of the two layouts, and so which schema file, applies.
  const TLayOut layout =
      ZIZUzIVe::EhAutorizacao(versao, modelo, FNFe.Ide.cUF) ? TLayOut::LayNfeAutorizacao : TLayOut::LayNfeRecepcao;
  const std::string X = XMLParaConferir();
  std::string erro;
  bool valido = false;
  if (X.empty()) {
    erro = "NFe não encontrada no XML";
  } else {
    valido = FVUDiNFe.SSL().Validar(X, FVUDiNFe.GerarNomeArqSchema(layout, FNFe.infNFe.Versao), erro);
  }
  if (valido) return;
  // Both messages are kept on the note. The short one has the note number and the writer's alerts,
  // the complete one adds the schema error, and ExibirErroSchema selects which is thrown.
  FErroValidacao = "Falha na validação dos dados da nota: " + std::to_string(FNFe.Ide.nNF) + "\r\n" + FAlertas;
  FErroValidacaoCompleto = FErroValidacao + "\r\n" + erro;
  throw EVUDiNFeException(Conf().Geral().ExibirErroSchema() ? FErroValidacaoCompleto : FErroValidacao);
}

bool NotaFiscal::VerificarAssinatura() {
  const std::string X = XMLParaConferir();
  std::string erro;
  bool ok = false;
  if (X.empty())
    erro = "NFe não encontrada no XML";
  else
    ok = FVUDiNFe.SSL().VerificarAssinatura(X, erro, "infNFe");
  // The message is stored on the note, where the list version of this check collects it.
  if (!ok) FErroValidacao = "Falha na validação da assinatura da nota: " + std::to_string(FNFe.Ide.nNF) + "\r\n" + erro;
  return ok;
}

bool NotaFiscal::LerXML(const std::string &AXML) {
  // The text is stored with its namespace, and the reader gets a copy without it, so reading
  // leaves the stored XML, and any signature in it, intact.
  SetXMLOriginal(AXML);
  // Character references stay as written: the reader parses the markup and decodes its text fields itself.
  FNFeR.Leitor.Arquivo = TrocarTextoDFe(FXMLOriginal, std::string(" xmlns=\"") + kNameSpaceNFe + "\"", "");
  FNFeR.LerXml();
  return true;
}

bool NotaFiscal::LerArqIni(const std::string &AIniString) {
  TConfiguracoesNFe &c = Conf();
  // The reader fills this note's own tree; the configuration supplies the version, environment and
  // emission mode it starts from.
  TNFeIniReader leitor(FNFe);
  leitor.VersaoDF = c.Geral().VersaoDF();
  leitor.Ambiente = static_cast<int>(c.WebServices().Ambiente());
  leitor.tpEmis = c.Geral().FormaEmissaoCodigo();
  leitor.LerIni(AIniString);
  // Produces the XML at once, so the stored text matches the data just read.
  GerarXML();
  return true;
}

std::string NotaFiscal::GerarNFeIni() { return TNFeIniWriter(FNFe).GravarIni(); }

std::string NotaFiscal::MontarNomeArquivo() const {
  const std::string id = NumID();
  // Without digits in the ID there is no name to build; with digits "3519" the result is
  // "3519-nfe.xml".
  if (id.empty()) throw EVUDiNFeException("ID Inválido. Impossível Salvar XML");
  return id + "-nfe.xml";
}

std::string NotaFiscal::MontarPastaArquivo() {
  TConfiguracoesNFe &c = Conf();
  // The folder follows either the emission date or the present moment in the time zone set for the
  // configured state.
  const DfeDateTime data = c.Arquivos().EmissaoPathNFe()
                               ? FNFe.Ide.dEmi
                               : AgoraNoFusoConfigurado(c.WebServices().TimeZoneConf(), c.WebServices().UF());
  // Passes the note's own model, so 55 and 65 go to their own names even when the component is set
  // to the other one.
  return ComSeparador(c.Arquivos().GetPathNFe(data, FNFe.Emit.CNPJCPF, FNFe.Emit.IE, FNFe.Ide.modelo));
}

std::string NotaFiscal::CalcularNomeArquivoCompleto(std::string NomeArquivo, std::string PathArquivo) {
  if (NomeArquivo.empty()) NomeArquivo = MontarNomeArquivo();
  // A name that already contains a folder is final, and PathArquivo is ignored: "out/a.xml" with
  // path "/x" stays "out/a.xml". A bare "a.xml" with the same path gives "/x/a.xml".
  if (TemPasta(NomeArquivo)) return NomeArquivo;
  const std::string pasta = PathArquivo.empty() ? MontarPastaArquivo() : ComSeparador(PathArquivo);
  return pasta + NomeArquivo;
}

bool NotaFiscal::GravarXML(const std::string &NomeArquivo, const std::string &PathArquivo) {
  // Generates before the name is worked out, because the name needs the ID, which the writing may
  // fill in. Text already held is saved without being regenerated.
  if (FXMLOriginal.empty()) GerarXML();
  FNomeArq = CalcularNomeArquivoCompleto(NomeArquivo, PathArquivo);
  return FVUDiNFe.Gravar(FNomeArq, FXMLOriginal, "", true);
}

bool NotaFiscal::GravarTXT(const std::string &NomeArquivo, const std::string &PathArquivo) {
  FNomeArq = CalcularNomeArquivoCompleto(NomeArquivo, PathArquivo);
  // The TXT form is plain ANSI text: no XML declaration goes in front of it.
  GravarTextoANSI(std::filesystem::path(FNomeArq).replace_extension(".txt"), GerarTXT());
  return true;
}

bool NotaFiscal::GravarStream(std::stringstream &AStream) {
  if (FXMLOriginal.empty()) GerarXML();
  // str empties the buffer and clear resets the state flags; a reused stream in a failed state
  // would otherwise refuse the write.
  AStream.str("");
  AStream.clear();
  AStream << FXMLOriginal;
  return true;
}

void NotaFiscal::EnviarEmail(const std::string &sPara, const std::string &sAssunto,
                             const std::vector<std::string> &sMensagem, bool EnviaPDF,
                             const std::vector<std::string> &sCC, const std::vector<std::string> &Anexos,
                             const std::vector<std::string> &sReplyTo) {
  if (!FVUDiNFe.MAIL()) throw EVUDiNFeException("Componente VUDiMail não associado");
  std::vector<std::string> anexos = Anexos;
  std::stringstream xml;
  GravarStream(xml);
  // A PDF requested with no DANFE component is left out and the mail still goes, whereas
  // ImprimirPDF throws in that case.
  if (EnviaPDF && FVUDiNFe.DANFE()) {
    // Must run before ArquivoPDF is read, so that the attached path is the one of this note's PDF.
    FVUDiNFe.DANFE()->ImprimirDANFEPDF(&FNFe);
    anexos.push_back(FVUDiNFe.DANFE()->ArquivoPDF());
  }
  FVUDiNFe.EnviarEmail(sPara, sAssunto, sMensagem, sCC, anexos, &xml, NumID() + "-nfe.xml", sReplyTo, {});
}

void NotaFiscal::ExigirDANFE() const {
  if (!FVUDiNFe.DANFE())
    throw EVUDiNFeException("Componente DA" + FVUDiNFe.GetNomeModeloDFe() + " não associado.");
}

void NotaFiscal::Imprimir() {
  ExigirDANFE();
  // Passes this note's tree; the list versions pass nullptr because they do not single out a note.
  FVUDiNFe.DANFE()->ImprimirDANFE(&FNFe);
}

void NotaFiscal::ImprimirPDF() {
  ExigirDANFE();
  FVUDiNFe.DANFE()->ImprimirDANFEPDF(&FNFe);
}

bool NotaFiscal::ImprimirPDF(std::stringstream &AStream) {
  ExigirDANFE();
  AStream.str("");
  AStream.clear();
  FVUDiNFe.DANFE()->ImprimirDANFEPDF(AStream, &FNFe);
  return true;
}

// ---- TNotasFiscais ----

TNotasFiscais::TNotasFiscais(ZIZUzIVe *AOwner) : FVUDiNFe(AOwner) {
  // Rejecting null here lets the other methods use FVUDiNFe without testing it.
  if (!AOwner) throw EVUDiNFeException("AOwner deve ser do tipo ZIZUzIVe");
}

NotaFiscal &TNotasFiscais::Add() {
  // Notes are held by pointer, so a reference returned earlier stays valid when the vector grows.
  FItens.push_back(std::make_unique<NotaFiscal>(*FVUDiNFe));
  return *FItens.back();
}

NotaFiscal &TNotasFiscais::Insert(int Index) {
  // Index may equal Count, which inserts at the end; Items, in contrast, stops at Count - 1.
  if (Index < 0 || Index > Count()) throw EVUDiNFeException("Índice fora da lista: " + std::to_string(Index));
  return **FItens.insert(FItens.begin() + Index, std::make_unique<NotaFiscal>(*FVUDiNFe));
}

NotaFiscal &TNotasFiscais::Items(int Index) const {
  if (Index < 0 || Index >= Count()) throw EVUDiNFeException("Índice fora da lista: " + std::to_string(Index));
  return *FItens[static_cast<size_t>(Index)];
}

// Copies the data tree alone: the item keeps its own XML texts and file name until it is generated
// again.
void TNotasFiscais::SetItem(int Index, const NotaFiscal &Value) { Items(Index).NFe().Assign(Value.NFe()); }

void TNotasFiscais::Delete(int Index) {
  // Called for its range check, which throws before erase could receive an invalid iterator.
  // References to the removed note are dangling afterwards.
  Items(Index);
  FItens.erase(FItens.begin() + Index);
}

void TNotasFiscais::GerarNFe() {
  for (auto &n : FItens) n->GerarXML();
}

void TNotasFiscais::Assinar() {
  // An exception from one note ends the loop: those before it remain signed, those after it are
  // untouched. GerarNFe and Validar behave the same way.
  for (auto &n : FItens) n->Assinar();
}

void TNotasFiscais::Validar() {
  for (auto &n : FItens) n->Validar();
}

bool TNotasFiscais::VerificarAssinatura(std::string &Erros) {
  Erros.clear();
  if (FItens.empty()) {
    Erros = "Nenhuma " + FVUDiNFe->GetNomeModeloDFe() + " carregada";
    return false;
  }
  // Goes on after a failure, so Erros gathers the messages of all the failing notes. An empty list
  // counts as a failure.
  bool ok = true;
  for (auto &n : FItens) {
    if (!n->VerificarAssinatura()) {
      ok = false;
      Erros += n->ErroValidacao() + "\r\n";
    }
  }
  return ok;
}

void TNotasFiscais::ExigirDANFE() const {
  if (!FVUDiNFe->DANFE()) throw EVUDiNFeException("Componente DANFE não associado.");
}

void TNotasFiscais::Imprimir() {
  ExigirDANFE();
  FVUDiNFe->DANFE()->ImprimirDANFE(nullptr);
}
void TNotasFiscais::ImprimirCancelado() {
  ExigirDANFE();
  FVUDiNFe->DANFE()->ImprimirDANFECancelado(nullptr);
}
void TNotasFiscais::ImprimirResumido() {
  ExigirDANFE();
  FVUDiNFe->DANFE()->ImprimirDANFEResumido(nullptr);
}
void TNotasFiscais::ImprimirPDF() {
  ExigirDANFE();
  FVUDiNFe->DANFE()->ImprimirDANFEPDF(nullptr);
}
void TNotasFiscais::ImprimirPDF(std::stringstream &AStream) {
  ExigirDANFE();
  FVUDiNFe->DANFE()->ImprimirDANFEPDF(AStream, nullptr);
}
void TNotasFiscais::ImprimirResumidoPDF() {
  ExigirDANFE();
  FVUDiNFe->DANFE()->ImprimirDANFEResumidoPDF(nullptr);
}
void TNotasFiscais::ImprimirResumidoPDF(std::stringstream &AStream) {
  ExigirDANFE();
  FVUDiNFe->DANFE()->ImprimirDANFEResumidoPDF(AStream, nullptr);
}

bool TNotasFiscais::LoadFromString(std::string AXMLString, bool AGerarNFe) {
  // Drops a UTF-8 byte order mark, so that the text begins with markup.
  if (!TrimDFe(AXMLString).empty() && AXMLString.rfind("\xEF\xBB\xBF", 0) == 0) AXMLString.erase(0, 3);
  if (DeclaraUTF8(AXMLString)) {
    const auto b = AXMLString.find("<?");
    const auto e = b == std::string::npos ? b : AXMLString.find("?>", b);
    // Removes the declaration, as the text is about to be cut into notes; SetXMLOriginal handles
    // the encoding of each piece by itself.
    if (e != std::string::npos) AXMLString.erase(b, e + 2 - b);
  } else if (!IsValidUtf8(AXMLString)) {
    AXMLString = AnsiToUtf8(AXMLString);
  }
  while (AXMLString.find("</NFe>") != std::string::npos) {
    size_t fim = std::string::npos;
    // Outer closings are tried first. In "<nfeProc><NFe>…</NFe><protNFe>…</nfeProc>" the cut falls
    // after "</nfeProc>", whereas cutting at "</NFe>" would separate the protocol from its note.
    for (const char *fecha : {"</nfeProc>", "</procNFe>", "</NFe>"}) {
      const auto p = AXMLString.find(fecha);
      if (p != std::string::npos) {
        fim = p + std::char_traits<char>::length(fecha);
        break;
      }
    }
    const std::string pedaco = AXMLString.substr(0, fim);
    // What remains is trimmed and searched again; the loop ends when no "</NFe>" is left, and any
    // trailing text is ignored.
    AXMLString = TrimDFe(AXMLString.substr(fim));
    NotaFiscal &n = Add();
    // The note is already in the list at this point, so it stays there if reading throws.
    n.LerXML(pedaco);
    if (AGerarNFe) n.GerarXML();
  }
  // Tells whether the list holds notes at all, counting those present before this call.
  return Count() > 0;
}

bool TNotasFiscais::LoadFromFile(const std::string &CaminhoArquivo, bool AGerarNFe) {
  RefuseDatabaseFile(CaminhoArquivo, "NF-e");
  std::ifstream in(CaminhoArquivo, std::ios::binary);
  if (!in) throw EVUDiNFeException("Arquivo não encontrado: " + CaminhoArquivo);
  std::string texto((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto b = texto.find("<?");
  // A file with no declaration is given the UTF-8 one, which LoadFromString then strips.
  // SetXMLOriginal still checks the bytes of each note and converts those that are not valid
  // UTF-8.
  if (b == std::string::npos || texto.find("?>", b) == std::string::npos) texto = kDeclaracaoUTF8 + texto;
  // Remembers where the new notes start, so that notes loaded earlier keep their own file names.
  // Notes from one file share its path.
  const int antes = Count();
  if (!LoadFromString(texto, AGerarNFe)) return false;
  for (int i = antes; i < Count(); ++i) Items(i).SetNomeArq(CaminhoArquivo);
  return true;
}

bool TNotasFiscais::LoadFromStream(std::istream &AStream, bool AGerarNFe) {
  // The flags are cleared and the position set to the start, so a stream already read or just
  // written is taken whole.
  AStream.clear();
  AStream.seekg(0);
  std::string texto((std::istreambuf_iterator<char>(AStream)), std::istreambuf_iterator<char>());
  return LoadFromString(texto, AGerarNFe);
}

bool TNotasFiscais::LoadFromIni(const std::string &AIniString) {
  Add().LerArqIni(AIniString);
  return Count() > 0;
}

std::string TNotasFiscais::GerarIni() {
  if (FItens.empty()) return "";
  // Gives the INI form of the first note alone; an empty list gives an empty text.
  return FItens.front()->GerarNFeIni();
}

bool TNotasFiscais::GravarXML(const std::string &APathNomeArquivo) {
  const std::filesystem::path p(APathNomeArquivo);
  bool ok = true;
  for (auto &n : FItens) {
    if (!ok) break;
    // Splits the argument into name and folder. "/x/" has an empty name, so each note is named
    // from its ID inside "/x", while "/x" without the slash would be taken as a file called "x".
    ok = n->GravarXML(p.filename().string(), p.parent_path().string());
  }
  return ok;
}

bool TNotasFiscais::GravarTXT(const std::string &APathNomeArquivo) {
  if (FItens.empty()) return false;
  // The header line states how many notes follow.
  std::string texto = "NOTA FISCAL|" + std::to_string(Count()) + "\r\n";
  for (auto &n : FItens) {
    const std::string txt = n->GerarTXT();
    size_t i = 0;
    while (i < txt.size()) {
      size_t f = txt.find_first_of("\r\n", i);
      if (f == std::string::npos) f = txt.size();
      // Copies the non-empty lines and gives each a uniform "\r\n". For "A\n\nB", the segments are
      // "A", an empty one that is skipped, and "B", giving "A\r\nB\r\n"; the "\n" of a "\r\n" pair
      // is skipped likewise.
      if (f > i) texto.append(txt, i, f - i).append("\r\n");
      i = f + 1;
    }
  }
  std::string arquivo = APathNomeArquivo;
  // With no name given, the notes go to NFe.TXT in the configured save folder, or to a relative
  // path if that folder is empty.
  if (arquivo.empty()) arquivo = ComSeparador(VUDiNFe().Configuracoes().Arquivos().PathSalvar()) + "NFe.TXT";
  GravarTextoANSI(arquivo, texto);
  return true;
}
