// The A4 layouts other than portrait: landscape, simplified (continuous 90 mm) and label (110 mm).
#include "danfe/danfe_rl_retrato.h"

std::unique_ptr<TfrlDANFeRL> CriarDANFeRLPaisagem() { return std::make_unique<TfrlDANFeRLRetrato>(); }
