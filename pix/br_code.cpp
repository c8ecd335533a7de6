// BR Code building and reading.
#include "pix/br_code.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "platform/code_page.h"

namespace {

// Turns the fields of a charge into one BR Code text and reads such a text back. Values are kept
// as text in list slots numbered by ID, formatted by the setters. Build folds the nested lists
// into IDs 26, 27, 62 and 80, joins the slots in ID order and closes with the CRC. Ler goes the
// other way: it clears, splits the text, splits the nested fields and compares the CRC.
// IgnoreErrors silences only what goes through RaiseError; exceptions thrown directly still reach
// the caller.
std::string Dois(int v) {
  char b[4];
  b[0] = static_cast<char>('0' + v / 10 % 10);
  b[1] = static_cast<char>('0' + v % 10);
  b[2] = 0;
  return b;
}

// False for digits beyond int; text that is no number reads as 0.
bool ParaInt(const std::string &s, int &v) {
  v = 0;
  long long n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return true;
    n = n * 10 + (c - '0');
    // Tested after each digit, so n stays far below the long long limit however long the text is.
    if (n > std::numeric_limits<int>::max()) return false;
  }
  v = static_cast<int>(n);
  return true;
}

// Names, cities and the additional information reach the payload as printable ASCII.
std::string Limpar(const std::string &s, std::size_t n) { return StripAccents(CopyUtf8(TrimPix(s), n)); }

// The byte just past `n` characters (UTF-8) or `n` bytes from `p`, at most the text's end.
std::size_t Avancar(const std::string &t, std::size_t p, std::size_t n, bool caracteres) {
  // From the start of "São", three bytes end after the "ã" (offset 3), while three characters end
  // after the "o" (offset 4).
  if (!caracteres) return std::min(t.size(), p + n);
  for (; n > 0 && p < t.size(); --n) {
    ++p;
    while (p < t.size() && (static_cast<unsigned char>(t[p]) & 0xC0) == 0x80) ++p;  // continuation bytes
  }
  return p;
}

// Needs id and the byte size of v below 100: each is written as exactly two digits, and 100 / 10
// would give a character past '9'. ID 59 with a five-byte value starts "5905".
void AppendTLV(std::string &out, int id, const std::string &v) {
  out += static_cast<char>('0' + id / 10);
  out += static_cast<char>('0' + id % 10);
  out += static_cast<char>('0' + v.size() / 10);
  out += static_cast<char>('0' + v.size() % 10);
  out += v;
}

}  // namespace

void TVUDiTLV::V(const std::string &value) {
  // Cuts at 99 bytes, the most a two-digit length can state.
  if (value != fV) fV = value.substr(0, 99);
}

std::string TVUDiTLV::AsString() const { return Dois(T) + Dois(static_cast<int>(fV.size())) + fV; }

void TVUDiTLV::AsString(const std::string &text) {
  Clear();
  auto digits = [](const std::string &s) { return s.size() == 2 && s[0] >= '0' && s[0] <= '9' && s[1] >= '0' && s[1] <= '9'; };
  // The digit tests come first so that stoi only sees two digits. The stated length must match the
  // rest exactly: "000201" gives T 0 and value "01", while "000301" is refused. Clear has already
  // run by then, so a refused text does not leave the earlier value in place.
  if (text.size() < 4 || !digits(text.substr(0, 2)) || !digits(text.substr(2, 2)) ||
      static_cast<std::size_t>(std::stoi(text.substr(2, 2))) != text.size() - 4)
    throw EVUDiPixException("String TLV inválida");
  T = static_cast<uint8_t>(std::stoi(text.substr(0, 2)));
  fV = text.substr(4);
}

std::string TVUDiEMVList::GetValueID(int id) const {
  if (id >= 100 || id < 0) throw EVUDiPixException("O ID máximo para EMV é 99");
  return fValues[static_cast<std::size_t>(id)];
}

void TVUDiEMVList::SetValueID(int id, const std::string &value) {
  if (id >= 100 || id < 0) throw EVUDiPixException("O ID máximo para EMV é 99");
  // Counted in bytes, and refused rather than cut. An empty value is accepted and means the field
  // is absent, which is how callers remove one.
  if (value.size() >= 100) throw EVUDiPixException("O tamanho máximo para conteúdo EMV é 99");
  fValues[static_cast<std::size_t>(id)] = value;
}

bool TVUDiEMVList::Empty() const {
  for (const auto &v : fValues)
    if (!v.empty()) return false;
  return true;
}

std::string TVUDiEMVList::AsString() const {
  std::string out;
  out.reserve(160);
  for (int id = 0; id < 100; ++id) {
    const std::string &raw = fValues[static_cast<std::size_t>(id)];
    if (raw.empty()) continue;
    // Values with no blank or control byte at either end are written without the trimmed copy. The
    // unsigned cast makes UTF-8 bytes from 0x80 up count as text; as signed char they would
    // compare below a space.
    if (static_cast<unsigned char>(raw.front()) > ' ' && static_cast<unsigned char>(raw.back()) > ' ') {
      AppendTLV(out, id, raw);
    } else {
      std::string v = TrimPix(raw);
      // The length is taken after trimming, and a value of blanks alone leaves no field at all.
      if (!v.empty()) AppendTLV(out, id, v);
    }
  }
  return out;
}

void TVUDiEMVList::ReadTLVs(const std::string &text, bool caracteres) {
  std::string t = TrimPix(text);
  auto num2 = [&](std::size_t p, int &v) {
    if (p + 2 > t.size() || t[p] < '0' || t[p] > '9' || t[p + 1] < '0' || t[p + 1] > '9') return false;
    v = (t[p] - '0') * 10 + (t[p + 1] - '0');
    return true;
  };
  std::size_t pos = 0;
  // Goes on while more than one character remains, so a single stray one at the end is ignored. In
  // "000201" the first pass reads ID 0 and length 2, stores "01" and moves pos to 6, the end. A
  // length running past the text takes what is left, and a repeated ID keeps its last value.
  while (Avancar(t, pos, 1, caracteres) < t.size()) {
    int id, len;
    if (!num2(pos, id)) throw EVUDiPixException("String EMV inválida");
    if (!num2(pos + 2, len) || len == 0) throw EVUDiPixException("String EMV inválida");
    const std::size_t inicio = std::min(t.size(), pos + 4);
    pos = Avancar(t, inicio, static_cast<std::size_t>(len), caracteres);
    // Two digits of length: at most 99 bytes, or 99 characters when counted so.
    fValues[static_cast<std::size_t>(id)] = t.substr(inicio, pos - inicio);
  }
}

void TVUDiEMVList::AsString(const std::string &text) {
  Clear();
  ReadTLVs(text);
}

void TVUDiEMVList::Clear() {
  for (auto &v : fValues) v.clear();
}

// A derived class's AddDefaultValues is out of reach while this constructor runs, so only the base
// defaults are set here.
TVUDiBRCode::TVUDiBRCode() { TVUDiBRCode::Clear(); }

void TVUDiBRCode::Clear() {
  TVUDiEMVList::Clear();
  fMerchantAccountInformation.Clear();
  fMerchantAccountOtherInformation.Clear();
  fAdditionalDataField.Clear();
  fUnreservedTemplates.Clear();
  AddDefaultValues();
}

void TVUDiBRCode::AddDefaultValues() {
  PayloadFormatIndicator(1);
  MerchantCategoryCode(0);
  TransactionCurrency(986);
  CountryCode("BR");
  // "***" returns from TxId before CheckTxId, which matters because this also runs inside the base
  // constructor, where a derived check cannot be called.
  TxId("***");
}

void TVUDiBRCode::Assign(const TVUDiBRCode &other) {
  TVUDiEMVList::Assign(other);
  IgnoreErrors = other.IgnoreErrors;
  // The nested lists are copied as well, because edits made to them reach IDs 26, 27, 62 and 80
  // only at the next Build.
  fMerchantAccountInformation.Assign(other.fMerchantAccountInformation);
  fMerchantAccountOtherInformation.Assign(other.fMerchantAccountOtherInformation);
  fAdditionalDataField.Assign(other.fAdditionalDataField);
  fUnreservedTemplates.Assign(other.fUnreservedTemplates);
}

void TVUDiBRCode::RaiseError(const std::string &message) const {
  // May return, so code after a call must cope with the bad value: setters go on to store it, and
  // Numero gives 0.
  if (!IgnoreErrors) throw EVUDiPixException(message);
}

int TVUDiBRCode::Numero(const std::string &valor, const char *campo) const {
  int v;
  if (ParaInt(valor, v)) return v;
  RaiseError(std::string("Valor fora do limite: ") + campo);
  return 0;
}

int TVUDiBRCode::PayloadFormatIndicator() const { return Numero(GetValueID(0), "PayloadFormatIndicator"); }
void TVUDiBRCode::PayloadFormatIndicator(int v) { SetValueID(0, Dois(v)); }
int TVUDiBRCode::PointOfInformationMethod() const { return Numero(GetValueID(1), "PointOfInformationMethod"); }
void TVUDiBRCode::PointOfInformationMethod(int v) { SetValueID(1, Dois(v)); }
void TVUDiBRCode::MerchantAccountInformationCards(const std::string &v) { SetValueID(14, v.substr(0, 14)); }
int TVUDiBRCode::MerchantCategoryCode() const { return Numero(GetValueID(52), "MerchantCategoryCode"); }

void TVUDiBRCode::MerchantCategoryCode(int v) {
  // Zero is accepted and stored as "0000"; 1 to 99 are refused even when errors are ignored.
  if (v != 0 && (v < 100 || v > 9999)) throw EVUDiPixException("MCC fora da Faixa, 0100-9999");
  char b[8];
  std::snprintf(b, sizeof b, "%04d", v);
  SetValueID(52, b);
}

int TVUDiBRCode::TransactionCurrency() const { return Numero(GetValueID(53), "TransactionCurrency"); }

void TVUDiBRCode::TransactionCurrency(int v) {
  char b[8];
  // The remainder keeps the field to three digits: 986 stays "986" and 8 becomes "008".
  std::snprintf(b, sizeof b, "%03d", v % 1000);
  SetValueID(53, b);
}

Currency TVUDiBRCode::TransactionAmount() const {
  std::string t = GetValueID(54);
  for (char &c : t)
    if (c == ',') c = '.';
  auto v = Currency::ParseDot(t);
  // An absent or unreadable amount comes back as zero, the same as a code that leaves the amount
  // open.
  return v ? *v : Currency();
}

// Zero or a negative amount removes the field instead of writing it.
void TVUDiBRCode::TransactionAmount(Currency v) { SetValueID(54, v > Currency() ? ValorPIXParaTexto(v) : std::string()); }

void TVUDiBRCode::CountryCode(const std::string &v) {
  std::string c = v.substr(0, 2);
  // A one-letter code is padded with a space to keep two bytes; Build trims before testing, so
  // blanks alone count as missing.
  c.resize(2, ' ');
  SetValueID(58, UpperPix(c));
}

void TVUDiBRCode::MerchantName(const std::string &v) { SetValueID(59, Limpar(v, 25)); }
void TVUDiBRCode::MerchantCity(const std::string &v) { SetValueID(60, Limpar(v, 15)); }
void TVUDiBRCode::PostalCode(const std::string &v) { SetValueID(61, SoNumeros(v)); }

void TVUDiBRCode::TxId(const std::string &v) {
  std::string t = TrimPix(v);
  if (t.empty() || t == "***") {
    fAdditionalDataField.SetValueID(5, "***");
    return;
  }
  CheckTxId(t);
  fAdditionalDataField.SetValueID(5, t);
}

void TVUDiBRCode::CRC16(const std::string &v) {
  std::string c = v.substr(0, 4);
  // Pads on the left, so "A1" becomes "00A1".
  if (c.size() < 4) c.insert(0, 4 - c.size(), '0');
  SetValueID(63, c);
}

// Building writes the nested fields and the CRC back into this object, hence the cast.
std::string TVUDiBRCode::AsString() const { return const_cast<TVUDiBRCode *>(this)->Build(); }

std::string TVUDiBRCode::Build() {
  CheckRequired();
  if (PayloadFormatIndicator() == 0) {
    RaiseError("Campo obrigatório, não informado: PayloadFormatIndicator");
    // A code opens with ID 00 or no reader takes it.
    PayloadFormatIndicator(1);
  }
  // Tests the text and not the number, since the default "0000" is a valid value that reads as 0.
  if (GetValueID(52).empty()) RaiseError("Campo obrigatório, não informado: MerchantCategoryCode");
  if (TransactionCurrency() == 0) RaiseError("Campo obrigatório, não informado: TransactionCurrency");
  if (TrimPix(CountryCode()).empty()) RaiseError("Campo obrigatório, não informado: CountryCode");
  if (MerchantName().empty()) RaiseError("Campo obrigatório, não informado: MerchantName");
  if (MerchantCity().empty()) RaiseError("Campo obrigatório, não informado: MerchantCity");

  if (fMerchantAccountInformation.Empty()) {
    SetValueID(26, "");
  } else {
    fMerchantAccountInformation.SetValueID(0, "br.gov.bcb.pix");
    std::string t = fMerchantAccountInformation.AsString();
    if (t.size() > 99 && fMerchantAccountInformation.Has(2)) {
      // The free text gives way so the key still fits.
      std::string info = fMerchantAccountInformation.GetValueID(2);
      // An example: the identifier takes 18 bytes, a 36-byte key 40 and a 45-byte text 49, 107 in
      // all. The excess is 8, so the text keeps 37 bytes and the field comes to 99. When the
      // excess is as long as the text or longer, the text goes entirely; if the rest is still too
      // long, SetValueID throws.
      std::size_t excesso = t.size() - 99;
      fMerchantAccountInformation.SetValueID(2, excesso < info.size() ? info.substr(0, info.size() - excesso) : std::string());
      t = fMerchantAccountInformation.AsString();
    }
    SetValueID(26, t);
  }
  auto template00 = [&](int id, TVUDiEMVList &sub) {
    // Checked before the identifier is set, or an unused template would be written with nothing
    // but its identifier.
    if (sub.Empty()) {
      SetValueID(id, "");
    } else {
      sub.SetValueID(0, "br.com.other");
      SetValueID(id, sub.AsString());
    }
  };
  template00(27, fMerchantAccountOtherInformation);
  SetValueID(62, fAdditionalDataField.Empty() ? std::string() : fAdditionalDataField.AsString());
  template00(80, fUnreservedTemplates);

  // Slot order would put ID 63 ahead of ID 80, yet the CRC must come last and cover all before it.
  // The slot is emptied, so a CRC from an earlier build stays out, and the field is appended by
  // hand. "6304" goes in before the calculation because the CRC covers its own ID and length.
  SetValueID(63, "");
  std::string payload = TVUDiEMVList::AsString();
  payload += "6304";
  std::string crc = CRC16CCITTHex(payload);
  SetValueID(63, crc);
  payload += crc;
  return payload;
}

void TVUDiBRCode::AsString(const std::string &text) {
  bool ascii = true;
  for (unsigned char c : text) ascii = ascii && c < 0x80;
  if (ascii) {
    // With ASCII alone a byte is a character, so one reading is enough. Its CRC result is not
    // used: only a malformed structure throws.
    Ler(text, false);
    return;
  }
  // Most producers count the lengths in bytes, some in characters; with letters beyond ASCII the two readings differ,
  // and the code is the one that ends on its CRC.
  for (bool caracteres : {false, true}) {
    try {
      // Both a false result and an exception lead to the next way of counting; Ler clears first,
      // so nothing from the failed attempt remains.
      if (Ler(text, caracteres)) return;
    } catch (const EVUDiPixException &) {
    }
  }
  // A reader that ignores errors takes a code whose CRC is spoilt as it always did, counting bytes; without a CRC
  // to tell the counts apart, any other reader refuses it rather than misread it.
  if (IgnoreErrors) {
    try {
      Ler(text, false);
      return;
    } catch (const EVUDiPixException &) {
    }
  }
  // Drops whatever the last attempt stored, leaving the defaults for a caller that catches the
  // exception.
  Clear();
  throw EVUDiPixException("String EMV inválida");
}

bool TVUDiBRCode::Ler(const std::string &text, bool caracteres) {
  // Brings the defaults back, so a top-level field missing from the text keeps its default. The
  // nested lists are emptied again in sub, so a text without ID 62 leaves no "***" behind.
  Clear();
  ReadTLVs(text, caracteres);
  auto sub = [&](int id, TVUDiEMVList &l) {
    std::string v = GetValueID(id);
    l.TVUDiEMVList::Clear();
    if (!v.empty()) l.ReadTLVs(v, caracteres);
  };
  sub(26, fMerchantAccountInformation);
  sub(27, fMerchantAccountOtherInformation);
  sub(62, fAdditionalDataField);
  sub(80, fUnreservedTemplates);
  // The CRC covers everything before its value, "6304" included: over the text's bytes, or over the code page's.
  // Hexadecimal digits in either case.
  const std::string t = TrimPix(text), crc = UpperPix(CRC16());
  // The last eight characters must be the CRC field itself. This also fails when ID 63 is absent,
  // since crc is then empty, or when another field follows it.
  if (t.size() < 8 || UpperPix(t.substr(t.size() - 8)) != "6304" + crc) return false;
  const std::string coberto = t.substr(0, t.size() - 4);
  return CRC16CCITTHexDosBytes(coberto) == crc || CRC16CCITTHex(coberto) == crc;
}

void TVUDiPIXQRCodeEstatico::PixKey(const std::string &v) {
  // With errors ignored, the unrecognised key is stored all the same.
  if (IdentificarTipoChave(v) == TVUDiPIXTipoChave::tchNenhuma) RaiseError("Chave Inválida: " + v);
  fMerchantAccountInformation.SetValueID(1, TrimPix(v));
}

// Trimmed once more because the cut to 99 may end on a space.
void TVUDiPIXQRCodeEstatico::AdditionalInfo(const std::string &v) { fMerchantAccountInformation.SetValueID(2, TrimPix(Limpar(v, 99))); }

int TVUDiPIXQRCodeEstatico::pss() const { return Numero(fMerchantAccountInformation.GetValueID(3), "pss"); }

void TVUDiPIXQRCodeEstatico::pss(int v) {
  if (v <= 0) {
    fMerchantAccountInformation.SetValueID(3, "");
    return;
  }
  std::string m = ConferirISPB(v);
  if (!m.empty()) RaiseError(m);
  char b[16];
  // Leading zeros are restored: 12345 is stored as "00012345".
  std::snprintf(b, sizeof b, "%08d", v);
  fMerchantAccountInformation.SetValueID(3, b);
}

// Runs only from the TxId setter; a code being read fills the slots directly and skips it.
void TVUDiPIXQRCodeEstatico::CheckTxId(const std::string &t) const {
  std::string m = ConferirTxId(t, 25, 0);
  if (!m.empty()) RaiseError(m);
}

void TVUDiPIXQRCodeEstatico::CheckRequired() const {
  if (PixKey().empty()) RaiseError("Campo obrigatório, não informado: PixKey");
}

void TVUDiPIXQRCodeDinamico::AddDefaultValues() {
  // The base defaults go in first, then the value that ID 01 has in a dynamic code.
  TVUDiBRCode::AddDefaultValues();
  PointOfInformationMethod(12);
}

void TVUDiPIXQRCodeDinamico::URL(const std::string &v) {
  std::string t = TrimPix(v);
  // The field holds the address without its scheme. The match is case-sensitive and only at the
  // start, so any other prefix is kept.
  if (t.rfind("https://", 0) == 0) t = t.substr(8);
  fMerchantAccountInformation.SetValueID(25, t);
}

void TVUDiPIXQRCodeDinamico::CheckTxId(const std::string &t) const {
  std::string m = ConferirTxId(t, 35, 26);
  if (!m.empty()) RaiseError(m);
}

void TVUDiPIXQRCodeDinamico::CheckRequired() const {
  // Build calls this before anything else, so a missing URL is reported ahead of the common
  // fields.
  if (URL().empty()) RaiseError("Campo obrigatório, não informado: URL");
}
