// TVUDiIntegrador and TComandoIntegrador: generic commands, the file exchange with re-send and clean-up, the
// answer record, and logs and backups with the validator's key masked.
#include "dfe/integrador.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "dfe/dfe_text.h"
#include "dfe/leitor.h"
#include "platform/code_page.h"
#include "platform/program_files.h"

namespace fs = std::filesystem;

namespace {

// Local time. The formatted text and its terminator must fit in 32 bytes, because the result of
// `strftime` isn't tested; the longest format used here needs 20.
std::string Agora(const char *fmt) {
  std::time_t t = std::time(nullptr);
  std::tm lt{};
  localtime_r(&t, &lt);
  char buf[32];
  std::strftime(buf, sizeof buf, fmt, &lt);
  return buf;
}

// Works byte by byte and keeps the length, so positions found in the lowered copy are valid in the
// original text. `ConteudoDoGrupo` and `MascararChaveValidador` depend on that.
std::string Minusculas(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string LerArquivo(const fs::path &p, bool &ok) {
  std::ifstream in(p, std::ios::binary);
  // `ok` tells only whether the file opened; an empty file gives true with empty text.
  ok = static_cast<bool>(in);
  std::ostringstream s;
  if (ok) s << in.rdbuf();
  return s.str();
}

// The inner text of the first element of that name (case ignored), or empty.
std::string ConteudoDoGrupo(const std::string &xml, const std::string &nome, bool &achou) {
  std::string m = Minusculas(xml), n = Minusculas(nome);
  achou = false;
  // The plain tag is looked for first, and the form with attributes only if there is none. The
  // content ends at the first closing tag that follows. `achou` separates an empty element from an
  // absent one, as both return empty text.
  std::size_t a = m.find("<" + n + ">");
  std::size_t inicio;
  if (a != std::string::npos) {
    inicio = a + n.size() + 2;
  } else {
    a = m.find("<" + n + " ");
    if (a == std::string::npos) return "";
    inicio = m.find('>', a);
    if (inicio == std::string::npos) return "";
    ++inicio;
  }
  std::size_t b = m.find("</" + n + ">", inicio);
  if (b == std::string::npos) return "";
  achou = true;
  return xml.substr(inicio, b - inicio);
}

}  // namespace

// --- answer record and command writers ---

void TIntegradorResposta::Clear() {
  Identificador = 0;
  Codigo.clear();
  Valor.clear();
}

// Fields not found in the answer keep their values, so `EnviaComando` clears the record before
// each command.
void TIntegradorResposta::LerResposta(const std::string &XML) {
  TLeitor l;
  l.Arquivo = XML;
  if (l.rExtrai(1, "Integrador").empty()) return;
  if (!l.rExtrai(2, "Identificador").empty()) Identificador = static_cast<int>(l.rCampo(TpcnTipoCampo::tcInt, "valor").AsInteger());
  if (!l.rExtrai(2, "IntegradorResposta").empty()) {
    Codigo = l.rCampo(TpcnTipoCampo::tcStr, "Codigo").AsString();
    Valor = l.rCampo(TpcnTipoCampo::tcStr, "Valor").AsString();
  }
}

// Leaves the groups open for `GerarParametro` to fill. `FinalizarMetodo` must follow with the same
// `AdicionarParametros`, or the tags won't match.
void GerarMetodo(TGerador &g, int Valor, const std::string &Componente, const std::string &Metodo, bool AdicionarParametros) {
  g.wGrupo("Integrador");
  g.wGrupo("Identificador");
  g.wCampo(TpcnTipoCampo::tcStr, "", "Valor", 1, 99, 1, std::to_string(Valor), "Valor do Identificador");
  g.wGrupo("/Identificador");
  g.wGrupo("Componente Nome=\"" + Componente + "\"");
  g.wGrupo("Metodo Nome=\"" + Metodo + "\"");
  if (AdicionarParametros) g.wGrupo("Parametros");
}

void FinalizarMetodo(TGerador &g, bool AdicionarParametros) {
  if (AdicionarParametros) g.wGrupo("/Parametros");
  g.wGrupo("/Metodo");
  g.wGrupo("/Componente");
  g.wGrupo("/Integrador");
}

void GerarParametro(TGerador &g, const std::string &Nome, const DfeValue &Valor, TpcnTipoCampo Tipo, bool ParseTextoXML) {
  g.wGrupo("Parametro");
  g.wCampo(TpcnTipoCampo::tcStr, "", "Nome", 1, 99, 1, Nome, "Nome do Parâmetro");
  g.wCampo(Tipo, "", "Valor", 1, 99, 1, Valor, "Valor do Parâmetro", ParseTextoXML);
  g.wGrupo("/Parametro");
}

void GerarConstructor(TGerador &g, const std::string &Nome, const std::string &Valor) {
  g.wGrupo("Construtor");
  g.wGrupo("Parametros");
  g.wGrupo("Parametro");
  g.wCampo(TpcnTipoCampo::tcStr, "", "Nome", 1, 99, 1, Nome, "Nome do Construtor");
  g.wCampo(TpcnTipoCampo::tcStr, "", "Valor", 1, 99, 1, Valor, "Valor do Construtor");
  g.wGrupo("/Parametro");
  g.wGrupo("/Parametros");
  g.wGrupo("/Construtor");
}

// Searches a lowered copy and writes the asterisks into the original at the same positions. A
// ten-character key comes out as six asterisks and its last four characters.
std::string MascararChaveValidador(const std::string &texto) {
  std::string out = texto;
  std::string m = Minusculas(texto);
  const std::string marca = "chaveacessovalidador";
  for (std::size_t p = m.find(marca); p != std::string::npos; p = m.find(marca, p + marca.size())) {
    // As a parameter (<Nome>…</Nome><Valor>key</Valor>) or as an element of its own (<chaveAcessoValidador>key<).
    std::size_t inicio, fim;
    std::size_t fechaNome = m.find("</nome>", p);
    // Both "</nome>" and "<valor>" have 7 characters, so the value starts 14 after the closing
    // name tag. The tags must touch, with nothing between them.
    if (fechaNome == p + marca.size() && m.compare(fechaNome + 7, 7, "<valor>") == 0) {
      inicio = fechaNome + 14;
      fim = m.find("</valor>", inicio);
    } else if (p > 0 && m[p - 1] == '<' && p + marca.size() < m.size() && m[p + marca.size()] == '>') {
      inicio = p + marca.size() + 1;
      fim = m.find('<', inicio);
    } else {
      // Other mentions of the word are passed over, such as the closing tag, where a slash
      // precedes it.
      continue;
    }
    if (fim == std::string::npos) continue;
    // The last four characters stay, so a support call can still tell keys apart.
    for (std::size_t i = inicio; i + 4 < fim; ++i) out[i] = '*';
  }
  return out;
}

// --- file exchange ---

TComandoIntegrador::TComandoIntegrador(std::function<void(const std::string &)> log)
    : FLog(std::move(log)), FLeitor(std::make_unique<TLeitor>()) {}

TComandoIntegrador::~TComandoIntegrador() = default;

void TComandoIntegrador::Log(const std::string &s) {
  if (FLog) FLog(MascararChaveValidador(s));
}

void TComandoIntegrador::Clear() {
  Erro.clear();
  ErroTimeout = false;
  Resposta.clear();
  IntegradorResposta.Clear();
}

void TComandoIntegrador::CopiarBackup(const std::string &nome, const std::string &conteudo) {
  if (PastaBackup.empty()) return;
  // Errors in making the folder or writing the copy are not reported, so a failed backup never
  // stops the exchange. Each day gets its own folder.
  std::error_code ec;
  fs::path pasta = fs::path(PastaBackup) / Agora("%Y%m%d");
  fs::create_directories(pasta, ec);
  std::ofstream out(pasta / nome, std::ios::binary | std::ios::trunc);
  out << MascararChaveValidador(conteudo);
}

void TComandoIntegrador::GravarComando(const std::string &baseNome, const std::string &Comando, std::string &arquivoXml) {
  // The command is written under .tmp and renamed once complete, so that a reader looking for .xml
  // files doesn't pick up a half-written one.
  const std::string tmp = baseNome + ".tmp";
  arquivoXml = baseNome + ".xml";
  Log("Criando arquivo: " + tmp);
  {
    // The stream's own block closes and flushes the file before the existence test and the rename
    // below.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    // The generic commands come as UTF-8, the payment ones already in the single-byte set.
    out << (IsValidUtf8(Comando) ? Utf8ToAnsi(Comando) : Comando);
  }
  std::error_code ec;
  if (!fs::exists(tmp, ec)) {
    std::string m = "Erro ao criar o arquivo: " + tmp;
    Log("EComandoIntegradorException: " + m);
    throw EComandoIntegradorException(m);
  }
  CopiarBackup(fs::path(arquivoXml).filename().string(), Comando);
  Log("Renomeando arquivo: " + tmp + " para: " + arquivoXml);
  fs::rename(tmp, arquivoXml, ec);
  if (ec) {
    std::string m = "Erro ao renomear o arquivo: " + tmp + " para: " + arquivoXml;
    Log("EComandoIntegradorException: " + m);
    throw EComandoIntegradorException(m);
  }
}

// Makes one pass over the output folder and returns empty if the answer isn't there yet; the
// repeated waiting is done by `EnviaComando`. Answers for other sessions are left in place.
std::string TComandoIntegrador::AguardaArqResposta(int numeroSessao) {
  Log(Agora("%d/%m/%Y %H:%M:%S") + " - AguardaArqResposta, sessao: " + std::to_string(numeroSessao));
  std::vector<fs::path> arquivos;
  std::error_code ec;
  // If the folder can't be opened, the `error_code` overload gives an empty list instead of
  // throwing, which counts as no answer yet.
  for (const auto &e : fs::directory_iterator(PastaOutput, ec))
    if (Minusculas(e.path().extension().string()) == ".xml") arquivos.push_back(e.path());
  std::sort(arquivos.begin(), arquivos.end());
  // Gives a file that has just appeared a moment to be finished before it is read.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  for (const auto &a : arquivos) {
    bool ok = false;
    std::string texto;
    // A file that can't be opened, perhaps still held by its writer, is tried five times half a
    // second apart. After that its text is empty and the pass goes on to the next file.
    for (int tentativa = 0; tentativa < 5; ++tentativa) {
      texto = LerArquivo(a, ok);
      if (ok) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    if (!ok) texto.clear();
    FLeitor->Arquivo = texto;
    if (FLeitor->rExtrai(1, "Identificador").empty()) continue;
    if (FLeitor->rCampo(TpcnTipoCampo::tcInt, "Valor").AsInteger() != numeroSessao) continue;
    // The text is already in memory, so the file is removed to keep a later pass from taking the
    // same answer again.
    fs::remove(a, ec);
    return TrimDFe(texto);
  }
  return "";
}

// Writes the command, polls for the answer with the same session number, re-sends while the
// command lies untouched, and then picks the useful part of the answer. Without an answer in time
// it sets `ErroTimeout` and throws; an error reported inside the answer goes to `Erro` instead.
std::string TComandoIntegrador::EnviaComando(int numeroSessao, const std::string &Nome, const std::string &Comando,
                                             int TimeOutComando) {
  Clear();
  const std::string base = PastaInput + Minusculas(Nome) + "-" + std::to_string(numeroSessao);
  std::string arquivo;
  GravarComando(base, Comando, arquivo);

  // A time-out below 1 means the component's `Timeout`, and whatever results is raised to at least
  // 25: a request for 10 waits 25.
  int segundos = TimeOutComando >= 1 ? TimeOutComando : Timeout;
  if (segundos <= 25) segundos = 25;
  using clock = std::chrono::steady_clock;
  // Scales the overall limit and the re-send interval together; the fixed pauses between polls
  // don't change with it.
  const auto seg = std::chrono::milliseconds(MilissegundosPorSegundo);
  // A steady clock keeps the limit right even if the system time is changed during the wait.
  const auto limite = clock::now() + segundos * seg;
  auto reenvio = clock::now() + 5 * seg;

  std::string resposta = AguardaArqResposta(numeroSessao);
  std::error_code ec;
  while (resposta.empty() && clock::now() < limite) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    resposta = AguardaArqResposta(numeroSessao);
    if (resposta.empty() && clock::now() > reenvio) {
      // The next check is counted from the previous due time, not from now, so the checks stay on
      // multiples of five.
      reenvio += 5 * seg;
      // The integrator has not taken it: written again under a new name.
      if (fs::exists(arquivo, ec)) {
        Log("Apagando arquivo não processado: " + arquivo);
        // Only a command file that still exists is replaced; one that is gone has been taken, and
        // writing it again could run the command twice.
        fs::remove(arquivo, ec);
        // `arquivo` receives the new name, so later checks and the final removal follow the newest
        // file, while `base` stays unchanged and the time suffixes don't pile up.
        GravarComando(base + "-" + Agora("%H%M%S"), Comando, arquivo);
      }
    }
  }
  // A command still lying there is removed with or without an answer, so that it isn't carried out
  // after this call has ended.
  if (fs::exists(arquivo, ec)) {
    Log("Apagando arquivo: " + arquivo);
    fs::remove(arquivo, ec);
  }
  if (resposta.empty()) {
    ErroTimeout = true;
    Log("EComandoIntegradorException: Sem Resposta do Integrador");
    throw EComandoIntegradorException("Sem Resposta do Integrador");
  }
  CopiarBackup(Nome + "-resposta-" + std::to_string(numeroSessao) + ".xml", resposta);
  Log("RespostaIntegrador: " + resposta);
  Resposta = resposta;
  IntegradorResposta.LerResposta(resposta);
  // Code "EE" returns the whole answer, without extracting a group or filling `Erro`.
  if (IntegradorResposta.Codigo == "EE") return resposta;
  bool achou = false;
  // "retorno" is preferred and "Resposta" is used only when the first is absent, not when it is
  // merely empty.
  std::string result = ConteudoDoGrupo(resposta, "retorno", achou);
  if (!achou) result = ConteudoDoGrupo(resposta, "Resposta", achou);
  bool temErro = false;
  std::string erro = ConteudoDoGrupo(resposta, "Erro", temErro);
  if (temErro) Erro = erro;
  // With neither content nor an error the caller gets the whole answer. With an error but no
  // content the result stays empty, which makes `Enviar` throw with the text of `Erro`.
  if (result.empty() && Erro.empty()) return resposta;
  return result;
}

// --- the component ---

TVUDiIntegrador::TVUDiIntegrador() : FComando([this](const std::string &s) { DoLog(s); }) {
  // The folders the integrator watches, under the program's folder as the system's drive C: holds them.
  SetPastaInput((ProgramDir() / "Integrador" / "Input").string());
  SetPastaOutput((ProgramDir() / "Integrador" / "Output").string());
}

TVUDiIntegrador::~TVUDiIntegrador() {
  // The list is moved out first, so a notice that calls `RemoverAvisoDeRemocao` changes the
  // emptied member and not the list being walked.
  auto avisos = std::move(FAvisos);
  for (auto &[dono, aviso] : avisos)
    if (aviso) aviso();
}

void TVUDiIntegrador::AdicionarAvisoDeRemocao(const void *Dono, std::function<void()> Aviso) {
  // Each owner has at most one notice; adding again replaces the earlier one.
  RemoverAvisoDeRemocao(Dono);
  FAvisos.emplace_back(Dono, std::move(Aviso));
}

void TVUDiIntegrador::RemoverAvisoDeRemocao(const void *Dono) {
  FAvisos.erase(std::remove_if(FAvisos.begin(), FAvisos.end(), [&](const auto &a) { return a.first == Dono; }),
                FAvisos.end());
}

// `EnviaComando` joins folder and file name by plain concatenation, so the slash must be there. An
// empty folder stays empty, since adding a slash would turn it into the root.
std::string TVUDiIntegrador::ComDelimitador(const std::string &pasta) {
  if (pasta.empty() || pasta.back() == '/') return pasta;
  return pasta + "/";
}

void TVUDiIntegrador::SetPastaInput(const std::string &v) { FComando.PastaInput = ComDelimitador(v); }
void TVUDiIntegrador::SetPastaOutput(const std::string &v) { FComando.PastaOutput = ComDelimitador(v); }

void TVUDiIntegrador::SetNomeMetodo(const std::string &ANomeMetodo, bool Homologacao) {
  NomeMetodo = Homologacao ? "H" + ANomeMetodo : ANomeMetodo;
}

int TVUDiIntegrador::GerarNumeroSessao() {
  static std::mt19937 gerador(std::random_device{}());
  int numero = std::uniform_int_distribution<int>(0, 999998)(gerador);
  int escolhido = numero;
  if (OnGetNumeroSessao) OnGetNumeroSessao(escolhido);
  // The handler receives the drawn number and may change it; a choice of zero or less falls back
  // to the draw.
  FNumeroSessao = escolhido > 0 ? escolhido : numero;
  return FNumeroSessao;
}

void TVUDiIntegrador::Clear() {
  FNumeroSessao = 0;
  NomeComponente.clear();
  NomeMetodo.clear();
  Parametros.clear();
}

void TVUDiIntegrador::DoLog(const std::string &AString) {
  bool tratado = false;
  if (OnGravarLog) OnGravarLog(AString, tratado);
  // A handler that sets `tratado` keeps the line out of the file, as does an empty `ArqLOG`.
  if (tratado || ArqLOG.empty()) return;
  auto agora = std::chrono::system_clock::now();
  int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(agora.time_since_epoch()).count() % 1000);
  char mil[8];
  std::snprintf(mil, sizeof mil, ":%03d", ms);
  std::ofstream out(ArqLOG, std::ios::binary | std::ios::app);
  out << Agora("%d/%m/%y %H:%M:%S") << mil << " - " << AString << "\r\n";
}

std::string TVUDiIntegrador::MontarXmlComando() {
  // The generator is reused between commands, so its output is emptied first; otherwise the
  // previous command's text could run into this one.
  FGerador.ArquivoFormatoXML.clear();
  FGerador.ArquivoFormatoTXT.clear();
  FGerador.ListaDeAlertas.clear();
  FGerador.LayoutArquivoTXT.clear();
  GerarMetodo(FGerador, FNumeroSessao, NomeComponente, NomeMetodo);
  for (const auto &linha : Parametros) {
    // Only the first equals sign divides the line: "a=b=c" gives name "a" and value "b=c". A line
    // without one becomes a name with an empty value.
    auto igual = linha.find('=');
    std::string nome = linha.substr(0, igual);
    std::string valor = igual == std::string::npos ? "" : linha.substr(igual + 1);
    // A value that already holds a CDATA section is passed with text parsing off, unlike the
    // others.
    GerarParametro(FGerador, nome, valor, TpcnTipoCampo::tcStr, valor.find("<![CDATA[") == std::string::npos);
  }
  FinalizarMetodo(FGerador);
  return FGerador.ArquivoFormatoXML;
}

std::string TVUDiIntegrador::Enviar(bool AdicionarNumeroSessao) {
  FRespostas.clear();
  FComando.Clear();
  // The number must be drawn before the parameter and the XML are built, as both carry it and the
  // answer is matched by it.
  GerarNumeroSessao();
  if (AdicionarNumeroSessao) Parametros.insert(Parametros.begin(), "numeroSessao=" + std::to_string(FNumeroSessao));
  std::string xml = MontarXmlComando();
  if (NomeMetodo.empty()) {
    DoLog("EIntegradorException: NomeMetodo não definido");
    throw EIntegradorException("NomeMetodo não definido");
  }
  std::string nome = NomeMetodo + "-" + Agora("%Y%m%d%H%M%S");
  // `DoLog` itself doesn't mask, so the key has to be masked here, before the command or the
  // answer reaches the handler or the log file.
  DoLog(MascararChaveValidador("Sessão: " + std::to_string(FNumeroSessao) + ", Dados: " + xml));
  std::string result = FComando.EnviaComando(FNumeroSessao, nome, xml);
  DoLog(MascararChaveValidador("Sessão: " + std::to_string(FNumeroSessao) + ", Resposta: " + result));
  if (result.empty()) {
    std::string m = FComando.Erro.empty() ? "Sem resposta do Integrador" : FComando.Erro;
    DoLog("EIntegradorException: " + m);
    throw EIntegradorException(m);
  }
  // Drops a leading backslash and quote, two characters, so they don't stick to the first field.
  if (result.rfind("\\\"", 0) == 0) result.erase(0, 2);
  std::size_t p = 0;
  for (;;) {
    // Empty fields are kept, so positions stay fixed: "a||b" gives three entries, and text without
    // a bar gives one.
    auto q = result.find('|', p);
    FRespostas.push_back(result.substr(p, q == std::string::npos ? std::string::npos : q - p));
    if (q == std::string::npos) break;
    p = q + 1;
  }
  return result;
}

std::string TVUDiIntegrador::ConsultarNumeroSessaoIntegrador(int ANumeroSessao) {
  Clear();
  NomeComponente = "ConsultaNumeroSessao";
  NomeMetodo = "numeroSessao";
  Parametros.push_back("numeroSessao=" + std::to_string(ANumeroSessao));
  // False, because the list already holds the session being asked about; true would put this
  // call's own new number in front under the same name.
  return Enviar(false);
}
