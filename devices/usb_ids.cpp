// The known-USB-device database: the built-in INI text, the override file and the lookup by identifiers.
#include "devices/usb_ids.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/exception.h"
#include "platform/program_files.h"

namespace {

// Parses INI text into a two-level map and answers lookups by vendor and product identifier. The
// text comes from the override file when it exists, else from the built-in copy, and both go
// through the same parser. Section and key names are lower-cased on storing and on lookup, so the
// case of an identifier does not matter. The first lookup loads the database by itself; changing
// the file name reloads it at once.
std::string Lower(std::string s) {
  for (auto &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string &s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

int ToIntOrZero(const std::string &s) {
  try {
    size_t fim = 0;
    int n = std::stoi(Trim(s), &fim);
    // stoi stops at the first character it cannot use, so the consumed length is compared with the
    // whole: "12a" consumes 2 of 3 characters and gives 0.
    return fim == Trim(s).size() ? n : 0;
  } catch (...) {
    return 0;
  }
}

}  // namespace

const std::string &VUDiUSBIDBuiltIn() {
  static const std::string texto = R"(; Known USB devices of the till.
; [Vendors]: vendor identifier (four hexadecimal digits, lower case) = vendor name.
; [vvvv]: one section per vendor with known products: product identifier = description;kind;protocol
;   description: the model, or "maker, model" when the model is sold under another name than the vendor's
;     (a comma means: do not put the vendor's name in front)
;   kind: 0 unknown, 1 POS printer, 2 label printer, 3 fiscal module
;   protocol, kind 1: 0 ppTexto, 1 ppEscPosEpson, 2 ppEscBematech, 3 ppEscDaruma, 4 ppEscVox, 5 ppEscDiebold,
;     6 ppEscEpsonP2, 7 ppCustomPos, 8 ppEscPosStar, 9 ppEscZJiang, 10 ppEscGPrinter, 11 ppEscDatecs, 12 ppEscSunmi
;   protocol, kind 2: label-printer language 0 to 4; kind 3: fiscal-module interface 0 to 3
;   a missing kind or protocol reads as 0
[Vendors]
0483=STMicroelectronics
04b8=Epson
0525=PLX Technology
067b=Prolific
0a5f=Zebra
0b1b=Bematech
0dd4=Custom
0fe6=Sospita
154f=Shandong New
1753=Gertec
1cbe=Texas Instruments
1c8a=Shin Heung
20d1=Dascom
23b8=Daruma
2d84=Zhuhai J-Speed
3036=Control iD
324f=Sunmi

[0483]
5742=Tec Toy,Q4;1;10
5743=Tanca,TP-550;1;10

[04b8]
0202=USB Controller;0;1
0e03=TM-T20;1;1
0e27=TM-T20X;1;1

[0525]
a4a7=Tanca, TS-1000;3;2

[067b]
2303=USB-to-Serial Comm Port;0

[0a5f]
00d3=GC420t;2;0

[0b1b]
0003=MP-4200 TH;1;0
0006=MP-5100 TH;1;2
0007=MP-2800 TH;1;1

[0dd4]
018e=Q3X;1;7
818e=Q3X;1;7

[0fe6]
811e=Tanca, TP-650;1;10

[154f]
1000=Elgin, L42;2;0
1300=Sunmi, NT210;1;0

[1cbe]
0002=Dimep, D-Print 250;1;1

[1c8a]
3001=Sweda, SI-300S;1;1
3002=Sweda, SI-300S;1;1

[1753]
0b00=G250

[20d1]
0700=Elgin, L42 PRO;2;0
7007=Elgin, I7;1;1
7008=Elgin, I9;1;1

[2d84]
7589=Elgin, L42DT;2;0
71a9=Tanca, TLP-300;2;0

[23b8]
0005=DR800;1;3

[3036]
0001=Print iD;1;1

[324f]
00d2=NT312;1;12
)";
  return texto;
}

void ValidarIdentificadorUSB(const std::string &nomeCampo, const std::string &valor) {
  // An empty value never enters the loop and passes. The cast is needed because isxdigit is
  // undefined for negative char values.
  for (char c : valor)
    if (!std::isxdigit(static_cast<unsigned char>(c))) throw Exception(nomeCampo + " inválido [" + valor + "]");
}

TVUDiUSBIDDataBase::TVUDiUSBIDDataBase(const std::string &fileName, const std::string &resourceName)
    : FFileName(fileName.empty() ? ProgramFile("VUDiUSBID.ini").string() : fileName),
      FResourceName(resourceName.empty() ? "VUDiUSBID" : resourceName) {}

void TVUDiUSBIDDataBase::SetFileName(const std::string &value) {
  if (value == FFileName) return;
  // Checked before the assignment, so a missing file leaves the current name and data untouched.
  // An empty name is accepted and makes Load use the built-in text.
  if (!value.empty() && !std::filesystem::exists(value)) throw Exception("Arquivo: " + value + " não encontrado");
  FFileName = value;
  Load();
}

void TVUDiUSBIDDataBase::Load() {
  // The source replaces the previous content instead of merging: an override file has to hold
  // every device it wants known.
  FIni.clear();
  std::string texto;
  if (!FFileName.empty() && std::filesystem::exists(FFileName)) {
    std::ifstream in(FFileName, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    texto = out.str();
  } else {
    texto = VUDiUSBIDBuiltIn();
  }
  std::istringstream linhas(texto);
  std::string linha, secao;
  while (std::getline(linhas, linha)) {
    linha = Trim(linha);
    // A semicolon starts a comment at the head of a line alone; inside a value it separates
    // description, kind and protocol.
    if (linha.empty() || linha[0] == ';') continue;
    if (linha.front() == '[' && linha.back() == ']') {
      secao = Lower(Trim(linha.substr(1, linha.size() - 2)));
      continue;
    }
    size_t igual = linha.find('=');
    if (igual == std::string::npos) continue;
    std::string chave = Lower(Trim(linha.substr(0, igual)));
    // Keys that come before the first section header land under the empty section name.
    auto &valores = FIni[secao];
    // The first of duplicate keys wins; later ones are ignored.
    if (!valores.count(chave)) valores[chave] = Trim(linha.substr(igual + 1));
  }
  FLoaded = true;
}

// Uses find rather than the index operator, so a lookup of an unknown device adds no empty
// entries. A missing section and a missing key both give empty text.
std::string TVUDiUSBIDDataBase::Value(const std::string &section, const std::string &key) const {
  auto s = FIni.find(Lower(section));
  if (s == FIni.end()) return {};
  auto k = s->second.find(Lower(key));
  return k == s->second.end() ? std::string() : k->second;
}

bool TVUDiUSBIDDataBase::FindDeviceByID(const std::string &vendorID, const std::string &productID,
                                        TVUDiUSBHardwareType &kind, int &protocol, std::string &model,
                                        std::string &vendorName) {
  // The outputs are reset before validation, so they hold defined values even when an invalid
  // identifier raises.
  kind = TVUDiUSBHardwareType::htUnknown;
  protocol = 0;
  model.clear();
  vendorName.clear();
  ValidarIdentificadorUSB("VendorID", vendorID);
  ValidarIdentificadorUSB("ProductID", productID);
  if (!FLoaded) Load();
  vendorName = Value("Vendors", vendorID);
  // For 0b1b and 0007 the entry is "MP-2800 TH;1;1": model "MP-2800 TH", kind htPOSPrinter,
  // protocol 1.
  std::string entrada = Value(vendorID, productID);
  std::vector<std::string> partes;
  std::stringstream ss(entrada);
  std::string parte;
  while (std::getline(ss, parte, ';')) partes.push_back(parte);
  if (!partes.empty()) model = partes[0];
  if (partes.size() > 1) {
    int k = ToIntOrZero(partes[1]);
    // Numbers outside 0 to 3 have no enumerator and become htUnknown. The order of the enumeration
    // must match the kind numbers of the database.
    kind = k >= 0 && k <= 3 ? static_cast<TVUDiUSBHardwareType>(k) : TVUDiUSBHardwareType::htUnknown;
  }
  // An entry may stop early: "G250" leaves kind unknown and protocol 0.
  if (partes.size() > 2) protocol = ToIntOrZero(partes[2]);
  // A known vendor is enough for true, so the model can still be empty.
  return !vendorName.empty() || !model.empty();
}
