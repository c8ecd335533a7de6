// The report windows of the sale screen's printouts: TFrmImp (receipt, drawer), TFrmImp2 (delivery), TFrmImp3 (order).
#pragma once

class TFrmImp {
 public:
  // The drawer-opening page ("Abertura de gaveta", date, signature line) to the selected printer;
  // a print error is shown by the error box.
  static void RLGaveta();
};
