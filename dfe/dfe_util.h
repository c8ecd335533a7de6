// Access keys of the fiscal documents and the checks of their numbers and codes.
#pragma once

#include <cstdint>
#include <string>

#include "dfe/dfe_value.h"
#include "platform/municipalities.h"
#include "platform/time_zone.h"

// Key: 44 digits of UF, AAMM, CNPJ/CPF, model, series, number, emission type, code, check digit.
// `codigo` -1 or 0 draws a code; `prefixo` -1 means the 8-digit code form.
std::string ComporChaveAcesso(int codigoUF, const DfeDateTime &emissao, const std::string &CNPJCPF, int modelo,
                              int serie, int64_t numero, int tipoEmissao, int codigo, int prefixo = -1);
int SortearCodigoNumerico(int64_t numeroDocumento, int digitos = 8);
bool CodigoNumericoPermitido(int64_t codigo, int64_t numeroDocumento, int digitos);
// False when the text does not hold exactly 43 digits.
bool CalcularDigitoChave(const std::string &chave43, int &digito);
bool ConferirChaveAcesso(const std::string &chave);

int UFDaChave(const std::string &chave);
std::string ModeloDaChave(const std::string &chave);
int SerieDaChave(const std::string &chave);
int CodigoNumericoDaChave(const std::string &chave);
int TipoEmissaoDaChave(const std::string &chave);
int DigitoDaChave(const std::string &chave);
std::string CNPJCPFDaChave(const std::string &chave);

std::string AgruparChaveAcesso(const std::string &chave);
std::string FormatarNumeroDFe(const std::string &numero);

// `anoAtual` 0 means the current year.
bool ConferirNumeroRE(const std::string &numero, int anoAtual = 0);
bool ConferirNumeroDrawback(const std::string &numero, int anoAtual = 0);
bool ConferirNumeroRECOPI(const std::string &numero);
bool ConferirCodigoNVE(const std::string &codigo);
bool ConferirAnoMes(const std::string &anoMes);
bool ConferirCodigoUF(int codigo);
bool ConferirSiglaUF(const std::string &sigla);
bool ConferirCodigoMunicipio(int codigo);
bool ConferirItemListaServico(int item);
bool ConferirModeloNFReferenciada(int modelo, double versao);
bool ConferirSoDigitos(const std::string &texto);
// 1 for a listed country, 0 for an unlisted code with a right check digit, -1 otherwise.
int ConferirCodigoPais(int codigo);
bool ConferirSUFRAMA(const std::string &inscricao);

// The document validator: check digits of CNPJ (14), CPF (11) and GTIN (8, 12, 13, 14).
bool ConferirCNPJ(const std::string &cnpj);
bool ConferirCPF(const std::string &cpf);
bool ConferirCNPJouCPF(const std::string &documento);
bool ConferirGTIN(const std::string &gtin);
// The GS1 prefix of a GTIN (8, 12, 13 or 14 digits) belongs to a GS1 member organisation or to GS1's own
// allocations (ISBN and ISSN included); unassigned prefixes, restricted-circulation (in-store, variable-weight)
// numbers, coupons and refund receipts are refused, and so is any text that is no GTIN.
bool ConferirPrefixoGTIN(const std::string &gtin);
// The state registration for the UF acronym: length, fixed prefix and check digits of that state. Masks
// (".", "-", "/", blanks) are allowed; SP's rural producer keeps its leading "P". "ISENTO" (the issuer's form
// of the schema) passes for any state. A UF other than the 27 states gives false.
bool ConferirInscricaoEstadual(const std::string &IE, const std::string &UF);

// The shared municipality table, its cache file in `pasta` (the program's folder when empty).
MunicipalityTable &ObterCadastroIBGE(const std::string &pasta);
// Both outputs empty when not found; a table error raises EVUDiDFeException only with `levantarErro`.
void MunicipioPorCodigo(int codigo, std::string &uf, std::string &nome, const std::string &pasta,
                        bool levantarErro = false);
int CodigoPorMunicipio(const std::string &nome, const std::string &uf, const std::string &pasta);

// Base64 of the SHA-1 digest of `a` followed by `b`, taken as Windows-1252 bytes (28 characters).
std::string CalcularHashSHA1Base64(const std::string &a, const std::string &b);

// Now in the configured zone: the system's local time in the mode tzSistema.
DfeDateTime AgoraNoFusoConfigurado(const TTimeZoneConf &conf, const std::string &uf);
