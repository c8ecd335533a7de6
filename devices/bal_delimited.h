// Scale drivers whose weight stands between delimiters: Filizola, Urano (and UranoUDC, UranoPOP), Magna,
// Magellan, Digitron, Digitron_UL, Rinnert, Muller, Saturno, Capital and Marte.
#pragma once

#include "devices/scale_class.h"

// Keeps the base request; the stable-weight wait and the parsing are its own.
class TVUDiBALFilizola : public TVUDiBALClass {
 public:
  explicit TVUDiBALFilizola(TVUDiBAL *owner) : TVUDiBALClass(owner) { fpModeloStr = "Filizola"; }
  double LePeso(int millisecTimeOut) override;
  double InterpretarRepostaPeso(const std::string &aResposta) override;
};

// Also the base of UranoUDC, so a change to its wait or parsing changes that driver too.
class TVUDiBALUrano : public TVUDiBALClass {
 public:
  explicit TVUDiBALUrano(TVUDiBAL *owner) : TVUDiBALClass(owner) { fpModeloStr = "Urano"; }
  double LePeso(int millisecTimeOut) override;
  double InterpretarRepostaPeso(const std::string &aResposta) override;
};

class TVUDiBALUranoUDC : public TVUDiBALUrano {
 public:
  // The Urano constructor runs first and stores its own model name, so the name must be set again
  // here.
  explicit TVUDiBALUranoUDC(TVUDiBAL *owner) : TVUDiBALUrano(owner) { fpModeloStr = "UranoUDC"; }
  void SolicitarPeso() override;
};

// Derives from the common base and not from Urano, so changes to the Urano parsing do not reach
// it.
class TVUDiBALUranoPOP : public TVUDiBALClass {
 public:
  // The same text as Urano, so the model name cannot tell the two drivers apart.
  explicit TVUDiBALUranoPOP(TVUDiBAL *owner) : TVUDiBALClass(owner) { fpModeloStr = "Urano"; }
  double LePeso(int millisecTimeOut) override;
  double InterpretarRepostaPeso(const std::string &aResposta) override;
};

// Asks with its own command; the reading cycle comes from the base.
class TVUDiBALMagna : public TVUDiBALClass {
 public:
  explicit TVUDiBALMagna(TVUDiBAL *owner) : TVUDiBALClass(owner) { fpModeloStr = "Magna"; }
  void SolicitarPeso() override;
  double InterpretarRepostaPeso(const std::string &aResposta) override;
};

// Handles a short delimited frame and a longer one with fixed positions, told apart by length
// alone.
class TVUDiBALMagellan : public TVUDiBALClass {
 public:
  explicit TVUDiBALMagellan(TVUDiBAL *owner) : TVUDiBALClass(owner) { fpModeloStr = "Magellan"; }
  void SolicitarPeso() override;
  double InterpretarRepostaPeso(const std::string &aResposta) override;

 private:
  // Divisor passed to the number conversion; the parser lowers it to 100 when the long frame says
  // so.
  int fpDecimais = 1000;
};

// Takes up to ten characters and answers -9, not 0, when there is nothing to read.
class TVUDiBALDigitron : public TVUDiBALClass {
 public:
  explicit TVUDiBALDigitron(TVUDiBAL *owner) : TVUDiBALClass(owner) { fpModeloStr = "Digitron"; }
  double InterpretarRepostaPeso(const std::string &aResposta) override;
};

// Separate from Digitron because the frame opens with marker letters and not STX; both share the
// final conversion.
class TVUDiBALDigitron_UL : public TVUDiBALClass {
 public:
  explicit TVUDiBALDigitron_UL(TVUDiBAL *owner) : TVUDiBALClass(owner) { fpModeloStr = "Digitron_UL"; }
  double InterpretarRepostaPeso(const std::string &aResposta) override;
};

// Shares its text cutting and conversion with Muller, so a change to those helpers must suit both.
class TVUDiBALRinnert : public TVUDiBALClass {
 public:
  explicit TVUDiBALRinnert(TVUDiBAL *owner) : TVUDiBALClass(owner) { fpModeloStr = "Rinnert"; }
  double LePeso(int millisecTimeOut) override;
  double InterpretarRepostaPeso(const std::string &aResposta) override;
};

// Differs from Rinnert in keeping only the digits when the closing ETX is missing.
class TVUDiBALMuller : public TVUDiBALClass {
 public:
  explicit TVUDiBALMuller(TVUDiBAL *owner) : TVUDiBALClass(owner) { fpModeloStr = "Muller"; }
  double LePeso(int millisecTimeOut) override;
  double InterpretarRepostaPeso(const std::string &aResposta) override;
};

// Accepts digits sent with the top bit set and line ends spelled out as text.
class TVUDiBALSaturno : public TVUDiBALClass {
 public:
  explicit TVUDiBALSaturno(TVUDiBAL *owner) : TVUDiBALClass(owner) { fpModeloStr = "Saturno"; }
  double InterpretarRepostaPeso(const std::string &aResposta) override;
};

// Reads from the last "E" in the response, so of several frames the latest one counts.
class TVUDiBALCapital : public TVUDiBALClass {
 public:
  explicit TVUDiBALCapital(TVUDiBAL *owner) : TVUDiBALClass(owner) { fpModeloStr = "Capital"; }
  double InterpretarRepostaPeso(const std::string &aResposta) override;
};

// Changes the request only, which has two parts; parsing is left to the base.
class TVUDiBALMarte : public TVUDiBALClass {
 public:
  explicit TVUDiBALMarte(TVUDiBAL *owner) : TVUDiBALClass(owner) { fpModeloStr = "Marte"; }
  void SolicitarPeso() override;
};
