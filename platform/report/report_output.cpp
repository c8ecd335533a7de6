// The installed printer and preview service.
#include "platform/report/report_output.h"

#include "platform/exception.h"

namespace {
// Keeps a non-owning pointer to the current output service, set by Install, required by Current
// and reset when the service it points to is destroyed.
ReportOutputService *installed = nullptr;
}

ReportOutputService::~ReportOutputService() {
  if (installed == this) installed = nullptr;
}

ReportOutputService &ReportOutputService::Current() {
  if (!installed) throw Exception("Nenhuma impressora de relatórios configurada");
  return *installed;
}

void ReportOutputService::Install(ReportOutputService *service) { installed = service; }
