// Registries of the NFC-e and PIX hand-overs.
#include "payment/handover.h"

NFCeHandOver::~NFCeHandOver() = default;
PixHandOver::~PixHandOver() = default;

namespace {
NFCeHandOver *nfce = nullptr;
PixHandOver *pix = nullptr;
}  // namespace

NFCeHandOver *NFCe() { return nfce; }
void SetNFCe(NFCeHandOver *handOver) { nfce = handOver; }
PixHandOver *Pix() { return pix; }
void SetPix(PixHandOver *handOver) { pix = handOver; }
