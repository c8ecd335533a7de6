// Types shared by the POS printer component and its model drivers: enumerations, settings, the owner interface.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/exception.h"

enum class TVUDiPosPrinterModelo {
  ppTexto,
  ppEscPosEpson,
  ppEscBematech,
  ppEscDaruma,
  ppEscVox,
  ppEscDiebold,
  ppEscEpsonP2,
  ppCustomPos,
  ppEscPosStar,
  ppEscZJiang,
  ppEscGPrinter,
  ppEscDatecs,
  ppEscSunmi,
  ppExterno
};

enum class TVUDiPosTipoFonte {
  ftNormal,
  ftCondensado,
  ftExpandido,
  ftNegrito,
  ftSublinhado,
  ftInvertido,
  ftItalico,
  ftFonteB,
  ftAlturaDupla
};

enum class TVUDiPosTipoAlinhamento { alEsquerda, alCentro, alDireita };

enum class TVUDiPosPaginaCodigo { pcNone, pc437, pc850, pc852, pc860, pcUTF8, pc1252 };

enum class TVUDiPosDirecao { dirEsquerdaParaDireita, dirTopoParaBaixo, dirDireitaParaEsquerda, dirBaixoParaTopo };

enum class TVUDiPosTipoCorte { ctTotal, ctParcial };

enum class TVUDiPosTipoStatus {
  stErro,
  stApenasEscrita,
  stPoucoPapel,
  stSemPapel,
  stGavetaAberta,
  stImprimindo,
  stOffLine,
  stTampaAberta,
  stErroLeitura,
  stSlip,
  stMICR,
  stAguardandoSlip,
  stTOF,
  stBOF
};

// A set of the members of a small enumeration (at most 32 of them), as the printer's status and font sets.
template <typename E>
class TVUDiPosSet {
 public:
  constexpr TVUDiPosSet() = default;
  constexpr TVUDiPosSet(std::initializer_list<E> members) {
    for (E e : members) Include(e);
  }
  constexpr bool Has(E e) const { return (bits_ & Bit(e)) != 0; }
  constexpr void Include(E e) { bits_ |= Bit(e); }
  constexpr void Exclude(E e) { bits_ &= ~Bit(e); }
  constexpr void Toggle(E e) { bits_ ^= Bit(e); }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr std::uint32_t Bits() const { return bits_; }
  constexpr bool operator==(const TVUDiPosSet &) const = default;

 private:
  static constexpr std::uint32_t Bit(E e) { return std::uint32_t{1} << static_cast<unsigned>(e); }
  std::uint32_t bits_ = 0;
};

using TVUDiPosPrinterStatus = TVUDiPosSet<TVUDiPosTipoStatus>;
using TVUDiPosFonteStatus = TVUDiPosSet<TVUDiPosTipoFonte>;

// The exception of the printer component and its drivers.
class EPosPrinterException : public Exception {
 public:
  using Exception::Exception;
};

struct TPoint {
  int X = 0;
  int Y = 0;
};

struct TVUDiECFConfigBarras {
  bool MostrarCodigo = false;
  int LarguraLinha = 0;
  int Altura = 0;
  int Margem = 0;
};

// Keeps its values inside the ranges the printers take; a value outside moves to the nearest bound.
class TVUDiConfigQRCode {
 public:
  int Tipo() const { return tipo_; }
  int LarguraModulo() const { return larguraModulo_; }
  int ErrorLevel() const { return errorLevel_; }
  void SetTipo(int value) { tipo_ = Clamp(value, 1, 2); }
  void SetLarguraModulo(int value) { larguraModulo_ = Clamp(value, 1, 16); }
  void SetErrorLevel(int value) { errorLevel_ = Clamp(value, 0, 3); }

 private:
  static int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
  int tipo_ = 2;
  int larguraModulo_ = 4;
  int errorLevel_ = 0;
};

struct TVUDiConfigLogo {
  bool IgnorarLogo = false;
  std::uint8_t KeyCode1 = 32;
  std::uint8_t KeyCode2 = 32;
  std::uint8_t FatorX = 1;
  std::uint8_t FatorY = 1;
};

struct TVUDiConfigGaveta {
  bool SinalInvertido = false;
  std::uint8_t TempoON = 50;
  std::uint8_t TempoOFF = 200;
};

struct TVUDiConfigModoPagina {
  TVUDiPosDirecao Direcao = TVUDiPosDirecao::dirEsquerdaParaDireita;
  std::uint8_t EspacoEntreLinhas = 0;
  int Largura = 0;
  int Altura = 0;
  int Esquerda = 0;
  int Topo = 0;
};

// The printer's port as far as the drivers use it; the component hands over its device.
class TVUDiPosPrinterDevice {
 public:
  virtual ~TVUDiPosPrinterDevice() = default;
  virtual int TimeOutMilissegundos() const = 0;
  virtual bool IsSerialPort() const = 0;
  virtual bool IsTCPPort() const = 0;
  virtual bool IsDLLPort() const = 0;
  virtual void EnviaString(const std::string &bytes) = 0;
};

// What a model driver reads and calls on the POS printer component that owns it.
class TVUDiPosPrinterOwner {
 public:
  virtual ~TVUDiPosPrinterOwner() = default;

  virtual TVUDiECFConfigBarras &ConfigBarras() = 0;
  virtual TVUDiConfigQRCode &ConfigQRCode() = 0;
  virtual TVUDiConfigLogo &ConfigLogo() = 0;
  virtual TVUDiConfigGaveta &ConfigGaveta() = 0;
  virtual TVUDiConfigModoPagina &ConfigModoPagina() = 0;

  virtual TVUDiPosFonteStatus FonteStatus() const = 0;
  virtual TVUDiPosTipoAlinhamento Alinhamento() const = 0;
  virtual std::uint8_t EspacoEntreLinhas() const = 0;
  virtual TVUDiPosPaginaCodigo PaginaDeCodigo() const = 0;
  virtual int ColunasFonteNormal() const = 0;
  virtual void SetColunasFonteNormal(int value) = 0;

  // Switches the component on (opens the port) when it is off.
  virtual void SetAtivo(bool value) = 0;
  // 1 when the printer has a cheque station; read lazily by the component.
  virtual int TemCheque() = 0;
  // One exchange with the printer: sends the command and reads the answer (a byte count, or up to the
  // terminator byte when waitForTerminator is set); 0 as time-out means the port's own.
  virtual std::string TxRx(const std::string &aCmd, std::uint8_t bytesToRead, int aTimeOut,
                           bool waitForTerminator) = 0;

  virtual TVUDiPosPrinterDevice &Device() = 0;
};
