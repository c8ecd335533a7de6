-- The shop database's schema for a fresh SQL Server database (the tables and columns the till reads and writes).
SET ANSI_NULLS ON;
SET QUOTED_IDENTIFIER ON;
GO
CREATE TABLE [dbo].[Venda] (
  [Codigo] int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  [Data] datetime NULL,
  [HoraEntrada] varchar(8) NULL,
  [PrevisaoSaida] varchar(8) NULL,
  [QuemAtende] varchar(80) NULL,
  [Vendedor] varchar(200) NULL,
  [ComissaoVendedor] decimal(19,4) NULL,
  [Filial] varchar(100) NULL,
  [Status] varchar(20) NULL,
  [Status2] varchar(200) NULL,
  [Status3] varchar(11) NULL,
  [Transmitido] varchar(3) NULL,
  [Cliente] varchar(255) NULL,
  [CodCli] int NULL,
  [FoneCliente] varchar(25) NULL,
  [FaxCliente] varchar(25) NULL,
  [Endereco] varchar(250) NULL,
  [PontoRef] varchar(250) NULL,
  [Bairro] varchar(120) NULL,
  [Fone] varchar(30) NULL,
  [Celular] varchar(30) NULL,
  [Cidade] varchar(120) NULL,
  [Observacao] varchar(1000) NULL,
  [ObservacaoComercial] varchar(200) NULL,
  [TotalGeral] decimal(19,4) NULL,
  [DescontoReal] decimal(19,4) NULL,
  [DescontoCento] decimal(19,4) NULL,
  [FormaPGTO] varchar(25) NULL,
  [Parcelas] varchar(100) NULL,
  [BaseCalculo] float NULL,
  [ValorICMS] float NULL,
  [Lucro] decimal(19,4) NULL,
  [CFOP] varchar(10) NULL,
  [CFOP1] varchar(180) NULL,
  [CSOSN] varchar(15) NULL,
  [FinanceiroLiberado] varchar(3) NULL,
  [ComercialLiberado] varchar(3) NULL,
  [Mesa] varchar(100) NULL,
  [Comanda] varchar(100) NULL,
  [Valor5] float NULL,
  [NumNFCE] int NULL,
  [ChaveNFE] varchar(250) NULL,
  [ProtocoloNFE] varchar(250) NULL,
  [LocalXML] varchar(800) NULL,
  [LocalXML2] varchar(800) NULL,
  [NotaCompleta] varchar(max) NULL,
  [NFE] varchar(1000) NULL,
  [JustificativaContingencia] varchar(300) NULL,
  [FinalidadeNFE] varchar(30) NULL,
  [DestinoOperacao] varchar(30) NULL,
  [VendaPresencial] varchar(50) NULL,
  [TagPgto] varchar(7) NULL,
  [MensagemCFOP] varchar(200) NULL,
  [InformFisco] varchar(200) NULL,
  [ChaveNFERef] varchar(100) NULL,
  [PISCST] varchar(20) NULL,
  [COFINSCST] varchar(50) NULL,
  [IPICST] varchar(50) NULL,
  [CRN] varchar(50) NULL,
  [OutrosValores] decimal(19,4) NULL,
  [ValorSeguro] decimal(19,4) NULL,
  [ValorFrete] float NULL,
  [FreteConta] varchar(1) NULL,
  [Transportadora] varchar(80) NULL,
  [CGCTransportadora] varchar(20) NULL,
  [InscEstTransportadora] varchar(20) NULL,
  [EnderecoTransportadora] varchar(100) NULL,
  [NumTransportadora] varchar(20) NULL,
  [CidadeTransportadora] varchar(100) NULL,
  [PlacaVeiculo] varchar(18) NULL,
  [MarcaTransportadora] varchar(50) NULL,
  [EspecieTransportadora] varchar(25) NULL,
  [QuantTransportadora] float NULL,
  [PesoTransportadora] float NULL,
  [PesoLiquidoTransportadora] float NULL
);
GO
CREATE TABLE [dbo].[VendaDados] (
  [CodigoItem] int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  [CodigoVenda] int NULL,
  [CodigoProduto] varchar(10) NULL,
  [Descricao] varchar(200) NULL,
  [Quant] decimal(19,4) NULL,
  [ValorUnit] decimal(19,4) NULL,
  [ValorTotal] decimal(19,4) NULL,
  [Data] datetime NULL,
  [ClassFiscal] varchar(200) NULL,
  [Local] varchar(2) NULL,
  [Estoque] varchar(1) NULL,
  [Lote] varchar(200) NULL,
  [Validade] datetime NULL,
  [Operador] varchar(100) NULL,
  [ICMS] float NULL,
  [NCM] varchar(50) NULL,
  [SitTribut] varchar(20) NULL,
  [MVA] float NULL,
  [CFOP] varchar(10) NULL,
  [IPI] float NULL,
  [CFOP1] varchar(180) NULL
);
GO
CREATE TABLE [dbo].[VendaDadosNFE] (
  [CodigoItem] int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  [CodigoVenda] int NULL,
  [CodigoProduto] varchar(10) NULL,
  [Descricao] varchar(200) NULL,
  [Quant] decimal(19,4) NULL,
  [ValorUnit] decimal(19,4) NULL,
  [ValorTotal] decimal(19,4) NULL,
  [Data] datetime NULL,
  [ClassFiscal] varchar(200) NULL,
  [Local] varchar(2) NULL,
  [Estoque] varchar(1) NULL,
  [Lote] varchar(200) NULL,
  [Validade] datetime NULL,
  [Operador] varchar(100) NULL,
  [ICMS] float NULL,
  [NCM] varchar(50) NULL,
  [SitTribut] varchar(20) NULL,
  [MVA] float NULL,
  [CFOP] varchar(10) NULL,
  [IPI] float NULL,
  [CFOP1] varchar(180) NULL
);
GO
CREATE TABLE [dbo].[pagamentos] (
  [ID] int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  [NumVenda] int NULL,
  [FormaPGTO] varchar(200) NULL,
  [Data] datetime NULL,
  [Valor] decimal(19,4) NULL,
  [Tipo] varchar(50) NULL,
  [ECF] varchar(10) NULL,
  [QtdImpresso] int NULL,
  [Parcelas] varchar(50) NULL
);
GO
CREATE TABLE [dbo].[cartoesvenda] (
  [ID] int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  [NumVenda] int NULL,
  [IDPgto] int NULL,
  [Bandeira] varchar(30) NULL,
  [NomeCartao] varchar(200) NULL,
  [NumCartao] varchar(30) NULL,
  [Validade] datetime NULL,
  [Vencimento] datetime NULL,
  [Valor] decimal(19,4) NULL,
  [Data] datetime NULL
);
GO
CREATE TABLE [dbo].[VendaEmPagamento] (
  [CodigoVenda] int NOT NULL PRIMARY KEY,
  [Caixa] varchar(64) NOT NULL,
  [Maquina] varchar(255) NULL,
  [Pasta] varchar(1000) NULL,
  [Desde] datetime NULL
);
GO
CREATE TABLE [dbo].[DocumentoNFCe] (
  [ID] int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  [ChaveNFE] varchar(44) NOT NULL,
  [NumNFCE] int NULL,
  [CodigoVenda] int NULL,
  [XML] varchar(max) NULL,
  [Data] datetime NULL,
  [Enviado] varchar(3) NULL
);
GO
CREATE TABLE [dbo].[DanfcePendente] (
  [CodigoVenda] int NOT NULL PRIMARY KEY,
  [Caixa] varchar(64) NOT NULL,
  [Maquina] varchar(255) NULL,
  [Pasta] varchar(1000) NULL,
  [Desde] datetime NULL
);
GO
CREATE TABLE [dbo].[PagamentoDaNFCe] (
  [ID] int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  [CodigoVenda] int NOT NULL,
  [NumNFCE] int NULL,
  [FormaPGTO] varchar(100) NULL,
  [Valor] decimal(19,4) NULL,
  [Enviado] varchar(3) NULL
);
GO
CREATE TABLE [dbo].[CobrancaPix] (
  [CodigoVenda] int NOT NULL PRIMARY KEY,
  [PSP] int NULL,
  [TxID] varchar(100) NOT NULL,
  [Valor] decimal(19,4) NULL,
  [QRCode] varchar(max) NULL,
  [Criacao] datetime NULL,
  [Situacao] varchar(10) NULL
);
GO
CREATE TABLE [dbo].[SaldoDaNFCe] (
  [CodigoVenda] int NOT NULL PRIMARY KEY,
  [Cliente] int NULL,
  [Cashback] decimal(19,4) NULL,
  [Cartao] int NULL,
  [Credito] decimal(19,4) NULL
);
GO
CREATE TABLE [dbo].[autosenha] (
  [Data] datetime NULL,
  [Filial] varchar(100) NULL,
  [Senha] int NULL
);
GO
CREATE TABLE [dbo].[Trocas] (
  [ID] int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  [NumVenda] int NULL,
  [Cliente] varchar(150) NULL,
  [Produto] varchar(150) NULL,
  [Qtd] decimal(19,4) NULL,
  [Unit] decimal(19,4) NULL,
  [Valor] decimal(19,4) NULL,
  [Data] datetime NULL,
  [Estoque] varchar(1) NULL
);
GO
CREATE TABLE [dbo].[brindes] (
  [Cliente] varchar(150) NULL,
  [Produto] varchar(150) NULL,
  [Data] datetime NULL
);
GO
CREATE TABLE [dbo].[envio] (
  [ID] int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  [Numero] varchar(50) NULL,
  [Titulo] varchar(50) NULL,
  [Texto] varchar(2000) NULL,
  [Logo] varchar(250) NULL,
  [Whats] varchar(5) NULL,
  [Email] varchar(5) NULL
);
GO
CREATE TABLE [dbo].[TempProd] (
  [ID] int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  [Indice] int NULL,
  [Descricao] varchar(200) NULL,
  [Quant] decimal(19,4) NULL,
  [Valor] decimal(19,4) NULL
);
GO
CREATE TABLE [dbo].[Cad_prod] (
  [Indice] int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  [Codigo] int NULL,
  [Descricao] varchar(200) NULL,
  [CodBarras] varchar(40) NULL,
  [CodAp1] varchar(15) NULL,
  [SKU] varchar(150) NULL,
  [TipoProduto] varchar(10) NULL,
  [Status] varchar(10) NULL,
  [Grupo] varchar(60) NULL,
  [SubGrupo] varchar(50) NULL,
  [UN] varchar(3) NULL,
  [PrecoVendaVarR] decimal(19,4) NULL,
  [PrecoVendaR] decimal(19,4) NULL,
  [PrecoCustoR] decimal(19,4) NULL,
  [DataPCusto] datetime NULL,
  [PrecoPromo] decimal(19,4) NULL,
  [DataFimPromo] varchar(25) NULL,
  [HoraInicio] varchar(8) NULL,
  [HoraFim] varchar(8) NULL,
  [QtdPromo] decimal(19,4) NULL,
  [Endereco] varchar(150) NULL,
  [GeraCredito] varchar(3) NULL,
  [ValorCredito] decimal(19,4) NULL,
  [QtdEstoque] decimal(19,4) NULL,
  [QuantFilial01] decimal(19,4) NULL,
  [QuantFilial02] decimal(19,4) NULL,
  [QuantFilial03] decimal(19,4) NULL,
  [QuantFilial04] decimal(19,4) NULL,
  [QuantFilial05] decimal(19,4) NULL,
  [QuantFilial06] decimal(19,4) NULL,
  [QuantFilial07] decimal(19,4) NULL,
  [QuantFilial08] decimal(19,4) NULL,
  [QuantFilial09] decimal(19,4) NULL,
  [QuantFilial10] float NULL,
  [QuantCD] decimal(19,4) NULL,
  [QTDVendido] decimal(19,4) NULL,
  [Aplicativo4] varchar(150) NULL,
  [Aplicativo5] varchar(150) NULL,
  [NCM] varchar(40) NULL,
  [CFOP] varchar(30) NULL,
  [CFOPLocal] varchar(5) NULL,
  [CFOPLocalST] varchar(5) NULL,
  [CFOPInterestadual] varchar(5) NULL,
  [CFOPInterestadualST] varchar(5) NULL,
  [CSOSN] varchar(50) NULL,
  [CSOSNST] varchar(10) NULL,
  [CSOSNEntrada] varchar(50) NULL,
  [SitTributaria] varchar(20) NULL,
  [SitTributEntrada] varchar(50) NULL,
  [ICMS] float NULL,
  [IPI] float NULL,
  [ICMSEntrada] float NULL,
  [IPIEntrada] float NULL,
  [PISEntrada] float NULL,
  [COFINSEntrada] float NULL,
  [PIS] decimal(19,4) NULL,
  [COFINS] decimal(19,4) NULL,
  [PautaFederal] decimal(19,4) NULL,
  [TipoPIS] varchar(50) NULL,
  [TipoCOFINS] varchar(50) NULL,
  [TipoIPI] varchar(50) NULL,
  [TipoPISEntrada] varchar(50) NULL,
  [TipoCOFINSEntrada] varchar(50) NULL,
  [TipoIPIEntrada] varchar(50) NULL,
  [cProdAnvisa] varchar(150) NULL,
  [xMotivoIsencao] varchar(150) NULL,
  [vPMC] varchar(150) NULL,
  [TipoMedicamento] varchar(3) NULL,
  [Fornec1] varchar(60) NULL,
  [Fornecedor] varchar(180) NULL,
  [Marca] varchar(60) NULL,
  [Observacao] varchar(500) NULL,
  [Somar] varchar(1) NULL,
  [Foto] varbinary(max) NULL
);
GO
CREATE TABLE [dbo].[Grupos] (
  [ID] int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  [Descricao] varchar(250) NULL,
  [Imprimir] varchar(3) NULL,
  [Imprimir2] varchar(3) NULL,
  [Imprimir3] varchar(1) NULL,
  [Itens] varchar(255) NULL,
  [Link] varchar(500) NULL,
  [Foto] varbinary(max) NULL
);
GO
CREATE TABLE [dbo].[SubGrupo] (
  [ID] int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  [Descricao] varchar(250) NULL,
  [Observacao] varchar(255) NULL,
  [IDGrupo] int NULL
);
GO
CREATE TABLE [dbo].[CadAtacadoDados] (
  [Codigo] int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  [CodigoItem] int NULL,
  [Tipo] varchar(20) NULL,
  [Descricao] varchar(100) NULL,
  [Quant] float NULL,
  [ValorUnit] float NULL,
  [CodigoProduto] varchar(15) NULL,
  [Selecionado] varchar(1) NULL
);
GO
CREATE TABLE [dbo].[lotes] (
  [ID] int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  [IDProduto] int NULL,
  [Lote] varchar(100) NULL,
  [Quant] decimal(19,4) NULL,
  [Validade] datetime NULL,
  [DataFabricacao] datetime NULL
);
GO
CREATE TABLE [dbo].[LancamentosEstoques] (
  [Codigo] int NULL,
  [Data] datetime NULL,
  [Tipo] varchar(30) NULL,
  [Quant] float NULL,
  [Referencia] varchar(60) NULL,
  [Produto] varchar(80) NULL,
  [Justificativa] varchar(150) NULL,
  [Usuario] varchar(80) NULL,
  [Estoque] varchar(20) NULL,
  [EstAnterior] float NULL,
  [EstAtual] float NULL
);
GO
CREATE TABLE [dbo].[HistoricoEstoques] (
  [Codigo] int NULL,
  [Referencia] int NULL,
  [Tipo] varchar(30) NULL,
  [EstAnterior] float NULL,
  [Quant] float NULL,
  [EstAtual] float NULL,
  [Produto] varchar(80) NULL,
  [Justificativa] varchar(150) NULL,
  [Data] datetime NULL,
  [Usuario] varchar(80) NULL
);
GO
CREATE TABLE [dbo].[NCM] (
  [CODIGO_NCM] varchar(15) NULL,
  [COD_NCM] varchar(30) NULL,
  [DESC_NCM] varchar(255) NULL,
  [Indice] decimal(19,4) NULL,
  [IndiceFederal] float NULL,
  [IndiceEstadual] float NULL,
  [IndiceMunicipal] float NULL,
  [IndiceImportado] float NULL
);
GO
CREATE TABLE [dbo].[icms] (
  [ID] int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  [UFLocal] varchar(10) NULL,
  [UFDestino] varchar(10) NULL,
  [MVA] decimal(19,4) NULL,
  [ICMS] decimal(19,4) NULL,
  [ICMSSUBST] decimal(19,4) NULL,
  [Reducao] decimal(19,4) NULL,
  [Diferimento] decimal(19,4) NULL
);
GO
CREATE TABLE [dbo].[CadCFOP] (
  [Codigo] varchar(30) NULL,
  [CFOP] varchar(180) NULL,
  [Financeiro] varchar(3) NULL,
  [Estoque] varchar(7) NULL,
  [CSOSN] varchar(10) NULL,
  [ICMS] int NULL,
  [IPI] int NULL,
  [COFINS] decimal(19,4) NULL,
  [OBS] varchar(200) NULL
);
GO
CREATE TABLE [dbo].[Comandos] (
  [ID] int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  [Comando] varchar(60) NULL,
  [Valor] decimal(19,4) NULL,
  [Foto] varbinary(max) NULL,
  [ordenacao] int NULL
);
GO
CREATE TABLE [dbo].[Cad_usu] (
  [Usuario] varchar(15) NULL,
  [Senha] varchar(15) NULL,
  [Tipo] varchar(13) NULL,
  [vendedor] varchar(50) NULL,
  [Filial] varchar(60) NULL,
  [Estoque] varchar(25) NULL,
  [Caixa] varchar(50) NULL,
  [Conta] varchar(50) NULL,
  [DescontoPermitido] decimal(19,4) NULL,
  [ExcluirLimpar] varchar(3) NULL,
  [ContasReceber] varchar(3) NULL,
  [ClienteFornec] varchar(3) NULL,
  [Produtos] varchar(3) NULL,
  [IndicesParcelas] varchar(3) NULL,
  [NFE] varchar(3) NULL,
  [Estorno] varchar(3) NULL,
  [DeletarOS] varchar(3) NULL,
  [PalavraPasse] varchar(20) NULL
);
GO
CREATE TABLE [dbo].[Cli_fornec] (
  [ID] int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  [Codigo] int NULL,
  [Nome] varchar(255) NULL,
  [RazaoSocial] varchar(100) NULL,
  [Tipo] varchar(10) NULL,
  [Pessoa] varchar(8) NULL,
  [CPF-CNPJ] varchar(20) NULL,
  [RG-InscEst] varchar(30) NULL,
  [IsentoIE] varchar(3) NULL,
  [ConsumidorFinal] varchar(3) NULL,
  [Endereco] varchar(100) NULL,
  [Numero] varchar(10) NULL,
  [Bairro] varchar(50) NULL,
  [Cidade] varchar(30) NULL,
  [CodCidade] varchar(20) NULL,
  [UF] varchar(2) NULL,
  [CEP] varchar(10) NULL,
  [PontoReferencia] varchar(200) NULL,
  [EnderecoEntrega] varchar(150) NULL,
  [NumEntrega] varchar(20) NULL,
  [BairroEntrega] varchar(50) NULL,
  [CEPEntrega] varchar(10) NULL,
  [Fone1] varchar(20) NULL,
  [Fax] varchar(20) NULL,
  [Celular] varchar(20) NULL,
  [Email] varchar(80) NULL,
  [Observacao] varchar(500) NULL,
  [Status] varchar(20) NULL,
  [Credito] float NULL,
  [Pontos] int NULL,
  [CreditoPromocao] decimal(19,4) NULL,
  [PorcentagemPromo] decimal(19,4) NULL,
  [ValorRestagar] decimal(19,4) NULL,
  [InteressePromocoes] varchar(3) NULL,
  [DataCadastro] datetime NULL,
  [QuemAtende] varchar(80) NULL,
  [RG] varchar(30) NULL,
  [Fone2] varchar(20) NULL,
  [DataNasc] datetime NULL,
  [NomeTratamento] varchar(100) NULL,
  [Classificacao] varchar(20) NULL,
  [FaixaEtaria] varchar(30) NULL,
  [Modalidade] varchar(50) NULL,
  [Objetivo] varchar(200) NULL,
  [Estrategia] varchar(max) NULL,
  [Foto] varbinary(max) NULL
);
GO
CREATE TABLE [dbo].[Cad_func] (
  [ID] int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  [Nome] varchar(100) NULL,
  [Comissao] decimal(19,4) NULL,
  [codigobarras] varchar(50) NULL
);
GO
CREATE TABLE [dbo].[Bairro] (
  [ID] int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  [Bairro] varchar(200) NULL,
  [Valor] decimal(19,4) NULL
);
GO
CREATE TABLE [dbo].[TabFormas] (
  [FormaPGTO] varchar(150) NULL,
  [Tipo] varchar(7) NULL,
  [Desconsiderar] varchar(5) NULL,
  [QtdImpresso] int NULL,
  [Executar] varchar(150) NULL
);
GO
CREATE TABLE [dbo].[IndiceParcelas] (
  [Indice] varchar(100) NULL,
  [Parcelas] int NULL,
  [Juros] float NULL,
  [diasinicio] int NULL
);
GO
CREATE TABLE [dbo].[ContasReceber] (
  [Codigo] int NULL,
  [Descricao] varchar(120) NULL,
  [NumDocumento] varchar(20) NULL,
  [Cliente] varchar(255) NULL,
  [CodCli] int NULL,
  [Valor] float NULL,
  [ValorFatura] decimal(19,4) NULL,
  [DataConta] datetime NULL,
  [DataVencimento] datetime NULL,
  [Vencimento] datetime NULL,
  [DataRecebimento] datetime NULL,
  [Parcelas] varchar(50) NULL,
  [FormaPgto] varchar(50) NULL,
  [Portador] varchar(30) NULL,
  [PlanoContas] varchar(80) NULL,
  [Status] varchar(30) NULL,
  [Estilo] varchar(20) NULL,
  [Filial] varchar(150) NULL,
  [Praca] varchar(150) NULL,
  [NumNFE] varchar(15) NULL
);
GO
CREATE TABLE [dbo].[ContasReceberNFE] (
  [Codigo] int NULL,
  [Descricao] varchar(120) NULL,
  [NumDocumento] varchar(20) NULL,
  [Cliente] varchar(255) NULL,
  [CodCli] int NULL,
  [Valor] float NULL,
  [ValorFatura] decimal(19,4) NULL,
  [DataConta] datetime NULL,
  [DataVencimento] datetime NULL,
  [Vencimento] datetime NULL,
  [DataRecebimento] datetime NULL,
  [Parcelas] varchar(50) NULL,
  [FormaPgto] varchar(50) NULL,
  [Portador] varchar(30) NULL,
  [PlanoContas] varchar(80) NULL,
  [Status] varchar(30) NULL,
  [Estilo] varchar(20) NULL,
  [Filial] varchar(150) NULL,
  [Praca] varchar(150) NULL,
  [NumNFE] varchar(15) NULL
);
GO
CREATE TABLE [dbo].[Banco] (
  [Codigo] int NULL,
  [Nome] varchar(80) NULL
);
GO
CREATE TABLE [dbo].[Conta] (
  [Conta] varchar(30) NULL,
  [Banco] int NULL,
  [SaldoInicial] float NULL,
  [SaldoPrevisto] float NULL,
  [SaldoAtual] float NULL
);
GO
CREATE TABLE [dbo].[LancBancario] (
  [Cod] int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  [Codigo] int NULL,
  [Data] datetime NULL,
  [Competencia] datetime NULL,
  [Operacao] varchar(7) NULL,
  [Especie] varchar(50) NULL,
  [Banco] varchar(50) NULL,
  [Conta] varchar(30) NULL,
  [Historico] varchar(1024) NULL,
  [Valor] float NULL,
  [SaldoAnterior] float NULL,
  [SaldoAtual] float NULL,
  [Compensar] decimal(19,4) NULL,
  [PlanoContas] varchar(80) NULL,
  [NumCheque] varchar(30) NULL
);
GO
CREATE TABLE [dbo].[CartoesPDV] (
  [ID] int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  [IDCliente] int NULL,
  [NomeCliente] varchar(150) NULL,
  [CPFCliente] varchar(50) NULL,
  [NumeroCartao] varchar(50) NULL,
  [Valor] decimal(19,4) NULL,
  [Data] datetime NULL,
  [FormaPGTO] varchar(50) NULL
);
GO
CREATE TABLE [dbo].[LancamentosCreditos] (
  [ID] int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  [IDCartao] int NULL,
  [NomeCliente] varchar(150) NULL,
  [Data] datetime NULL,
  [Valor] decimal(19,4) NULL,
  [Justificativa] varchar(300) NULL,
  [FormaPGTO] varchar(100) NULL
);
GO
CREATE TABLE [dbo].[AberturaCaixa] (
  [ID] int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  [Data] datetime NULL,
  [Valor] decimal(19,4) NULL,
  [Status] varchar(50) NULL,
  [SaldoFinal] decimal(19,4) NULL,
  [DataFechamento] datetime NULL,
  [Usuario] varchar(50) NULL
);
GO
CREATE TABLE [dbo].[FechamentoCaixa] (
  [ID] int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  [Data] datetime NULL,
  [FormaPGTO] varchar(50) NULL,
  [Digitado] decimal(19,4) NULL,
  [Sistema] decimal(19,4) NULL,
  [Diferenca] decimal(19,4) NULL,
  [TotalDigitado] decimal(19,4) NULL,
  [TotalSistema] decimal(19,4) NULL,
  [TotalDiferenca] decimal(19,4) NULL,
  [Operador] varchar(150) NULL,
  [Tipo] varchar(7) NULL
);
GO
CREATE TABLE [dbo].[tempfinanceiro] (
  [ID] int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  [Data] datetime NULL,
  [Total] decimal(19,4) NULL,
  [Cliente] varchar(150) NULL
);
GO
CREATE TABLE [dbo].[HistoricoSistema] (
  [ID] int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  [Data] datetime NULL,
  [Historico] varchar(800) NULL
);
GO
CREATE TABLE [dbo].[TabMovimento] (
  [id] int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  [movimento] varchar(1000) NULL,
  [data] datetime NULL,
  [usuario] varchar(80) NULL
);
GO
CREATE TABLE [dbo].[parametro] (
  [NomePrograma] varchar(100) NULL,
  [F8Balcao] varchar(3) NULL,
  [ValorLimiteDesconto] decimal(19,4) NULL,
  [PorcentagemDesconto] decimal(19,4) NULL,
  [SaldoNegativo] varchar(3) NULL,
  [CasasDecimaisNFE] varchar(10) NULL,
  [EAN] varchar(5) NULL,
  [CFOPVenda] varchar(10) NULL,
  [BancoPreferencia] varchar(150) NULL,
  [ContaPreferencia] varchar(50) NULL,
  [Fiscal] varchar(3) NULL,
  [MontarNFE] varchar(3) NULL,
  [MensagemNFE] varchar(800) NULL
);
GO
CREATE TABLE [dbo].[Empresa] (
  [Codigo] int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  [Nome] varchar(100) NULL,
  [CRT] varchar(50) NULL
);
GO
CREATE TABLE [dbo].[NFCEletr] (
  [Numero] int NULL,
  [NF] varchar(50) NULL,
  [Data] varchar(50) NULL,
  [IDEmpresa] varchar(20) NULL
);
GO
CREATE TABLE [dbo].[Impresso] (
  [ID] int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  [Linha1] varchar(40) NULL,
  [Linha2] varchar(40) NULL,
  [Linha3] varchar(40) NULL,
  [Linha4] varchar(40) NULL,
  [Linha5] varchar(40) NULL,
  [Linha6] varchar(40) NULL,
  [Linha7] varchar(40) NULL,
  [Linha8] varchar(40) NULL,
  [Linha9] varchar(40) NULL,
  [Linha10] varchar(40) NULL,
  [Linha11] varchar(40) NULL,
  [Linha12] varchar(40) NULL,
  [Linha13] varchar(40) NULL,
  [Linha14] varchar(40) NULL,
  [Linha15] varchar(40) NULL,
  [Linha16] varchar(40) NULL,
  [Linha17] varchar(40) NULL
);
GO
CREATE TABLE [dbo].[Cheques] (
  [ID] int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  [Operacao] varchar(7) NULL,
  [NumCheque] varchar(30) NULL,
  [Banco] int NULL,
  [Conta] varchar(30) NULL,
  [Agencia] varchar(20) NULL,
  [Valor] decimal(19,4) NULL,
  [Emitente] varchar(150) NULL,
  [Data] datetime NULL,
  [DataVencimento] datetime NULL,
  [CNPJ-CPF] varchar(20) NULL,
  [Baixado] varchar(3) NULL,
  [Selecionar] varchar(3) NULL,
  [NumDocumento] varchar(30) NULL,
  [Historico] varchar(500) NULL
);
GO
CREATE TABLE [dbo].[tabminimo] (
  [NCM] varchar(10) NULL,
  [ValorMinimo] decimal(19,4) NULL,
  [ValorMinimoPIS] decimal(19,4) NULL,
  [ValorMinimoCOFINS] decimal(19,4) NULL
);
GO
CREATE TABLE [dbo].[DadosNFE] (
  [Quant] float NULL,
  [SitTributaria] varchar(5) NULL
);
GO
CREATE TABLE [dbo].[Cidades] (
  [ID] int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  [Cidade] varchar(100) NULL,
  [CodCidade] varchar(20) NULL,
  [UF] varchar(2) NULL
);
GO
CREATE TABLE [dbo].[Transportadora] (
  [ID] int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  [Nome] varchar(100) NULL,
  [CNPJ] varchar(20) NULL,
  [InscEst] varchar(20) NULL,
  [Endereco] varchar(100) NULL,
  [Cidade] varchar(100) NULL,
  [UF] varchar(2) NULL
);
GO
CREATE TABLE [dbo].[Entregador] (
  [ID] int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  [Nome] varchar(150) NULL,
  [Endereco] varchar(250) NULL,
  [Telefone] varchar(50) NULL,
  [CPF] varchar(50) NULL,
  [RG] varchar(50) NULL
);
GO
CREATE TABLE [dbo].[RankingProd] (
  [Codigo] int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  [Descricao] varchar(150) NULL,
  [Quant] float NULL,
  [Valor] decimal(19,4) NULL,
  [TotalReal] decimal(19,4) NULL
);
GO
CREATE INDEX [IX_Venda_Data] ON [dbo].[Venda] ([Data]);
CREATE INDEX [IX_Venda_Status] ON [dbo].[Venda] ([Status]);
CREATE INDEX [IX_VendaDados_CodigoVenda] ON [dbo].[VendaDados] ([CodigoVenda]);
CREATE INDEX [IX_VendaDadosNFE_CodigoVenda] ON [dbo].[VendaDadosNFE] ([CodigoVenda]);
CREATE INDEX [IX_pagamentos_NumVenda] ON [dbo].[pagamentos] ([NumVenda]);
CREATE INDEX [IX_cartoesvenda_IDPgto] ON [dbo].[cartoesvenda] ([IDPgto]);
CREATE INDEX [IX_autosenha_Data] ON [dbo].[autosenha] ([Data]);
CREATE INDEX [IX_Trocas_NumVenda] ON [dbo].[Trocas] ([NumVenda]);
CREATE INDEX [IX_Cad_prod_CodBarras] ON [dbo].[Cad_prod] ([CodBarras]);
CREATE INDEX [IX_Cad_prod_CodAp1] ON [dbo].[Cad_prod] ([CodAp1]);
CREATE INDEX [IX_Cad_prod_Descricao] ON [dbo].[Cad_prod] ([Descricao]);
CREATE INDEX [IX_Cad_prod_Grupo] ON [dbo].[Cad_prod] ([Grupo]);
CREATE INDEX [IX_CadAtacadoDados_CodigoItem] ON [dbo].[CadAtacadoDados] ([CodigoItem]);
CREATE INDEX [IX_lotes_IDProduto] ON [dbo].[lotes] ([IDProduto]);
CREATE INDEX [IX_LancamentosEstoques_Codigo] ON [dbo].[LancamentosEstoques] ([Codigo]);
CREATE INDEX [IX_Cad_usu_Usuario] ON [dbo].[Cad_usu] ([Usuario]);
CREATE INDEX [IX_Cli_fornec_Nome] ON [dbo].[Cli_fornec] ([Nome]);
CREATE INDEX [IX_ContasReceber_Descricao] ON [dbo].[ContasReceber] ([Descricao]);
CREATE INDEX [IX_ContasReceber_NumDocumento] ON [dbo].[ContasReceber] ([NumDocumento]);
CREATE INDEX [IX_ContasReceberNFE_NumDocumento] ON [dbo].[ContasReceberNFE] ([NumDocumento]);
CREATE INDEX [IX_AberturaCaixa_Status] ON [dbo].[AberturaCaixa] ([Status]);
CREATE INDEX [IX_NFCEletr_Numero] ON [dbo].[NFCEletr] ([Numero]);
CREATE INDEX [IX_CartoesPDV_NumeroCartao] ON [dbo].[CartoesPDV] ([NumeroCartao]);
GO
