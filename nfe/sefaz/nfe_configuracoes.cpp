// The NF-e configuration nodes: their setters, folders and INI keys.
#include "nfe/sefaz/nfe_configuracoes.h"

#include <cstdio>
#include <filesystem>

#include "dfe/config_ini.h"
#include "dfe/dfe_component.h"
#include "dfe/dfe_text.h"
#include "dfe/dfe_value.h"
#include "platform/ini_file.h"
#include "platform/text_format.h"

namespace {
// Adds the NF-e part to the configuration tree: general options, document folders and the root
// node that builds both. In each node, Assign, GravarIni and LerIni run the inherited method first
// and then handle the fields declared here. The INI keys of this level share one section, and a
// key is spelled the same in the writer and the reader, so the two must change together. The
// folder methods do no path building themselves beyond the event subfolder: they pick a base
// folder, a literal and a model, and leave the rest to GetPath.
constexpr const char *SecaoNFe = "NFe";
}

// ---- TGeralConfNFe ----

TGeralConfNFe::TGeralConfNFe(TConfiguracoes &AOwner) : TGeralConf(AOwner) {}

void TGeralConfNFe::SetModeloDF(TpcnModeloDF AValue) {
  FModeloDF = AValue;
  // The numeric code is derived here, so the enum and the code agree as long as changes go through
  // this setter: moNFCe gives 65, and moNFe gives 55.
  FModeloDFCodigo = AValue == TpcnModeloDF::moNFCe ? 65 : 55;
}

void TGeralConfNFe::SetIdCSC(const std::string &AValue) {
  // An empty text set on a field that is still empty stops here and leaves it empty; the same text
  // set over an existing number goes on and gives "000000".
  if (AValue == FIdCSC) return;
  int numero = ParseIntBR(TrimDFe(AValue)).value_or(0);
  char buf[32];
  // Zero-padded to six digits: " 1 " is trimmed, parsed as 1 and stored as "000001".
  std::snprintf(buf, sizeof buf, "%06d", numero);
  FIdCSC = buf;
}

void TGeralConfNFe::SetCSC(const std::string &AValue) {
  if (AValue == FCSC) return;
  // Stored trimmed, so spaces or line ends picked up when the code is pasted do not become part of
  // it.
  FCSC = TrimDFe(AValue);
}

void TGeralConfNFe::Assign(const TGeralConf &DeGeralConf) {
  TGeralConf::Assign(DeGeralConf);
  // A source of another document type fails the cast, and then nothing beyond the common fields is
  // copied.
  if (const auto *d = dynamic_cast<const TGeralConfNFe *>(&DeGeralConf)) {
    // Goes through the setter so that FModeloDFCodigo is renewed along with the enum.
    SetModeloDF(d->FModeloDF);
    SetVersaoDF(d->FVersaoDF);
    SetIdCSC(d->FIdCSC);
    SetCSC(d->FCSC);
    FAtualizarXMLCancelado = d->FAtualizarXMLCancelado;
    FVersaoQRCode = d->FVersaoQRCode;
    FCamposFatObrigatorios = d->FCamposFatObrigatorios;
    FForcarGerarTagRejeicao938 = d->FForcarGerarTagRejeicao938;
    FForcarGerarTagRejeicao906 = d->FForcarGerarTagRejeicao906;
  }
}

void TGeralConfNFe::GravarIni(IniFile &AIni) const {
  TGeralConf::GravarIni(AIni);
  AIni.WriteString(SecaoNFe, "IdCSC", FIdCSC);
  // Written with GravarSegredo rather than WriteString; LerIni has to read it back with the
  // matching LerSegredo.
  configini::GravarSegredo(AIni, SecaoNFe, "CSC", FCSC);
  // Enums are stored by ordinal, so reordering their values would change the meaning of INI files
  // already written.
  AIni.WriteInteger(SecaoNFe, "ModeloDF", static_cast<int>(FModeloDF));
  AIni.WriteInteger(SecaoNFe, "VersaoDF", static_cast<int>(FVersaoDF));
  AIni.WriteBool(SecaoNFe, "AtualizarXMLCancelado", FAtualizarXMLCancelado);
  AIni.WriteInteger(SecaoNFe, "VersaoQRCode", static_cast<int>(FVersaoQRCode));
  AIni.WriteBool(SecaoNFe, "CamposFatObrigatorios", FCamposFatObrigatorios);
  // The key name differs from the field name. LerIni uses the same key, and renaming it on one
  // side would lose the stored setting.
  AIni.WriteInteger(SecaoNFe, "TagNT2018005", static_cast<int>(FForcarGerarTagRejeicao938));
  AIni.WriteInteger(SecaoNFe, "ForcarGerarTagRejeicao906", static_cast<int>(FForcarGerarTagRejeicao906));
}

void TGeralConfNFe::LerIni(const IniFile &AIni) {
  using configini::LerOrdinal;
  TGeralConf::LerIni(AIni);
  // The current value serves as the default, so a missing key leaves the number as it was. The CSC
  // differs: its default is an empty text.
  SetIdCSC(AIni.ReadString(SecaoNFe, "IdCSC", FIdCSC));
  // Files written before hold the CSC in clear.
  SetCSC(configini::LerSegredo(AIni, SecaoNFe, "CSC", configini::TextoClaro, ""));
  // Must use the setter: assigning FModeloDF directly would leave FModeloDFCodigo at the former
  // model, and new notes take their model from that code.
  SetModeloDF(static_cast<TpcnModeloDF>(LerOrdinal(AIni, SecaoNFe, "ModeloDF", static_cast<int>(FModeloDF), 2)));
  FVersaoDF = static_cast<TpcnVersaoDF>(LerOrdinal(AIni, SecaoNFe, "VersaoDF", static_cast<int>(FVersaoDF), 4));
  FAtualizarXMLCancelado = AIni.ReadBool(SecaoNFe, "AtualizarXMLCancelado", FAtualizarXMLCancelado);
  FVersaoQRCode =
      static_cast<TpcnVersaoQrCode>(LerOrdinal(AIni, SecaoNFe, "VersaoQRCode", static_cast<int>(FVersaoQRCode), 4));
  FCamposFatObrigatorios = AIni.ReadBool(SecaoNFe, "CamposFatObrigatorios", FCamposFatObrigatorios);
  FForcarGerarTagRejeicao938 = static_cast<TForcarGeracaoTag>(
      LerOrdinal(AIni, SecaoNFe, "TagNT2018005", static_cast<int>(FForcarGerarTagRejeicao938), 4));
  FForcarGerarTagRejeicao906 = static_cast<TForcarGeracaoTag>(
      LerOrdinal(AIni, SecaoNFe, "ForcarGerarTagRejeicao906", static_cast<int>(FForcarGerarTagRejeicao906), 4));
}

// ---- TArquivosConfNFe ----

TArquivosConfNFe::TArquivosConfNFe(TConfiguracoes &AOwner) : TArquivosConf(AOwner) {}

std::string TArquivosConfNFe::GetPathNFe(const DfeDateTime &Data, const std::string &CNPJ, const std::string &IE,
                                         int Modelo) {
  std::string modelo;
  switch (Modelo) {
    // Model 0 asks the component for its own name, with "NFe" as the fallback for a configuration
    // created without an owner. Codes other than 0, 55 and 65 leave the name empty.
    case 0: modelo = fpConfiguracoes.Owner() ? fpConfiguracoes.Owner()->GetNomeModeloDFe() : "NFe"; break;
    case 55: modelo = "NFe"; break;
    case 65: modelo = "NFCe"; break;
    default: break;
  }
  return GetPath(FPathNFe, modelo, CNPJ, IE, Data, modelo);
}

std::string TArquivosConfNFe::GetPathInu(const std::string &CNPJ, const std::string &IE, const std::string &AModelo) {
  // This folder has no date parameter, so a default-constructed DfeDateTime is passed in its
  // place.
  return GetPath(FPathInu, "Inu", CNPJ, IE, DfeDateTime{}, AModelo);
}

std::string TArquivosConfNFe::GetPathEvento(TpcnTpEvento tipoEvento, const std::string &CNPJ, const std::string &IE,
                                            const DfeDateTime &Data) {
  std::string dir = GetPath(FPathEvento, "Evento", CNPJ, IE, Data, "");
  // With literals turned on, the event gets a subfolder named after its type; otherwise the folder
  // from GetPath is returned as it is.
  if (AdicionarLiteral()) {
    std::string nome = TpEventoParaTexto(tipoEvento);
    if (!nome.empty()) {
      // The name is appended with no separator in front, which relies on GetPath returning a text
      // that already ends in one.
      dir += nome;
      dir += std::filesystem::path::preferred_separator;
      std::error_code ec;
      // The error code overload does not throw on a file system failure. The path is returned
      // either way, so a folder that could not be created shows up when a file is written to it.
      std::filesystem::create_directories(dir, ec);
    }
  }
  return dir;
}

void TArquivosConfNFe::Assign(const TArquivosConf &DeArquivosConf) {
  TArquivosConf::Assign(DeArquivosConf);
  // As in the general node, the cast lets a source of another type hand over its common fields
  // alone.
  if (const auto *d = dynamic_cast<const TArquivosConfNFe *>(&DeArquivosConf)) {
    FEmissaoPathNFe = d->FEmissaoPathNFe;
    FSalvarEvento = d->FSalvarEvento;
    FSalvarApenasNFeProcessadas = d->FSalvarApenasNFeProcessadas;
    FNormatizarMunicipios = d->FNormatizarMunicipios;
    FPathNFe = d->FPathNFe;
    FPathInu = d->FPathInu;
    FPathEvento = d->FPathEvento;
    FPathArquivoMunicipios = d->FPathArquivoMunicipios;
  }
}

void TArquivosConfNFe::GravarIni(IniFile &AIni) const {
  TArquivosConf::GravarIni(AIni);
  AIni.WriteBool(SecaoNFe, "SalvarEvento", FSalvarEvento);
  AIni.WriteBool(SecaoNFe, "SalvarApenasNFeProcessadas", FSalvarApenasNFeProcessadas);
  AIni.WriteBool(SecaoNFe, "EmissaoPathNFe", FEmissaoPathNFe);
  AIni.WriteBool(SecaoNFe, "NormatizarMunicipios", FNormatizarMunicipios);
  AIni.WriteString(SecaoNFe, "PathNFe", FPathNFe);
  AIni.WriteString(SecaoNFe, "PathInu", FPathInu);
  AIni.WriteString(SecaoNFe, "PathEvento", FPathEvento);
  AIni.WriteString(SecaoNFe, "PathArquivoMunicipios", FPathArquivoMunicipios);
}

void TArquivosConfNFe::LerIni(const IniFile &AIni) {
  TArquivosConf::LerIni(AIni);
  // The value in memory is the default for each key here, so a partial INI file changes just the
  // settings it names.
  FSalvarEvento = AIni.ReadBool(SecaoNFe, "SalvarEvento", FSalvarEvento);
  FSalvarApenasNFeProcessadas = AIni.ReadBool(SecaoNFe, "SalvarApenasNFeProcessadas", FSalvarApenasNFeProcessadas);
  FEmissaoPathNFe = AIni.ReadBool(SecaoNFe, "EmissaoPathNFe", FEmissaoPathNFe);
  FNormatizarMunicipios = AIni.ReadBool(SecaoNFe, "NormatizarMunicipios", FNormatizarMunicipios);
  FPathNFe = AIni.ReadString(SecaoNFe, "PathNFe", FPathNFe);
  FPathInu = AIni.ReadString(SecaoNFe, "PathInu", FPathInu);
  FPathEvento = AIni.ReadString(SecaoNFe, "PathEvento", FPathEvento);
  FPathArquivoMunicipios = AIni.ReadString(SecaoNFe, "PathArquivoMunicipios", FPathArquivoMunicipios);
}

// ---- TConfiguracoesNFe ----

TConfiguracoesNFe::TConfiguracoesNFe(TVUDiDFe *AOwner) : TConfiguracoes(AOwner, "NFe") {
  WebServices().SetResourceName("VUDiNFeServicos");
}

// Geral() in the header casts the node statically to TGeralConfNFe, so this factory must go on
// returning that type or one derived from it. Being virtual, it is not reached from the base
// constructor, where this class does not exist yet.
std::unique_ptr<TGeralConf> TConfiguracoesNFe::CriarGeralConf() { return std::make_unique<TGeralConfNFe>(*this); }
std::unique_ptr<TArquivosConf> TConfiguracoesNFe::CriarArquivosConf() {
  return std::make_unique<TArquivosConfNFe>(*this);
}
