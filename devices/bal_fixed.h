// Scale drivers whose weight stands at a fixed position: AFTS, Micheletti, Alfa, Marel, the Weightech
// WT1000, WT3000_ABS, WT27R_ETH and WT3000IR_ABS (with its frame parser), and the Libratek WT3000IR.
#pragma once

#include "devices/scale_class.h"

// The only driver here whose weight is sent in reverse order.
class TVUDiBALAFTS : public TVUDiBALClass {
 public:
  explicit TVUDiBALAFTS(TVUDiBAL *owner) : TVUDiBALClass(owner) { fpModeloStr = "AFTS"; }
  double InterpretarRepostaPeso(const std::string &aResposta) override;
};

// Reads one fixed field and knows no status codes.
class TVUDiBALMicheletti : public TVUDiBALClass {
 public:
  explicit TVUDiBALMicheletti(TVUDiBAL *owner) : TVUDiBALClass(owner) { fpModeloStr = "Micheletti"; }
  double InterpretarRepostaPeso(const std::string &aResposta) override;
};

// Accepts a weight with or without a separator; without one, two decimals are implied.
class TVUDiBALAlfa : public TVUDiBALClass {
 public:
  explicit TVUDiBALAlfa(TVUDiBAL *owner) : TVUDiBALClass(owner) { fpModeloStr = "Alfa"; }
  double InterpretarRepostaPeso(const std::string &aResposta) override;
};

// Its parser also rewrites the stored last response, so anything reading that field sees one frame
// only.
class TVUDiBALMarelCG62XL : public TVUDiBALClass {
 public:
  explicit TVUDiBALMarelCG62XL(TVUDiBAL *owner) : TVUDiBALClass(owner) { fpModeloStr = "Marel"; }
  double LePeso(int millisecTimeOut) override;
  double InterpretarRepostaPeso(const std::string &aResposta) override;
};

// Shares its frame parser with WT3000_ABS; only frame length and weight position differ.
class TVUDiBALWeightechWT1000 : public TVUDiBALClass {
 public:
  explicit TVUDiBALWeightechWT1000(TVUDiBAL *owner) : TVUDiBALClass(owner) { fpModeloStr = "Weightech WT1000"; }
  double LePeso(int millisecTimeOut) override;
  double InterpretarRepostaPeso(const std::string &aResposta) override;
};

// The shorter of the two frames, 16 characters against 25.
class TVUDiBALWeightechWT3000_ABS : public TVUDiBALClass {
 public:
  explicit TVUDiBALWeightechWT3000_ABS(TVUDiBAL *owner) : TVUDiBALClass(owner) {
    fpModeloStr = "Weightech WT3000_ABS";
  }
  double LePeso(int millisecTimeOut) override;
  double InterpretarRepostaPeso(const std::string &aResposta) override;
};

// Status comes from the first and ninth characters, and the unit in the frame decides the scaling.
class TVUDibalWeightechWT27R_ETH : public TVUDiBALClass {
 public:
  explicit TVUDibalWeightechWT27R_ETH(TVUDiBAL *owner) : TVUDiBALClass(owner) {
    fpModeloStr = "WeightechWT27R_ETH";
  }
  double InterpretarRepostaPeso(const std::string &aResposta) override;
};

// The Weightech status frame: status, weight kind and sign at fixed places, 19 characters.
class TFormatoFm1Fm2Fm9Util {
 public:
  // Returns whether the frame was recognised and always writes aPesoLido: a weight, or a negative
  // status code. It keeps no state, so any driver can call it without an object.
  static bool InterpretarResposta(const std::string &aResposta, double &aPesoLido);
};

// Uses the static parser above and adds only the storing of the result.
class TVUDiBALWeightechWT3000IR_ABS : public TVUDiBALClass {
 public:
  explicit TVUDiBALWeightechWT3000IR_ABS(TVUDiBAL *owner) : TVUDiBALClass(owner) {
    fpModeloStr = "Weightech WT3000IR_ABS";
  }
  double InterpretarRepostaPeso(const std::string &aResposta) override;
};

// Reads the same kind of status frame with its own code, so a change to the shared parser does not
// reach it.
class TVUDiBALLibratekWT3000IR : public TVUDiBALClass {
 public:
  explicit TVUDiBALLibratekWT3000IR(TVUDiBAL *owner) : TVUDiBALClass(owner) { fpModeloStr = "Libratek WT3000IR"; }
  double InterpretarRepostaPeso(const std::string &aResposta) override;
};
