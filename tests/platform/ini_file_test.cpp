// INI files and texts: profile-file reading rules, typed values, layout kept on write, encodings.
#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include "platform/exception.h"
#include "support/test_paths.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

const char *const Sample =
    "; configuração do caixa\r\n"
    "[Geral]\r\n"
    "  Porta = COM1  \r\n"
    "Nome=\"Loja\"\r\n"
    "Vazio=\r\n"
    "Igual=a=b\r\n"
    "; comentário=não é chave\r\n"
    "sem sinal de igual\r\n"
    "porta=COM9\r\n"
    "\r\n"
    "[ Balanca ]\r\n"
    "Modelo=Toledo\r\n"
    "[GERAL]\r\n"
    "Extra=nunca lida\r\n";

TEST(IniFile, ReadsLikeTheProfileInterface) {
  const IniFile ini = IniFile::FromText(Sample);
  struct Case {
    const char *name;
    const char *section;
    const char *key;
    const char *expected;
  } cases[] = {
      {"blanks around key and value trimmed", "Geral", "Porta", "COM1"},
      {"section and key without regard to case", "GERAL", "PORTA", "COM1"},
      {"first occurrence of a key wins", "geral", "porta", "COM1"},
      {"quotes are kept", "Geral", "Nome", "\"Loja\""},
      {"existing empty value is empty, not the default", "Geral", "Vazio", ""},
      {"value runs past a second equals sign", "Geral", "Igual", "a=b"},
      {"comment is no key", "Geral", "; comentário", "padrão"},
      {"section name trimmed", "Balanca", "Modelo", "Toledo"},
      {"repeated section is never read", "Geral", "Extra", "padrão"},
      {"missing section gives the default", "Outra", "Modelo", "padrão"},
  };
  for (const auto &c : cases) EXPECT_EQ(ini.ReadString(c.section, c.key, "padrão"), c.expected) << c.name;

  EXPECT_TRUE(ini.SectionExists("balanca"));
  EXPECT_FALSE(ini.SectionExists("Outra"));
  EXPECT_TRUE(ini.ValueExists("Geral", "vazio"));
  EXPECT_FALSE(ini.ValueExists("Geral", "Extra"));
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Geral", "Balanca"}));
  EXPECT_EQ(ini.ReadSection("geral"), (std::vector<std::string>{"Porta", "Nome", "Vazio", "Igual"}));
  EXPECT_EQ(ini.ReadSectionValues("Balanca"), (std::vector<std::string>{"Modelo=Toledo"}));
  EXPECT_TRUE(ini.ReadSection("Outra").empty());
}

TEST(IniFile, TypedValues) {
  const IniFile ini = IniFile::FromText(
      "[T]\nInt=42\nNeg=-7\nHex=$1F\nHex0x=0x10\nAllBits=$FFFFFFFF\nBig=99999999999\nText=abc\nBlank=\n"
      "True=1\nTwo=2\nZero=0\nComma=1,5\nPoint=2.25\nGrouped=1.234,5\nUs=1,234.5\nExp=1e3\nBad=1,2x\n");
  struct IntCase {
    const char *name;
    const char *key;
    int expected;
  } ints[] = {
      {"decimal", "Int", 42},        {"negative", "Neg", -7},
      {"dollar hex", "Hex", 31},     {"0x hex", "Hex0x", 16},
      {"hex spells 32 bits", "AllBits", -1},
      {"out of range falls back", "Big", -99},
      {"text falls back", "Text", -99},
      {"empty falls back", "Blank", -99},
      {"absent falls back", "Nada", -99},
  };
  for (const auto &c : ints) EXPECT_EQ(ini.ReadInteger("T", c.key, -99), c.expected) << c.name;

  struct BoolCase {
    const char *name;
    const char *key;
    bool def;
    bool expected;
  } bools[] = {
      {"one is true", "True", false, true},   {"any non-zero is true", "Two", false, true},
      {"zero is false", "Zero", true, false}, {"text keeps the default", "Text", true, true},
      {"absent keeps the default", "Nada", true, true},
  };
  for (const auto &c : bools) EXPECT_EQ(ini.ReadBool("T", c.key, c.def), c.expected) << c.name;

  struct FloatCase {
    const char *name;
    const char *key;
    double expected;
  } floats[] = {
      {"decimal comma", "Comma", 1.5},          {"decimal point", "Point", 2.25},
      {"pt-BR thousands", "Grouped", 1234.5},   {"en thousands", "Us", 1234.5},
      {"exponent", "Exp", 1000},                {"integer", "Int", 42},
      {"garbage falls back", "Bad", -1},        {"absent falls back", "Nada", -1},
  };
  for (const auto &c : floats) EXPECT_DOUBLE_EQ(ini.ReadFloat("T", c.key, -1), c.expected) << c.name;
}

TEST(IniFile, WritesKeepTheLayout) {
  IniFile ini = IniFile::FromText(Sample);
  ini.WriteString("geral", "PORTA", "COM2");   // existing key keeps its spelling and place
  ini.WriteString("Geral", "Novo", "x");       // new key after the section's last line
  ini.WriteInteger("Nova", "Numero", -3);      // new section at the end
  ini.WriteBool("Nova", "Sim", true);
  ini.WriteBool("Nova", "Nao", false);
  ini.WriteFloat("Nova", "Valor", 1.5);
  ini.WriteString("Nova", "Quebra", "linha1\r\nlinha2");
  EXPECT_EQ(ini.Text(),
            "; configuração do caixa\r\n"
            "[Geral]\r\n"
            "Porta=COM2\r\n"
            "Nome=\"Loja\"\r\n"
            "Vazio=\r\n"
            "Igual=a=b\r\n"
            "; comentário=não é chave\r\n"
            "sem sinal de igual\r\n"
            "porta=COM9\r\n"
            "Novo=x\r\n"
            "\r\n"
            "[Balanca]\r\n"
            "Modelo=Toledo\r\n"
            "[GERAL]\r\n"
            "Extra=nunca lida\r\n"
            "\r\n"
            "[Nova]\r\n"
            "Numero=-3\r\n"
            "Sim=1\r\n"
            "Nao=0\r\n"
            "Valor=1,5\r\n"
            "Quebra=linha1  linha2\r\n");
  EXPECT_EQ(ini.ReadString("Nova", "Quebra"), "linha1  linha2") << "a value cannot split its line";

  ini.DeleteKey("GERAL", "porta");
  EXPECT_EQ(ini.ReadSection("Geral"), (std::vector<std::string>{"Nome", "Vazio", "Igual", "Novo"}));
  ini.EraseSection("geral");
  EXPECT_FALSE(ini.SectionExists("Geral"));
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Balanca", "Nova"}));
  EXPECT_NE(ini.Text().find("; configuração do caixa\r\n"), std::string::npos) << "comment before sections kept";
}

TEST(IniFile, WriteThroughFileSeesTheDiskAtEveryCall) {
  TempDir dir;
  const auto path = dir / "ProgramaNFCE.ini";
  IniFile first(path);
  EXPECT_EQ(first.ReadString("Geral", "ModeloDF", "0"), "0") << "missing file reads as empty";
  first.WriteInteger("Geral", "ModeloDF", 1);
  EXPECT_EQ(ReadFile(path), "[Geral]\r\nModeloDF=1\r\n") << "written at once";

  IniFile second(path);
  second.WriteString("Certificado", "NumSerie", "ABC");
  EXPECT_EQ(first.ReadString("Certificado", "NumSerie"), "ABC") << "a write by another object is seen";
  first.WriteBool("Geral", "AtualizarXML", true);
  EXPECT_EQ(second.ReadString("Certificado", "NumSerie"), "ABC") << "the other object's key survives";
  EXPECT_TRUE(second.ReadBool("Geral", "AtualizarXML"));
  EXPECT_FALSE(std::filesystem::exists(dir / "ProgramaNFCE.ini.tmp"));

  IniFile missing(dir / "Falta.ini");
  missing.EraseSection("Geral");
  missing.DeleteKey("Geral", "X");
  EXPECT_FALSE(std::filesystem::exists(dir / "Falta.ini")) << "nothing to erase creates no file";
}

TEST(IniFile, InMemoryFileSavesOnlyOnUpdate) {
  TempDir dir;
  const auto path = dir / "pix.ini";
  WriteFile(path, "[PIX]\nTimeOut=30\n");
  IniFile ini(path, /*writeThrough=*/false);
  ini.WriteInteger("PIX", "TimeOut", 60);
  EXPECT_EQ(ReadFile(path), "[PIX]\nTimeOut=30\n");
  ini.UpdateFile();
  EXPECT_EQ(ReadFile(path), "[PIX]\r\nTimeOut=60\r\n");
  EXPECT_THROW(IniFile::FromText("[A]").UpdateFile(), Exception) << "a text has no file";
}

TEST(IniFile, FailedWriteRaisesAndKeepsTheFile) {
  TempDir dir;
  const auto path = dir / "x.ini";
  WriteFile(path, "[A]\r\nB=1\r\n");
  std::filesystem::create_directory(dir / "x.ini.tmp");  // the save cannot create its file
  IniFile ini(path);
  try {
    ini.WriteString("A", "B", "2");
    ADD_FAILURE() << "no exception";
  } catch (const Exception &e) {
    EXPECT_NE(e.Message().find("Não foi possível gravar o arquivo"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(ReadFile(path), "[A]\r\nB=1\r\n");
  std::filesystem::remove(dir / "x.ini.tmp");
  ini.WriteString("A", "B", "2");
  EXPECT_EQ(ini.ReadString("A", "B"), "2");
}

TEST(IniFile, ReadsCp1252AndUtf8Files) {
  TempDir dir;
  WriteFile(dir / "ansi.ini", "[Emitente]\r\nRazao=Padaria S\xC3\xA3o Jo\xC3\xA3o\r\n");
  EXPECT_EQ(IniFile(dir / "ansi.ini").ReadString("Emitente", "Razao"), "Padaria São João") << "UTF-8";
  WriteFile(dir / "cp.ini", "[Emitente]\r\nRazao=A\xE7o \x80 Cia\r\n");
  EXPECT_EQ(IniFile(dir / "cp.ini").ReadString("Emitente", "Razao"), "Aço € Cia") << "CP1252";
  WriteFile(dir / "bom.ini", "\xEF\xBB\xBF[S]\r\nK=v\r\n");
  EXPECT_EQ(IniFile(dir / "bom.ini").ReadString("S", "K"), "v") << "byte-order mark";
}

}  // namespace
