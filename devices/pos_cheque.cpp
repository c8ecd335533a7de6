// Cheque layouts ("VUDiPosCheque.ini" or built in) and the component's cheque printing and CMC7 reading.
#include "devices/pos_cheque.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "devices/pos_cheque_cmc7.h"
#include "devices/pos_cheque_extenso.h"
#include "devices/pos_printer.h"
#include "devices/pos_printer_class.h"
#include "platform/ini_file.h"
#include "platform/program_files.h"
#include "platform/text_format.h"

namespace {

// Reads "154,93" as X 154 and Y 93. A part that is not a number becomes 0.
TPoint LerPonto(const IniFile &ini, const std::string &secao, const std::string &chave) {
  const std::string v = ini.ReadString(secao, chave);
  const size_t virgula = v.find(',');
  TPoint p;
  p.X = PosStrToIntDef(PosTrimStr(v.substr(0, virgula)), 0);
  // Without a comma Y must be set to 0 here: npos + 1 wraps to 0, and substr would read the X text
  // again as Y.
  p.Y = virgula == std::string::npos ? 0 : PosStrToIntDef(PosTrimStr(v.substr(virgula + 1)), 0);
  return p;
}

// A bank section: a positive integer, leading zeros allowed.
bool CodigoBanco(const std::string &secao, int &codigo) {
  const std::string t = PosTrimStr(secao);
  if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos) return false;
  // A number PosStrToIntDef cannot convert becomes 0 and is refused with the zero codes. "001"
  // gives 1, so sections are matched by value and not by their text.
  codigo = PosStrToIntDef(t, 0);
  return codigo > 0;
}

}  // namespace

const std::string &VUDiPosChequeEmbutido() {
  // The text goes through the same parser as a file on disk, so it must keep that form: a [Cheque]
  // section, then one numeric section for each bank. BancoPadrao has to name one of these
  // sections, or the first bank becomes the default.
  static const std::string texto =
      "; Posições dos campos do cheque, em milímetros, como X,Y\r\n"
      "; [Cheque] Dimensao = largura,altura do cheque; BancoPadrao = banco usado quando o pedido não existe\r\n"
      "; [nnn] uma seção por banco: Nome, Valor, Extenso, Favorecido, Cidade, Dia, Mes, Ano, Complemento\r\n"
      "[Cheque]\r\nDimensao=154,93\r\nBancoPadrao=341\r\n"
      "[001]\r\nNome=BANCO DO BRASIL\r\nValor=43,63\r\nExtenso=145,60\r\nFavorecido=165,45\r\nCidade=100,38\r\n"
      "Dia=70,38\r\nMes=55,38\r\nAno=17,38\r\nComplemento=165,10\r\n"
      "[033]\r\nNome=SANTANDER\r\nValor=50,65\r\nExtenso=145,58\r\nFavorecido=165,47\r\nCidade=95,40\r\n"
      "Dia=60,40\r\nMes=45,40\r\nAno=14,40\r\nComplemento=165,12\r\n"
      "[104]\r\nNome=CAIXA\r\nValor=45,68\r\nExtenso=148,60\r\nFavorecido=165,48\r\nCidade=103,38\r\n"
      "Dia=67,38\r\nMes=53,38\r\nAno=14,38\r\nComplemento=165,12\r\n"
      "[237]\r\nNome=BRADESCO\r\nValor=46,67\r\nExtenso=150,58\r\nFavorecido=165,45\r\nCidade=105,38\r\n"
      "Dia=67,38\r\nMes=55,38\r\nAno=17,38\r\nComplemento=165,14\r\n"
      "[341]\r\nNome=ITAU UNIBANCO\r\nValor=45,67\r\nExtenso=150,60\r\nFavorecido=165,47\r\nCidade=95,40\r\n"
      "Dia=60,40\r\nMes=50,40\r\nAno=18,40\r\nComplemento=165,10\r\n"
      "[389]\r\nNome=MERCANTIL\r\nValor=45,65\r\nExtenso=150,60\r\nFavorecido=165,45\r\nCidade=113,38\r\n"
      "Dia=56,38\r\nMes=45,38\r\nAno=13,38\r\nComplemento=165,12\r\n"
      "[399]\r\nNome=HSBC\r\nValor=45,68\r\nExtenso=145,60\r\nFavorecido=165,47\r\nCidade=90,40\r\n"
      "Dia=60,40\r\nMes=50,40\r\nAno=17,40\r\nComplemento=165,10\r\n"
      "[748]\r\nNome=SICREDI\r\nValor=45,67\r\nExtenso=155,60\r\nFavorecido=165,48\r\nCidade=100,41\r\n"
      "Dia=70,41\r\nMes=57,41\r\nAno=20,41\r\nComplemento=165,13\r\n"
      "[756]\r\nNome=SICOOB\r\nValor=43,65\r\nExtenso=145,60\r\nFavorecido=165,50\r\nCidade=105,42\r\n"
      "Dia=67,42\r\nMes=55,42\r\nAno=23,42\r\nComplemento=165,15\r\n";
  return texto;
}

std::string NomeMesCheque(int mes) {
  static const char *const nomes[] = {"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                                      "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};
  // A month outside 1 to 12 gives an empty text instead of reading past the table.
  return mes >= 1 && mes <= 12 ? nomes[mes - 1] : std::string{};
}

// ---- layouts ----

TVUDiPosCheques::TVUDiPosCheques() : fFileName((ProgramDir() / "VUDiPosCheque.ini").string()) {}

void TVUDiPosCheques::SetFileName(const std::string &value) {
  // The same name returns before the existence test, so the default name set by the constructor
  // may belong to a missing file without an error.
  if (value == fFileName) return;
  std::error_code ec;
  // The error_code form does not throw: a path that cannot be examined counts as missing. The old
  // name is kept when the exception is raised.
  if (!value.empty() && !std::filesystem::exists(value, ec))
    throw Exception("Arquivo: " + value + " não encontrado");
  fFileName = value;
  // Nothing is read here; the next FindPosCheque sees the flag and loads the new file.
  fCarregado = false;
}

void TVUDiPosCheques::SetResourceName(const std::string &value) {
  if (value == fResourceName) return;
  // The name is not checked here. Load compares it, and only when there is no layout file.
  fResourceName = value;
  fCarregado = false;
}

void TVUDiPosCheques::Clear() {
  // Clear leaves fCarregado alone: on a collection already loaded, FindPosCheque will not read the
  // file again after it.
  fItens.clear();
  fDimensao = {154, 93};
  fBancoPadrao = 0;
}

TVUDiPosCheque &TVUDiPosCheques::Add() {
  // Each layout is held by its own pointer, so the reference returned stays valid when the vector
  // grows. It ends with Clear or the next load.
  fItens.push_back(std::make_unique<TVUDiPosCheque>());
  return *fItens.back();
}

void TVUDiPosCheques::Load() {
  std::error_code ec;
  // A file replaces the built-in layouts completely. The two are not merged, so a bank missing
  // from the file is not looked up in the built-in text.
  if (!fFileName.empty() && std::filesystem::is_regular_file(fFileName, ec)) {
    IniFile ini{std::filesystem::path(fFileName), false};
    LoadFromText(ini.Text());
    return;
  }
  if (fResourceName != "VUDiPosCheque") throw Exception("Recurso não encontrado: " + fResourceName);
  LoadFromText(VUDiPosChequeEmbutido());
}

void TVUDiPosCheques::LoadFromText(const std::string &texto) {
  // Old layouts go first, so a reload does not pile up duplicates, and pointers handed out by
  // FindPosCheque before it are no longer valid.
  Clear();
  const IniFile ini = IniFile::FromText(texto);
  fDimensao = LerPonto(ini, "Cheque", "Dimensao");
  fBancoPadrao = ini.ReadInteger("Cheque", "BancoPadrao", 0);
  for (const std::string &secao : ini.ReadSections()) {
    int codigo = 0;
    // Sections whose name is not a positive number, [Cheque] among them, are not banks.
    if (!CodigoBanco(secao, codigo)) continue;
    TVUDiPosCheque &c = Add();
    c.CodBanco = codigo;
    c.Nome = ini.ReadString(secao, "Nome");
    c.Valor = LerPonto(ini, secao, "Valor");
    c.Extenso = LerPonto(ini, secao, "Extenso");
    c.Favorecido = LerPonto(ini, secao, "Favorecido");
    c.Cidade = LerPonto(ini, secao, "Cidade");
    c.Dia = LerPonto(ini, secao, "Dia");
    c.Mes = LerPonto(ini, secao, "Mes");
    c.Ano = LerPonto(ini, secao, "Ano");
    c.Complemento = LerPonto(ini, secao, "Complemento");
  }
  // Set before the returns below, so each way out leaves the collection marked as loaded.
  fCarregado = true;
  // The default from the text is kept only if some bank has that code. With BancoPadrao=999 and
  // sections 001 and 033, the default becomes 1.
  for (const auto &c : fItens)
    if (c->CodBanco == fBancoPadrao) return;
  if (!fItens.empty()) {
    fBancoPadrao = fItens.front()->CodBanco;
    return;
  }
  auto padrao = std::make_unique<TVUDiPosCheque>();
  padrao->Nome = "PADRAO";
  padrao->Valor = {43, 63};
  padrao->Extenso = {145, 60};
  padrao->Favorecido = {165, 45};
  padrao->Cidade = {100, 38};
  padrao->Dia = {70, 38};
  padrao->Mes = {55, 38};
  padrao->Ano = {17, 38};
  padrao->Complemento = {165, 10};
  fItens.insert(fItens.begin(), std::move(padrao));
}

const TVUDiPosCheque *TVUDiPosCheques::FindPosCheque(int aCodBanco, bool usaPadraoSeNaoAchar) {
  // The first search loads the layouts, and an error from Load reaches the caller here.
  if (!fCarregado) Load();
  // The exact code is searched through the whole list before the default is considered. With two
  // sections for one bank the first wins. The result belongs to this collection and must not be
  // deleted.
  for (const auto &c : fItens)
    if (c->CodBanco == aCodBanco) return c.get();
  if (usaPadraoSeNaoAchar)
    for (const auto &c : fItens)
      if (c->CodBanco == fBancoPadrao) return c.get();
  return nullptr;
}

// ---- the component's cheque operations ----

std::string TVUDiPosPrinter::LeituraCheque() {
  GravarLog("GetLeituraCheque");
  return fsPosPrinterClass->LeituraCheque();
}

bool TVUDiPosPrinter::AguardarCheque(TVUDiPosOperacaoCheque operacao) {
  // Waiting needs a port that answers and a printer known to handle cheques. An unknown
  // capability, -1, is not enough here.
  if (!PodeLerDaPorta() || TemCheque() != 1) return false;
  auto lerStatus = [this] {
    TVUDiPosPrinterStatus s;
    fsPosPrinterClass->LerStatus(s);
    return s;
  };
  TVUDiPosPrinterStatus status = lerStatus();
  // A printer that is not waiting for a slip has nothing to wait for, and the handler is not
  // called.
  if (!status.Has(TVUDiPosTipoStatus::stAguardandoSlip)) return false;
  // The flag is shared with EjetarCheque, so an old cancellation must be erased before the loop
  // tests it.
  fsCancelarEspera = false;
  // The loop ends when the printer reports stTOF or when someone sets the flag. There is no time
  // limit of its own here.
  while (!fsCancelarEspera && !status.Has(TVUDiPosTipoStatus::stTOF)) {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    // Each round reports the real operation once. The inner loop then calls the handler with
    // agcSleep about every 50 ms for the rest of the 500 ms, so a cancellation is noticed quickly
    // without asking the printer for its status each time.
    if (fsOnAguardarCheque) fsOnAguardarCheque(status, operacao, fsCancelarEspera);
    if (fsCancelarEspera) break;
    while (std::chrono::steady_clock::now() < limite && !fsCancelarEspera) {
      if (fsOnAguardarCheque) fsOnAguardarCheque(status, TVUDiPosOperacaoCheque::agcSleep, fsCancelarEspera);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    status = lerStatus();
  }
  // The result is saved now because the handler and EjetarCheque below can still change the flag.
  const bool ok = !fsCancelarEspera;
  if (!ok) {
    if (fsOnAguardarCheque) fsOnAguardarCheque(status, TVUDiPosOperacaoCheque::agcCancelado, fsCancelarEspera);
    EjetarCheque();
  } else if (fsOnAguardarCheque) {
    fsOnAguardarCheque(status, TVUDiPosOperacaoCheque::agcConcluido, fsCancelarEspera);
  }
  // EjetarCheque leaves the flag set; it is cleared so the next operation starts clean.
  fsCancelarEspera = false;
  return ok;
}

std::string TVUDiPosPrinter::InicioPaginaCheque() {
  // These values are written into the component's page mode settings and are not put back
  // afterwards, so later page mode commands see them until they are set again.
  fsConfigModoPagina.EspacoEntreLinhas = 0;
  fsConfigModoPagina.Direcao = TVUDiPosDirecao::dirBaixoParaTopo;
  fsConfigModoPagina.Esquerda = 0;
  fsConfigModoPagina.Topo = 0;
  fsConfigModoPagina.Largura = 540;
  fsConfigModoPagina.Altura = 858;
  return fsPosPrinterClass->Cmd().LigaModoPagina + fsPosPrinterClass->ComandoConfiguraModoPagina();
}

std::string TVUDiPosPrinter::ComandoCampoCheque(TPoint ponto, const std::string &texto) {
  // The size is the one the collection holds at this moment; this method does not load the
  // layouts.
  const TPoint d = fsPosCheques->Dimensao();
  TPoint pos;
  // Distances are taken from the far edge, since the page runs from bottom to top. On a 154 by 93
  // cheque the point 43,63 gives 111 * 5.65 = 627 and 30 * 6.2 = 186. A point beyond the edge,
  // such as X 165, is held at 1 and gives 5.
  pos.X = static_cast<int>(std::trunc(std::max(d.X - ponto.X, 1) * 5.65));
  pos.Y = static_cast<int>(std::trunc(std::max(d.Y - ponto.Y, 1) * 6.2));
  return fsPosPrinterClass->ComandoPosicionaModoPagina(pos) +
         fsTagProcessor.DecodificarTagsFormatacao(CodificarPaginaDeCodigo(texto, TraduzirTags())) +
         fsPosPrinterClass->Cmd().PuloDeLinha;
}

void TVUDiPosPrinter::ImprimirCheque(int codBanco, double aValor, const DateTime &aDataEmissao,
                                     const std::string &aFavorecido, const std::string &aCidade,
                                     const std::string &aComplemento, bool lerCMC7, int segundosEspera) {
  GravarLog("ImprimirCheque( " + std::to_string(codBanco) + ", " + FloatToStrBR(aValor) + ", " +
            FormatDateTime("dd/mm/yyyy", aDataEmissao) + ", " + aFavorecido + ", " + aCidade + ", " + aComplemento +
            ", " + (lerCMC7 ? "LerCMC7" : "NaoLerCMC7") + ", " + std::to_string(segundosEspera) + " )");
  // Only a firm 0 is refused. On a port that cannot be read the capability is -1, and the cheque
  // is still sent.
  if (TemCheque() == 0) throw EPosPrinterException("Sem Impressora de Cheques");
  // Reading needs all three: the request, a readable port and a reader reported as 1. Otherwise
  // the cheque is printed with the given bank.
  const bool ler = lerCMC7 && PodeLerDaPorta() && TemMICR() == 1;
  // The command takes one byte, so 300 seconds become 255 and a negative wait becomes 0.
  const auto espera = static_cast<std::uint8_t>(std::clamp(segundosEspera, 0, 255));
  // ImprimirCmd prints pending lines before a command; discarding them keeps receipt text off the
  // cheque.
  fsBuffer.Clear();
  ImprimirCmd(fsPosPrinterClass->ComandoCarregaCheque(ler, espera));
  int banco = codBanco;
  if (ler) {
    // A wait that does not succeed ends here, before any field is sent.
    if (!AguardarCheque(TVUDiPosOperacaoCheque::agcImpressao)) return;
    try {
      // The bank on the cheque itself wins over the parameter: with 341 asked and 237 read, the
      // layout of 237 is used. An exception while reading keeps the bank that was asked for.
      const int lido = LerLinhaCMC7(LeituraCheque()).CodBanco();
      if (lido != codBanco) {
        GravarLog("   Usando CodBanco " + std::to_string(lido) + ", lido do CMC7");
        banco = lido;
      }
    } catch (...) {
    }
  }
  const TVUDiPosCheque *layout = fsPosCheques->FindPosCheque(banco, true);
  // The default bank was already tried, so null means that there is no layout to print with.
  if (layout == nullptr) throw EPosPrinterException("Erro ao ler coordenadas do Banco: " + std::to_string(banco));
  if (layout->CodBanco != banco)
    GravarLog("   Banco " + std::to_string(banco) + " nao encontrado, usando Banco: " +
              std::to_string(layout->CodBanco));
  const TVUDiPosComandos &cmd = fsPosPrinterClass->Cmd();
  // The whole cheque is built as one command and sent once: region first, then each field with its
  // position, then print, leave page mode and feed the page out.
  std::string comando = InicioPaginaCheque();
  comando += ComandoCampoCheque(layout->Valor, "#" + FormatFloat(",0.00", aValor) + "#");
  comando += ComandoCampoCheque(layout->Extenso, "#" + ValorPorExtenso(aValor) + "#");
  comando += ComandoCampoCheque(layout->Favorecido, aFavorecido);
  comando += ComandoCampoCheque(layout->Cidade, aCidade);
  comando += ComandoCampoCheque(layout->Dia, FormatDateTime("dd", aDataEmissao));
  comando += ComandoCampoCheque(layout->Mes, NomeMesCheque(aDataEmissao.Month));
  comando += ComandoCampoCheque(layout->Ano, FormatDateTime("yyyy", aDataEmissao));
  comando += ComandoCampoCheque(layout->Complemento, aComplemento);
  comando += cmd.ImprimePagina + cmd.DesligaModoPagina + cmd.PuloDePagina;
  ImprimirCmd(comando);
}

void TVUDiPosPrinter::ImprimirTextoCheque(int x, int y, const std::string &aString, bool aguardaCheque,
                                          int segundosEspera) {
  GravarLog("ImprimirTextoCheque( " + std::to_string(x) + ", " + std::to_string(y) + ", " + aString + " )");
  if (TemCheque() == 0) throw EPosPrinterException("Sem Impressora de Cheques");
  // Unlike ImprimirCheque, the magnetic line is not read; the wait happens only when it was asked
  // for.
  const bool aguardar = aguardaCheque && PodeLerDaPorta();
  fsBuffer.Clear();
  ImprimirCmd(
      fsPosPrinterClass->ComandoCarregaCheque(false, static_cast<std::uint8_t>(std::clamp(segundosEspera, 0, 255))));
  if (aguardar && !AguardarCheque(TVUDiPosOperacaoCheque::agcImpressao)) return;
  const TVUDiPosComandos &cmd = fsPosPrinterClass->Cmd();
  ImprimirCmd(InicioPaginaCheque() + ComandoCampoCheque(TPoint{x, y}, aString) + cmd.ImprimePagina +
              cmd.DesligaModoPagina + cmd.PuloDePagina);
}

void TVUDiPosPrinter::EjetarCheque() {
  GravarLog("EjetarCheque");
  ImprimirCmd(fsPosPrinterClass->ComandoEjetarCheque());
  // Ends an AguardarCheque loop that is running, for instance when the handler calls this method.
  fsCancelarEspera = true;
}

void TVUDiPosPrinter::LerCMC7(bool aguardaCheque, int segundosEspera) {
  GravarLog("LerCMC7");
  if (!PodeLerDaPorta())
    throw EPosPrinterException("Leitura de Informações não disponível na porta: " +
                               DeviceTypeName(Device().DeviceType()));
  // The port was tested above, so 0 here is the printer's own answer that it has no reader.
  if (TemMICR() == 0) throw EPosPrinterException("Sem leitor MICR");
  ImprimirCmd(fsPosPrinterClass->ComandoLerCMC7(static_cast<std::uint8_t>(std::clamp(segundosEspera, 0, 255))));
  // This only loads the cheque and waits. The line itself is fetched afterwards with
  // LeituraCheque.
  if (aguardaCheque) AguardarCheque(TVUDiPosOperacaoCheque::agcLerCMC7);
}
