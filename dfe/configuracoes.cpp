// The configuration tree: defaults, setters that correct values and push them into the security facade, folder composition.
#include "dfe/configuracoes.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dfe/conversion.h"
#include "dfe/dfe_component.h"
#include "dfe/dfe_exception.h"
#include "dfe/dfe_text.h"
#include "dfe/dfe_value.h"
#include "dfe/services_table.h"
#include "dfe/ssl.h"
#include "platform/program_files.h"
#include "platform/text_format.h"

namespace {

// Holds the configuration tree: nodes with defaults, setters that correct their input, and the
// composition of the output folders. Many setters also hand the value to the security facade of
// the owning component, so the tree and the facade stay in step; a tree without an owner just
// stores. The nodes are created together on first use, and each keeps a reference to the tree,
// through which it reaches the facade and its sibling nodes. Assign copies node by node, through
// setters where the facade has to follow.
std::string ComDelimitador(std::string path) {
  path = TrimDFe(path);
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += std::filesystem::path::preferred_separator;
  return path;
}

std::string PastaDoPrograma() { return ComDelimitador(ProgramDir().string()); }

// Filters byte by byte, so in the default C locale the bytes of accented UTF-8 letters are
// dropped: "São José" becomes "SoJos".
std::string SomenteLetrasEDigitos(const std::string &s) {
  std::string out;
  for (unsigned char c : s)
    if (std::isalnum(c)) out += static_cast<char>(c);
  return out;
}

// A file that cannot be opened gives empty text, not an exception, so callers check for it
// beforehand or test the result.
std::string LerArquivoInteiro(const std::filesystem::path &file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Accepts CR, LF and CRLF endings. "a", CRLF, "b", LF, LF, "c" gives "a", "b", an empty line and
// "c"; a final line break adds no extra line.
std::vector<std::string> DividirLinhas(const std::string &texto) {
  std::vector<std::string> linhas;
  std::string linha;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    char c = texto[i];
    if (c == '\r' || c == '\n') {
      linhas.push_back(linha);
      linha.clear();
      if (c == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
    } else {
      linha += c;
    }
  }
  if (!linha.empty()) linhas.push_back(linha);
  return linhas;
}

// The three libraries each combined setting stands for; a combination not here reads as libCustom.
struct SSLLibLinha {
  TSSLLib lib;
  TSSLCryptLib cry;
  TSSLHttpLib http;
  TSSLXmlSignLib xs;
};
// Read in both directions: from the combined value to the three libraries and back. Each
// combination of three must stay unique, or the way back would find the earlier row.
constexpr SSLLibLinha kSSLLibs[] = {
    {TSSLLib::libOpenSSL, TSSLCryptLib::cryOpenSSL, TSSLHttpLib::httpOpenSSL, TSSLXmlSignLib::xsXmlSec},
    {TSSLLib::libNone, TSSLCryptLib::cryNone, TSSLHttpLib::httpNone, TSSLXmlSignLib::xsNone},
    {TSSLLib::libCapicom, TSSLCryptLib::cryCapicom, TSSLHttpLib::httpWinINet, TSSLXmlSignLib::xsMsXmlCapicom},
    {TSSLLib::libCapicomDelphiSoap, TSSLCryptLib::cryCapicom, TSSLHttpLib::httpIndy,
     TSSLXmlSignLib::xsMsXmlCapicom},
    {TSSLLib::libWinCrypt, TSSLCryptLib::cryWinCrypt, TSSLHttpLib::httpWinHttp, TSSLXmlSignLib::xsLibXml2},
};

// The setter of a value the facade holds too: a change is kept and passed on to the facade, when the tree has one.
template <typename T, typename A>
void TrocarERepassar(T &campo, const T &valor, const TConfiguracoes &conf, void (TDFeSSL::*repassar)(A)) {
  // An equal value returns early, so the facade is not disturbed by a repeated assignment.
  if (valor == campo) return;
  campo = valor;
  if (TDFeSSL *ssl = conf.SSL()) (ssl->*repassar)(valor);
}

// The download folder, taken from PathSalvar on first use, with the issuer's name below it when so set.
std::string PastaDownload(TArquivosConf &conf, const std::string &xNome) {
  TDownloadConf &d = conf.DownloadDFe();
  // Stored back into the node, so a later change of PathSalvar no longer moves the download
  // folder.
  if (d.PathDownload.empty()) d.PathDownload = conf.PathSalvar();
  std::string base = d.PathDownload;
  if (d.SepararPorNome) {
    std::string nome = SomenteLetrasEDigitos(xNome);
    // A name without a letter or digit leaves nothing to name a folder, and the base folder is
    // used as it is.
    if (!nome.empty()) base = ComDelimitador(base) + nome;
  }
  return base;
}

}  // namespace

// ---- TGeralConf ----

TGeralConf::TGeralConf(TConfiguracoes &AOwner) : fpConfiguracoes(AOwner) {}

void TGeralConf::SetSSLLib(TSSLLib AValue) {
  // Switches off the recalculation while the three setters run. The destructor turns it back on
  // even when one of them throws.
  struct Suspender {
    bool &flag;
    explicit Suspender(bool &f) : flag(f) { flag = false; }
    ~Suspender() { flag = true; }
  };
  {
    Suspender s(FCalcSSLLib);
    // libCustom has no row: the three libraries stay as they are.
    for (const auto &l : kSSLLibs)
      if (l.lib == AValue) {
        SetSSLCryptLib(l.cry);
        SetSSLHttpLib(l.http);
        SetSSLXmlSignLib(l.xs);
      }
  }
  // Reached after the three setters succeeded; if one raises, the combined setting keeps its
  // earlier value.
  FSSLLib = AValue;
}

// The facade swaps its plug-in first: a library it cannot load raises and leaves the node as it was.
void TGeralConf::SetSSLCryptLib(TSSLCryptLib AValue) {
  if (TDFeSSL *ssl = fpConfiguracoes.SSL()) ssl->SetSSLCryptLib(AValue);
  FSSLCryptLib = AValue;
  // Skipped while SetSSLLib is changing the three in a row, as the half-changed sets in between
  // mean nothing.
  if (FCalcSSLLib) RecalcularSSLLib();
}

void TGeralConf::SetSSLHttpLib(TSSLHttpLib AValue) {
  if (TDFeSSL *ssl = fpConfiguracoes.SSL()) ssl->SetSSLHttpLib(AValue);
  FSSLHttpLib = AValue;
  if (FCalcSSLLib) RecalcularSSLLib();
}

void TGeralConf::SetSSLXmlSignLib(TSSLXmlSignLib AValue) {
  if (TDFeSSL *ssl = fpConfiguracoes.SSL()) ssl->SetSSLXmlSignLib(AValue);
  FSSLXmlSignLib = AValue;
  if (FCalcSSLLib) RecalcularSSLLib();
}

// Looks for the row that equals all three libraries. With cryOpenSSL, httpOpenSSL and xsXmlSec it
// finds libOpenSSL; changing the last to xsLibXml2 matches no row and gives libCustom.
void TGeralConf::RecalcularSSLLib() {
  for (const auto &l : kSSLLibs)
    if (l.cry == FSSLCryptLib && l.http == FSSLHttpLib && l.xs == FSSLXmlSignLib) {
      FSSLLib = l.lib;
      return;
    }
  FSSLLib = TSSLLib::libCustom;
}

// Converts the enumeration's text code to a number; atoi gives 0 for text that does not start with
// one.
int TGeralConf::FormaEmissaoCodigo() const { return std::atoi(TipoEmissaoParaTexto(FFormaEmissao).c_str()); }

std::string TGeralConf::FormatoAlerta() const {
  static const char *marcas[] = {"%TAGNIVEL%", "%TAG%", "%ID%", "%MSG%", "%DESCRICAO%"};
  // One known marker is enough for the user's template to count; a template without one would
  // print the same text for each alert, so the default replaces it.
  if (!FFormatoAlerta.empty())
    for (const char *m : marcas)
      if (FFormatoAlerta.find(m) != std::string::npos) return FFormatoAlerta;
  return FormatoAlertaPadrao;
}

void TGeralConf::Assign(const TGeralConf &d) {
  // The setters load the matching plug-ins into this tree's own facade. The combined setting is
  // not copied but follows from the three.
  SetSSLCryptLib(d.SSLCryptLib());
  SetSSLHttpLib(d.SSLHttpLib());
  SetSSLXmlSignLib(d.SSLXmlSignLib());
  FFormaEmissao = d.FFormaEmissao;
  FSalvar = d.FSalvar;
  FExibirErroSchema = d.FExibirErroSchema;
  FFormatoAlerta = d.FFormatoAlerta;
  FRetirarAcentos = d.FRetirarAcentos;
  FRetirarEspacos = d.FRetirarEspacos;
  FIdentarXML = d.FIdentarXML;
  FValidarDigest = d.FValidarDigest;
}

// ---- TWebServicesConf ----

TWebServicesConf::TWebServicesConf(TConfiguracoes &AOwner) : fpConfiguracoes(AOwner) {}

void TWebServicesConf::SetSSLType(TSSLType AValue) {
  // The helper takes the facade's setter as a member pointer, so the comparison, the store and the
  // hand-over are written once for all these setters.
  TrocarERepassar(FSSLType, AValue, fpConfiguracoes, &TDFeSSL::SetSSLType);
}

void TWebServicesConf::SetTimeOut(int AValue) {
  TrocarERepassar(FTimeOut, AValue, fpConfiguracoes, &TDFeSSL::SetTimeOut);
}

void TWebServicesConf::SetTimeOutPorThread(bool AValue) {
  TrocarERepassar(FTimeOutPorThread, AValue, fpConfiguracoes, &TDFeSSL::SetTimeOutPorThread);
}

void TWebServicesConf::SetUF(const std::string &AValue) {
  // An unknown state is ignored without an error, which keeps FUF and FUFCodigo a matching pair.
  int codigo = SiglaUFParaCodigoIBGE(AValue);
  if (codigo <= 0) return;
  FUF = AValue;
  FUFCodigo = codigo;
}

int TWebServicesConf::AmbienteCodigo() const { return std::atoi(TipoAmbienteParaTexto(FAmbiente).c_str()); }

void TWebServicesConf::SetProxyHost(const std::string &AValue) {
  TrocarERepassar(FProxyHost, AValue, fpConfiguracoes, &TDFeSSL::SetProxyHost);
}

void TWebServicesConf::SetProxyPort(const std::string &AValue) {
  TrocarERepassar(FProxyPort, AValue, fpConfiguracoes, &TDFeSSL::SetProxyPort);
}

void TWebServicesConf::SetProxyUser(const std::string &AValue) {
  TrocarERepassar(FProxyUser, AValue, fpConfiguracoes, &TDFeSSL::SetProxyUser);
}

void TWebServicesConf::SetProxyPass(const std::string &AValue) {
  TrocarERepassar(FProxyPass, AValue, fpConfiguracoes, &TDFeSSL::SetProxyPass);
}

void TWebServicesConf::SetCABundle(const std::string &AValue) {
  TrocarERepassar(FCABundle, AValue, fpConfiguracoes, &TDFeSSL::SetCABundle);
}

// Zero and negative counts fall back to 5, so there is at least one attempt.
void TWebServicesConf::SetTentativas(int AValue) { FTentativas = AValue <= 0 ? 5 : AValue; }

// Shorter waits are raised to the minimum: 250 becomes 1000.
void TWebServicesConf::SetIntervaloTentativas(uint32_t AValue) { FIntervaloTentativas = AValue < 1000 ? 1000 : AValue; }

void TWebServicesConf::LerParamsDoArquivo(const std::string &NomeArq) {
  // Trimmed before splitting, so a file of blanks alone gives an empty list, which LerParams tests
  // for.
  FParams = DividirLinhas(TrimDFe(LerArquivoInteiro(NomeArq)));
}

void TWebServicesConf::LerParamsDoRecurso() { FParams = DividirLinhas(RecursoTabelaServicos(FResourceName)); }

void TWebServicesConf::LerParams() {
  // The getter supplies a default file in the program's folder, so a file placed there takes
  // precedence over the built-in table without being configured.
  std::string arquivo = fpConfiguracoes.Arquivos().IniServicos();
  std::error_code ec;
  if (!arquivo.empty() && std::filesystem::is_regular_file(arquivo, ec)) {
    LerParamsDoArquivo(arquivo);
    // A file that yields no lines counts as absent, and the built-in table is used.
    if (!FParams.empty()) return;
  }
  LerParamsDoRecurso();
}

void TWebServicesConf::Assign(const TWebServicesConf &d) {
  // Values the facade holds too go through their setters; plain assignment would leave this tree's
  // facade with the old ones.
  SetSSLType(d.FSSLType);
  SetTimeOut(d.FTimeOut);
  SetTimeOutPorThread(d.FTimeOutPorThread);
  FTimeZoneConf = d.FTimeZoneConf;
  FVisualizar = d.FVisualizar;
  SetUF(d.FUF);
  FAmbiente = d.FAmbiente;
  SetProxyHost(d.FProxyHost);
  SetProxyPort(d.FProxyPort);
  SetProxyUser(d.FProxyUser);
  SetProxyPass(d.FProxyPass);
  SetCABundle(d.FCABundle);
  FAguardarConsultaRet = d.FAguardarConsultaRet;
  SetTentativas(d.FTentativas);
  SetIntervaloTentativas(d.FIntervaloTentativas);
  FAjustaAguardaConsultaRet = d.FAjustaAguardaConsultaRet;
  FSalvar = d.FSalvar;
  FParams = d.FParams;
  FQuebradeLinha = d.FQuebradeLinha;
}

// ---- TCertificadosConf ----

TCertificadosConf::TCertificadosConf(TConfiguracoes &AOwner) : fpConfiguracoes(AOwner) {}

void TCertificadosConf::SetURLPFX(const std::string &AValue) {
  TrocarERepassar(FURLPFX, AValue, fpConfiguracoes, &TDFeSSL::SetURLPFX);
}

void TCertificadosConf::SetArquivoPFX(const std::string &AValue) {
  TrocarERepassar(FArquivoPFX, AValue, fpConfiguracoes, &TDFeSSL::SetArquivoPFX);
}

void TCertificadosConf::SetDadosPFX(const std::string &AValue) {
  TrocarERepassar(FDadosPFX, AValue, fpConfiguracoes, &TDFeSSL::SetDadosPFX);
}

void TCertificadosConf::SetNumeroSerie(const std::string &AValue) {
  if (AValue == FNumeroSerie) return;
  // The node keeps the cleaned serial number, while the facade receives the text as given.
  FNumeroSerie = TDFeSSL::LimparNumeroSerie(AValue);
  if (TDFeSSL *ssl = fpConfiguracoes.SSL()) ssl->SetNumeroSerie(AValue);
}

// Masking twice with the same key restores the text, so the call that hid the password also
// reveals it.
std::string TCertificadosConf::Senha() const { return TDFeSSL::Mascarar(FSenha, FK); }

void TCertificadosConf::SetSenha(const std::string &AValue) {
  // An empty FK means no password has been set yet, so the first call always goes on, even for an
  // empty password. Afterwards the new text is masked with the current key to compare it without
  // unmasking the old one.
  if (!FK.empty() && TDFeSSL::Mascarar(AValue, FK) == FSenha) return;
  // Each change takes a fresh key. FK and FSenha must change together, as the masked bytes can be
  // read with their own key alone.
  FK = TDFeSSL::ChaveDoMomento();
  FSenha = TDFeSSL::Mascarar(AValue, FK);
  if (TDFeSSL *ssl = fpConfiguracoes.SSL()) ssl->SetSenha(AValue);
}

void TCertificadosConf::Assign(const TCertificadosConf &d) {
  SetURLPFX(d.FURLPFX);
  SetArquivoPFX(d.FArquivoPFX);
  SetDadosPFX(d.FDadosPFX);
  // Copied as clear text and masked again here, because the source's bytes belong to the source's
  // key.
  SetSenha(d.Senha());
  SetNumeroSerie(d.FNumeroSerie);
  FVerificarValidade = d.FVerificarValidade;
}

// ---- TArquivosConf ----

std::string TagOrdenacaoPathParaTexto(TTagOrdenacaoPath v) {
  switch (v) {
    case TTagOrdenacaoPath::opNenhum: return "(nenhum)";
    case TTagOrdenacaoPath::opCNPJ: return "CNPJ";
    case TTagOrdenacaoPath::opModelo: return "Modelo";
    case TTagOrdenacaoPath::opData: return "Data";
    case TTagOrdenacaoPath::opLiteral: return "Literal";
    case TTagOrdenacaoPath::opIE: return "IE";
  }
  return "";
}

TArquivosConf::TArquivosConf(TConfiguracoes &AOwner) : fpConfiguracoes(AOwner) {}

// There is no design time here, so the program-folder defaults are taken on any first read of an empty field.
std::string TArquivosConf::PathSalvar() const {
  // A const getter that writes to its field: the default is fixed at the first read, and later
  // reads return the same folder.
  if (FPathSalvar.empty()) FPathSalvar = PastaDoPrograma() + "Docs";
  FPathSalvar = ComDelimitador(FPathSalvar);
  return FPathSalvar;
}

std::string TArquivosConf::PathSchemas() const {
  if (FPathSchemas.empty()) FPathSchemas = ReferenceFile("Schemas").string();
  FPathSchemas = ComDelimitador(FPathSchemas);
  return FPathSchemas;
}

std::string TArquivosConf::IniServicos() const {
  // The default file name comes from the web service node's resource name, as in the program's
  // folder plus that name plus ".ini".
  if (FIniServicos.empty()) FIniServicos = PastaDoPrograma() + fpConfiguracoes.WebServices().ResourceName() + ".ini";
  return FIniServicos;
}

void TArquivosConf::SetSepararPorMes(bool AValue) {
  FSepararPorMes = AValue;
  // Day folders lie below month folders, so turning the month off turns the day off.
  if (!AValue) FSepararPorDia = false;
}

void TArquivosConf::SetSepararPorDia(bool AValue) {
  FSepararPorDia = AValue;
  // Turning the day on brings the month with it; turning it off leaves the month alone.
  if (AValue) FSepararPorMes = true;
}

std::string TArquivosConf::GetPath(const std::string &APath, const std::string &ALiteral, const std::string &CNPJ,
                                   const std::string &IE, const DfeDateTime &Data, const std::string &ModeloDescr) {
  std::string dir = APath.empty() ? PathSalvar() : APath;

  // The flags fill the list just while it is empty. A list set by the caller, or filled by an
  // earlier call, decides which levels appear and in what order.
  if (FOrdenacaoPath.Count() == 0) {
    if (FSepararPorCNPJ) FOrdenacaoPath.Add().Item = TTagOrdenacaoPath::opCNPJ;
    if (FSepararPorIE) FOrdenacaoPath.Add().Item = TTagOrdenacaoPath::opIE;
    if (FSepararPorModelo) FOrdenacaoPath.Add().Item = TTagOrdenacaoPath::opModelo;
    if (FSepararPorAno || FSepararPorMes || FSepararPorDia) FOrdenacaoPath.Add().Item = TTagOrdenacaoPath::opData;
    if (FAdicionarLiteral) FOrdenacaoPath.Add().Item = TTagOrdenacaoPath::opLiteral;
  }

  auto nivel = [&dir](const std::string &parte) {
    // A missing part adds no level, so an empty value cannot produce a nameless folder.
    if (parte.empty()) return;
    dir = ComDelimitador(dir) + parte;
  };

  for (int i = 0; i < FOrdenacaoPath.Count(); ++i) {
    switch (FOrdenacaoPath.Items(i).Item) {
      case TTagOrdenacaoPath::opCNPJ: {
        std::string digitos = SomenteDigitosDFe(CNPJ);
        // Without a CNPJ from the caller, the one of the loaded certificate is used, when there is
        // a facade.
        if (digitos.empty())
          if (TDFeSSL *ssl = fpConfiguracoes.SSL()) digitos = SomenteDigitosDFe(ssl->CertCNPJ());
        nivel(digitos);
        break;
      }
      case TTagOrdenacaoPath::opIE:
        nivel(SomenteDigitosDFe(IE));
        break;
      case TTagOrdenacaoPath::opModelo: {
        std::string modelo = ModeloDescr;
        if (modelo.empty() && fpConfiguracoes.Owner()) modelo = fpConfiguracoes.Owner()->GetNomeModeloDFe();
        nivel(modelo);
        break;
      }
      case TTagOrdenacaoPath::opData: {
        int ano, mes, dia, h, n, s;
        // A zero serial stands for no date, and today's date is taken.
        if (Data.Serial == 0) {
          DateTime agora = DateTime::Now();
          ano = agora.Year;
          mes = agora.Month;
          dia = agora.Day;
        } else {
          Data.Decode(ano, mes, dia, h, n, s);
        }
        char buf[16];
        if (FSepararPorAno) {
          std::snprintf(buf, sizeof buf, "%04d", ano);
          nivel(buf);
        }
        if (FSepararPorMes) {
          // For 5 March 2024 with year, month and day the levels are 2024, 03 and 05. Without the
          // year level, the month is written 202403 so that different years do not share a folder.
          if (FSepararPorAno) std::snprintf(buf, sizeof buf, "%02d", mes);
          else std::snprintf(buf, sizeof buf, "%04d%02d", ano, mes);
          nivel(buf);
        }
        if (FSepararPorDia) {
          std::snprintf(buf, sizeof buf, "%02d", dia);
          nivel(buf);
        }
        break;
      }
      case TTagOrdenacaoPath::opLiteral: {
        if (ALiteral.empty()) break;
        // Trailing separators are removed from a copy before comparing, so "Docs/Down/" with the
        // literal "Down" is seen to end in it already and gets no second "Down".
        std::string semDelim = dir;
        while (!semDelim.empty() && (semDelim.back() == '/' || semDelim.back() == '\\')) semDelim.pop_back();
        if (semDelim.size() >= ALiteral.size() &&
            semDelim.compare(semDelim.size() - ALiteral.size(), ALiteral.size(), ALiteral) == 0)
          break;
        nivel(ALiteral);
        break;
      }
      case TTagOrdenacaoPath::opNenhum:
        break;
    }
  }

  dir = ComDelimitador(dir);
  std::error_code ec;
  // A failure to create the folder is not raised; the path is returned either way, and the caller
  // meets the problem when writing there.
  std::filesystem::create_directories(dir, ec);
  return dir;
}

std::string TArquivosConf::GetPathDownload(const std::string &xNome, const std::string &CNPJ, const std::string &IE,
                                           const DfeDateTime &Data) {
  std::string base = PastaDownload(*this, xNome);
  // An empty model text lets GetPath ask the owner for the model name.
  return GetPath(base, "Down", CNPJ, IE, Data, "");
}

std::string TArquivosConf::GetPathDownloadEvento(TpcnTpEvento tipoEvento, const std::string &xNome,
                                                 const std::string &CNPJ, const std::string &IE,
                                                 const DfeDateTime &Data) {
  std::string base = PastaDownload(*this, xNome);
  std::string dir = GetPath(base, "Evento", CNPJ, IE, Data, "");
  // The event's own folder goes below "Evento", so it is added only when literal folders are in
  // use.
  if (FAdicionarLiteral) {
    std::string nomeEvento = TpEventoParaTexto(tipoEvento);
    if (!nomeEvento.empty()) {
      // GetPath returned the folder with its final separator, so the name can be appended
      // directly; the new level then has to be created here.
      dir = ComDelimitador(dir + nomeEvento);
      std::error_code ec;
      std::filesystem::create_directories(dir, ec);
    }
  }
  return dir;
}

void TArquivosConf::Assign(const TArquivosConf &d) {
  FPathSalvar = d.FPathSalvar;
  FPathSchemas = d.FPathSchemas;
  FIniServicos = d.FIniServicos;
  FSalvar = d.FSalvar;
  FAdicionarLiteral = d.FAdicionarLiteral;
  FSepararPorCNPJ = d.FSepararPorCNPJ;
  FSepararPorIE = d.FSepararPorIE;
  FSepararPorModelo = d.FSepararPorModelo;
  // Cleared first because Add appends; otherwise the source's levels would follow those already
  // present.
  FOrdenacaoPath.Clear();
  for (int i = 0; i < d.FOrdenacaoPath.Count(); ++i) FOrdenacaoPath.Add().Item = d.FOrdenacaoPath.Items(i).Item;
  FSepararPorAno = d.FSepararPorAno;
  // Month before day: clearing the month also clears the day, so the reverse order could lose a
  // day setting.
  SetSepararPorMes(d.FSepararPorMes);
  SetSepararPorDia(d.FSepararPorDia);
  FDownloadDFe = d.FDownloadDFe;
}

// ---- TRespTecConf ----

TRespTecConf::TRespTecConf(TConfiguracoes &AOwner) : fpConfiguracoes(AOwner) {}

void TRespTecConf::Assign(const TRespTecConf &d) {
  SetIdCSRT(d.FIdCSRT);
  SetCSRT(d.FCSRT);
}

// ---- TConfiguracoes ----

TConfiguracoes::TConfiguracoes(TVUDiDFe *AOwner) : FOwner(AOwner) {}

TConfiguracoes::TConfiguracoes(TVUDiDFe *AOwner, const std::string &aSessaoIni) : TConfiguracoes(AOwner) {
  FPSessaoIni = aSessaoIni;
}

TConfiguracoes::~TConfiguracoes() = default;

void TConfiguracoes::Preparar() const {
  // The first node marks the whole set as created, so repeated calls return at once.
  if (FPGeral) return;
  // The nodes hold a non-const reference to the tree, while their creation may be triggered from a
  // const getter; hence the cast.
  auto *self = const_cast<TConfiguracoes *>(this);
  FPGeral = self->CriarGeralConf();
  FPWebServices = self->CriarWebServicesConf();
  FPCertificados = self->CriarCertificadosConf();
  FPArquivos = self->CriarArquivosConf();
  FPRespTec = self->CriarRespTecConf();
}

std::unique_ptr<TGeralConf> TConfiguracoes::CriarGeralConf() { return std::make_unique<TGeralConf>(*this); }
std::unique_ptr<TWebServicesConf> TConfiguracoes::CriarWebServicesConf() {
  return std::make_unique<TWebServicesConf>(*this);
}
std::unique_ptr<TCertificadosConf> TConfiguracoes::CriarCertificadosConf() {
  return std::make_unique<TCertificadosConf>(*this);
}
std::unique_ptr<TArquivosConf> TConfiguracoes::CriarArquivosConf() { return std::make_unique<TArquivosConf>(*this); }
std::unique_ptr<TRespTecConf> TConfiguracoes::CriarRespTecConf() { return std::make_unique<TRespTecConf>(*this); }

// Returns null for a tree without an owner, so each caller tests the pointer before using it.
TDFeSSL *TConfiguracoes::SSL() const { return FOwner ? &FOwner->SSL() : nullptr; }

void TConfiguracoes::Assign(const TConfiguracoes &d) {
  // The general node goes first, so the crypto, HTTP and signature libraries are chosen before
  // connection and certificate values reach the facade.
  Geral().Assign(d.Geral());
  WebServices().Assign(d.WebServices());
  Certificados().Assign(d.Certificados());
  Arquivos().Assign(d.Arquivos());
  RespTec().Assign(d.RespTec());
}

void TConfiguracoes::GravarIni(IniFile &AIni) const {
  Geral().GravarIni(AIni);
  WebServices().GravarIni(AIni);
  Certificados().GravarIni(AIni);
  Arquivos().GravarIni(AIni);
  RespTec().GravarIni(AIni);
}

void TConfiguracoes::LerIni(const IniFile &AIni) {
  // Same order as in Assign: libraries first, then the values handed to them.
  Geral().LerIni(AIni);
  WebServices().LerIni(AIni);
  Certificados().LerIni(AIni);
  Arquivos().LerIni(AIni);
  RespTec().LerIni(AIni);
}

void TConfiguracoes::LerParams(const std::string &NomeArqParams) {
  std::error_code ec;
  // An explicitly named file must exist. Unlike TWebServicesConf::LerParams, this path does not
  // fall back to the built-in table, and an empty file gives an empty list.
  if (!std::filesystem::is_regular_file(NomeArqParams, ec))
    throw EVUDiDFeException("Arquivo de Parâmetro não encontrado: " + NomeArqParams);
  WebServices().SetParams(DividirLinhas(LerArquivoInteiro(NomeArqParams)));
}
