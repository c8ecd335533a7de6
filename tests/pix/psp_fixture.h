// A PIX component and provider pointed at the PSP stand-in, and the OpenAPI check of the bodies it saw.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "pix/endpoints.h"
#include "support/psp_stand_in.h"
#include "support/test_paths.h"

// The component as a till configures it, with the test authority trusted and the receiver set.
void ConfigurarComponente(TVUDiPixCD &cd);
// Runs the OpenAPI checker over the folder; its exit status (0: every body valid).
int ConferirCorposOpenApi(const std::filesystem::path &pasta, std::string *saida = nullptr);
// A fresh folder for the bodies of one test under the build's artifacts.
std::filesystem::path PastaDeCorpos(const std::string &nome);
// Fills the immediate charge of 12.34 that every provider test creates.
void PreencherCobranca(TVUDiPixEndPointCob &ep);
// A gateway's copy-and-paste code as a payer's app reads it: each length right, its CRC holding, the charge's location and
// amount (none when zero).
testing::AssertionResult BRCodeDinamicoLegivel(const std::string &code, const std::string &location, Currency valor);
