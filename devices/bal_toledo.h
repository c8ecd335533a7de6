// Toledo scale drivers: the multi-protocol Toledo with its self-checkout commands and price sending,
// and the single-protocol 2090, 2090N, 2180, Ti420, 9091/8530/8540 and BCS21.
#pragma once

#include "devices/scale_class.h"

// Each driver turns the text a Toledo scale sends into one number, either a weight or a code, most
// often negative, when no weight can be given. The parsing sits in InterpretarRepostaPeso, which
// every concrete driver here overrides for its own frame layout. TVUDiBALToledo also does its own
// reading in LeSerial and tells the protocol from the shape of the answer, while the 2180 and
// Ti420 hand their reading to LerLinhasConcordantes.
class TVUDiBALSelfCheckout : public TVUDiBALClass {
 public:
  explicit TVUDiBALSelfCheckout(TVUDiBAL *owner) : TVUDiBALClass(owner) {}
  void AtivarTara();
  void DesativarTara();
  void ZerarDispositivo();
  void LigarDisplay();
  void DesligarDisplay();

 protected:
  // The status texts of the self-checkout frames become status letters; the signs are dropped.
  static std::string NormalizarStatus(const std::string &campo);

 private:
  void Comando(char c, const std::string &texto);
};

class TVUDiBALToledo : public TVUDiBALSelfCheckout {
 public:
  explicit TVUDiBALToledo(TVUDiBAL *owner);
  void LeSerial(int millisecTimeOut) override;
  // Besides returning the weight it updates fpProtocolo and fpDecimais, so those two describe the
  // last answers interpreted, not a setting.
  double InterpretarRepostaPeso(const std::string &aResposta) override;
  bool EnviarPrecoKg(const Currency &aValor, int millisecTimeOut) override;
  const std::string &Protocolo() const { return fpProtocolo; }
  int Decimais() const { return fpDecimais; }

 private:
  std::string fpProtocolo;
  // The divisor handed to BALRegraDecimal; a status bit in a protocol A or P03 frame changes it to
  // 100.
  int fpDecimais = 1000;
};

class TVUDiBALToledo2090 : public TVUDiBALClass {
 public:
  explicit TVUDiBALToledo2090(TVUDiBAL *owner) : TVUDiBALClass(owner) { fpModeloStr = "Toledo 2090"; }
  // Sends a lone ENQ to ask for a weight.
  void SolicitarPeso() override;
  double InterpretarRepostaPeso(const std::string &aResposta) override;
};

class TVUDiBALToledo2090N : public TVUDiBALClass {
 public:
  explicit TVUDiBALToledo2090N(TVUDiBAL *owner) : TVUDiBALClass(owner) { fpModeloStr = "Toledo 2090N"; }
  double InterpretarRepostaPeso(const std::string &aResposta) override;
};

class TVUDiBALToledo2180 : public TVUDiBALClass {
 public:
  explicit TVUDiBALToledo2180(TVUDiBAL *owner) : TVUDiBALClass(owner) { fpModeloStr = "Toledo 2180"; }
  void LeSerial(int millisecTimeOut) override;
  double InterpretarRepostaPeso(const std::string &aResposta) override;
};

class TVUDiBALToledoTi420 : public TVUDiBALClass {
 public:
  explicit TVUDiBALToledoTi420(TVUDiBAL *owner) : TVUDiBALClass(owner) { fpModeloStr = "Toledo Ti420"; }
  void LeSerial(int millisecTimeOut) override;
  double InterpretarRepostaPeso(const std::string &aResposta) override;
};

class TVUDiBALToledo9091_8530_8540 : public TVUDiBALClass {
 public:
  explicit TVUDiBALToledo9091_8530_8540(TVUDiBAL *owner) : TVUDiBALClass(owner) {
    fpModeloStr = "Toledo 9091 8530 8540";
  }
  double InterpretarRepostaPeso(const std::string &aResposta) override;
};

class TVUDiBALToledoBCS21 : public TVUDiBALClass {
 public:
  explicit TVUDiBALToledoBCS21(TVUDiBAL *owner) : TVUDiBALClass(owner) { fpModeloStr = "Toledo BCS21"; }
  double InterpretarRepostaPeso(const std::string &aResposta) override;
};
