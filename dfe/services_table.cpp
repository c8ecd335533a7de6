// The built-in service-address table of the NF-e and NFC-e, as INI text.
#include "dfe/services_table.h"

#include "dfe/dfe_text.h"

namespace {

// Public tax-authority endpoints change over time: a file of the same form beside the program replaces this text.
constexpr const char *VUDINFESERVICOS = R"INI(; Endereços dos serviços por documento, UF (ou autorizador) e ambiente: Modelo_UF_P (produção) e Modelo_UF_H (homologação).
; Chaves: Servico_versão, ou Servico sem versão; Usar redireciona os serviços ausentes para outra seção;
; WSDL e SoapAction nomeiam as seções com o namespace e a ação de cada serviço.
; Um arquivo de mesmo nome e mesma forma ao lado do programa substitui esta tabela.

[NFe_AC_P]
Usar=NFe_SVRS_P

[NFe_AL_P]
Usar=NFe_SVRS_P

[NFe_AP_P]
Usar=NFe_SVRS_P

[NFe_CE_P]
Usar=NFe_SVRS_P

[NFe_DF_P]
Usar=NFe_SVRS_P

[NFe_ES_P]
Usar=NFe_SVRS_P

[NFe_PA_P]
Usar=NFe_SVRS_P

[NFe_PB_P]
Usar=NFe_SVRS_P

[NFe_PI_P]
Usar=NFe_SVRS_P

[NFe_RJ_P]
Usar=NFe_SVRS_P

[NFe_RN_P]
Usar=NFe_SVRS_P

[NFe_RO_P]
Usar=NFe_SVRS_P

[NFe_RR_P]
Usar=NFe_SVRS_P

[NFe_SC_P]
Usar=NFe_SVRS_P

[NFe_SE_P]
Usar=NFe_SVRS_P

[NFe_TO_P]
Usar=NFe_SVRS_P

[NFe_MA_P]
Usar=NFe_SVAN_P

[NFe_AM_P]
; autorizador próprio: informe os endereços no arquivo que substitui esta tabela

[NFe_BA_P]
; autorizador próprio: informe os endereços no arquivo que substitui esta tabela
SoapAction=SOAP_V4_BA

[NFe_GO_P]
; autorizador próprio: informe os endereços no arquivo que substitui esta tabela

[NFe_MG_P]
; autorizador próprio: informe os endereços no arquivo que substitui esta tabela

[NFe_MS_P]
; autorizador próprio: informe os endereços no arquivo que substitui esta tabela

[NFe_MT_P]
; autorizador próprio: informe os endereços no arquivo que substitui esta tabela

[NFe_PE_P]
; autorizador próprio: informe os endereços no arquivo que substitui esta tabela

[NFe_PR_P]
; autorizador próprio: informe os endereços no arquivo que substitui esta tabela

[NFe_RS_P]
NfeStatusServico_4.00=https://nfe.sefazrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx
NfeInutilizacao_4.00=https://nfe.sefazrs.rs.gov.br/ws/nfeinutilizacao/nfeinutilizacao4.asmx
NfeConsultaProtocolo_4.00=https://nfe.sefazrs.rs.gov.br/ws/NfeConsulta/NfeConsulta4.asmx
NfeAutorizacao_4.00=https://nfe.sefazrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx
NFeRetAutorizacao_4.00=https://nfe.sefazrs.rs.gov.br/ws/NfeRetAutorizacao/NFeRetAutorizacao4.asmx
RecepcaoEvento_4.00=https://nfe.sefazrs.rs.gov.br/ws/recepcaoevento/recepcaoevento4.asmx
NfeStatusServico_3.10=https://nfe.sefazrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico2.asmx
NfeInutilizacao_3.10=https://nfe.sefazrs.rs.gov.br/ws/nfeinutilizacao/nfeinutilizacao2.asmx
NfeConsultaProtocolo_3.10=https://nfe.sefazrs.rs.gov.br/ws/NfeConsulta/NfeConsulta2.asmx
NfeAutorizacao_3.10=https://nfe.sefazrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao.asmx
NFeRetAutorizacao_3.10=https://nfe.sefazrs.rs.gov.br/ws/NfeRetAutorizacao/NFeRetAutorizacao.asmx
RecepcaoEvento_3.10=https://nfe.sefazrs.rs.gov.br/ws/recepcaoevento/recepcaoevento.asmx
NfeConsultaCadastro_4.00=https://cad.sefazrs.rs.gov.br/ws/cadconsultacadastro/cadconsultacadastro4.asmx
WSDL=WSDL_V4
SoapAction=SOAP_V4

[NFe_SP_P]
NfeStatusServico_4.00=https://nfe.fazenda.sp.gov.br/ws/nfestatusservico4.asmx
NfeInutilizacao_4.00=https://nfe.fazenda.sp.gov.br/ws/nfeinutilizacao4.asmx
NfeConsultaProtocolo_4.00=https://nfe.fazenda.sp.gov.br/ws/nfeconsultaprotocolo4.asmx
NfeAutorizacao_4.00=https://nfe.fazenda.sp.gov.br/ws/nfeautorizacao4.asmx
NFeRetAutorizacao_4.00=https://nfe.fazenda.sp.gov.br/ws/nferetautorizacao4.asmx
RecepcaoEvento_4.00=https://nfe.fazenda.sp.gov.br/ws/nferecepcaoevento4.asmx
NfeConsultaCadastro_4.00=https://nfe.fazenda.sp.gov.br/ws/cadconsultacadastro4.asmx
WSDL=WSDL_V4_SP
SoapAction=SOAP_V4_SP

[NFe_SVRS_P]
NfeStatusServico_4.00=https://nfe.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx
NfeInutilizacao_4.00=https://nfe.svrs.rs.gov.br/ws/nfeinutilizacao/nfeinutilizacao4.asmx
NfeConsultaProtocolo_4.00=https://nfe.svrs.rs.gov.br/ws/NfeConsulta/NfeConsulta4.asmx
NfeAutorizacao_4.00=https://nfe.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx
NFeRetAutorizacao_4.00=https://nfe.svrs.rs.gov.br/ws/NfeRetAutorizacao/NFeRetAutorizacao4.asmx
RecepcaoEvento_4.00=https://nfe.svrs.rs.gov.br/ws/recepcaoevento/recepcaoevento4.asmx
NfeStatusServico_3.10=https://nfe.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico2.asmx
NfeInutilizacao_3.10=https://nfe.svrs.rs.gov.br/ws/nfeinutilizacao/nfeinutilizacao2.asmx
NfeConsultaProtocolo_3.10=https://nfe.svrs.rs.gov.br/ws/NfeConsulta/NfeConsulta2.asmx
NfeAutorizacao_3.10=https://nfe.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao.asmx
NFeRetAutorizacao_3.10=https://nfe.svrs.rs.gov.br/ws/NfeRetAutorizacao/NFeRetAutorizacao.asmx
RecepcaoEvento_3.10=https://nfe.svrs.rs.gov.br/ws/recepcaoevento/recepcaoevento.asmx
NfeConsultaCadastro_4.00=https://cad.svrs.rs.gov.br/ws/cadconsultacadastro/cadconsultacadastro4.asmx
WSDL=WSDL_V4
SoapAction=SOAP_V4

[NFe_SVAN_P]
NfeStatusServico_4.00=https://www.sefazvirtual.fazenda.gov.br/NFeStatusServico4/NFeStatusServico4.asmx
NfeInutilizacao_4.00=https://www.sefazvirtual.fazenda.gov.br/NFeInutilizacao4/NFeInutilizacao4.asmx
NfeConsultaProtocolo_4.00=https://www.sefazvirtual.fazenda.gov.br/NFeConsultaProtocolo4/NFeConsultaProtocolo4.asmx
NfeAutorizacao_4.00=https://www.sefazvirtual.fazenda.gov.br/NFeAutorizacao4/NFeAutorizacao4.asmx
NFeRetAutorizacao_4.00=https://www.sefazvirtual.fazenda.gov.br/NFeRetAutorizacao4/NFeRetAutorizacao4.asmx
RecepcaoEvento_4.00=https://www.sefazvirtual.fazenda.gov.br/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx
WSDL=WSDL_V4
SoapAction=SOAP_V4

[NFe_SVC-AN_P]
NfeStatusServico_4.00=https://www.svc.fazenda.gov.br/NFeStatusServico4/NFeStatusServico4.asmx
NfeConsultaProtocolo_4.00=https://www.svc.fazenda.gov.br/NFeConsultaProtocolo4/NFeConsultaProtocolo4.asmx
NfeAutorizacao_4.00=https://www.svc.fazenda.gov.br/NFeAutorizacao4/NFeAutorizacao4.asmx
NFeRetAutorizacao_4.00=https://www.svc.fazenda.gov.br/NFeRetAutorizacao4/NFeRetAutorizacao4.asmx
RecepcaoEvento_4.00=https://www.svc.fazenda.gov.br/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx
WSDL=WSDL_V4
SoapAction=SOAP_V4

[NFe_SVC-RS_P]
NfeStatusServico_4.00=https://nfe.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx
NfeConsultaProtocolo_4.00=https://nfe.svrs.rs.gov.br/ws/NfeConsulta/NfeConsulta4.asmx
NfeAutorizacao_4.00=https://nfe.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx
NFeRetAutorizacao_4.00=https://nfe.svrs.rs.gov.br/ws/NfeRetAutorizacao/NFeRetAutorizacao4.asmx
RecepcaoEvento_4.00=https://nfe.svrs.rs.gov.br/ws/recepcaoevento/recepcaoevento4.asmx
WSDL=WSDL_V4
SoapAction=SOAP_V4

[NFe_AN_P]
RecepcaoEvento_4.00=https://www.nfe.fazenda.gov.br/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx
NFeDistribuicaoDFe_1.00=https://www1.nfe.fazenda.gov.br/NFeDistribuicaoDFe/NFeDistribuicaoDFe.asmx
WSDL=WSDL_V4
SoapAction=SOAP_V4

[NFe_AC_H]
Usar=NFe_SVRS_H

[NFe_AL_H]
Usar=NFe_SVRS_H

[NFe_AP_H]
Usar=NFe_SVRS_H

[NFe_CE_H]
Usar=NFe_SVRS_H

[NFe_DF_H]
Usar=NFe_SVRS_H

[NFe_ES_H]
Usar=NFe_SVRS_H

[NFe_PA_H]
Usar=NFe_SVRS_H

[NFe_PB_H]
Usar=NFe_SVRS_H

[NFe_PI_H]
Usar=NFe_SVRS_H

[NFe_RJ_H]
Usar=NFe_SVRS_H

[NFe_RN_H]
Usar=NFe_SVRS_H

[NFe_RO_H]
Usar=NFe_SVRS_H

[NFe_RR_H]
Usar=NFe_SVRS_H

[NFe_SC_H]
Usar=NFe_SVRS_H

[NFe_SE_H]
Usar=NFe_SVRS_H

[NFe_TO_H]
Usar=NFe_SVRS_H

[NFe_MA_H]
Usar=NFe_SVAN_H

[NFe_AM_H]
; autorizador próprio: informe os endereços no arquivo que substitui esta tabela

[NFe_BA_H]
; autorizador próprio: informe os endereços no arquivo que substitui esta tabela
SoapAction=SOAP_V4_BA

[NFe_GO_H]
; autorizador próprio: informe os endereços no arquivo que substitui esta tabela

[NFe_MG_H]
; autorizador próprio: informe os endereços no arquivo que substitui esta tabela

[NFe_MS_H]
; autorizador próprio: informe os endereços no arquivo que substitui esta tabela

[NFe_MT_H]
; autorizador próprio: informe os endereços no arquivo que substitui esta tabela

[NFe_PE_H]
; autorizador próprio: informe os endereços no arquivo que substitui esta tabela

[NFe_PR_H]
; autorizador próprio: informe os endereços no arquivo que substitui esta tabela

[NFe_RS_H]
NfeStatusServico_4.00=https://nfe-homologacao.sefazrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx
NfeInutilizacao_4.00=https://nfe-homologacao.sefazrs.rs.gov.br/ws/nfeinutilizacao/nfeinutilizacao4.asmx
NfeConsultaProtocolo_4.00=https://nfe-homologacao.sefazrs.rs.gov.br/ws/NfeConsulta/NfeConsulta4.asmx
NfeAutorizacao_4.00=https://nfe-homologacao.sefazrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx
NFeRetAutorizacao_4.00=https://nfe-homologacao.sefazrs.rs.gov.br/ws/NfeRetAutorizacao/NFeRetAutorizacao4.asmx
RecepcaoEvento_4.00=https://nfe-homologacao.sefazrs.rs.gov.br/ws/recepcaoevento/recepcaoevento4.asmx
NfeStatusServico_3.10=https://nfe-homologacao.sefazrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico2.asmx
NfeInutilizacao_3.10=https://nfe-homologacao.sefazrs.rs.gov.br/ws/nfeinutilizacao/nfeinutilizacao2.asmx
NfeConsultaProtocolo_3.10=https://nfe-homologacao.sefazrs.rs.gov.br/ws/NfeConsulta/NfeConsulta2.asmx
NfeAutorizacao_3.10=https://nfe-homologacao.sefazrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao.asmx
NFeRetAutorizacao_3.10=https://nfe-homologacao.sefazrs.rs.gov.br/ws/NfeRetAutorizacao/NFeRetAutorizacao.asmx
RecepcaoEvento_3.10=https://nfe-homologacao.sefazrs.rs.gov.br/ws/recepcaoevento/recepcaoevento.asmx
NfeConsultaCadastro_4.00=https://cad.sefazrs.rs.gov.br/ws/cadconsultacadastro/cadconsultacadastro4.asmx
WSDL=WSDL_V4
SoapAction=SOAP_V4

[NFe_SP_H]
NfeStatusServico_4.00=https://homologacao.nfe.fazenda.sp.gov.br/ws/nfestatusservico4.asmx
NfeInutilizacao_4.00=https://homologacao.nfe.fazenda.sp.gov.br/ws/nfeinutilizacao4.asmx
NfeConsultaProtocolo_4.00=https://homologacao.nfe.fazenda.sp.gov.br/ws/nfeconsultaprotocolo4.asmx
NfeAutorizacao_4.00=https://homologacao.nfe.fazenda.sp.gov.br/ws/nfeautorizacao4.asmx
NFeRetAutorizacao_4.00=https://homologacao.nfe.fazenda.sp.gov.br/ws/nferetautorizacao4.asmx
RecepcaoEvento_4.00=https://homologacao.nfe.fazenda.sp.gov.br/ws/nferecepcaoevento4.asmx
NfeConsultaCadastro_4.00=https://homologacao.nfe.fazenda.sp.gov.br/ws/cadconsultacadastro4.asmx
WSDL=WSDL_V4_SP
SoapAction=SOAP_V4_SP

[NFe_SVRS_H]
NfeStatusServico_4.00=https://nfe-homologacao.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx
NfeInutilizacao_4.00=https://nfe-homologacao.svrs.rs.gov.br/ws/nfeinutilizacao/nfeinutilizacao4.asmx
NfeConsultaProtocolo_4.00=https://nfe-homologacao.svrs.rs.gov.br/ws/NfeConsulta/NfeConsulta4.asmx
NfeAutorizacao_4.00=https://nfe-homologacao.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx
NFeRetAutorizacao_4.00=https://nfe-homologacao.svrs.rs.gov.br/ws/NfeRetAutorizacao/NFeRetAutorizacao4.asmx
RecepcaoEvento_4.00=https://nfe-homologacao.svrs.rs.gov.br/ws/recepcaoevento/recepcaoevento4.asmx
NfeStatusServico_3.10=https://nfe-homologacao.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico2.asmx
NfeInutilizacao_3.10=https://nfe-homologacao.svrs.rs.gov.br/ws/nfeinutilizacao/nfeinutilizacao2.asmx
NfeConsultaProtocolo_3.10=https://nfe-homologacao.svrs.rs.gov.br/ws/NfeConsulta/NfeConsulta2.asmx
NfeAutorizacao_3.10=https://nfe-homologacao.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao.asmx
NFeRetAutorizacao_3.10=https://nfe-homologacao.svrs.rs.gov.br/ws/NfeRetAutorizacao/NFeRetAutorizacao.asmx
RecepcaoEvento_3.10=https://nfe-homologacao.svrs.rs.gov.br/ws/recepcaoevento/recepcaoevento.asmx
NfeConsultaCadastro_4.00=https://cad.svrs.rs.gov.br/ws/cadconsultacadastro/cadconsultacadastro4.asmx
WSDL=WSDL_V4
SoapAction=SOAP_V4

[NFe_SVAN_H]
NfeStatusServico_4.00=https://hom.sefazvirtual.fazenda.gov.br/NFeStatusServico4/NFeStatusServico4.asmx
NfeInutilizacao_4.00=https://hom.sefazvirtual.fazenda.gov.br/NFeInutilizacao4/NFeInutilizacao4.asmx
NfeConsultaProtocolo_4.00=https://hom.sefazvirtual.fazenda.gov.br/NFeConsultaProtocolo4/NFeConsultaProtocolo4.asmx
NfeAutorizacao_4.00=https://hom.sefazvirtual.fazenda.gov.br/NFeAutorizacao4/NFeAutorizacao4.asmx
NFeRetAutorizacao_4.00=https://hom.sefazvirtual.fazenda.gov.br/NFeRetAutorizacao4/NFeRetAutorizacao4.asmx
RecepcaoEvento_4.00=https://hom.sefazvirtual.fazenda.gov.br/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx
WSDL=WSDL_V4
SoapAction=SOAP_V4

[NFe_SVC-AN_H]
NfeStatusServico_4.00=https://hom.svc.fazenda.gov.br/NFeStatusServico4/NFeStatusServico4.asmx
NfeConsultaProtocolo_4.00=https://hom.svc.fazenda.gov.br/NFeConsultaProtocolo4/NFeConsultaProtocolo4.asmx
NfeAutorizacao_4.00=https://hom.svc.fazenda.gov.br/NFeAutorizacao4/NFeAutorizacao4.asmx
NFeRetAutorizacao_4.00=https://hom.svc.fazenda.gov.br/NFeRetAutorizacao4/NFeRetAutorizacao4.asmx
RecepcaoEvento_4.00=https://hom.svc.fazenda.gov.br/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx
WSDL=WSDL_V4
SoapAction=SOAP_V4

[NFe_SVC-RS_H]
NfeStatusServico_4.00=https://nfe-homologacao.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx
NfeConsultaProtocolo_4.00=https://nfe-homologacao.svrs.rs.gov.br/ws/NfeConsulta/NfeConsulta4.asmx
NfeAutorizacao_4.00=https://nfe-homologacao.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx
NFeRetAutorizacao_4.00=https://nfe-homologacao.svrs.rs.gov.br/ws/NfeRetAutorizacao/NFeRetAutorizacao4.asmx
RecepcaoEvento_4.00=https://nfe-homologacao.svrs.rs.gov.br/ws/recepcaoevento/recepcaoevento4.asmx
WSDL=WSDL_V4
SoapAction=SOAP_V4

[NFe_AN_H]
RecepcaoEvento_4.00=https://hom1.nfe.fazenda.gov.br/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx
NFeDistribuicaoDFe_1.00=https://hom1.nfe.fazenda.gov.br/NFeDistribuicaoDFe/NFeDistribuicaoDFe.asmx
WSDL=WSDL_V4
SoapAction=SOAP_V4

[NFCe_AC_P]
Usar=NFCe_SVRS_P
; URL-QRCode e URL-ConsultaNFCe da UF: informe-os no arquivo que substitui esta tabela

[NFCe_AL_P]
Usar=NFCe_SVRS_P
; URL-QRCode e URL-ConsultaNFCe da UF: informe-os no arquivo que substitui esta tabela

[NFCe_AP_P]
Usar=NFCe_SVRS_P
; URL-QRCode e URL-ConsultaNFCe da UF: informe-os no arquivo que substitui esta tabela

[NFCe_BA_P]
Usar=NFCe_SVRS_P
; URL-QRCode e URL-ConsultaNFCe da UF: informe-os no arquivo que substitui esta tabela

[NFCe_DF_P]
Usar=NFCe_SVRS_P
; URL-QRCode e URL-ConsultaNFCe da UF: informe-os no arquivo que substitui esta tabela

[NFCe_ES_P]
Usar=NFCe_SVRS_P
; URL-QRCode e URL-ConsultaNFCe da UF: informe-os no arquivo que substitui esta tabela

[NFCe_MA_P]
Usar=NFCe_SVRS_P
; URL-QRCode e URL-ConsultaNFCe da UF: informe-os no arquivo que substitui esta tabela

[NFCe_PA_P]
Usar=NFCe_SVRS_P
; URL-QRCode e URL-ConsultaNFCe da UF: informe-os no arquivo que substitui esta tabela

[NFCe_PB_P]
Usar=NFCe_SVRS_P
; URL-QRCode e URL-ConsultaNFCe da UF: informe-os no arquivo que substitui esta tabela

[NFCe_PE_P]
Usar=NFCe_SVRS_P
; URL-QRCode e URL-ConsultaNFCe da UF: informe-os no arquivo que substitui esta tabela

[NFCe_PI_P]
Usar=NFCe_SVRS_P
; URL-QRCode e URL-ConsultaNFCe da UF: informe-os no arquivo que substitui esta tabela

[NFCe_RJ_P]
Usar=NFCe_SVRS_P
; URL-QRCode e URL-ConsultaNFCe da UF: informe-os no arquivo que substitui esta tabela

[NFCe_RN_P]
Usar=NFCe_SVRS_P
; URL-QRCode e URL-ConsultaNFCe da UF: informe-os no arquivo que substitui esta tabela

[NFCe_RO_P]
Usar=NFCe_SVRS_P
; URL-QRCode e URL-ConsultaNFCe da UF: informe-os no arquivo que substitui esta tabela

[NFCe_RR_P]
Usar=NFCe_SVRS_P
; URL-QRCode e URL-ConsultaNFCe da UF: informe-os no arquivo que substitui esta tabela

[NFCe_SC_P]
Usar=NFCe_SVRS_P
; URL-QRCode e URL-ConsultaNFCe da UF: informe-os no arquivo que substitui esta tabela

[NFCe_SE_P]
Usar=NFCe_SVRS_P
; URL-QRCode e URL-ConsultaNFCe da UF: informe-os no arquivo que substitui esta tabela

[NFCe_TO_P]
Usar=NFCe_SVRS_P
; URL-QRCode e URL-ConsultaNFCe da UF: informe-os no arquivo que substitui esta tabela

[NFCe_AM_P]
; autorizador próprio: informe os endereços no arquivo que substitui esta tabela

[NFCe_CE_P]
; autorizador próprio: informe os endereços no arquivo que substitui esta tabela

[NFCe_GO_P]
; autorizador próprio: informe os endereços no arquivo que substitui esta tabela

[NFCe_MG_P]
; autorizador próprio: informe os endereços no arquivo que substitui esta tabela

[NFCe_MS_P]
; autorizador próprio: informe os endereços no arquivo que substitui esta tabela

[NFCe_MT_P]
; autorizador próprio: informe os endereços no arquivo que substitui esta tabela

[NFCe_PR_P]
; autorizador próprio: informe os endereços no arquivo que substitui esta tabela

[NFCe_RS_P]
NfeStatusServico_4.00=https://nfce.sefazrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx
NfeInutilizacao_4.00=https://nfce.sefazrs.rs.gov.br/ws/nfeinutilizacao/nfeinutilizacao4.asmx
NfeConsultaProtocolo_4.00=https://nfce.sefazrs.rs.gov.br/ws/NfeConsulta/NfeConsulta4.asmx
NfeAutorizacao_4.00=https://nfce.sefazrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx
NFeRetAutorizacao_4.00=https://nfce.sefazrs.rs.gov.br/ws/NfeRetAutorizacao/NFeRetAutorizacao4.asmx
RecepcaoEvento_4.00=https://nfce.sefazrs.rs.gov.br/ws/recepcaoevento/recepcaoevento4.asmx
URL-QRCode_2.00=https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx
URL-ConsultaNFCe=https://www.sefaz.rs.gov.br/nfce/consulta
WSDL=WSDL_V4
SoapAction=SOAP_V4

[NFCe_SP_P]
NfeStatusServico_4.00=https://nfce.fazenda.sp.gov.br/ws/NFeStatusServico4.asmx
NfeInutilizacao_4.00=https://nfce.fazenda.sp.gov.br/ws/NFeInutilizacao4.asmx
NfeConsultaProtocolo_4.00=https://nfce.fazenda.sp.gov.br/ws/NFeConsultaProtocolo4.asmx
NfeAutorizacao_4.00=https://nfce.fazenda.sp.gov.br/ws/NFeAutorizacao4.asmx
NFeRetAutorizacao_4.00=https://nfce.fazenda.sp.gov.br/ws/NFeRetAutorizacao4.asmx
RecepcaoEvento_4.00=https://nfce.fazenda.sp.gov.br/ws/NFeRecepcaoEvento4.asmx
URL-QRCode_2.00=https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/ConsultaQRCode.aspx
URL-ConsultaNFCe=https://www.nfce.fazenda.sp.gov.br/consulta
WSDL=WSDL_V4_SP
SoapAction=SOAP_V4_SP

[NFCe_SVAN_P]

[NFCe_SVRS_P]
NfeStatusServico_4.00=https://nfce.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx
NfeInutilizacao_4.00=https://nfce.svrs.rs.gov.br/ws/nfeinutilizacao/nfeinutilizacao4.asmx
NfeConsultaProtocolo_4.00=https://nfce.svrs.rs.gov.br/ws/NfeConsulta/NfeConsulta4.asmx
NfeAutorizacao_4.00=https://nfce.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx
NFeRetAutorizacao_4.00=https://nfce.svrs.rs.gov.br/ws/NfeRetAutorizacao/NFeRetAutorizacao4.asmx
RecepcaoEvento_4.00=https://nfce.svrs.rs.gov.br/ws/recepcaoevento/recepcaoevento4.asmx
WSDL=WSDL_V4
SoapAction=SOAP_V4

[NFCe_AC_H]
Usar=NFCe_SVRS_H
; URL-QRCode e URL-ConsultaNFCe da UF: informe-os no arquivo que substitui esta tabela

[NFCe_AL_H]
Usar=NFCe_SVRS_H
; URL-QRCode e URL-ConsultaNFCe da UF: informe-os no arquivo que substitui esta tabela

[NFCe_AP_H]
Usar=NFCe_SVRS_H
; URL-QRCode e URL-ConsultaNFCe da UF: informe-os no arquivo que substitui esta tabela

[NFCe_BA_H]
Usar=NFCe_SVRS_H
; URL-QRCode e URL-ConsultaNFCe da UF: informe-os no arquivo que substitui esta tabela

[NFCe_DF_H]
Usar=NFCe_SVRS_H
; URL-QRCode e URL-ConsultaNFCe da UF: informe-os no arquivo que substitui esta tabela

[NFCe_ES_H]
Usar=NFCe_SVRS_H
; URL-QRCode e URL-ConsultaNFCe da UF: informe-os no arquivo que substitui esta tabela

[NFCe_MA_H]
Usar=NFCe_SVRS_H
; URL-QRCode e URL-ConsultaNFCe da UF: informe-os no arquivo que substitui esta tabela

[NFCe_PA_H]
Usar=NFCe_SVRS_H
; URL-QRCode e URL-ConsultaNFCe da UF: informe-os no arquivo que substitui esta tabela

[NFCe_PB_H]
Usar=NFCe_SVRS_H
; URL-QRCode e URL-ConsultaNFCe da UF: informe-os no arquivo que substitui esta tabela

[NFCe_PE_H]
Usar=NFCe_SVRS_H
; URL-QRCode e URL-ConsultaNFCe da UF: informe-os no arquivo que substitui esta tabela

[NFCe_PI_H]
Usar=NFCe_SVRS_H
; URL-QRCode e URL-ConsultaNFCe da UF: informe-os no arquivo que substitui esta tabela

[NFCe_RJ_H]
Usar=NFCe_SVRS_H
; URL-QRCode e URL-ConsultaNFCe da UF: informe-os no arquivo que substitui esta tabela

[NFCe_RN_H]
Usar=NFCe_SVRS_H
; URL-QRCode e URL-ConsultaNFCe da UF: informe-os no arquivo que substitui esta tabela

[NFCe_RO_H]
Usar=NFCe_SVRS_H
; URL-QRCode e URL-ConsultaNFCe da UF: informe-os no arquivo que substitui esta tabela

[NFCe_RR_H]
Usar=NFCe_SVRS_H
; URL-QRCode e URL-ConsultaNFCe da UF: informe-os no arquivo que substitui esta tabela

[NFCe_SC_H]
Usar=NFCe_SVRS_H
; URL-QRCode e URL-ConsultaNFCe da UF: informe-os no arquivo que substitui esta tabela

[NFCe_SE_H]
Usar=NFCe_SVRS_H
; URL-QRCode e URL-ConsultaNFCe da UF: informe-os no arquivo que substitui esta tabela

[NFCe_TO_H]
Usar=NFCe_SVRS_H
; URL-QRCode e URL-ConsultaNFCe da UF: informe-os no arquivo que substitui esta tabela

[NFCe_AM_H]
; autorizador próprio: informe os endereços no arquivo que substitui esta tabela

[NFCe_CE_H]
; autorizador próprio: informe os endereços no arquivo que substitui esta tabela

[NFCe_GO_H]
; autorizador próprio: informe os endereços no arquivo que substitui esta tabela

[NFCe_MG_H]
; autorizador próprio: informe os endereços no arquivo que substitui esta tabela

[NFCe_MS_H]
; autorizador próprio: informe os endereços no arquivo que substitui esta tabela

[NFCe_MT_H]
; autorizador próprio: informe os endereços no arquivo que substitui esta tabela

[NFCe_PR_H]
; autorizador próprio: informe os endereços no arquivo que substitui esta tabela

[NFCe_RS_H]
NfeStatusServico_4.00=https://nfce-homologacao.sefazrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx
NfeInutilizacao_4.00=https://nfce-homologacao.sefazrs.rs.gov.br/ws/nfeinutilizacao/nfeinutilizacao4.asmx
NfeConsultaProtocolo_4.00=https://nfce-homologacao.sefazrs.rs.gov.br/ws/NfeConsulta/NfeConsulta4.asmx
NfeAutorizacao_4.00=https://nfce-homologacao.sefazrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx
NFeRetAutorizacao_4.00=https://nfce-homologacao.sefazrs.rs.gov.br/ws/NfeRetAutorizacao/NFeRetAutorizacao4.asmx
RecepcaoEvento_4.00=https://nfce-homologacao.sefazrs.rs.gov.br/ws/recepcaoevento/recepcaoevento4.asmx
URL-QRCode_2.00=https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx
URL-ConsultaNFCe=https://www.sefaz.rs.gov.br/nfce/consulta
WSDL=WSDL_V4
SoapAction=SOAP_V4

[NFCe_SP_H]
NfeStatusServico_4.00=https://homologacao.nfce.fazenda.sp.gov.br/ws/NFeStatusServico4.asmx
NfeInutilizacao_4.00=https://homologacao.nfce.fazenda.sp.gov.br/ws/NFeInutilizacao4.asmx
NfeConsultaProtocolo_4.00=https://homologacao.nfce.fazenda.sp.gov.br/ws/NFeConsultaProtocolo4.asmx
NfeAutorizacao_4.00=https://homologacao.nfce.fazenda.sp.gov.br/ws/NFeAutorizacao4.asmx
NFeRetAutorizacao_4.00=https://homologacao.nfce.fazenda.sp.gov.br/ws/NFeRetAutorizacao4.asmx
RecepcaoEvento_4.00=https://homologacao.nfce.fazenda.sp.gov.br/ws/NFeRecepcaoEvento4.asmx
URL-QRCode_2.00=https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/ConsultaQRCode.aspx
URL-ConsultaNFCe=https://www.homologacao.nfce.fazenda.sp.gov.br/consulta
WSDL=WSDL_V4_SP
SoapAction=SOAP_V4_SP

[NFCe_SVAN_H]

[NFCe_SVRS_H]
NfeStatusServico_4.00=https://nfce-homologacao.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx
NfeInutilizacao_4.00=https://nfce-homologacao.svrs.rs.gov.br/ws/nfeinutilizacao/nfeinutilizacao4.asmx
NfeConsultaProtocolo_4.00=https://nfce-homologacao.svrs.rs.gov.br/ws/NfeConsulta/NfeConsulta4.asmx
NfeAutorizacao_4.00=https://nfce-homologacao.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx
NFeRetAutorizacao_4.00=https://nfce-homologacao.svrs.rs.gov.br/ws/NfeRetAutorizacao/NFeRetAutorizacao4.asmx
RecepcaoEvento_4.00=https://nfce-homologacao.svrs.rs.gov.br/ws/recepcaoevento/recepcaoevento4.asmx
WSDL=WSDL_V4
SoapAction=SOAP_V4

[WSDL_V4]
NfeStatusServico_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4
NfeInutilizacao_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeInutilizacao4
NfeConsultaProtocolo_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4
NfeAutorizacao_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4
NFeRetAutorizacao_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeRetAutorizacao4
RecepcaoEvento_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4
NfeConsultaCadastro_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro4
NFeDistribuicaoDFe_1.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeDistribuicaoDFe

[SOAP_V4]
NfeStatusServico_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF
NfeInutilizacao_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeInutilizacao4/nfeInutilizacaoNF
NfeConsultaProtocolo_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4/nfeConsultaNF
NfeAutorizacao_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLote
NFeRetAutorizacao_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeRetAutorizacao4/nfeRetAutorizacaoLote
RecepcaoEvento_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4/nfeRecepcaoEvento
NfeConsultaCadastro_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro4/consultaCadastro
NFeDistribuicaoDFe_1.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeDistribuicaoDFe/nfeDistDFeInteresse

[WSDL_V4_SP]
NfeStatusServico_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4
NfeInutilizacao_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeInutilizacao4
NfeConsultaProtocolo_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4
NfeAutorizacao_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4
NFeRetAutorizacao_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeRetAutorizacao4
RecepcaoEvento_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4
NfeConsultaCadastro_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro4

[SOAP_V4_SP]
NfeStatusServico_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF
NfeInutilizacao_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeInutilizacao4/nfeInutilizacaoNF
NfeConsultaProtocolo_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4/nfeConsultaNF
NfeAutorizacao_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLote
NFeRetAutorizacao_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeRetAutorizacao4/nfeRetAutorizacaoLote
RecepcaoEvento_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4/nfeRecepcaoEvento
NfeConsultaCadastro_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro4/consultaCadastro

[SOAP_V4_BA]
NfeStatusServico_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF
NfeInutilizacao_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeInutilizacao4/nfeInutilizacaoNF
NfeConsultaProtocolo_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4/nfeConsultaNF
NfeAutorizacao_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLote
NFeRetAutorizacao_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeRetAutorizacao4/nfeRetAutorizacaoLote
RecepcaoEvento_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4/nfeRecepcaoEvento
NfeConsultaCadastro_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro4/consultaCadastro
)INI";

}  // namespace

std::string RecursoTabelaServicos(const std::string &nome) {
  if (MaiusculasAsciiDFe(nome) == "VUDINFESERVICOS") return VUDINFESERVICOS;
  return "";
}
