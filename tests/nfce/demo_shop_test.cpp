// The demo shop's first start sets up the fiscal road: its cash sale becomes a signed homologation NFC-e.
#include <QLabel>
#include <filesystem>
#include <fstream>

#include "data/demo_shop.h"
#include "data/dm1.h"
#include "dfe/dfe_util.h"
#include "dfe/ssl.h"
#include "nfce/form_nfce.h"
#include "nfce/importa_nfce.h"
#include "nfe/sefaz/nfe_component.h"
#include "nfe/sefaz/notas_fiscais.h"
#include "payment/frm_troco.h"
#include "payment/handover.h"
#include "payment/payment_fixture.h"
#include "platform/certificate_store.h"
#include "platform/ini_file.h"
#include "platform/program_files.h"
#include "platform/protected_secrets.h"
#include "support/loopback_printer.h"
#include "support/sefaz_server.h"
#include "support/test_paths.h"

#include <openssl/x509.h>

namespace {

std::string Ler(const std::filesystem::path &caminho) {
  std::ifstream f(caminho, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

std::string Entre(const std::string &texto, const std::string &inicio, const std::string &fim) {
  const auto a = texto.find(inicio);
  if (a == std::string::npos) return {};
  const auto b = texto.find(fim, a + inicio.size());
  return b == std::string::npos ? std::string() : texto.substr(a + inicio.size(), b - a - inicio.size());
}


// The demo database as created, with its own cash code and CFOP table, and the first start's program folder.
class DemoShopNFCeTest : public PaymentTest {
 protected:
  DemoShopNFCeTest() {
    Executar("update TabFormas set Desconsiderar = '01' where FormaPGTO = 'DINHEIRO'");
    Executar("delete from CadCFOP where CFOP = 'Venda'");  // the payment tests' own row
    WriteValueFile("Print1.txt", impressora.Porta());
    // The schemas the build puts beside the program.
    std::filesystem::create_directory_symlink(testsupport::SchemasDir(), ProgramDir() / "Schemas");
    // No authority within reach: every service of the state on a closed loopback port.
    {
      SefazServer fechado(testsupport::SchemasDir());
      std::ofstream f(ProgramDir() / "VUDiNFeServicos.ini", std::ios::binary | std::ios::trunc);
      for (const std::string &l : fechado.Tabela()) f << l << "\r\n";
    }
  }
  ~DemoShopNFCeTest() override {
    SetNFCe(nullptr);
    entrega.reset();
    lista.reset();
  }
  void AbrirLista() {
    lista = std::make_unique<TFrmImportaNFCE>(DM(), Menu());
    lista->NovaFormNFCE();
    entrega = EntregaNFCeDaLista(*lista);
    SetNFCe(entrega.get());
  }

  TImpressoraLoopback impressora;
  std::unique_ptr<TFrmImportaNFCE> lista;
  std::unique_ptr<NFCeHandOver> entrega;
};

TEST_F(DemoShopNFCeTest, ACashSaleEndsInContingencySignedWithTheDemoCertificateAndPrintedOnTheReceiptPrinter) {
  ASSERT_TRUE(PrepararPastaDemonstracao());
  AbrirLista();
  NovaVenda("28,90");
  // As the sale screen opens every sale.
  Executar("update Venda set CFOP1 = 'Venda de Mercadorias - DE' where Codigo = :PAR1", {venda});
  TDM1::Reopen(DM().Venda, "Select * from Venda where Codigo =:PAR1", {venda});
  Pagar("DINHEIRO", "30,00");
  TFrmTroco w(Menu());
  w.show();
  dialogs.QueueAnswer(DialogResult::No);  // "Deseja CPF/CNPJ na nota?"
  Ok(2);                                   // the failed send, the receipt question
  w.ConfirmaNovoClick();

  const QStringList mensagens = Mensagens();
  for (const QString &m : mensagens) {
    EXPECT_FALSE(m.contains("não é um valor inteiro válido")) << m.toStdString();
    EXPECT_FALSE(m.contains("Verifique")) << m.toStdString();
  }
  ASSERT_EQ(Um(QString("select Status from Venda where Codigo = %1").arg(venda)), "NFCE OFFLINE")
      << mensagens.join("\n").toStdString();
  const std::string xml =
      Ler(Um(QString("select LocalXML2 from Venda where Codigo = %1").arg(venda)).toStdString());
  EXPECT_NE(xml.find("<tpAmb>2</tpAmb>"), std::string::npos);
  EXPECT_NE(xml.find("<tpEmis>9</tpEmis>"), std::string::npos);
  EXPECT_NE(xml.find("<CNPJ>" + std::string(TEmitenteDemonstracao::CNPJ) + "</CNPJ>"), std::string::npos);
  EXPECT_NE(xml.find("<cMun>3550308</cMun>"), std::string::npos);

  std::string erro;
  EXPECT_TRUE(SefazServer::ValidarContraSchema(testsupport::SchemasDir() / "nfe_v4.00.xsd", xml, erro)) << erro;
  // The issuer passes the local checks of the authority's rules, its city is the shipped table's.
  ZIZUzIVe &componente = lista->FormNFCE().VUDiNFe1();
  componente.NotasFiscais().Clear();
  ASSERT_TRUE(componente.NotasFiscais().LoadFromString(xml));
  EXPECT_TRUE(componente.NotasFiscais().ValidarRegrasdeNegocios(erro)) << erro;
  EXPECT_TRUE(ConferirInscricaoEstadual(TEmitenteDemonstracao::IE, TEmitenteDemonstracao::UF));
  EXPECT_NE(Ler(testsupport::ReferenceDataDir() / "municipios.csv")
                .find(std::string("\n") + TEmitenteDemonstracao::CodCidade + ";" + TEmitenteDemonstracao::UF + ";" +
                      TEmitenteDemonstracao::Cidade + "\n"),
            std::string::npos);

  // The signature verifies and its certificate is the demonstration certificate beside the program.
  const std::string nfe = "<NFe " + Entre(xml, "<NFe ", "</NFe>") + "</NFe>";
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
  ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
  std::string msg;
  EXPECT_TRUE(ssl.VerificarAssinatura(nfe, msg, "infNFe")) << msg;
  const IniFile ini(ChangeProgramExt("NFCE.ini"));
  TContextoCertificado ctx;
  ASSERT_EQ(AbrirPFX(Ler(ProgramFile(CertificadoDemonstracao)), UnprotectSecret(ini.ReadString("Certificado", "Senha")),
                     ctx),
            0);
  unsigned char *der = nullptr;
  const int n = i2d_X509(ctx.Cert, &der);
  const QByteArray base64 = QByteArray(reinterpret_cast<const char *>(der), n).toBase64();
  OPENSSL_free(der);
  EXPECT_EQ(Entre(xml, "<X509Certificate>", "</X509Certificate>"), base64.toStdString());

  // The DANFCe in contingency on the receipt printer of Print1.txt, its QR the document's.
  const std::string impresso = impressora.Recebido();
  EXPECT_NE(impresso.find("EMITIDA EM CONTING"), std::string::npos) << impresso;
  std::string qr = Entre(xml, "<qrCode>", "</qrCode>");
  if (qr.rfind("<![CDATA[", 0) == 0) qr = qr.substr(9, qr.size() - 12);
  ASSERT_FALSE(qr.empty()) << xml;
  EXPECT_NE(impresso.find(qr), std::string::npos) << qr;
}

}  // namespace
