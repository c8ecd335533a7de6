// The fiscal-module integrator exchange: command XML dropped as ".tmp" then ".xml" in the input folder, the
// answer with the same exchange number polled from the output folder.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dfe/dfe_exception.h"
#include "dfe/gerador.h"

class TLeitor;
class TEnviarPagamento;
class TRespostaPagamento;
class TStatusPagamento;
class TRespostaStatusPagamento;
class TVerificarStatusValidador;
class TRespostaVerificarStatusValidador;
class TRespostaFiscal;
class TRetornoRespostaFiscal;

class EComandoIntegradorException : public EVUDiDFeException {
 public:
  using EVUDiDFeException::EVUDiDFeException;
};

class EIntegradorException : public EVUDiDFeException {
 public:
  using EVUDiDFeException::EVUDiDFeException;
};

class TIntegradorResposta {
 public:
  void Clear();
  void LerResposta(const std::string &XML);

  int Identificador = 0;
  std::string Codigo;
  std::string Valor;
};

// The command writers on a generator.
void GerarMetodo(TGerador &g, int Valor, const std::string &Componente, const std::string &Metodo,
                 bool AdicionarParametros = true);
void FinalizarMetodo(TGerador &g, bool AdicionarParametros = true);
void GerarParametro(TGerador &g, const std::string &Nome, const DfeValue &Valor, TpcnTipoCampo Tipo,
                    bool ParseTextoXML = true);
void GerarConstructor(TGerador &g, const std::string &Nome, const std::string &Valor);

// The validator's access key of a command or answer text masked for logs and backups.
std::string MascararChaveValidador(const std::string &texto);

using TVUDiGravarLog = std::function<void(const std::string &ALogLine, bool &Tratado)>;

class TComandoIntegrador {
 public:
  explicit TComandoIntegrador(std::function<void(const std::string &)> log = nullptr);
  ~TComandoIntegrador();

  // Writes the command, waits for the answer and returns its result text.
  std::string EnviaComando(int numeroSessao, const std::string &Nome, const std::string &Comando, int TimeOutComando = 0);
  void Clear();

  std::string PastaInput, PastaOutput, PastaBackup;
  int Timeout = 30;  // seconds
  std::string Erro;
  bool ErroTimeout = false;
  std::string Resposta;
  TIntegradorResposta IntegradorResposta;
  // Milliseconds of one second of the exchange; tests shorten it.
  int MilissegundosPorSegundo = 1000;

 private:
  void GravarComando(const std::string &baseNome, const std::string &Comando, std::string &arquivoXml);
  std::string AguardaArqResposta(int numeroSessao);
  void CopiarBackup(const std::string &nome, const std::string &conteudo);
  void Log(const std::string &s);
  std::function<void(const std::string &)> FLog;
  std::unique_ptr<TLeitor> FLeitor;
};

class TVUDiIntegrador {
 public:
  TVUDiIntegrador();
  ~TVUDiIntegrador();

  void SetPastaInput(const std::string &v);
  const std::string &PastaInput() const { return FComando.PastaInput; }
  void SetPastaOutput(const std::string &v);
  const std::string &PastaOutput() const { return FComando.PastaOutput; }
  void SetPastaBackup(const std::string &v) { FComando.PastaBackup = v.empty() ? v : ComDelimitador(v); }
  const std::string &PastaBackup() const { return FComando.PastaBackup; }
  void SetTimeout(int v) { FComando.Timeout = v; }
  int Timeout() const { return FComando.Timeout; }

  std::string ArqLOG;
  TVUDiGravarLog OnGravarLog;
  std::function<void(int &NumeroSessao)> OnGetNumeroSessao;
  std::string NomeComponente, NomeMetodo;
  std::vector<std::string> Parametros;  // name=value lines

  int NumeroSessao() const { return FNumeroSessao; }
  const std::vector<std::string> &Respostas() const { return FRespostas; }
  bool ErroTimeout() const { return FComando.ErroTimeout; }
  const std::string &ErroResposta() const { return FComando.Erro; }
  const std::string &UltimaResposta() const { return FComando.Resposta; }
  TComandoIntegrador &ComandoIntegrador() { return FComando; }

  void SetNomeMetodo(const std::string &ANomeMetodo, bool Homologacao);
  std::string Enviar(bool AdicionarNumeroSessao);
  int GerarNumeroSessao();
  std::string ConsultarNumeroSessaoIntegrador(int ANumeroSessao);
  void Clear();
  void DoLog(const std::string &AString);

  // The payment-validator requests; the caller owns the answer.
  TRespostaPagamento *EnviarPagamento(TEnviarPagamento &Pagamento);
  TRespostaStatusPagamento *EnviarStatusPagamento(TStatusPagamento &StatusPagamento);
  TRespostaVerificarStatusValidador *VerificarStatusValidador(TVerificarStatusValidador &AVerificarStatusValidador);
  TRetornoRespostaFiscal *RespostaFiscal(TRespostaFiscal &ARespostaFiscal);

  static std::string ComDelimitador(const std::string &pasta);

  // The components linked to this one are told when it goes, so their links are cleared.
  void AdicionarAvisoDeRemocao(const void *Dono, std::function<void()> Aviso);
  void RemoverAvisoDeRemocao(const void *Dono);

 private:
  std::string MontarXmlComando();

  TComandoIntegrador FComando;
  TGerador FGerador;
  int FNumeroSessao = 0;
  std::vector<std::string> FRespostas;
  std::vector<std::pair<const void *, std::function<void()>>> FAvisos;
};
