// The CMC7 line of a cheque: its fields and its three check digits.
#include "devices/pos_cheque_cmc7.h"

#include <gtest/gtest.h>

// Bank 341, agency 1575: DV1 8 (sum 22). Group 018 000123 5: DV2 1 (sum 19). Account 0000012345: DV3 5 (sum 15).
TEST(PosChequeCmc7Test, MagneticLineParsing) {
  const TVUDiCMC7 ok = LerLinhaCMC7("<34115751<0180001235>800000123455:");
  EXPECT_TRUE(ok.Lido);
  EXPECT_TRUE(ok.Valido);
  EXPECT_EQ(ok.CodBanco(), 341);
  EXPECT_EQ(ok.Agencia, "1575");
  EXPECT_EQ(ok.Compensacao, "018");
  EXPECT_EQ(ok.Numero, "000123");
  EXPECT_EQ(ok.Conta, "0000012345");
  EXPECT_FALSE(LerLinhaCMC7("<34115751<0180001235>800000123456:").Valido) << "account check digit wrong";
  EXPECT_FALSE(LerLinhaCMC7("<3411575>").Lido);
  EXPECT_EQ(LerLinhaCMC7("").CodBanco(), 0);
}
