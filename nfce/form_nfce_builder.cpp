// TFormNFCE: the builder of the current sale's NFC-e, with its items, taxes, totals and payments.
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTime>
#include <cmath>
#include <optional>
#include <fstream>
#include <sstream>

#include "app/frm_menu.h"
#include "app/sale_state.h"
#include "data/dm1.h"
#include "data/nfce_documents.h"
#include "data/nfce_payment.h"
#include "dfe/dfe_value.h"
#include "form_nfce.h"
#include "importa_nfce.h"
#include "nfce_regras.h"
#include "nfe/model/nfe_document.h"
#include "nfe/sefaz/nfe_component.h"
#include "nfe/sefaz/nfe_configuracoes.h"
#include "nfe/sefaz/notas_fiscais.h"
#include "nfe/sefaz/web_services.h"
#include "platform/db/sql_dialect.h"
#include "platform/exception.h"
#include "platform/gui/dialog_service.h"
#include "platform/program_files.h"

namespace {
std::string S(const QString &s) { return s.toStdString(); }
QString Q(const std::string &s) { return QString::fromStdString(s); }

DfeDateTime Agora() {
  const QDateTime n = QDateTime::currentDateTime();
  return DfeDateTime::Encode(n.date().year(), n.date().month(), n.date().day(), n.time().hour(), n.time().minute(),
                             n.time().second());
}
DfeDateTime Data(const QDate &d) { return DfeDateTime::Encode(d.year(), d.month(), d.day()); }

// Decimal text that must be an integer: the build ends with the conversion error, naming the
// setting it came from so the shop knows what to fill in.
int Inteiro(const QString &texto, const char *origem) {
  bool ok = false;
  const int v = texto.trimmed().toInt(&ok);
  if (!ok) throw Exception("'" + texto.toStdString() + "' não é um valor inteiro válido (" + origem + ")");
  return v;
}

Currency Dinheiro(double v) { return Currency::FromDouble(v, RoundingMode::RoundHalfEven); }

// The fixed-point form of a money column.
double Valor(TField f) { return f.IsNull() ? 0.0 : f.AsFloat(); }

void Parar(const QString &mensagem) {
  ShowError(mensagem);
  throw std::logic_error("parado");  // caught by the builder: the message was already shown
}
}  // namespace

bool TFormNFCE::btnGerarNFEClick() {
  TDM1 &dm = dm_;
  try {
    // 1. Item CFOP from the product unless the shop keeps the flag file.
    dm.TabParametros.First();
    if (!FlagExists("Vd.txt") && dm.TabParametros.FieldByName("CFOPVenda").AsString() == "Venda")
      dm.GravarParametro("CFOPVenda", "Produto");
    // 2. Send mode.
    const QString sinc = CBSincrono->currentText().trimmed();
    if (sinc != "1" && sinc != "0") {
      ShowError("Você deve informar se o envio é Síncrono ou não.");
      return false;
    }
    // 3. Sale, receivables, payment form.
    const int codigo = dm.Venda.FieldByName("Codigo").AsInteger();
    // A sale that cannot be reopened gets no document: the build would run on whatever row is left.
    try {
      TDM1::Reopen(dm.Venda, "Select * from Venda where Codigo =:PAR1", {codigo});
    } catch (const std::exception &) {
      ShowMessage("Erro na seleção da venda");
      return false;
    }
    if (dm.Venda.IsEmpty()) {
      ShowMessage("Erro na seleção da venda");
      return false;
    }
    TDM1::Reopen(dm.Receber, "Select * from ContasReceber where NumDocumento like :PAR1" + LikeEscapeClause(),
                 {EscapeLike(QString::number(codigo))});
    dm.AbrirFormas();
    dm.TabFormas.Locate("FormaPGTO", dm.Venda.FieldByName("FormaPGTO").AsString());
    // 4. Confirmation.
    if (dm.Venda.FieldByName("Status2").AsString() != "Venda Externa" &&
        Ask("Você confirma a geração da NFCE para esse faturamento?", DialogFlags::OkCancel,
            DialogFlags::IconQuestion) != DialogResult::Ok) {
      ShowMessage("Gere e envie a NFC-E posteriormente seguindo a legislação");
      return false;
    }
    // 5. Component.
    TConfiguracoesNFe &conf = nfe_->Configuracoes();
    nfe_->NotasFiscais().Clear();
    conf.Geral().SetModeloDF(TpcnModeloDF::moNFCe);
    conf.Geral().SetVersaoDF(static_cast<TpcnVersaoDF>(std::max(0, cbVersaoDF->currentIndex())));
    if (dm.NumNFCE.Active()) dm.NumNFCE.Last();
    TDM1::Reopen(dm.CFOP, "Select * from CadCFOP order by Codigo");
    dm.CFOP.Locate("Codigo", dm.Venda.FieldByName("CFOP").AsString());
    // 6. Number: drawn and recorded for the sale before any document carries it; a sale that holds one (a
    // contingency issue after a failed send, a resend) keeps it.
    std::optional<int> pedido;
    if (dm.Venda.FieldByName("NumNFCE").AsInteger() < 1 && lista_.CheckBox3->isChecked() && !ChAut->isChecked()) {
      const int proposta = lista_.ProximoNumero();
      for (;;) {
        QString numero = QString::number(proposta);
        QString v = numero;
        if (Dialogs().InputQuery("Número", "Número da NFC-E", v)) numero = v;
        const int n = Inteiro(numero, "número da NFC-e");
        if (n == proposta) break;
        if (lista_.NumeroLivre(n)) {
          pedido = n;
          break;
        }
        ShowError("O número " + QString::number(n) + " de NFC-e já pertence a outra venda. Informe outro número.");
      }
    }
    const int nNF = lista_.ReservarNumero(pedido);
    // 7. Emission form of the component.
    const int forma = cbFormaEmissao->currentIndex();
    const bool off = ChOff->isChecked();
    if (forma == 0 && !off)
      conf.Geral().SetFormaEmissao(TpcnTipoEmissao::teNormal);
    else if (forma == 1 || off)
      conf.Geral().SetFormaEmissao(TpcnTipoEmissao::teOffLine);
    else if (forma >= 2 && forma <= 4)
      conf.Geral().SetFormaEmissao(static_cast<TpcnTipoEmissao>(forma));
    // 8. Document.
    nfe_->NotasFiscais().Clear();
    dm.TabFormas.Locate("FormaPGTO", dm.Venda.FieldByName("FormaPGTO").AsString());
    TNFe &nfe = nfe_->NotasFiscais().Add().NFe();
    TIde &ide = nfe.Ide;
    ide.natOp = "VENDA";
    ide.nNF = nNF;
    ide.cNF = nNF + 65;
    ide.modelo = 65;
    ide.indFinal = TpcnConsumidorFinal::cfConsumidorFinal;
    // 9.
    if (auto p = PresencaDoTexto(dm.Venda.FieldByName("VendaPresencial").AsString())) ide.indPres = *p;
    if (auto d = DestinoDoTexto(dm.Venda.FieldByName("DestinoOperacao").AsString())) ide.idDest = *d;
    // 10.
    bool dataPosta = false;
    if (forma <= 4 || off) ide.serie = Inteiro(menu_.SerieNFCe(), "série da NFC-e");
    std::optional<QString> justificativa;  // recorded on the sale with its status, below
    auto justificar = [&](const QString &xJust) {
      ide.xJust = S(xJust);
      ide.dEmi = ide.dhCont = Agora();
      dataPosta = true;
      justificativa = xJust;
    };
    if (forma == 0 && !off) {
      ide.tpEmis = TpcnTipoEmissao::teNormal;
      ide.dEmi = Agora();
      dataPosta = true;
    } else if (forma == 1 || off) {
      justificar("FALTA DE CONEXÃO COM INTERNET");
      ide.tpEmis = TpcnTipoEmissao::teOffLine;
    } else if (forma == 2 || forma == 3) {
      QString j;
      Dialogs().InputQuery("Justificativa", "Digite o motivo para a contingência", j);
      justificar(j);
      ide.tpEmis = forma == 2 ? TpcnTipoEmissao::teSCAN : TpcnTipoEmissao::teDPEC;
    }
    if (!dataPosta) ide.dEmi = Agora();
    // 11. Purpose.
    const QString fin = dm.Venda.FieldByName("FinalidadeNFE").AsString();
    const QString ref = dm.Venda.FieldByName("ChaveNFERef").AsString();
    const QString fisco = dm.Venda.FieldByName("InformFisco").AsString();
    ide.finNFe = TpcnFinalidadeNFe::fnNormal;
    if (fin == "fnComplementar" || fin == "fnAjuste" || fin == "fnDevolucao") {
      ide.finNFe = fin == "fnComplementar" ? TpcnFinalidadeNFe::fnComplementar
                   : fin == "fnAjuste"     ? TpcnFinalidadeNFe::fnAjuste
                                           : TpcnFinalidadeNFe::fnDevolucao;
      const bool sempre = fin == "fnDevolucao";
      if (sempre || !ref.isEmpty()) ide.NFref.New()->refNFe = S(ref);
      if (sempre || !fisco.isEmpty()) nfe.InfAdic.infAdFisco = S(fisco);
    }
    // 12.
    ide.dSaiEnt = Agora();
    ide.hSaiEnt = Agora();
    ide.tpImp = TpcnTipoImpressao::tiNFCe;
    ide.tpNF = !dm.CFOP.IsEmpty() && dm.CFOP.FieldByName("Estoque").AsString() == "Saida" ? TpcnTipoNFe::tnSaida
                                                                                          : TpcnTipoNFe::tnEntrada;
    // 13. Payment indicator and duplicates.
    if (dm.Venda.FieldByName("TagPgto").AsString() == "A VISTA") {
      ide.indPag = TpcnIndicadorPagamento::ipVista;
    } else {
      ide.indPag = TpcnIndicadorPagamento::ipPrazo;
      int n = 1;
      for (dm.Receber.First(); !dm.Receber.Eof(); dm.Receber.Next(), ++n) {
        TDupCollectionItem &d = *nfe.Cobr.Dup.New();
        d.nDup = S(dm.Receber.FieldByName("NumDocumento").AsString() + "/" + QString::number(n));
        const QDateTime venc = dm.Receber.FieldByName("DataVencimento").AsDateTime();
        if (venc.isValid()) d.dVenc = Data(venc.date());
        d.vDup = Dinheiro(Valor(dm.Receber.FieldByName("Valor")));
      }
    }
    // 14.
    ide.cUF = Inteiro(edtEmitCodCidade->text().left(2), "código IBGE do município do emitente");
    ide.tpAmb = rgTipoAmb->currentIndex() == 1 ? TpcnTipoAmbiente::taHomologacao : TpcnTipoAmbiente::taProducao;
    ide.cMunFG = Inteiro(edtEmitCodCidade->text(), "código IBGE do município do emitente");
    if (forma == 0 && !off)
      ide.tpEmis = TpcnTipoEmissao::teNormal;
    else if (forma == 1 || off)
      ide.tpEmis = TpcnTipoEmissao::teOffLine;
    else if (forma >= 2 && forma <= 4)
      ide.tpEmis = static_cast<TpcnTipoEmissao>(forma);
    // 15. Issuer.
    TEmit &emi = nfe.Emit;
    auto exigir = [](QLineEdit *e, const char *msg) {
      if (e->text().trimmed().isEmpty()) Parar(msg);
      return S(e->text());
    };
    emi.CNPJCPF = exigir(edtEmitCNPJ, "Verifique o CNPJ do EMISSOR.");
    emi.IE = exigir(edtEmitIE, "Verifique a Insc. Estadual do EMISSOR.");
    emi.xNome = exigir(edtEmitRazao, "Verifique a Razão Social do EMISSOR.");
    emi.xFant = exigir(edtEmitFantasia, "Verifique o Nome Fantasia do EMISSOR.");
    emi.EnderEmit.fone = S(edtEmitFone->text());
    bool cepOk = false;
    emi.EnderEmit.CEP = edtEmitCEP->text().trimmed().toInt(&cepOk);
    if (!cepOk) Parar("Verifique o CEP do EMISSOR.");
    emi.EnderEmit.xLgr = exigir(edtEmitLogradouro, "Verifique o endereço do EMISSOR.");
    emi.EnderEmit.nro = exigir(edtEmitNumero, "Verifique o número do endereço do EMISSOR.");
    emi.EnderEmit.xCpl = S(edtEmitComp->text());
    emi.EnderEmit.xBairro = exigir(edtEmitBairro, "Verifique o bairro do EMISSOR.");
    emi.EnderEmit.cMun = ide.cMunFG;
    emi.EnderEmit.xMun = exigir(edtEmitCidade, "Verifique a cidade do EMISSOR.");
    emi.EnderEmit.UF = exigir(edtEmitUF, "Verifique a UF do EMISSOR.");
    emi.EnderEmit.cPais = 1058;
    emi.EnderEmit.xPais = "BRASIL";
    if (auto crt = CRTDoNome(dm.Venda.FieldByName("CRN").AsString())) emi.CRT = *crt;
    // 16. Recipient; its errors leave what was set.
    try {
      TDest &dest = nfe.Dest;
      TADOQuery &cli = dm.CadCliFornec;
      const bool temCliente = cli.Active() && !cli.IsEmpty();
      const QString doc = temCliente ? cli.FieldByName("CPF-CNPJ").AsString() : QString();
      const QString fax = dm.Venda.FieldByName("FaxCliente").AsString();
      bool perguntar = false;
      if (!doc.isEmpty()) {
        if (Ask("O cadastro do cliente possui CPF/CNPJ. Deseja inclui-lo na nota?") == DialogResult::Yes) {
          if (CPFouCNPJValido(doc))
            dest.CNPJCPF = S(doc);
          else
            ShowError("CPF/CNPJ incorreto. Verifique antes de enviar");
        }
      } else if (dm.Venda.FieldByName("Status2").AsString() == "Venda Externa" || !fax.isEmpty()) {
        if (!fax.isEmpty()) {
          if (!CPFouCNPJValido(fax)) ShowError("CPF/CNPJ incorreto. Verifique antes de enviar");
          QString v = fax;
          Dialogs().InputQuery("CPF/CNPJ", "Confirme o CPF/CNPJ", v);
          if (CPFouCNPJValido(v))
            dest.CNPJCPF = S(v);
          else
            perguntar = true;
        }
      } else {
        perguntar = true;
      }
      if (perguntar) {
        QString v;
        for (;;) {
          if (Ask("Deseja indicar algum CNPJ/CPF na nota?") == DialogResult::Yes) {
            v.clear();
            Dialogs().InputQuery("CNPJ/CPF", "Indique o CPF ou o CNPJ desejado", v);
          }
          if (v.isEmpty() || CPFouCNPJValido(v)) break;
          ShowError("CPF/CNPJ incorreto. Verifique antes de enviar");
        }
        dest.CNPJCPF = S(v);
      }
      if (temCliente) {
        auto col = [&](const char *n) { return cli.FieldByName(n).AsString(); };
        auto um = [&](const char *a, const char *b) { return col(a).isEmpty() ? col(b) : col(a); };
        bool ok = false;
        const int cep = col("CEP").toInt(&ok);
        if (!col("CEP").isEmpty() && ok) dest.EnderDest.CEP = cep;
        if (!um("EnderecoEntrega", "Endereco").isEmpty()) dest.EnderDest.xLgr = S(um("EnderecoEntrega", "Endereco"));
        dest.EnderDest.nro = S(um("NumEntrega", "Numero"));
        dest.EnderDest.xCpl.clear();
        dest.EnderDest.xBairro = S(um("BairroEntrega", "Bairro"));
        // Each as the record holds it: one left empty is the one the schema then refuses, the others stay.
        dest.EnderDest.cMun = col("CodCidade").toInt();
        dest.EnderDest.xMun = S(col("Cidade"));
        dest.EnderDest.UF = S(col("UF"));
        dest.EnderDest.fone = S(col("Fone1"));
        const QString isento = col("IsentoIE");
        if (isento == "Não" || isento.isEmpty())
          dest.indIEDest = TpcnindIEDest::inNaoContribuinte;
        else if (isento == "Sim")
          dest.indIEDest = TpcnindIEDest::inIsento;
        if (col("RazaoSocial").isEmpty())
          ShowError("Verifique o nome e a razão social do cliente");
        else
          dest.xNome = S(col("RazaoSocial"));
        dest.EnderDest.cPais = 1058;
        dest.EnderDest.xPais = "BRASIL";
      }
    } catch (const std::exception &) {
    }
    // 17.
    TPagamentoDeclarado declarado;
    PreencherItens(nfe, declarado);
    // 18. Responsible technician.
    if (!EdtCSRT->text().isEmpty()) {
      nfe.infRespTec.CNPJ = S(edtRespTecCNPJ->text());
      nfe.infRespTec.xContato = S(edtRespTecContato->text());
      nfe.infRespTec.email = S(edtRespTecEmail->text());
      nfe.infRespTec.fone = S(edtRespTecFone->text());
    }
    // 19.
    const QString msgCfop = dm.Venda.FieldByName("MensagemCFOP").AsString();
    const QString obs = lista_.Memo1->toPlainText();
    nfe.InfAdic.infCpl = S(msgCfop.isEmpty() ? obs : msgCfop + ";" + obs);
    // 20. XML and file.
    NotaFiscal &nota = nfe_->NotasFiscais().Items(0);
    nota.GravarXML(nota.NomeArq(), "");
    std::ifstream f(nota.NomeArq(), std::ios::binary);
    std::stringstream texto;
    if (f) texto << f.rdbuf();
    // 21. Named as the issue read the sale, on its number: another till's sale by now gets nothing. The document goes
    // into the shop database with it: a late answer about it may come to a till that never saw its file.
    auto guardar = [&] {
      // The payment it declares, for a sale whose payment is still to be written: what its F9 writes on any till, and
      // the balances it declares taken by the same claim as the number's, again only where the number's claim
      // recorded another (its total read otherwise than the builder's).
      const int venda = dm.Venda.FieldByName("Codigo").AsInteger();
      const std::optional<TPagamentoDeclarado> &reservado = lista_.DeclaradoNaReserva();
      if ((!reservado || reservado->Texto() != declarado.Texto()) &&
          AguardaPagamento(LerSituacaoDaVenda(dm.Database, venda)))
        if (const QString recusa = ReivindicarPagamentoNaTransacao(dm.Database, venda, lista_.CartaoConsultado(),
                                                                   declarado);
            !recusa.isEmpty()) {
          ShowError(recusa);
          throw EEmissaoRecusada(recusa.toStdString());
        }
      if (!f) return;
      try {
        GuardarDocumentoNFCe(dm.Database, Q(nota.NumID()), nNF, venda, QString::fromUtf8(texto.str()));
      } catch (const std::exception &) {
        // Its file stays this till's: the sale is issued all the same.
      }
    };
    if (justificativa)
      lista_.GravarNaEmissao("Status = 'NFCE FATURADA', JustificativaContingencia =:PAR1", {*justificativa}, nNF,
                             guardar);
    else
      lista_.GravarNaEmissao("Status = 'NFCE FATURADA'", {}, nNF, guardar);
    // 22. The written file (under the name it was written with) and the last status answer.
    if (!f) throw Exception("Arquivo não encontrado: " + nota.NomeArq());
    MemoResp->setPlainText(Q(texto.str()));
    CarregarXMLNavegador(Q(nfe_->WebServices().StatusServico().RetornoWS()));
    return true;
  } catch (const std::logic_error &) {
    return false;
  }
}

void TFormNFCE::PreencherItens(TNFe &nfe, TPagamentoDeclarado &declarado) {
  TDM1 &dm = dm_;
  TADOQuery &venda = dm.Venda;
  const int codigo = venda.FieldByName("Codigo").AsInteger();
  const bool montar = dm.TabParametros.FieldByName("MontarNFE").AsString() == "Sim";
  const bool cfopProduto = dm.TabParametros.FieldByName("CFOPVenda").AsString() == "Produto";
  TADOQuery itens(&dm.Database);
  itens.SetSQL(QString("Select * from %1 where CodigoVenda =:PAR1").arg(montar ? "VendaDadosNFE" : "VendaDados"));
  itens.Parameters(0).SetValue(codigo);
  itens.Open();
  const int quantos = itens.RecordCount();
  const Currency desconto = Dinheiro(Valor(venda.FieldByName("DescontoReal")));
  const Currency seguro = Dinheiro(Valor(venda.FieldByName("ValorSeguro")));
  const Currency outros = Dinheiro(Valor(venda.FieldByName("OutrosValores")));
  const Currency frete = Dinheiro(Valor(venda.FieldByName("ValorFrete")));
  Currency somaProd, somaTrib, somaPIS, somaCOFINS, descDado, segDado, outDado;
  TADOQuery &prod = dm.CadProd;
  // The first row of the minimum-value table only, as it was opened at start-up.
  QString ncmMinimo;
  double valorMinimo = 0;
  {
    TADOQuery m(&dm.Database);
    m.SetSQL("Select * from tabminimo");
    m.Open();
    if (!m.IsEmpty()) {
      ncmMinimo = m.FieldByName("NCM").AsString();
      valorMinimo = Valor(m.FieldByName("ValorMinimo"));
    }
  }
  int n = 1;
  for (itens.First(); !itens.Eof(); itens.Next(), ++n) {
    TDetCollectionItem &det = *nfe.Det.New();
    TProd &p = det.Prod;
    p.nItem = n;
    const QString cod = itens.FieldByName("CodigoProduto").AsString();
    const QString desc = itens.FieldByName("Descricao").AsString();
    // The item's product by its code, else by its description, else the catalogue's first rows: a paid sale is
    // never left without its NFC-e for an item whose product cannot be told.
    TDM1::Reopen(prod, "Select * from Cad_prod where Indice like :PAR1" + LikeEscapeClause(), {EscapeLike(cod)});
    if (prod.IsEmpty()) {
      venda.Edit();
      venda.FieldByName("Status2").SetAsString("");
      venda.Post();
      TDM1::Reopen(prod, "Select * from Cad_prod where Descricao like :PAR1" + LikeEscapeClause(), {EscapeLike(desc)});
      if (prod.IsEmpty()) TDM1::Reopen(prod, "Select TOP 50 * from Cad_prod order by Indice", {});
      if (prod.IsEmpty()) Parar("Produto não encontrado: " + cod);  // an empty catalogue
    }
    prod.First();
    // An item that lost its code is declared under its product's, as the document requires one.
    p.cProd = S(cod.trimmed().isEmpty() ? prod.FieldByName("Indice").AsString() : cod);
    p.xProd = S(desc);
    // A CFOP corrected on the item in the work list is the item's; without one, the product's or the sale's.
    QString cfop = itens.FieldByName("CFOP").AsString().trimmed();
    if (cfop.isEmpty())
      cfop = cfopProduto ? prod.FieldByName("CFOP").AsString() : venda.FieldByName("CFOP").AsString();
    dm.CFOP.Locate("Codigo", cfop);
    cfop = CFOPDoItem(cfop);
    p.CFOP = S(cfop);
    const bool saida = !dm.CFOP.IsEmpty() && dm.CFOP.FieldByName("Estoque").AsString() == "Saida";
    p.NCM = S(itens.FieldByName("NCM").AsString());
    p.EXTIPI.clear();
    p.uCom = p.uTrib = S(prod.FieldByName("UN").AsString());
    const double quant = Valor(itens.FieldByName("Quant"));
    const double unit = Valor(itens.FieldByName("ValorUnit"));
    const double total = Valor(itens.FieldByName("ValorTotal"));
    if (quant == 0) Parar("Quantidade zero no item " + QString::number(n) + ": " + desc);
    p.qCom = p.qTrib = Dinheiro(quant);
    p.vProd = Centavos(total);
    p.vUnCom = p.vUnTrib = p.vProd.ToDouble() / quant;
    const QString ean = prod.FieldByName("CodAp1").AsString();
    // A shop code that is no GTIN would make the document invalid: it goes as "SEM GTIN".
    p.cEAN = p.cEANTrib = S(GTINOuSemGTIN(ean));
    // 6. Batch and medicine.
    const QString lote = itens.FieldByName("Lote").AsString();
    if (!lote.isEmpty()) {
      // Another product may have a batch of the same name: this product's own batch comes first.
      TDM1::Reopen(dm.TabLotes,
                   "Select * from lotes where Lote like :PAR1" + LikeEscapeClause() +
                       " order by case when IDProduto = :PAR2 then 0 else 1 end, ID",
                   {EscapeLike(lote), prod.FieldByName("Indice").AsInteger()});
      auto doLote = [&](const char *coluna) {
        return dm.TabLotes.IsEmpty() ? QDateTime() : dm.TabLotes.FieldByName(coluna).AsDateTime();
      };
      const QDateTime validadeLote = doLote("Validade"), fabLote = doLote("DataFabricacao");
      // The batch grid writes no validity on the item: the batch's own is the date the document declares.
      QDateTime validade = itens.FieldByName("Validade").AsDateTime();
      if (!validade.isValid()) validade = validadeLote;
      auto &r = *p.rastro.New();
      r.nLote = S(lote);
      r.qLote = Dinheiro(quant);
      r.dVal = Data(validade.isValid() ? validade.date() : QDate::currentDate().addDays(15));
      r.dFab = Data(fabLote.isValid() ? fabLote.date() : QDate::currentDate().addDays(-15));
      if (prod.FieldByName("TipoMedicamento").AsString() == "Sim") {
        auto &m = *p.med.New();
        m.cProdANVISA = S(prod.FieldByName("cProdAnvisa").AsString());
        m.xMotivoIsencao = S(prod.FieldByName("xMotivoIsencao").AsString());
        bool ok = false;
        const double pmc = prod.FieldByName("vPMC").AsString().replace(',', '.').toDouble(&ok);
        if (!ok) throw Exception("'" + prod.FieldByName("vPMC").AsString().toStdString() + "' não é um valor válido");
        m.vPMC = Dinheiro(pmc);
        m.nLote = S(lote);
        m.qLote = Dinheiro(quant);
        if (validadeLote.isValid()) m.dVal = Data(validadeLote.date());
        if (fabLote.isValid()) m.dFab = Data(fabLote.date());
      }
    }
    somaProd += p.vProd;
    // 8. Discount, insurance and other costs, greedily.
    auto repartir = [&](Currency totalVenda, Currency &dado) {
      const Currency resto = totalVenda - dado;
      Currency v;
      if (resto <= Currency()) v = Currency();
      else if (p.vProd >= resto) v = resto;
      else v = p.vProd;
      dado += v;
      return v;
    };
    p.vDesc = repartir(desconto, descDado);
    p.vSeg = repartir(seguro, segDado);
    p.vOutro = repartir(outros, outDado);
    p.vFrete = FreteDoItem(frete, quantos, n - 1);
    // 10. Approximate tax.
    TDM1::Reopen(dm.ADONCM, "Select * from NCM where CODIGO_NCM =:PAR1", {itens.FieldByName("NCM").AsString()});
    if (!dm.ADONCM.IsEmpty()) {
      det.Imposto.vTotTrib = Centavos(Valor(dm.ADONCM.FieldByName("Indice")) * total / 100);
      somaTrib += det.Imposto.vTotTrib;
    }
    // 11. ICMS.
    TICMS &icms = det.Imposto.ICMS;
    const bool st = cfop == "5405";
    icms.CSOSN = st ? TpcnCSOSNIcms::csosn500 : TpcnCSOSNIcms::csosn102;
    icms.CST = st ? TpcnCSTIcms::cst60 : TpcnCSTIcms::cst00;
    icms.modBC = TpcnDeterminacaoBaseIcms::dbiValorOperacao;
    icms.modBCST = TpcnDeterminacaoBaseIcmsST::dbisMargemValorAgregado;
    if (auto o = OrigemDoNome(lista_.Origem->currentText())) icms.orig = *o;
    // 12, 13. PIS and COFINS.
    const double m = itens.FieldByName("NCM").AsString() == ncmMinimo ? valorMinimo : 0;
    const double u = unit >= m ? unit : m;
    const double vDesc = p.vDesc.ToDouble();
    if (auto c = CstPisDoNome(venda.FieldByName("PISCST").AsString())) det.Imposto.PIS.CST = *c;
    const double pPis = Valor(prod.FieldByName(saida ? "PIS" : "PISEntrada"));
    det.Imposto.PIS.vBC = Dinheiro(u * quant - vDesc);
    det.Imposto.PIS.pPIS = Dinheiro(pPis);
    det.Imposto.PIS.vPIS = Dinheiro(pPis / 100 * (u * quant - vDesc));
    somaPIS += det.Imposto.PIS.vPIS;
    if (auto c = CstCofinsDoNome(venda.FieldByName("COFINSCST").AsString())) det.Imposto.COFINS.CST = *c;
    const double pCof = Valor(prod.FieldByName(saida ? "COFINS" : "COFINSEntrada"));
    det.Imposto.COFINS.vBC = Dinheiro(unit * quant - vDesc);
    det.Imposto.COFINS.pCOFINS = Dinheiro(pCof);
    det.Imposto.COFINS.vCOFINS =
        Dinheiro(unit >= m ? pCof / 100 * (unit * quant - vDesc) : pCof / 100 * (quant * m - vDesc));
    somaCOFINS += det.Imposto.COFINS.vCOFINS;
  }
  // Totals and transport.
  nfe.Transp.modFrete = TpcnModalidadeFrete::mfSemFrete;
  TICMSTot &t = nfe.Total.ICMSTot;
  t.vTotTrib = somaTrib;
  t.vFrete = frete;
  t.vSeg = seguro;
  t.vOutro = outros;
  t.vDesc = desconto;
  t.vProd = somaProd;
  t.vPIS = somaPIS;
  t.vCOFINS = somaCOFINS;
  t.vNF = somaProd - desconto + t.vST + frete + seguro + outros;
  // Payments.
  TADOQuery pag(&dm.Database);
  pag.SetSQL("Select * from pagamentos where NumVenda =:PAR1 and Valor > 0");
  pag.Parameters(0).SetValue(codigo);
  pag.Open();
  // Each entry as the shop names its form: what the sale's payment records is what the document declares. The cash
  // form's name is read only for an entry the builder makes of cash itself.
  std::optional<QString> dinheiro;
  auto formaDinheiro = [&] {
    if (!dinheiro) dinheiro = FormaDinheiro(dm.Database, codigo);
    return *dinheiro;
  };
  std::vector<QString> formas;
  auto entrada = [&](const QString &forma, Currency valor) -> TpagCollectionItem & {
    const bool achada = dm.TabFormas.Locate("FormaPGTO", forma);
    const QString cod = dm.TabFormas.IsEmpty() ? QString() : dm.TabFormas.FieldByName("Desconsiderar").AsString();
    const PagamentoFiscal f = PagamentoDoCodigo(cod, forma);
    // The form the entry was made of, as the shop names it: a form not among the shop's took the code of the one the
    // forms stand on, and the sale is paid with that one.
    if (achada || dm.TabFormas.IsEmpty() || f.tPag == TpcnFormaPagamento::fpDinheiro)
      formas.push_back(forma.trimmed().isEmpty() ? formaDinheiro() : forma);
    else
      formas.push_back(dm.TabFormas.FieldByName("FormaPGTO").AsString());
    TpagCollectionItem &e = *nfe.pag.New();
    e.tPag = f.tPag;
    if (f.naoIntegrado) e.tpIntegra = TtpIntegra::tiPagNaoIntegrado;
    if (!f.xPag.isEmpty()) e.xPag = S(f.xPag);
    e.vPag = valor;
    return e;
  };
  if (pag.RecordCount() <= 1) {
    // With no row, the sale's own form; a sale with none yet is paid in cash, as its payment window takes it.
    QString forma = pag.IsEmpty() ? venda.FieldByName("FormaPGTO").AsString() : pag.FieldByName("FormaPGTO").AsString();
    if (pag.IsEmpty() && forma.trimmed().isEmpty()) forma = formaDinheiro();
    TpagCollectionItem &e = entrada(forma, pag.IsEmpty() ? Currency() : Dinheiro(Valor(pag.FieldByName("Valor"))));
    if (t.vNF >= e.vPag)
      e.vPag = t.vNF;
    else
      nfe.pag.vTroco = e.vPag - t.vNF;
  } else {
    Currency soma;
    for (pag.First(); !pag.Eof(); pag.Next()) {
      soma += entrada(pag.FieldByName("FormaPGTO").AsString(), Dinheiro(Valor(pag.FieldByName("Valor")))).vPag;
    }
    if (soma > t.vNF) {
      nfe.pag.vTroco = soma - t.vNF;
    } else if (soma < t.vNF) {
      TpagCollectionItem &e = *nfe.pag.New();
      e.tPag = TpcnFormaPagamento::fpDinheiro;
      e.vPag = t.vNF - soma;
      formas.push_back(formaDinheiro());
    }
  }
  declarado = TPagamentoDeclarado{};
  for (size_t i = 0; i < formas.size() && int(i) < nfe.pag.Count(); ++i) declarado.Somar(formas[i], nfe.pag[int(i)].vPag);
}
