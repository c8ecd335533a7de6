// Shipay gateway records.
#include "pix/schemas_shipay.h"

#include <array>
#include <ctime>

#include "pix/schema_json.h"
#include "platform/http_client.h"

using namespace pixjson;

namespace {

// Translates the Shipay gateway's orders, order answers, lists, errors and wallets to and from
// JSON. Requests flow from TShipayOrder, or its due-date variant, into an object that nested
// records fill under their own keys. Answers build on TShipayOrderBase, which handles the id and
// status before each derived class adds its fields. Dates are the delicate part: the reader takes
// ISO or RFC text, and 0 means no date throughout. The table below is indexed by the number of the
// TShipayOrderStatus value, so entries may not be reordered on their own.
const std::array<const char *, 9> kStatus = {"", "pending", "pendingv", "approved", "cancelled", "expired", "refunded", "refund_pending",
                                             "partial_refunded"};

void PutNumero(TVUDiJSON &j, const char *k, Currency v) { j[k] = v.ToDouble(); }

// Gives empty text for 0, so an unset date does not show up as the day that TDateTime counts from.
std::string Iso(TDateTime d) { return d == 0 ? std::string() : DateTimeToIso8601(d, -1) + "Z"; }

// Empty text is caught here; other text that is no date raises from TextoParaDataShipay, so a
// malformed date makes the reading of the whole record fail.
TDateTime DataShipay(const TVUDiJSON &j, const char *k) {
  std::string s = Str(j, k);
  return s.empty() ? 0 : TextoParaDataShipay(s);
}

// For optional dates: 0 leaves the key out, whereas assigning Iso(d) directly would send an empty
// text.
void PutData(TVUDiJSON &j, const char *k, TDateTime d) {
  if (d != 0) j[k] = Iso(d);
}

}  // namespace

std::string ShipayOrderStatusParaTexto(TShipayOrderStatus v) {
  auto i = static_cast<std::size_t>(v);
  // A number beyond the table gives empty text, the same as slot 0.
  return i < kStatus.size() ? kStatus[i] : "";
}

// Compares in lower case after trimming, so "Approved" matches slot 3. Text that matches nothing
// gives spsNone and does not raise.
TShipayOrderStatus TextoParaShipayOrderStatus(const std::string &t) {
  std::string l = LowerPix(TrimPix(t));
  for (std::size_t i = 1; i < kStatus.size(); ++i)
    if (l == kStatus[i]) return static_cast<TShipayOrderStatus>(i);
  return TShipayOrderStatus::spsNone;
}

// Accepts two formats and decides by the first four characters. "2024-03-05T12:00:00Z" starts with
// four digits and is read as ISO; "Tue, 05 Mar 2024 12:00:00 GMT" does not and goes to the RFC
// decoder. Blank text gives 0.
TDateTime TextoParaDataShipay(const std::string &t) {
  std::string s = TrimPix(t);
  if (s.empty()) return 0;
  // The length test comes first, so the four index accesses stay inside the text. The casts matter
  // because isdigit is undefined for negative char values, which accented letters can produce.
  if (s.size() >= 4 && std::isdigit(static_cast<unsigned char>(s[0])) && std::isdigit(static_cast<unsigned char>(s[1])) &&
      std::isdigit(static_cast<unsigned char>(s[2])) && std::isdigit(static_cast<unsigned char>(s[3])))
    return Iso8601ToDateTime(s);
  long long utc = DecodeRfcDateTime(s);
  // A negative result marks text that could not be decoded. The message quotes the text as
  // received, before trimming.
  if (utc < 0) throw Exception("'" + t + "' não é uma data válida");
  std::time_t tt = static_cast<std::time_t>(utc);
  std::tm tm{};
  // The RFC value is an instant in UTC, while the result is a local wall-clock time, so it depends
  // on the time zone of the machine. localtime_r fills a local struct and shares no static buffer
  // between threads.
  localtime_r(&tt, &tm);
  // struct tm counts years from 1900 and months from 0: for March 2024 it holds 124 and 2, which
  // become 2024 and 3.
  return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

// Reduces the input to SoNumeros and picks the check by length: more than 11 digits is treated as
// a CNPJ, otherwise as a CPF. Empty input skips the check and clears the field.
void TShipayBuyer::cpf_cnpj(const std::string &v) {
  std::string d = SoNumeros(v);
  if (!d.empty()) {
    std::string m = d.size() > 11 ? ValidarCNPJ(d) : ValidarCPF(d);
    if (!m.empty()) throw EVUDiPixException(m);
  }
  // Assigned last, so a refused document leaves the previous one in place.
  fcpf_cnpj = d;
}

// Same pattern as the document setter: the validator returns a message, and an empty message means
// the address is accepted. Blank input clears the field.
void TShipayBuyer::email(const std::string &v) {
  std::string t = TrimPix(v);
  if (!t.empty()) {
    std::string m = ValidarEmail(t);
    if (!m.empty()) throw EVUDiPixException(m);
  }
  femail = t;
}

void TShipayBuyer::DoWriteToJSon(TVUDiJSON &j) const {
  PutIfText(j, "cpf_cnpj", fcpf_cnpj);
  PutIfText(j, "email", femail);
  // The name is written even when empty; the other three are optional.
  j["name"] = name;
  PutIfText(j, "phone", phone);
}

void TShipayBuyer::DoReadFromJSon(const TVUDiJSON &j) {
  // Stores straight into the fields and not through the setters, so a document or e-mail in a
  // gateway answer is taken as it comes and cannot raise here.
  fcpf_cnpj = Str(j, "cpf_cnpj");
  femail = Str(j, "email");
  name = Str(j, "name");
  phone = Str(j, "phone");
}

void TShipayItem::DoWriteToJSon(TVUDiJSON &j) const {
  j["ean"] = ean;
  j["item_title"] = item_title;
  j["quantity"] = quantity;
  j["sku"] = sku;
  PutNumero(j, "unit_price", unit_price);
  PutIfText(j, "name", name);
}

void TShipayItem::DoReadFromJSon(const TVUDiJSON &j) {
  ean = Str(j, "ean");
  item_title = Str(j, "item_title");
  const TVUDiJSON *q = Get(j, "quantity");
  // Only a real JSON number is taken. A missing key or a text such as "2" gives 0, and the
  // conversion to double is not tried on a node of another type.
  quantity = q && q->is_number() ? q->get<double>() : 0;
  sku = Str(j, "sku");
  unit_price = Amount(j, "unit_price");
  name = Str(j, "name");
}

// Also serves the due-date order as the base part, so a field added to the order has to be reset
// here.
void TShipayOrder::Clear() {
  buyer.Clear();
  items.Clear();
  callback_url.clear();
  expiration = 0;
  order_ref.clear();
  pix_dict_key.clear();
  total = Currency();
  fwallet.clear();
}

bool TShipayOrder::IsEmpty() const {
  return buyer.IsEmpty() && items.IsEmpty() && callback_url.empty() && expiration == 0 && order_ref.empty() && pix_dict_key.empty() &&
         total.IsZero() && fwallet.empty();
}

void TShipayOrder::DoWriteToJSon(TVUDiJSON &j) const {
  buyer.WriteToJSon(j);
  items.WriteToJSon(j);
  PutIfText(j, "callback_url", callback_url);
  // 0 means that no lifetime was asked for, and the key is left out so the request does not carry
  // an expiration of zero.
  if (expiration != 0) j["expiration"] = expiration;
  j["order_ref"] = order_ref;
  PutIfText(j, "pix_dict_key", pix_dict_key);
  // Order reference, total and wallet are sent in any case, even when empty or zero, while the
  // texts written through PutIfText are optional.
  PutNumero(j, "total", total);
  j["wallet"] = fwallet;
}

void TShipayOrder::DoReadFromJSon(const TVUDiJSON &j) {
  buyer.ReadFromJSon(j);
  items.ReadFromJSon(j);
  callback_url = Str(j, "callback_url");
  expiration = Int<int>(j, "expiration");
  order_ref = Str(j, "order_ref");
  pix_dict_key = Str(j, "pix_dict_key");
  total = Amount(j, "total");
  fwallet = Str(j, "wallet");
}

void TShipayAmountDetailsValue::DoWriteToJSon(TVUDiJSON &j) const {
  // Without a modality the amount has no meaning, so neither key is written.
  if (modalidade == TVUDiPIXValoresModalidade::pvmNenhum) return;
  j["modality"] = static_cast<int>(modalidade);
  PutNumero(j, "value", valorPerc);
}

void TShipayAmountDetailsValue::DoReadFromJSon(const TVUDiJSON &j) {
  modalidade = static_cast<TVUDiPIXValoresModalidade>(Int<int>(j, "modality"));
  valorPerc = Amount(j, "value");
}

void TShipayAmountDetailsInterest::DoWriteToJSon(TVUDiJSON &j) const {
  if (modalidade == TVUDiPIXJurosModalidade::pjmNenhum) return;
  j["modality"] = static_cast<int>(modalidade);
  PutNumero(j, "value", valorPerc);
}

void TShipayAmountDetailsInterest::DoReadFromJSon(const TVUDiJSON &j) {
  modalidade = static_cast<TVUDiPIXJurosModalidade>(Int<int>(j, "modality"));
  valorPerc = Amount(j, "value");
}

// The modality decides the shape. Above 2 there is a single "value"; 1 and 2 send a "fixed_date"
// array with one object per entry; 0 writes nothing.
void TShipayAmountDetailsDiscount::DoWriteToJSon(TVUDiJSON &j) const {
  int m = static_cast<int>(modalidade);
  if (m == 0) return;
  j["modality"] = m;
  if (m > 2) {
    PutNumero(j, "value", valorPerc);
  } else if (m == 1 || m == 2) {
    TVUDiJSON a = TVUDiJSON::array();
    for (int i = 0; i < descontosDataFixa.Count(); ++i) {
      TVUDiJSON e = TVUDiJSON::object();
      e["date"] = DateToIso8601(descontosDataFixa[i].data());
      // An entry without an amount of its own sends only its date. Two entries, one with 10.00 and
      // one with zero, give one object with both keys and one with "date" alone.
      if (!descontosDataFixa[i].valorPerc.IsZero()) PutNumero(e, "value", descontosDataFixa[i].valorPerc);
      a.push_back(e);
    }
    j["fixed_date"] = a;
  }
}

void TShipayAmountDetailsDiscount::DoReadFromJSon(const TVUDiJSON &j) {
  int m = Int<int>(j, "modality");
  modalidade = static_cast<TVUDiPIXDescontoModalidade>(m);
  if (m > 2) {
    valorPerc = Amount(j, "value");
    // Such a discount has no date list, so the array below is not looked at.
    return;
  }
  const TVUDiJSON *a = Get(j, "fixed_date");
  // A missing "fixed_date", or one that is no array, leaves the list as it is and does not raise.
  if (!a || !a->is_array()) return;
  for (const auto &e : *a) {
    // New appends to the list and returns the entry, which stays owned by the list; the pointer is
    // only used to fill it.
    auto *d = descontosDataFixa.New();
    d->data(Data(e, "date"));
    d->valorPerc = Amount(e, "value");
  }
}

// The four parts share one object and are told apart by their names. A part without a modality
// adds no fields of its own.
void TShipayAmountDetails::DoWriteToJSon(TVUDiJSON &j) const {
  discount.WriteToJSon(j);
  fine.WriteToJSon(j);
  interest.WriteToJSon(j);
  rebate.WriteToJSon(j);
}

void TShipayAmountDetails::DoReadFromJSon(const TVUDiJSON &j) {
  discount.ReadFromJSon(j);
  fine.ReadFromJSon(j);
  interest.ReadFromJSon(j);
  rebate.ReadFromJSon(j);
}

void TShipayCalendar::DoWriteToJSon(TVUDiJSON &j) const {
  j["due_date"] = DateToIso8601(fdataDeVencimento);
  j["days_valid_after_due"] = validadeAposVencimento;
}

void TShipayCalendar::DoReadFromJSon(const TVUDiJSON &j) {
  // DateOf drops the time of day, since a due date is a whole day: a value of 5 March 12:00 is
  // kept as 5 March. Writing sends the date alone to match.
  fdataDeVencimento = DateOf(DataShipay(j, "due_date"));
  validadeAposVencimento = Int<int>(j, "days_valid_after_due");
}

void TShipayOrderDueDate::DoWriteToJSon(TVUDiJSON &j) const {
  // The override replaces the order's version, so it is called explicitly; without it only the
  // details and the calendar would be sent.
  TShipayOrder::DoWriteToJSon(j);
  amount_details.WriteToJSon(j);
  calendar.WriteToJSon(j);
}

void TShipayOrderDueDate::DoReadFromJSon(const TVUDiJSON &j) {
  TShipayOrder::DoReadFromJSon(j);
  amount_details.ReadFromJSon(j);
  calendar.ReadFromJSon(j);
}

void TShipayOrderBase::DoWriteToJSon(TVUDiJSON &j) const {
  j["order_id"] = order_id;
  // spsNone is written as empty text here, and reading empty text gives spsNone back.
  j["status"] = ShipayOrderStatusParaTexto(status);
}

void TShipayOrderBase::DoReadFromJSon(const TVUDiJSON &j) {
  order_id = Str(j, "order_id");
  status = TextoParaShipayOrderStatus(Str(j, "status"));
}

void TShipayOrderCreated::Clear() {
  // The base resets the id and status, which are not in the list below.
  TShipayOrderBase::Clear();
  deep_link.clear();
  expiration_date = 0;
  for (auto *s : {&pix_dict_key, &pix_psp, &qr_code, &qr_code_text, &wallet}) s->clear();
}

bool TShipayOrderCreated::IsEmpty() const {
  return TShipayOrderBase::IsEmpty() && deep_link.empty() && expiration_date == 0 && pix_dict_key.empty() && pix_psp.empty() &&
         qr_code.empty() && qr_code_text.empty() && wallet.empty();
}

void TShipayOrderCreated::DoWriteToJSon(TVUDiJSON &j) const {
  TShipayOrderBase::DoWriteToJSon(j);
  PutIfText(j, "deep_link", deep_link);
  // Written in any case, as empty text when there is no date; DataShipay turns that empty text
  // back into 0.
  j["expiration_date"] = Iso(expiration_date);
  PutIfText(j, "pix_dict_key", pix_dict_key);
  PutIfText(j, "pix_psp", pix_psp);
  j["qr_code"] = qr_code;
  j["qr_code_text"] = qr_code_text;
  j["wallet"] = wallet;
}

void TShipayOrderCreated::DoReadFromJSon(const TVUDiJSON &j) {
  TShipayOrderBase::DoReadFromJSon(j);
  deep_link = Str(j, "deep_link");
  expiration_date = DataShipay(j, "expiration_date");
  pix_dict_key = Str(j, "pix_dict_key");
  pix_psp = Str(j, "pix_psp");
  qr_code = Str(j, "qr_code");
  qr_code_text = Str(j, "qr_code_text");
  wallet = Str(j, "wallet");
}

// Covers the amounts, texts and dates of a full order query on top of the base. IsEmpty tests the
// same set, so a new field belongs in both.
void TShipayOrderInfo::Clear() {
  TShipayOrderBase::Clear();
  items.Clear();
  balance = paid_amount = total_order = Currency();
  for (auto *s : {&external_id, &pix_psp, &wallet, &wallet_payment_id, &message}) s->clear();
  created_at = expiration_date = payment_date = updated_at = 0;
}

bool TShipayOrderInfo::IsEmpty() const {
  return TShipayOrderBase::IsEmpty() && items.IsEmpty() && balance.IsZero() && paid_amount.IsZero() && total_order.IsZero() &&
         external_id.empty() && pix_psp.empty() && wallet.empty() && wallet_payment_id.empty() && message.empty() && created_at == 0 &&
         expiration_date == 0 && payment_date == 0 && updated_at == 0;
}

void TShipayOrderInfo::DoWriteToJSon(TVUDiJSON &j) const {
  TShipayOrderBase::DoWriteToJSon(j);
  items.WriteToJSon(j);
  // The balance travels in cents.
  if (!balance.IsZero()) j["balance"] = balance.Raw() / 100;
  PutIfText(j, "external_id", external_id);
  if (!paid_amount.IsZero()) PutNumero(j, "paid_amount", paid_amount);
  PutIfText(j, "pix_psp", pix_psp);
  if (!total_order.IsZero()) PutNumero(j, "total_order", total_order);
  j["wallet"] = wallet;
  PutIfText(j, "wallet_payment_id", wallet_payment_id);
  PutIfText(j, "message", message);
  // The four dates are optional and left out at 0, unlike the expiration date of a newly created
  // order.
  PutData(j, "created_at", created_at);
  PutData(j, "expiration_date", expiration_date);
  PutData(j, "payment_date", payment_date);
  PutData(j, "updated_at", updated_at);
}

void TShipayOrderInfo::DoReadFromJSon(const TVUDiJSON &j) {
  TShipayOrderBase::DoReadFromJSon(j);
  items.ReadFromJSon(j);
  // Reverse of the step on writing: 1234 is first read as 1234.00, raw 12340000, and the division
  // by 100 gives raw 123400, which is 12.34.
  balance = Currency::FromRaw(Amount(j, "balance").Raw() / 100);
  external_id = Str(j, "external_id");
  paid_amount = Amount(j, "paid_amount");
  pix_psp = Str(j, "pix_psp");
  total_order = Amount(j, "total_order");
  wallet = Str(j, "wallet");
  wallet_payment_id = Str(j, "wallet_payment_id");
  message = Str(j, "message");
  created_at = DataShipay(j, "created_at");
  expiration_date = DataShipay(j, "expiration_date");
  payment_date = DataShipay(j, "payment_date");
  updated_at = DataShipay(j, "updated_at");
}

void TShipayOrderData::Clear() {
  TShipayOrderBase::Clear();
  for (auto *s : {&customer_id, &customer_name, &store_id, &store_name, &store_pos_id, &store_pos_name, &wallet_payment_id}) s->clear();
  order_created_at = order_expiration_date = order_payment_date = order_updated_at = 0;
  total_order = Currency();
}

// Tests the texts in a loop first and returns at the first filled one, then the base, dates and
// total.
bool TShipayOrderData::IsEmpty() const {
  for (auto *s : {&customer_id, &customer_name, &store_id, &store_name, &store_pos_id, &store_pos_name, &wallet_payment_id})
    if (!s->empty()) return false;
  return TShipayOrderBase::IsEmpty() && order_created_at == 0 && order_expiration_date == 0 && order_payment_date == 0 &&
         order_updated_at == 0 && total_order.IsZero();
}

void TShipayOrderData::DoWriteToJSon(TVUDiJSON &j) const {
  TShipayOrderBase::DoWriteToJSon(j);
  j["customer_id"] = customer_id;
  j["customer_name"] = customer_name;
  PutData(j, "order_created_at", order_created_at);
  PutData(j, "order_expiration_date", order_expiration_date);
  PutData(j, "order_payment_date", order_payment_date);
  PutData(j, "order_updated_at", order_updated_at);
  j["store_id"] = store_id;
  j["store_name"] = store_name;
  j["store_pos_id"] = store_pos_id;
  j["store_pos_name"] = store_pos_name;
  PutNumero(j, "total_order", total_order);
  j["wallet_payment_id"] = wallet_payment_id;
}

void TShipayOrderData::DoReadFromJSon(const TVUDiJSON &j) {
  TShipayOrderBase::DoReadFromJSon(j);
  customer_id = Str(j, "customer_id");
  customer_name = Str(j, "customer_name");
  // These dates go straight to the ISO parser and do not pass through the format choice in
  // TextoParaDataShipay. Empty text is turned into 0 before that.
  auto iso = [&](const char *k) {
    std::string s = Str(j, k);
    return s.empty() ? 0.0 : Iso8601ToDateTime(s);
  };
  order_created_at = iso("order_created_at");
  order_expiration_date = iso("order_expiration_date");
  order_payment_date = iso("order_payment_date");
  order_updated_at = iso("order_updated_at");
  store_id = Str(j, "store_id");
  store_name = Str(j, "store_name");
  store_pos_id = Str(j, "store_pos_id");
  store_pos_name = Str(j, "store_pos_name");
  total_order = Amount(j, "total_order");
  wallet_payment_id = Str(j, "wallet_payment_id");
}

void TShipayOrdersList::DoWriteToJSon(TVUDiJSON &j) const {
  j["count"] = count;
  j["offset"] = offset;
  // Here "total" is a whole number, not an amount as in TShipayOrder, and is therefore written
  // without PutNumero.
  j["total"] = total;
  data.WriteToJSon(j);
}

void TShipayOrdersList::DoReadFromJSon(const TVUDiJSON &j) {
  count = Int<int>(j, "count");
  offset = Int<int>(j, "offset");
  total = Int<int>(j, "total");
  data.ReadFromJSon(j);
}

void TShipayOrderError::DoWriteToJSon(TVUDiJSON &j) const {
  // Both keys are written even for code 0 or an empty message.
  j["code"] = code;
  j["message"] = message;
}

void TShipayOrderError::DoReadFromJSon(const TVUDiJSON &j) {
  code = Int<int>(j, "code");
  message = Str(j, "message");
}

void TShipayWallet::Clear() {
  Active = false;
  minimum_payment = Currency();
  for (auto *s : {&friendly_name, &logo, &pix_dict_key, &pix_psp, &wallet, &wallet_setting_id, &wallet_setting_name}) s->clear();
}

// Active takes no part: a wallet with only that flag set reads as empty.
bool TShipayWallet::IsEmpty() const {
  for (auto *s : {&friendly_name, &logo, &pix_dict_key, &pix_psp, &wallet, &wallet_setting_id, &wallet_setting_name})
    if (!s->empty()) return false;
  return minimum_payment.IsZero();
}

void TShipayWallet::DoWriteToJSon(TVUDiJSON &j) const {
  // The key starts with a capital, unlike the others of this record; JSON keys are case-sensitive,
  // so the spelling must match on reading and writing.
  j["Active"] = Active;
  j["friendly_name"] = friendly_name;
  j["logo"] = logo;
  PutNumero(j, "minimum_payment", minimum_payment);
  j["pix_dict_key"] = pix_dict_key;
  j["pix_psp"] = pix_psp;
  j["wallet"] = wallet;
  j["wallet_setting_id"] = wallet_setting_id;
  j["wallet_setting_name"] = wallet_setting_name;
}

void TShipayWallet::DoReadFromJSon(const TVUDiJSON &j) {
  Active = Bool(j, "Active");
  friendly_name = Str(j, "friendly_name");
  logo = Str(j, "logo");
  minimum_payment = Amount(j, "minimum_payment");
  pix_dict_key = Str(j, "pix_dict_key");
  pix_psp = Str(j, "pix_psp");
  wallet = Str(j, "wallet");
  wallet_setting_id = Str(j, "wallet_setting_id");
  wallet_setting_name = Str(j, "wallet_setting_name");
}
