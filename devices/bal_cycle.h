// Scale drivers with a reading cycle of their own: LucasTec, Lider, Libratek, Precision, Lenke LK2500,
// Weigh TRU-Test, Siciliano and Trentin.
#pragma once

#include "devices/scale_class.h"

// Takes over the serial read and the parsing; the request and LePeso stay those of the base class.
class TVUDiBALLucasTec : public TVUDiBALClass {
 public:
  explicit TVUDiBALLucasTec(TVUDiBAL *owner) : TVUDiBALClass(owner) { fpModeloStr = "LucasTec"; }
  void LeSerial(int millisecTimeOut) override;
  double InterpretarRepostaPeso(const std::string &aResposta) override;
};

// Replaces LePeso as well as the read and the parsing, so changes to the base LePeso do not reach
// this driver.
class TVUDiBALLider : public TVUDiBALClass {
 public:
  explicit TVUDiBALLider(TVUDiBAL *owner) : TVUDiBALClass(owner) { fpModeloStr = "Lider"; }
  double LePeso(int millisecTimeOut) override;
  void LeSerial(int millisecTimeOut) override;
  double InterpretarRepostaPeso(const std::string &aResposta) override;
};

class TVUDiBALLibratek : public TVUDiBALClass {
 public:
  explicit TVUDiBALLibratek(TVUDiBAL *owner) : TVUDiBALClass(owner) {
    fpModeloStr = "Libratek";
    // These two fields belong to the base class, so a derived class cannot put them in its
    // initializer list. They are set here, after the base constructor has run, and override
    // whatever it gave them.
    fPosIni = 7;
    fPosFim = 9;
  }
  double LePeso(int millisecTimeOut) override;
  void LeSerial(int millisecTimeOut) override;
};

class TVUDiBALPrecision : public TVUDiBALClass {
 public:
  explicit TVUDiBALPrecision(TVUDiBAL *owner) : TVUDiBALClass(owner) { fpModeloStr = "Precision"; }
  // The empty body is deliberate: calling it sends nothing. Removing the override would bring back
  // the request of the base class.
  void SolicitarPeso() override {}
  double InterpretarRepostaPeso(const std::string &aResposta) override;
};

class TVUDiBALLenkeLK2500 : public TVUDiBALClass {
 public:
  explicit TVUDiBALLenkeLK2500(TVUDiBAL *owner) : TVUDiBALClass(owner) { fpModeloStr = "Lenke LK2500"; }
  // Nothing is sent for this model either; the override has to stay for the same reason as in
  // Precision.
  void SolicitarPeso() override {}
  double InterpretarRepostaPeso(const std::string &aResposta) override;
};

// Replaces all four steps: request, cycle, serial read and parsing.
class TVUDiBALWeighTRUTest : public TVUDiBALClass {
 public:
  explicit TVUDiBALWeighTRUTest(TVUDiBAL *owner) : TVUDiBALClass(owner) { fpModeloStr = "Weigh TRU-Test"; }
  void SolicitarPeso() override;
  void LeSerial(int millisecTimeOut) override;
  double LePeso(int millisecTimeOut) override;
  double InterpretarRepostaPeso(const std::string &aResposta) override;
};

class TVUDiBALSiciliano : public TVUDiBALClass {
 public:
  // Protocolo() returns this starting text until the class stores another one; the field is
  // private and has no setter.
  explicit TVUDiBALSiciliano(TVUDiBAL *owner) : TVUDiBALClass(owner), fpProtocolo("Não Definido") {
    fpModeloStr = "Siciliano";
  }
  void LeSerial(int millisecTimeOut) override;
  double InterpretarRepostaPeso(const std::string &aResposta) override;
  // Returns a reference to the member, so it must not outlive the driver, and a later assignment
  // shows through it. Copy the string to keep a value.
  const std::string &Protocolo() const { return fpProtocolo; }

 private:
  std::string fpProtocolo;
};

class TVUDiBALTrentin : public TVUDiBALClass {
 public:
  explicit TVUDiBALTrentin(TVUDiBAL *owner) : TVUDiBALClass(owner), fpProtocolo("Não Definido") {
    fpModeloStr = "Trentin";
  }
  double LePeso(int millisecTimeOut) override;
  void LeSerial(int millisecTimeOut) override;
  double InterpretarRepostaPeso(const std::string &aResposta) override;
  const std::string &Protocolo() const { return fpProtocolo; }

 private:
  std::string fpProtocolo;
  // Being a member, it keeps its value from one reading to the next.
  int fpDecimais = 1000;
};
