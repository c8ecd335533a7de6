// The Shipay gateway's JSON records: orders, due-date orders, answers, order lists, errors and wallets.
#pragma once

#include "pix/schemas_cobv.h"

// Models the gateway's messages as records that turn themselves into JSON and back through the
// DoWriteToJSon and DoReadFromJSon overrides. An order nests its buyer and items by value, and the
// due-date order adds amount details and a calendar on top. The gateway's answers share an order
// id and status through TShipayOrderBase. In the records, Clear and IsEmpty must cover the same
// fields, so a new field has to be added to both as well as to the two JSON methods.
enum class TShipayOrderStatus { spsNone, spsPending, spsPendingV, spsApproved, spsCancelled, spsExpired, spsRefunded, spsRefundPending, spsPartial_Refunded };
std::string ShipayOrderStatusParaTexto(TShipayOrderStatus v);
TShipayOrderStatus TextoParaShipayOrderStatus(const std::string &t);
// The gateway's dates: ISO 8601 by position (zone ignored) when the text starts with a year, else a web date in local time.
TDateTime TextoParaDataShipay(const std::string &t);

class TShipayBuyer : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TShipayBuyer)
 public:
  // The argument goes to the base class. It has the same name as the member below, which still
  // starts out empty.
  explicit TShipayBuyer(const std::string &name = "buyer") : TVUDiPIXSchema(name) {}
  void Clear() override { fcpf_cnpj.clear(), femail.clear(), name.clear(), phone.clear(); }
  bool IsEmpty() const override { return fcpf_cnpj.empty() && femail.empty() && name.empty() && phone.empty(); }
  const std::string &cpf_cnpj() const { return fcpf_cnpj; }
  // Defined out of line, unlike name and phone, which callers assign directly. Set the document
  // and the email through these setters, not through the protected fields.
  void cpf_cnpj(const std::string &v);
  const std::string &email() const { return femail; }
  void email(const std::string &v);
  std::string name, phone;

 protected:
  void DoWriteToJSon(TVUDiJSON &j) const override;
  void DoReadFromJSon(const TVUDiJSON &j) override;
  std::string fcpf_cnpj, femail;
};

class TShipayItem : public TVUDiPIXSchema {
  // This macro, rather than PIX_SCHEMA_CLASS, marks the records in this header that are held in an
  // array: items, listed orders and wallets.
  PIX_SCHEMA_ITEM(TShipayItem)
 public:
  explicit TShipayItem(const std::string &name = "") : TVUDiPIXSchema(name) {}
  void Clear() override { ean.clear(), item_title.clear(), quantity = 0, sku.clear(), unit_price = Currency(), name.clear(); }
  // The item is empty when all six fields are at their initial values. A quantity of 0.5 alone
  // already makes it non-empty, as does a title without a price.
  bool IsEmpty() const override { return ean.empty() && item_title.empty() && quantity == 0 && sku.empty() && unit_price.IsZero() && name.empty(); }
  std::string ean, item_title;
  // A double, so that fractional quantities such as 0.5 fit. The price beside it is a Currency.
  double quantity = 0;
  std::string sku;
  Currency unit_price;
  std::string name;

 protected:
  void DoWriteToJSon(TVUDiJSON &j) const override;
  void DoReadFromJSon(const TVUDiJSON &j) override;
};

class TShipayItemArray : public TVUDiPIXSchemaArrayOf<TShipayItem> {
 public:
  // The default name is the key used when the list sits inside an order or an order answer.
  explicit TShipayItemArray(const std::string &name = "items") : TVUDiPIXSchemaArrayOf(name) {}
};

class TShipayOrder : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TShipayOrder)
 public:
  explicit TShipayOrder(const std::string &name = "") : TVUDiPIXSchema(name) {}
  void Clear() override;
  // Defined out of line with Clear. TShipayOrderDueDate calls both for the inherited part, so they
  // must keep covering the order's own fields alone.
  bool IsEmpty() const override;
  TShipayBuyer buyer;
  TShipayItemArray items;
  std::string callback_url;
  int expiration = 0;
  std::string order_ref, pix_dict_key;
  Currency total;
  const std::string &wallet() const { return fwallet; }
  // TrimPix runs first and LowerPix on its result, so " Pix " is meant to be stored as "pix". The
  // wallet fields of the answer records are plain strings without this step, so take care when
  // comparing the two.
  void wallet(const std::string &v) { fwallet = LowerPix(TrimPix(v)); }

 protected:
  void DoWriteToJSon(TVUDiJSON &j) const override;
  void DoReadFromJSon(const TVUDiJSON &j) override;
  // Protected, so a derived order can reach it directly. A direct assignment skips the
  // normalisation done by the wallet setter.
  std::string fwallet;
};

class TShipayAmountDetailsValue : public TVUDiPIXModalidadeValor {
  PIX_SCHEMA_CLASS(TShipayAmountDetailsValue)
 public:
  // No default name here, because the same type serves two keys, "fine" and "rebate". Whoever
  // builds one must say which.
  explicit TShipayAmountDetailsValue(const std::string &name) : TVUDiPIXModalidadeValor(name) {}

 protected:
  void DoWriteToJSon(TVUDiJSON &j) const override;
  void DoReadFromJSon(const TVUDiJSON &j) override;
};

// Adds no fields: the state, Clear and IsEmpty come from the base class, and the two JSON methods
// are what changes for this gateway.
class TShipayAmountDetailsInterest : public TVUDiPIXJuros {
  PIX_SCHEMA_CLASS(TShipayAmountDetailsInterest)
 public:
  explicit TShipayAmountDetailsInterest(const std::string &name = "interest") : TVUDiPIXJuros(name) {}

 protected:
  void DoWriteToJSon(TVUDiJSON &j) const override;
  void DoReadFromJSon(const TVUDiJSON &j) override;
};

// Its fixed-date entries travel as "fixed_date": [{"date", "value"}].
class TShipayAmountDetailsDiscount : public TVUDiPIXDesconto {
  PIX_SCHEMA_CLASS(TShipayAmountDetailsDiscount)
 public:
  explicit TShipayAmountDetailsDiscount(const std::string &name = "discount") : TVUDiPIXDesconto(name) {}

 protected:
  void DoWriteToJSon(TVUDiJSON &j) const override;
  void DoReadFromJSon(const TVUDiJSON &j) override;
};

class TShipayAmountDetails : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TShipayAmountDetails)
 public:
  // Names fine and rebate explicitly because their type has no default. Discount and interest take
  // their own default names.
  explicit TShipayAmountDetails(const std::string &name = "amount_details") : TVUDiPIXSchema(name), fine("fine"), rebate("rebate") {}
  void Clear() override { discount.Clear(), fine.Clear(), interest.Clear(), rebate.Clear(); }
  // One non-empty part is enough to make the whole block non-empty, for example a fine with no
  // discount, interest or rebate.
  bool IsEmpty() const override { return discount.IsEmpty() && fine.IsEmpty() && interest.IsEmpty() && rebate.IsEmpty(); }
  TShipayAmountDetailsDiscount discount;
  TShipayAmountDetailsValue fine;
  TShipayAmountDetailsInterest interest;
  TShipayAmountDetailsValue rebate;

 protected:
  void DoWriteToJSon(TVUDiJSON &j) const override;
  void DoReadFromJSon(const TVUDiJSON &j) override;
};

// Inherits its data from the due-date calendar base and replaces just the reading and writing of
// the JSON.
class TShipayCalendar : public TVUDiPIXCalendarioCobVBase {
  PIX_SCHEMA_CLASS(TShipayCalendar)
 public:
  explicit TShipayCalendar(const std::string &name = "calendar") : TVUDiPIXCalendarioCobVBase(name) {}

 protected:
  void DoWriteToJSon(TVUDiJSON &j) const override;
  void DoReadFromJSon(const TVUDiJSON &j) override;
};

// Everything an order has, plus the charges and the calendar. It is also a TShipayOrder, so code
// that takes an order by reference reaches these overrides through the virtual calls.
class TShipayOrderDueDate : public TShipayOrder {
  PIX_SCHEMA_CLASS(TShipayOrderDueDate)
 public:
  explicit TShipayOrderDueDate(const std::string &name = "") : TShipayOrder(name) {}
  // The base call is needed because this override replaces it. Without it a reused object would
  // keep the old buyer, items and total.
  void Clear() override { TShipayOrder::Clear(), amount_details.Clear(), calendar.Clear(); }
  bool IsEmpty() const override { return TShipayOrder::IsEmpty() && amount_details.IsEmpty() && calendar.IsEmpty(); }
  TShipayAmountDetails amount_details;
  TShipayCalendar calendar;

 protected:
  void DoWriteToJSon(TVUDiJSON &j) const override;
  void DoReadFromJSon(const TVUDiJSON &j) override;
};

class TShipayOrderBase : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TShipayOrderBase)
 public:
  explicit TShipayOrderBase(const std::string &name = "") : TVUDiPIXSchema(name) {}
  void Clear() override { order_id.clear(), status = TShipayOrderStatus::spsNone; }
  // A status other than spsNone counts as content even when no id was given.
  bool IsEmpty() const override { return order_id.empty() && status == TShipayOrderStatus::spsNone; }
  std::string order_id;
  TShipayOrderStatus status = TShipayOrderStatus::spsNone;

 protected:
  void DoWriteToJSon(TVUDiJSON &j) const override;
  void DoReadFromJSon(const TVUDiJSON &j) override;
};

class TShipayOrderCreated : public TShipayOrderBase {
  PIX_SCHEMA_CLASS(TShipayOrderCreated)
 public:
  explicit TShipayOrderCreated(const std::string &name = "") : TShipayOrderBase(name) {}
  // Has to reset the inherited order_id and status too, since this override replaces the base
  // version.
  void Clear() override;
  bool IsEmpty() const override;
  std::string deep_link;
  // Zero stands for no date. The same holds for the dates of the other answer records, which also
  // start at zero.
  TDateTime expiration_date = 0;
  std::string pix_dict_key, pix_psp, qr_code, qr_code_text, wallet;

 protected:
  void DoWriteToJSon(TVUDiJSON &j) const override;
  void DoReadFromJSon(const TVUDiJSON &j) override;
};

class TShipayOrderInfo : public TShipayOrderBase {
  PIX_SCHEMA_CLASS(TShipayOrderInfo)
 public:
  explicit TShipayOrderInfo(const std::string &name = "") : TShipayOrderBase(name) {}
  void Clear() override;
  bool IsEmpty() const override;
  TShipayItemArray items;
  Currency balance;
  std::string external_id;
  Currency paid_amount;
  std::string pix_psp;
  Currency total_order;
  std::string wallet, wallet_payment_id, message;
  // The four dates start at zero. TShipayOrderData holds the same kinds of date under an "order_"
  // prefix, so the fields can't be copied by name between the two.
  TDateTime created_at = 0, expiration_date = 0, payment_date = 0, updated_at = 0;

 protected:
  void DoWriteToJSon(TVUDiJSON &j) const override;
  void DoReadFromJSon(const TVUDiJSON &j) override;
};

class TShipayOrderData : public TShipayOrderBase {
  // Marked as an item because TShipayOrderDataArray holds these records.
  PIX_SCHEMA_ITEM(TShipayOrderData)
 public:
  explicit TShipayOrderData(const std::string &name = "") : TShipayOrderBase(name) {}
  void Clear() override;
  bool IsEmpty() const override;
  std::string customer_id, customer_name;
  TDateTime order_created_at = 0, order_expiration_date = 0, order_payment_date = 0, order_updated_at = 0;
  std::string store_id, store_name, store_pos_id, store_pos_name;
  Currency total_order;
  std::string wallet_payment_id;

 protected:
  void DoWriteToJSon(TVUDiJSON &j) const override;
  void DoReadFromJSon(const TVUDiJSON &j) override;
};

class TShipayOrderDataArray : public TVUDiPIXSchemaArrayOf<TShipayOrderData> {
 public:
  explicit TShipayOrderDataArray(const std::string &name = "data") : TVUDiPIXSchemaArrayOf(name) {}
};

class TShipayOrdersList : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TShipayOrdersList)
 public:
  explicit TShipayOrdersList(const std::string &name = "") : TVUDiPIXSchema(name) {}
  void Clear() override { count = offset = total = 0, data.Clear(); }
  // The counters count as content. An answer with offset 20 and no orders is therefore not empty;
  // test data.IsEmpty() to learn whether orders came.
  bool IsEmpty() const override { return data.IsEmpty() && count == 0 && offset == 0 && total == 0; }
  int count = 0, offset = 0, total = 0;
  TShipayOrderDataArray data;

 protected:
  void DoWriteToJSon(TVUDiJSON &j) const override;
  void DoReadFromJSon(const TVUDiJSON &j) override;
};

class TShipayOrderError : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TShipayOrderError)
 public:
  explicit TShipayOrderError(const std::string &name = "") : TVUDiPIXSchema(name) {}
  void Clear() override { code = 0, message.clear(); }
  // Either part alone makes this an error: a message with code 0 is not empty, nor is code 400
  // without a message.
  bool IsEmpty() const override { return code == 0 && message.empty(); }
  int code = 0;
  std::string message;

 protected:
  void DoWriteToJSon(TVUDiJSON &j) const override;
  void DoReadFromJSon(const TVUDiJSON &j) override;
};

class TShipayWallet : public TVUDiPIXSchema {
  PIX_SCHEMA_ITEM(TShipayWallet)
 public:
  explicit TShipayWallet(const std::string &name = "") : TVUDiPIXSchema(name) {}
  void Clear() override;
  // Must agree with Clear, including Active, whose initial value is false.
  bool IsEmpty() const override;
  bool Active = false;
  std::string friendly_name, logo;
  Currency minimum_payment;
  std::string pix_dict_key, pix_psp, wallet, wallet_setting_id, wallet_setting_name;

 protected:
  void DoWriteToJSon(TVUDiJSON &j) const override;
  void DoReadFromJSon(const TVUDiJSON &j) override;
};

class TShipayWalletArray : public TVUDiPIXSchemaArrayOf<TShipayWallet> {
 public:
  explicit TShipayWalletArray(const std::string &name = "wallets") : TVUDiPIXSchemaArrayOf(name) {}
};
